/*
 * Routes a banner tap to one destination, chosen by the first rule that matches. A banner with an
 * activity code opens its activity dialog. Two named routes open the shop's purchase or renewal
 * sub-page, and any other route must be an http or https address with a host and opens outside.
 * Activity type 2 opens the shop with one SKU selected, and anything else falls back to the
 * purchase page. openBanner awaits each shop switch before returning, and openShopOnSku builds on
 * openShop and then writes the purchase notifier's selection.
 */
#include "screen/activity/banner_routes.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/methods.h"
#include "commons/state/state_container.h"
#include "provider/device_purchase_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "screen/activity/activity_dialogs.h"

#include <QPointer>
#include <QUrl>

namespace banner_routes {

QCoro::Task<> openShop(StateContainer& container, QString subPage) {
    container.get<HomePageNotifier>().switchActivePage(HomePage::purchase);
    auto switched = container.get<FramePlugs>().switchPurchaseSubPage(subPage);
    co_await std::move(switched);
}

QCoro::Task<> openShopOnSku(StateContainer& container, QString skuId) {
    // Held as a QPointer because the notifier may be destroyed while the shop switch is awaited;
    // in that case no selection is written.
    QPointer<DevicePurchaseNotifier> holder(&container.get<DevicePurchaseNotifier>());
    auto task = openShop(container, QStringLiteral("purchase"));
    co_await std::move(task);
    if (!holder) co_return;
    // In this order: each earlier choice decides what the later index points into.
    const AncestorKeys keys = holder->getAncestorKeys(skuId);
    holder->setGoodIndex(keys.goodIndex);
    holder->setSpuIndex(keys.spuIndex);
    holder->setCategoryId(keys.categoryId);
    holder->setSkuIndex(keys.skuIndex);
}

QCoro::Task<> openBanner(StateContainer& container, BannerInfo banner) {
    const QString tag = QStringLiteral("banner");
    // An activity code takes precedence over any route; the dialog is opened without waiting, so
    // this task finishes at once.
    if (!banner.activityCode.isEmpty()) {
        activity_dialogs::showForBanner(container, banner);
        co_return;
    }
    if (banner.routeStr == QLatin1String("BuyCloudPhonePageV3")) {
        auto task = openShop(container, QStringLiteral("purchase"));
        co_await std::move(task);
        co_return;
    }
    if (banner.routeStr == QLatin1String("RenewalPage")) {
        auto task = openShop(container, QStringLiteral("renew"));
        co_await std::move(task);
        co_return;
    }
    if (!banner.routeStr.isEmpty()) {
        // StrictMode marks a malformed address invalid instead of tolerating it; a bare word such
        // as "promo" parses as a path with no scheme or host and is dropped below.
        const QUrl url(banner.routeStr, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            TlrLogs::warn(
                QStringLiteral("Banner %1 has a link that is not a web address; ignored.").arg(banner.id),
                tag);
            co_return;
        }
        // The browser launch is spawned on the home-page notifier rather than awaited.
        spawn(&container.get<HomePageNotifier>(), methods::launchOuterUrl(url));
        co_return;
    }
    // Reached only with no activity code and no route; any type other than 2 falls through to the
    // plain purchase page.
    if (banner.activityTypeId == 2) {
        auto task = openShopOnSku(container, banner.skuId);
        co_await std::move(task);
        co_return;
    }
    auto task = openShop(container, QStringLiteral("purchase"));
    co_await std::move(task);
}

}  // namespace banner_routes
