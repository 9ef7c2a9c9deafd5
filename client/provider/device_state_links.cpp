/*
 * Registers the factories that build the switching and manager holders, giving each its links to
 * DeviceDataNotifier as callbacks. The callbacks look the page holder up in the container on every
 * call rather than at construction. The manager factory fetches the switching holder from the
 * container and subscribes to its unavailable-phones signal. That subscription closes unavailable
 * controllers in a task tied to the manager.
 */
#include "provider/device_state_links.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/device_switching_notifier.h"

namespace device_state {

namespace {

DeviceDataNotifier& page(StateContainer& container) {
    return container.get<DeviceDataNotifier>();
}

DeviceSwitchingNotifier* makeSwitching(StateContainer& container) {
    // The container is captured by pointer instead of the page holder, so DeviceDataNotifier is
    // looked up only when a callback runs. The container must outlive both holders.
    StateContainer* c = &container;
    return new DeviceSwitchingNotifier(
        container,
        SwitchingLinks{
            .reconnectSwitched =
                [c](QSet<QString> codes, bool waiting) {
                    return page(*c).reconnectSwitchedDevices(std::move(codes), waiting);
                },
            .reconnectMaintained =
                [c](QStringList ids) { return page(*c).reconnectMaintainedDevices(std::move(ids)); },
        });
}

DeviceManagerNotifier* makeManager(StateContainer& container) {
    StateContainer* c = &container;
    DevicePageView view{
        .supplierCode = [c] { return page(*c).state().supplierCode; },
        .selectedDevices = [c] { return page(*c).state().selectedDevices; },
        .orderedDevices =
            [c](QSet<QString> ids, std::optional<int> count) {
                // The manager's set of ids and optional count are packed into the page's
                // ordered-device query.
                return page(*c).state().getOrderedDevices({.deviceIds = std::move(ids), .count = count});
            },
        .waitForPreviewClear = [c] { return page(*c).waitForPreviewClear(); },
    };
    auto& switching = container.get<DeviceSwitchingNotifier>();
    auto* manager = new DeviceManagerNotifier(container, std::move(view), switching);
    // With the manager as the connection's context, Qt drops the connection when the manager is
    // destroyed. Each signal spawns one close task owned by the manager.
    QObject::connect(&switching, &DeviceSwitchingNotifier::unavailablePhonesChanged, manager,
                     [manager] { spawn(manager, manager->closeUnavailableControllers()); });
    return manager;
}

}  // namespace

void install(StateContainer& container) {
    container.addOverride<DeviceSwitchingNotifier>(&makeSwitching);
    container.addOverride<DeviceManagerNotifier>(&makeManager);
}

}  // namespace device_state
