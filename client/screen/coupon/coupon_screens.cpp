/*
 * Plugs the coupon screens into the container's plug points and returns the handles that keep them
 * plugged. When the poller fires its coupon signal, a new CouponListDialog is shown through
 * LumoDialog under the dialog's tag; the user centre asks for the full coupon page by passing a
 * parent widget. Both lambdas hold the container by reference, so it must outlive every returned
 * handle.
 */
#include "screen/coupon/coupon_screens.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/scheduled_task_notifier.h"
#include "provider/user_center_plugs.h"
#include "screen/coupon/all_coupon_list.h"
#include "screen/coupon/coupon_list_dialog.h"

namespace coupon_screens {

std::vector<Registration> install(StateContainer& container) {
    std::vector<Registration> plugged;
    // The dialog reads the poller's coupons itself and follows them while it is open.
    plugged.push_back(
        container.get<ScheduledTaskNotifier>().couponListDialog.plug([&container](QList<CouponInfo>) {
            // The coupon list argument is dropped; only the factory lambda reaches LumoDialog,
            // which builds the dialog from it.
            HiDefend::spawn(LumoDialog::show([&container] { return new CouponListDialog(container); },
                                             QString::fromLatin1(CouponListDialog::tag)));
        }));
    // The user centre owns where the page goes: the returned AllCouponList is created under the
    // parent it supplies.
    plugged.push_back(container.get<UserCenterPlugs>().allCouponList.plug(
        [&container](QWidget* parent) -> QWidget* { return new AllCouponList(container, parent); }));
    return plugged;
}

}  // namespace coupon_screens
