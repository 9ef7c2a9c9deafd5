#pragma once

#include "provider/scheduled_task_notifier.h"

#include <QCoro/QCoroTask>

class StateContainer;

namespace banner_routes {

// Opens what a banner leads to, by the first rule that applies: its activity, the shop's purchase or
// renewal page for the two named routes, an outside web page for any other route, else the shop's
// purchase page. A route that is not an http or https address with a host opens nothing.
QCoro::Task<> openBanner(StateContainer& container, BannerInfo banner);

// Switches the home shell to the shop and the shop to `subPage` ("purchase", "renew").
QCoro::Task<> openShop(StateContainer& container, QString subPage);

// Opens the shop's purchase page (loading its catalogue) with the SKU `skuId` selected; a SKU the page
// does not show leaves it on its first entries.
QCoro::Task<> openShopOnSku(StateContainer& container, QString skuId);

}  // namespace banner_routes
