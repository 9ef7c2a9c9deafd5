/*
 * Helpers for the shop pages that choose which packages, categories, bulk ladders and coupons a
 * purchase or renewal may use, plus the catalogue load and a shared-load guard. The category and
 * SKU filters read display flags from the goods answer. The renewal helpers take the category from
 * the first device selected in DeviceTradeNotifier. Coupons come from ScheduledTaskNotifier's
 * couponData and are filtered by page, ladder and selection before settleCollectId or
 * renewalCoupon picks one. SharedLoad lets every caller of join wait on a single run of a start
 * function.
 */
#include "provider/shop_catalogue.h"
#include "provider/user_action.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "provider/device_trade_notifier.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace shop_catalogue {

namespace {

// A display flag of 1 hides the SKU on that kind of page; any other value shows it.
bool isShown(const SkuList& sku, Shown shown) {
    return shown == Shown::forPurchase ? sku.purchaseDisplay != 1 : sku.renewalDisplay != 1;
}

// applyOrder 3 suits both kinds of order, 1 only renewal pages and 2 only purchase pages. A coupon
// without applyOrder matches none and is never admitted.
bool admitsOrder(const CouponInfo& coupon, CouponPage page) {
    const bool renewal = page == CouponPage::renew || page == CouponPage::bulkRenew;
    return coupon.applyOrder == 3 || coupon.applyOrder == (renewal ? 1 : 2);
}

// Single purchase and renewal pages take every coupon type. Bulk pages take day coupons and
// discounts only when the chosen ladder allows them, and always take amount-off coupons. A coupon
// without a type is refused on bulk pages.
bool admitsType(const CouponInfo& coupon, CouponPage page, const std::optional<BulkLadder>& ladder) {
    if (page == CouponPage::purchase || page == CouponPage::renew) return true;
    if (coupon.couponType == 1) return ladder && ladder->isAddTicket == 1;
    if (coupon.couponType == 2) return ladder && ladder->isDiscountTicket == 1;
    return coupon.couponType == 3;
}

}  // namespace

QList<SkuList> visibleSkus(const Categories* category, Shown shown) {
    QList<SkuList> out;
    if (!category || !category->skuList) return out;
    for (const SkuList& sku : *category->skuList) {
        if (isShown(sku, shown)) out << sku;
    }
    return out;
}

// A category is kept whole, hidden SKUs included, as long as at least one of its SKUs is shown;
// callers filter SKUs again with visibleSkus.
CategoriesMap visibleCategories(const std::optional<Spus>& spu, Shown shown) {
    CategoriesMap out;
    if (!spu || !spu->categories) return out;
    for (const auto& [key, category] : *spu->categories) {
        if (!visibleSkus(&category, shown).isEmpty()) out.insert(key, category);
    }
    return out;
}

QList<Spus> spusOf(const std::optional<GoodsInfoResponseData>& good) {
    return good && good->spus ? *good->spus : QList<Spus>();
}

// Falls back to the map's first entry when the key is missing, so a stale key still yields a
// selection; only an empty map gives none.
std::optional<CategoriesMap::Entry> categoryOrFirst(const CategoriesMap& categories, const QString& key) {
    if (const Categories* found = categories.value(key)) return CategoriesMap::Entry(key, *found);
    if (categories.isEmpty()) return std::nullopt;
    return categories.entries().first();
}

CouponSelection selectionOf(const std::optional<Spus>& spu,
                            const std::optional<CategoriesMap::Entry>& category,
                            const std::optional<SkuList>& sku, const std::optional<BulkLadder>& ladder) {
    // The category's id is its map key, not a field of the category.
    return {spu ? spu->id : std::nullopt, category ? std::optional<QString>(category->first) : std::nullopt,
            sku ? sku->id : std::nullopt, ladder};
}

// Merges the renewable categories of every spu of every goods entry into one map keyed by category
// id.
CategoriesMap renewalCategories(const std::optional<QList<GoodsInfoResponseData>>& goods) {
    CategoriesMap out;
    if (!goods) return out;
    for (const GoodsInfoResponseData& good : *goods) {
        for (const Spus& spu : spusOf(good)) {
            for (const auto& [key, category] : visibleCategories(spu, Shown::forRenewal))
                out.insert(key, category);
        }
    }
    return out;
}

qint64 renewalQuantity(StateContainer* container) {
    return container ? container->get<DeviceTradeNotifier>().state().selectedDevices.size() : 0;
}

// Only the first selected device counts, so a mixed selection renews under that device's category.
std::optional<QString> renewalCategoryId(StateContainer* container) {
    if (!container) return std::nullopt;
    const QList<Device>& chosen = container->get<DeviceTradeNotifier>().state().selectedDevices;
    return chosen.isEmpty() ? std::nullopt : chosen.first().categoryId;
}

std::optional<CategoriesMap::Entry> renewalCategory(
    StateContainer* container, const std::optional<QList<GoodsInfoResponseData>>& goods) {
    const std::optional<QString> id = renewalCategoryId(container);
    if (!id) return std::nullopt;
    const CategoriesMap all = renewalCategories(goods);
    // Unlike categoryOrFirst there is no fallback: a device whose category is not renewable yields
    // no category.
    if (const Categories* found = all.value(*id)) return CategoriesMap::Entry(*id, *found);
    return std::nullopt;
}

QList<SkuList> renewalSkus(const std::optional<CategoriesMap::Entry>& category) {
    return visibleSkus(category ? &category->second : nullptr, Shown::forRenewal);
}

