#pragma once

#include "commons/state/plug_point.h"

#include <QString>

class QWidget;
class StateContainer;

// The user centre's tabs beyond its settings page come from the areas that own them: each area plugs
// its page builder in here and keeps the handle for as long as it provides the page. The user centre
// builds the page afresh each time its tab is shown; an empty point leaves the tab's place empty.
class UserCenterPlugs {
  public:
    using PageBuilder = QWidget*(QWidget* parent);

    explicit UserCenterPlugs(StateContainer&) {}
    UserCenterPlugs(const UserCenterPlugs&) = delete;
    UserCenterPlugs& operator=(const UserCenterPlugs&) = delete;

    // "订单管理": the account's orders, `UserOrderPage`.
    PlugPoint<PageBuilder> userOrderPage{QStringLiteral("The orders page")};
    // "优惠券": the account's coupons, `AllCouponList`.
    PlugPoint<PageBuilder> allCouponList{QStringLiteral("The coupons page")};
    // "登录事件": the account's login events, `LogEventsPage`.
    PlugPoint<PageBuilder> logEventsPage{QStringLiteral("The login events page")};
    // "设备管理": the trusted devices, `HostsManagement`; its tab shows only while new-device
    // verification is on.
    PlugPoint<PageBuilder> hostsManagement{QStringLiteral("The trusted devices page")};
};
