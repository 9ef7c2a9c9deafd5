/*
 * Holds the exchange-code page's selection and page controller. The state starts with a controller
 * on page 0 and an empty selection. The constructor registers a user clean-up that empties the
 * selection, and switchActivePage slides the controller back to page 0.
 */
#include "provider/device_exchange_notifier.h"

#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_page_controller.h"
#include "provider/user_data_notifier.h"

#include <QEasingCurve>

namespace {

DeviceExchangeState initialState() {
    DeviceExchangeState state;
    state.pageController = std::make_shared<LumoPageController>(0);
    return state;
}

}  // namespace

DeviceExchangeNotifier::DeviceExchangeNotifier(StateContainer& container)
    : Notifier(container, initialState()) {
    // The registration is kept in a member for the notifier's lifetime; the clean-up finishes at
    // once because clearing is synchronous.
    userCleanUp_ = container.get<UserDataNotifier>().addCleanUp(UserCleanUp::exchangeSelection,
                                                                [this]() -> QCoro::Task<> {
                                                                    clearSelected();
                                                                    co_return;
                                                                });
}

void DeviceExchangeNotifier::clearSelected() {
    setState(state().withSelectedDevices({}));
}

void DeviceExchangeNotifier::switchActivePage() {
    const auto& controller = state().pageController;
    // Returns without moving when there is no controller or no attached page view, so it can be
    // called before the page exists.
    if (!controller || !controller->hasClients()) return;
    controller->animateToPage(0, timings<DeviceExchangeTimings>().pageAnimationMs, QEasingCurve::InOutCubic);
}