void followRenewalSelection(StateContainer& container, QObject* holder, std::function<void()> refresh) {
    auto& trade = container.get<DeviceTradeNotifier>();
    // The holder is the connection's context, so the refresh stops once the holder is destroyed.
    // It also runs once now when devices are already selected, because no selectionChanged will
    // come for them.
    QObject::connect(&trade, &DeviceTradeNotifier::selectionChanged, holder, refresh);
    if (!trade.state().selectedDevices.isEmpty()) refresh();
}

// The ladder's discounted price wins; otherwise the SKU's lowest price, and a zero Money when both
// are missing.
Money bulkUnitPrice(const std::optional<BulkLadder>& ladder, const std::optional<SkuList>& sku) {
    if (ladder && ladder->discountsPrice) return *ladder->discountsPrice;
    return sku ? sku->lowPrice.value_or(Money()) : Money();
}

QList<BulkLadder> laddersOf(const std::optional<SkuList>& sku) {
    return sku ? sku->ladderVOList.value_or(QList<BulkLadder>()) : QList<BulkLadder>();
}

std::optional<BulkLadder> ladderWithId(const QList<BulkLadder>& ladders, const QString& ladderId) {
    for (const BulkLadder& ladder : ladders) {
        if (ladder.ladderId == ladderId) return ladder;
    }
    return std::nullopt;
}

// Ladders are tried in list order, and the first whose range holds the quantity wins even when
// later ones also hold it.
std::optional<BulkLadder> firstHolding(const QList<BulkLadder>& ladders, qint64 quantity) {
    for (const BulkLadder& ladder : ladders) {
        if (ladder.isNumberInRange(quantity)) return ladder;
    }
    return std::nullopt;
}

QList<CouponInfo> eligibleCoupons(StateContainer* container, CouponPage page,
                                  const CouponSelection& selection) {
    QList<CouponInfo> out;
    if (!container) return out;
    // The series (spuIds) restriction only applies on purchase pages; renewal pages check only
    // category and SKU.
    const bool bySeries = page == CouponPage::purchase || page == CouponPage::bulkPurchase;
    for (const CouponInfo& coupon : container->get<ScheduledTaskNotifier>().state().couponData) {
        if (!admitsOrder(coupon, page) || !admitsType(coupon, page, selection.ladder)) continue;
        if (bySeries && !CouponInfo::admits(coupon.spuIds, selection.spuId)) continue;
        if (CouponInfo::admits(coupon.categoryIds, selection.categoryId) &&
            CouponInfo::admits(coupon.skuIds, selection.skuId))
            out << coupon;
    }
    return out;
}

std::optional<CouponInfo> withCollectId(const QList<CouponInfo>& coupons, const std::optional<QString>& id) {
    if (!id) return std::nullopt;
    for (const CouponInfo& coupon : coupons) {
        if (coupon.collectId == id) return coupon;
    }
    return std::nullopt;
}

QString settleCollectId(const QList<CouponInfo>& eligible, const std::optional<QString>& asked, Money amount,
                        bool declined, bool selected) {
    // Declining or having nothing selected always clears the coupon. Otherwise the asked collectId
    // is kept only while it is still eligible, else the best coupon for the amount is taken.
    if (declined || !selected) return QString();
    std::optional<CouponInfo> chosen = withCollectId(eligible, asked);
    if (!chosen) chosen = CouponInfoListExtensions::getBestCoupon(eligible, amount);
    return chosen ? chosen->collectId.value_or(QString()) : QString();
}

std::optional<CouponInfo> renewalCoupon(const QList<CouponInfo>& eligible,
                                        const std::optional<QString>& collectId) {
    QList<CouponInfo> sorted = eligible;
    CouponInfoListExtensions::sortByCouponPriority(sorted);
    // The asked coupon is looked up in priority order. Without it, the first coupon of the list as
    // given, unsorted, is returned.
    if (auto chosen = withCollectId(sorted, collectId)) return chosen;
    return entryAt(eligible, 0);
}

QCoro::Task<LoadedCatalogue> load(QPointer<ActionOverlay> overlay,
                                  QCoro::Task<ApiResponse<GoodsInfoResponse>> request, QString loadingText,
                                  QString failure) {
    LoadedCatalogue loaded;
    // The guard keeps the loading overlay up until the coroutine returns, on every path.
    const user_action::LoadingGuard loading(ActionOverlay::orShared(overlay), loadingText);
    try {
        const ApiResponse<GoodsInfoResponse> answer = co_await std::move(request);
        if (answer.succeeded()) {
            // Only a succeeded answer sets loaded; failures and exceptions return it
            // default-constructed after a toast.
            loaded = {true, answer.data->data};
        } else {
            const QString msg = answer.data ? answer.data->msg.value_or(QString()) : QString();
            ActionOverlay::orShared(overlay).showToast(msg.isEmpty() ? failure : failure + u"："_s + msg,
                                                       false);
        }
    } catch (...) {
        ActionOverlay::orShared(overlay).showToast(
            failure + u": "_s + describeException(std::current_exception()), false);
    }
    co_return loaded;
}

}  // namespace shop_catalogue

QCoro::Task<> SharedLoad::join(Start start) {
    if (!running_) {
        running_ = true;
        // If start finishes before spawn returns, runAndFinish has already cleared running_ and
        // emitted finished, so the next check skips a wait that would never end.
        spawn(this, runAndFinish(this, std::move(start)));
    }
    if (running_) co_await qCoro(this, &SharedLoad::finished);
}

QCoro::Task<> SharedLoad::runAndFinish(QPointer<SharedLoad> self, Start start) {
    co_await start();
    // The holder may be destroyed while start runs; the QPointer then reads null and nothing of it
    // is touched.
    if (!self) co_return;
    self->running_ = false;
    Q_EMIT self->finished();
}
