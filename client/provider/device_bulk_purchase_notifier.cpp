/*
 * Settles the bulk-purchase selection and publishes it through the page holder. copyWith walks
 * down the chain goods → SPU → visible category → visible SKU → ladder, choosing each level from
 * the one above it. It then sets the quantity from the chosen ladder and settles the accelerator
 * and the coupon for that same selection. The helpers in the anonymous namespace fix the purchase
 * visibility and the bulk-purchase coupon page, so copyWith and coupons() ask for coupons in the
 * same way. The notifier's methods only feed Changes into the holder's copyWith or setIfChanged.
 */
#include "provider/device_bulk_purchase_notifier.h"

#include "commons/network/request/utils/purchase_module.h"
#include "commons/state/state_container.h"

using namespace Qt::StringLiterals;
using namespace shop_catalogue;
using Changes = DeviceBulkPurchaseState::Changes;

namespace {

// When no category is chosen, a null pointer goes to the catalogue lookup.
QList<SkuList> visibleSkus(const std::optional<CategoriesMap::Entry>& category) {
    return shop_catalogue::visibleSkus(category ? &category->second : nullptr, Shown::forPurchase);
}

CategoriesMap visibleCategories(const std::optional<Spus>& spu) {
    return shop_catalogue::visibleCategories(spu, Shown::forPurchase);
}

// Called by copyWith with the selection it is settling, and by coupons() with the stored
// selection, so both ask for bulkPurchase coupons of a selection built the same way.
QList<CouponInfo> eligible(StateContainer* container, const std::optional<Spus>& spu,
                           const std::optional<CategoriesMap::Entry>& category,
                           const std::optional<SkuList>& sku, const std::optional<BulkLadder>& ladder) {
    return eligibleCoupons(container, CouponPage::bulkPurchase, selectionOf(spu, category, sku, ladder));
}

}  // namespace

