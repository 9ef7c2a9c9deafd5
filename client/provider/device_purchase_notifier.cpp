/*
 * Holds the device-purchase page's selection: the goods catalogue, the chosen good, SPU, category
 * and SKU, the quantity, the coupon and which of the four shop pages is shown. copyWith is where
 * every change is applied. It clamps each index to what the catalogue offers and then derives the
 * quantity, the accelerator flag and the coupon from the SKU that results. A page switch first
 * syncs the target page's goods, then updates pageIndex, then moves the page controller once it
 * has clients. Each coupon poll re-runs copyWith with no changes, so the coupon choice follows the
 * freshly polled coupons.
 */
#include "provider/device_purchase_notifier.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/request/utils/purchase_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_page_controller.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_bulk_renew_notifier.h"
#include "provider/device_renew_notifier.h"
#include "provider/frame_plugs.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using namespace shop_catalogue;

// Both filters use the purchase view, so the indexes kept in the state count only what this page
// shows.
QList<SkuList> visibleSkus(const Categories* category) {
    return shop_catalogue::visibleSkus(category, Shown::forPurchase);
}

CategoriesMap visibleCategories(const std::optional<Spus>& spu) {
    return shop_catalogue::visibleCategories(spu, Shown::forPurchase);
}

QList<CouponInfo> eligibleCoupons(StateContainer* container, const std::optional<Spus>& spu,
                                  const std::optional<CategoriesMap::Entry>& category,
                                  const std::optional<SkuList>& sku) {
    return shop_catalogue::eligibleCoupons(container, CouponPage::purchase, selectionOf(spu, category, sku));
}

}  // namespace

using Changes = DevicePurchaseState::Changes;

// A new goods list resets the good, SPU and SKU indexes to 0. Otherwise each given or kept index
// falls back to 0 when it finds nothing; for example, skuIndex 5 with three visible SKUs becomes
// 0.
DevicePurchaseState DevicePurchaseState::copyWith(const Changes& c) const {
    DevicePurchaseState next = *this;
    next.pageIndex = c.pageIndex.value_or(pageIndex);
    next.payTypeCode = c.payTypeCode.value_or(payTypeCode);
    // The change replaces the coupon refusal only when it carries a value; an absent one keeps the
    // current choice.
    if (c.doNotUseCoupon) next.doNotUseCoupon = c.doNotUseCoupon;

    std::optional<Spus> spu;
    std::optional<CategoriesMap::Entry> category;
    std::optional<SkuList> sku;
    if (c.goods) {
        next.goods = c.goods;
        next.goodIndex = 0;
        next.spuIndex = 0;
        next.skuIndex = 0;
        spu = entryAt(spusOf(entryAt(*c.goods, 0)), 0);
        // With a new catalogue, an empty category id is passed instead of the current one.
        category = categoryOrFirst(visibleCategories(spu), QString());
        sku = entryAt(visibleSkus(category ? &category->second : nullptr), 0);
        // The quantity starts at 1, or at 0 when no visible SKU exists.
        next.purchaseNumber = sku ? 1 : 0;
    } else {
        const QList<GoodsInfoResponseData> goods = next.goods.value_or(QList<GoodsInfoResponseData>());
        int goodIndex = c.goodIndex.value_or(this->goodIndex);
        std::optional<GoodsInfoResponseData> good = entryAt(goods, goodIndex);
        // A good index past the end falls back to the first good; this alone does not reset the
        // SPU and SKU indexes.
        if (!good) {
            goodIndex = 0;
            good = entryAt(goods, 0);
        }
        int spuIndex = c.spuIndex.value_or(this->spuIndex);
        int skuIndex = c.skuIndex.value_or(this->skuIndex);
        const QList<Spus> spus = spusOf(good);
        spu = entryAt(spus, spuIndex);
        // An SPU index that finds nothing resets the SKU index as well, since that index counted
        // within the old SPU.
        if (!spu) {
            spuIndex = 0;
            skuIndex = 0;
            spu = entryAt(spus, 0);
        }
        category = categoryOrFirst(visibleCategories(spu), c.categoryId.value_or(categoryId));
        const QList<SkuList> skus = visibleSkus(category ? &category->second : nullptr);
        sku = entryAt(skus, skuIndex);
        if (!sku) {
            skuIndex = 0;
            sku = entryAt(skus, 0);
        }
        next.goodIndex = goodIndex;
        next.spuIndex = spuIndex;
        next.skuIndex = skuIndex;
        // The quantity is 0 with no SKU, else the number asked for, else at least 1. A kept
        // quantity of 0 therefore becomes 1 once a SKU exists, while an asked 0 stays 0.
        if (!sku)
            next.purchaseNumber = 0;
        else if (c.purchaseNumber)
            next.purchaseNumber = *c.purchaseNumber;
        else if (next.purchaseNumber < 1)
            next.purchaseNumber = 1;
    }
    next.categoryId = category ? category->first : QString();

    // Any selection field present in the change counts as a new selection, even one equal to the
    // current value.
    const bool selectionGiven = c.goods || c.goodIndex || c.spuIndex || c.categoryId || c.skuIndex;
    next.useAccelerateSku = keepsAccelerator(selectionGiven, sku, c.useAccelerateSku);

    // The coupon is settled against the SKU's low price times the quantity, e.g. 10 × 3 gives 30;
    // a missing price counts as Money().
    const Money amount = sku ? sku->lowPrice.value_or(Money()).times(next.purchaseNumber) : Money();
    next.collectId = settleCollectId(eligibleCoupons(container, spu, category, sku), c.collectId, amount,
                                     next.doNotUseCoupon.value_or(false), sku.has_value());
    return next;
}

std::optional<CategoriesMap::Entry> DevicePurchaseState::category() const {
    return categoryOrFirst(categories(), categoryId);
}

