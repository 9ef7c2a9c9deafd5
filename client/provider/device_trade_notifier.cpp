/*
 * Keeps the devices chosen for renewal and the group page the selector shows. The state carries a
 * page controller and the device cache, and its queries read the cache for a given group or, by
 * default, the active one. The constructor registers a clean-up that clears the selection when
 * user data is cleaned, and a plug that clears it, selects the given devices and then moves to the
 * given group. selectDevices applies the selection rules and signals only when the count of chosen
 * devices changes.
 */
#include "provider/device_trade_notifier.h"

#include "commons/global.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_page_controller.h"
#include "database/app_database.h"
#include "provider/device_cache.h"
#include "provider/frame_plugs.h"
#include "provider/user_data_notifier.h"

#include <QCoro/QCoroFuture>
#include <QEasingCurve>

#include <algorithm>

namespace {

std::shared_ptr<LumoPageController> freshController() {
    // Each reset replaces the controller, starting at page 0 rather than moving the old one.
    return std::make_shared<LumoPageController>(0);
}

DeviceTradeState initialState(StateContainer& container) {
    DeviceTradeState state;
    state.container = &container;
    state.pageController = freshController();
    state.database = &deviceCache(container);
    return state;
}

DeviceListQuery groupQuery(const DeviceTradeState& state, const std::optional<QString>& groupId) {
    DeviceListQuery query;
    // Only nullopt falls back to the active group; an explicit id, even an empty one, is used as
    // is.
    query.groupId = groupId.value_or(state.activeGroupId);
    return query;
}

bool containsId(const QList<Device>& devices, const std::optional<QString>& id) {
    // Optionals compare equal when both are empty, so two devices without an id count as the same.
    return std::any_of(devices.begin(), devices.end(), [&](const Device& d) { return d.id == id; });
}

}  // namespace

std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> DeviceTradeState::deviceGroupsInfo() const {
    return database->watchDeviceGroupInfoList({});
}

std::shared_ptr<WatchedDeviceList> DeviceTradeState::devicesInGroup(std::optional<QString> groupId) const {
    return database->watchDeviceList(groupQuery(*this, groupId));
}

QCoro::Task<QList<Device>> DeviceTradeState::getDevicesInGroup(std::optional<QString> groupId) const {
    co_return co_await database->getDeviceList(groupQuery(*this, groupId));
}

DeviceTradeNotifier::DeviceTradeNotifier(StateContainer& container)
    : Notifier(container, initialState(container)) {
    cleanUp_ = container.get<UserDataNotifier>().addCleanUp(UserCleanUp::renewalSelection,
                                                            [this]() -> QCoro::Task<> {
                                                                initDevicesSelector();
                                                                co_return;
                                                            });
    chooser_ = container.get<FramePlugs>().chooseRenewalDevices.plug(
        [this](QList<Device> devices, std::optional<QString> groupId) -> QCoro::Task<> {
            initDevicesSelector();
            co_await selectDevices(std::move(devices), true);
            // The page moves only when a group id came, after the selection is made.
            if (groupId) switchActivePage(groupId);
        });
}

void DeviceTradeNotifier::initDevicesSelector() {
    DeviceTradeState next = state();
    next.selectedDevices.clear();
    next.pageController = freshController();
    setState(std::move(next));
}

void DeviceTradeNotifier::switchActivePage(std::optional<QString> groupId) {
    DeviceTradeState next = state();
    // nullopt becomes the empty string, and activePage() is derived from the new id.
    next.activeGroupId = groupId.value_or(QString());
    setState(std::move(next));
    // Animates on the controller of the state just set.
    if (const auto& controller = state().pageController)
        controller->animateToPage(state().activePage(), timings<DeviceTradeTimings>().pageAnimationMs,
                                  QEasingCurve::InOutCubic);
}

QCoro::Task<> DeviceTradeNotifier::selectDevices(QList<Device> devices, bool select) {
    if (devices.isEmpty()) co_return;
    QList<Device> chosen = state().selectedDevices;
    if (select) {
        for (const Device& device : devices) {
            // Once the first chosen device has a category, others must share it: with category 3
            // first, a device of category 5 is skipped. If the first has none, any device is
            // taken.
            if (!chosen.isEmpty() && chosen.first().categoryId &&
                chosen.first().categoryId != device.categoryId)
                continue;
            // authType 2 is never selected, and an id already chosen is not added twice.
            if (device.authType == 2 || containsId(chosen, device.id)) continue;
            chosen << device;
        }
    } else {
        for (const Device& device : devices)
            chosen.removeIf([&](const Device& d) { return d.id == device.id; });
    }
    // Equal sizes mean nothing was added or removed, so no state is set and no signal sent.
    if (chosen.size() == state().selectedDevices.size()) co_return;
    DeviceTradeState next = state();
    next.selectedDevices = std::move(chosen);
    setState(std::move(next));
    Q_EMIT selectionChanged();
}