DeviceBulkPurchaseState DeviceBulkPurchaseState::copyWith(const Changes& c) const {
    DeviceBulkPurchaseState next = *this;
    std::optional<Spus> spu;
    std::optional<CategoriesMap::Entry> category;
    std::optional<SkuList> sku;
    std::optional<BulkLadder> ladder;
    // A new catalogue resets every index to 0. Any index, category, ladder or quantity given in
    // the same Changes is not read in this branch.
    if (c.goods) {
        next.goods = c.goods;
        next.goodIndex = 0;
        next.spuIndex = 0;
        next.skuIndex = 0;
        spu = entryAt(spusOf(entryAt(*c.goods, 0)), 0);
        category = categoryOrFirst(visibleCategories(spu), QString());
        sku = entryAt(visibleSkus(category), 0);
        ladder = entryAt(laddersOf(sku), 0);
        // Example: a first ladder whose default is 10 gives 10; a SKU without ladders gives 1; no
        // visible SKU gives 0.
        next.purchaseNumber = ladder ? int(ladder->defaultNumber()) : sku ? 1 : 0;
    } else {
        // A state without a catalogue is read as an empty list, so every entryAt below finds
        // nothing.
        const QList<GoodsInfoResponseData> goods = next.goods.value_or(QList<GoodsInfoResponseData>());
        // A given index that matches nothing is kept, so nothing is selected below it.
        next.goodIndex = c.goodIndex.value_or(goodIndex);
        std::optional<GoodsInfoResponseData> good = entryAt(goods, next.goodIndex);
        // Only a kept index falls back to 0. A stored goodIndex 3 after the list shrinks to two
        // goods becomes 0. A given goodIndex 3 stays 3 with no good, and the same holds for spu
        // and sku below.
        if (!good && !c.goodIndex) {
            next.goodIndex = 0;
            good = entryAt(goods, 0);
        }
        next.spuIndex = c.spuIndex.value_or(spuIndex);
        spu = entryAt(spusOf(good), next.spuIndex);
        if (!spu && !c.spuIndex) {
            next.spuIndex = 0;
            spu = entryAt(spusOf(good), 0);
        }
        category = categoryOrFirst(visibleCategories(spu), c.categoryId.value_or(categoryId));
        const QList<SkuList> skus = visibleSkus(category);
        next.skuIndex = c.skuIndex.value_or(skuIndex);
        sku = entryAt(skus, next.skuIndex);
        if (!sku && !c.skuIndex) {
            next.skuIndex = 0;
            sku = entryAt(skus, 0);
        }

        next.purchaseNumber = c.purchaseNumber.value_or(purchaseNumber);
        const QList<BulkLadder> ladders = laddersOf(sku);
        // Without a SKU the quantity is 0, whatever quantity was given.
        if (!sku) {
            next.purchaseNumber = 0;
        } else if (c.ladderId && !c.ladderId->isEmpty()) {
            ladder = ladderWithId(ladders, *c.ladderId);
            if (ladder) next.purchaseNumber = int(ladder->defaultNumber());
        } else if (!c.purchaseNumber) {
            ladder = ladderWithId(ladders, c.ladderId.value_or(ladderId));
            if (!ladder) ladder = entryAt(ladders, 0);
            if (ladder && !ladder->isNumberInRange(next.purchaseNumber))
                next.purchaseNumber = int(ladder->defaultNumber());
        } else {
            // A given quantity is kept even when no step holds it; the ladder is then empty and
            // ladderId is stored as empty text.
            ladder = firstHolding(ladders, next.purchaseNumber);
        }
    }
    // The stored ids come from what was settled, so a category or step that vanished from the
    // catalogue is cleared here.
    next.categoryId = category ? category->first : QString();
    next.ladderId = ladder ? ladder->ladderId.value_or(QString()) : QString();

    // Only selection fields count as a new selection. A change of quantity, ladder, payment or
    // coupon alone passes false to keepsAccelerator.
    const bool selectionGiven = c.goods || c.goodIndex || c.spuIndex || c.categoryId || c.skuIndex;
    next.useAccelerateSku = keepsAccelerator(selectionGiven, sku, c.useAccelerateSku);

    next.payTypeCode = c.payTypeCode.value_or(payTypeCode);
    if (c.doNotUseCoupon) next.doNotUseCoupon = c.doNotUseCoupon;
    // The coupon is settled against the unit price of the settled step and SKU times the final
    // quantity, both taken from the locals rather than from the stored fields.
    next.collectId = settleCollectId(eligible(container, spu, category, sku, ladder), c.collectId,
                                     bulkUnitPrice(ladder, sku).times(next.purchaseNumber),
                                     next.doNotUseCoupon.value_or(false), sku.has_value());
    return next;
}

std::optional<CategoriesMap::Entry> DeviceBulkPurchaseState::category() const {
    const CategoriesMap all = categories();
    // An empty or stale categoryId finds nothing among the visible categories, so the result is
    // none.
    if (const Categories* found = all.value(categoryId)) return CategoriesMap::Entry(categoryId, *found);
    return std::nullopt;
}

QList<CouponInfo> DeviceBulkPurchaseState::coupons() const {
    // Reads the selection through the accessors, so it gives the same list that copyWith settled
    // the coupon against.
    return eligible(container, spu(), category(), sku(), ladder());
}

DeviceBulkPurchaseNotifier::DeviceBulkPurchaseNotifier(StateContainer& container)
    : PurchasePageHolder(container, initialState<DeviceBulkPurchaseState>(container)) {}

QCoro::Task<> DeviceBulkPurchaseNotifier::syncGoodsInfo() {
    return syncCatalogue(&purchase_module::getBulkPurchaseGoodsInfo, u"同步商品信息..."_s,
                         u"同步商品信息失败"_s);
}

void DeviceBulkPurchaseNotifier::refresh() {
    // Settles again with nothing changed, so indexes that no longer match the catalogue and the
    // chosen coupon are checked once more.
    copyWith(Changes(), true);
}

void DeviceBulkPurchaseNotifier::setLadder(const BulkLadder& ladder) {
    setIfChanged(&DeviceBulkPurchaseState::ladderId, &Changes::ladderId, ladder.ladderId.value_or(QString()));
}