QList<CouponInfo> DevicePurchaseState::coupons() const {
    return eligibleCoupons(container, spu(), category(), sku());
}

// Gives no key for any index outside 0..size-1, e.g. pageIndex 4 with four pages.
std::optional<QString> DevicePurchaseState::activePageKey() const {
    const auto& pages = DevicePurchaseNotifier::shopPages();
    if (pageIndex < 0 || pageIndex >= pages.size()) return std::nullopt;
    return pages[pageIndex].key;
}

DevicePurchaseNotifier::DevicePurchaseNotifier(StateContainer& container)
    : PurchasePageHolder(container, initialState<DevicePurchaseState>(container)),
      pageController_(std::make_unique<LumoPageController>(0)) {
    subPagePlug_ = container.get<FramePlugs>().switchPurchaseSubPage.plug(
        [this](QString key) { return switchActivePage(std::move(key)); });
    // The coupon choice is derived from the poller's coupons, so every poll settles it again.
    connect(&container.get<ScheduledTaskNotifier>(), &ScheduledTaskNotifier::couponsFetched, this,
            &DevicePurchaseNotifier::refresh);
}

DevicePurchaseNotifier::~DevicePurchaseNotifier() {
    dispose();
}

const QList<ShopPage>& DevicePurchaseNotifier::shopPages() {
    // This order fixes the page indexes: 0 purchase, 1 bulk purchase, 2 renewal, 3 exchange.
    // pageIndex and switchActivePage(int) both count by it.
    static const QList<ShopPage> pages{{u"purchase"_s, u"设备购买"_s},
                                       {u"bulkPurchase"_s, u"大客户购买"_s},
                                       {u"renew"_s, u"设备续费"_s},
                                       {u"exchange"_s, u"兑换管理"_s}};
    return pages;
}

QCoro::Task<> DevicePurchaseNotifier::syncGoodsInfo() {
    return syncCatalogue(&purchase_module::getPurchaseGoodsInfo, u"同步商品信息..."_s, u"同步商品信息失败"_s);
}

void DevicePurchaseNotifier::refresh() {
    // An empty change re-derives every index, the quantity and the coupon from the current
    // catalogue and coupons.
    copyWith(Changes(), true);
}

QCoro::Task<> DevicePurchaseNotifier::switchActivePage(int page) {
    // Out-of-range numbers are clamped: -1 goes to page 0 and 9 goes to page 3.
    return _switchTo(std::clamp(page, 0, int(shopPages().size()) - 1));
}

QCoro::Task<> DevicePurchaseNotifier::switchActivePage(QString key) {
    const auto& pages = shopPages();
    const auto found =
        std::find_if(pages.begin(), pages.end(), [&](const ShopPage& page) { return page.key == key; });
    // An unknown key keeps the current page, but that page's goods are still synced again.
    return _switchTo(found != pages.end() ? int(found - pages.begin()) : state().pageIndex);
}

QCoro::Task<> DevicePurchaseNotifier::_switchTo(int target) {
    QPointer<DevicePurchaseNotifier> self(this);
    // The page index changes only after the target page's goods sync has finished.
    auto load = purchase_goods_sync::syncPurchasePageGoodsIfNeeded(shopPages()[target].key, container());
    co_await std::move(load);
    if (!self) co_return;
    // A real change goes through copyWith, so the selection is re-derived along with the page.
    if (target != state().pageIndex) copyWith(with(&Changes::pageIndex, target));
    // dispose can free the controller during the wait. The second callback reports true once the
    // holder is gone or disposed, and the jump happens only when the wait reports ready and the
    // controller still exists.
    QPointer<LumoPageController> controller(pageController_.get());
    auto attached =
        methods::ensurePageControllerReady([controller] { return controller && controller->hasClients(); },
                                           [self] { return std::optional<bool>(!self || self->disposed_); });
    const bool ready = co_await std::move(attached);
    if (ready && controller) controller->jumpToPage(target);
}

AncestorKeys DevicePurchaseNotifier::getAncestorKeys(const QString& skuId) const {
    if (skuId.isEmpty()) return {};
    const QList<GoodsInfoResponseData> goods = state().goods.value_or(QList<GoodsInfoResponseData>());
    for (int i = 0; i < goods.size(); ++i) {
        const QList<Spus> spus = spusOf(goods[i]);
        for (int j = 0; j < spus.size(); ++j) {
            // Counted as the page shows them, so the four setters land on this very SKU.
            for (const auto& [key, category] : visibleCategories(spus[j])) {
                const QList<SkuList> skus = visibleSkus(&category);
                for (int k = 0; k < skus.size(); ++k) {
                    if (skus[k].id == skuId) return {i, j, key, k};
                }
            }
        }
    }
    return {};
}

void DevicePurchaseNotifier::dispose() {
    // The destructor calls this too; a second call only sets the flag and resets an already empty
    // pointer again.
    disposed_ = true;
    pageController_.reset();
}

namespace purchase_goods_sync {

// Renewal syncs the single and the bulk renewal goods one after the other; exchange and unknown
// keys sync nothing.
QCoro::Task<> syncPurchasePageGoodsIfNeeded(QString key, StateContainer& container) {
    if (key == QLatin1String("purchase")) {
        co_await container.get<DevicePurchaseNotifier>().syncGoodsInfo();
    } else if (key == QLatin1String("bulkPurchase")) {
        co_await container.get<DeviceBulkPurchaseNotifier>().syncGoodsInfo();
    } else if (key == QLatin1String("renew")) {
        co_await container.get<DeviceRenewNotifier>().syncGoodsInfo();
        co_await container.get<DeviceBulkRenewNotifier>().syncGoodsInfo();
    }
}

}  // namespace purchase_goods_sync
