/*
 * Connects the payment screens to plug points owned by other modules. install fills four of them:
 * the poller's activity pop-up, the frame's expiry confirmation, the device manager's over-expiry
 * dialog and the user centre's order page. It then appends every handle returned by
 * coupon_screens::install, and the caller owns the combined vector.
 */
#include "screen/payment/payment_screens.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/device_manager_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/scheduled_task_notifier.h"
#include "provider/user_center_plugs.h"
#include "screen/activity/activity_dialogs.h"
#include "screen/coupon/coupon_screens.h"
#include "screen/orders/user_order_page.h"
#include "screen/payment/device_expire_confirmation_dialog.h"

namespace payment_screens {

std::vector<Registration> install(StateContainer& container) {
    std::vector<Registration> plugged;
    auto& poller = container.get<ScheduledTaskNotifier>();
    // The activity id is also the tag passed to LumoDialog::show, and the pop-up size is the fixed
    // ScheduledTaskNotifier::activityPopUpSize. The dialog is built only inside the factory
    // lambda, which moves the activity in. The show task goes to HiDefend::spawn rather than being
    // awaited by the plug.
    plugged.push_back(poller.activityDialog.plug([&container](ActivityInfo activity) {
        const QString tag = activity.id;
        const QSize size = ScheduledTaskNotifier::activityPopUpSize;
        HiDefend::spawn(LumoDialog::show(
            [&container, activity = std::move(activity), size] {
                return new ActivityConfirmationDialog(container, 0, activity, size.width(), size.height());
            },
            tag));
    }));
    // This plug forwards straight to the expiry-confirmation helper and returns whatever it
    // returns.
    plugged.push_back(container.get<FramePlugs>().dealDeviceExpireConfirmation.plug(
        [&container] { return device_expire_confirmation_dialog::dealDeviceExpireConfirmation(container); }));
    plugged.push_back(container.get<DeviceManagerNotifier>().openOverExpireDialog.plug(
        [&container](Device device) { DeviceOverExpireConfirmationDialog::open(container, device); }));
    plugged.push_back(container.get<UserCenterPlugs>().userOrderPage.plug(
        [&container](QWidget* parent) -> QWidget* { return new UserOrderPage(container, parent); }));
    // Coupon registrations are moved into the same vector, so one returned list covers both
    // modules.
    for (Registration& coupons : coupon_screens::install(container)) plugged.push_back(std::move(coupons));
    return plugged;
}

}  // namespace payment_screens
