/*
 * Settles the bulk renewal offer and publishes it through ShopHolder. copyWith first merges the
 * changes, then takes the number of phones and the model from the renewal selection. It picks an
 * offer SKU and the first step (ladder) that holds that number, or leaves bulk mode when no offer
 * is chosen. sku(), coupons() and coupon() read the result, and sku() hides the SKU while useBulk
 * is false. The notifier calls refresh through followRenewalSelection, and its setters enter or
 * leave bulk mode before changing the choice.
 */
#include "provider/device_bulk_renew_notifier.h"

#include "commons/network/request/utils/purchase_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/action_overlay.h"

using namespace Qt::StringLiterals;
using namespace shop_catalogue;
using Changes = DeviceBulkRenewState::Changes;

namespace {

QList<CouponInfo> eligible(StateContainer* container, const std::optional<CategoriesMap::Entry>& category,
                           const std::optional<SkuList>& sku, const std::optional<BulkLadder>& ladder) {
    // No SPU goes into the selection; only the model, the offer and the step decide the eligible
    // bulkRenew coupons.
    return eligibleCoupons(container, CouponPage::bulkRenew,
                           selectionOf(std::nullopt, category, sku, ladder));
}

}  // namespace

DeviceBulkRenewState DeviceBulkRenewState::copyWith(const Changes& c) const {
    DeviceBulkRenewState next = *this;
    if (c.goods) next.goods = c.goods;
    next.expanded = c.expanded.value_or(expanded);
    if (c.doNotUseCoupon) next.doNotUseCoupon = c.doNotUseCoupon;
    next.skuIndex = c.skuIndex.value_or(skuIndex);
    next.useBulk = c.useBulk.value_or(useBulk);
    // A given ladderId survives only when there are no offers; otherwise the step found below
    // replaces it.
    next.ladderId = c.ladderId.value_or(ladderId);

    // Settled against the catalogue the copy carries, as on the single renewal.
    const qint64 n = next.purchaseNumber();
    const std::optional<CategoriesMap::Entry> model = next.category();
    const QList<SkuList> offers = renewalSkus(model);
    std::optional<SkuList> chosen;
    std::optional<BulkLadder> step;
    if (!offers.isEmpty()) {
        // A refresh scans the offers in order and stops at the first whose steps hold n. Example:
        // offers [A, B], n = 30, no step of A holds 30 but one of B does: skuIndex becomes 1. When
        // no offer fits, chosen stays empty and skuIndex is unchanged.
        if (c.isRefresh) {
            for (int i = 0; i < offers.size() && !chosen; ++i) {
                if ((step = firstHolding(laddersOf(offers[i]), n))) {
                    chosen = offers[i];
                    next.skuIndex = i;
                }
            }
        } else {
            // Otherwise the kept index is used, and the offer stays chosen even when none of its
            // steps holds n; the step is then empty.
            chosen = entryAt(offers, next.skuIndex);
            step = firstHolding(laddersOf(chosen), n);
        }
        // In bulk mode a stale index falls back to the first offer. The step is not looked up
        // again for it, so the step stays empty and ladderId is cleared.
        if (next.useBulk && !chosen && next.skuIndex != 0) {
            chosen = offers.first();
            next.skuIndex = 0;
        }
        // With no offer chosen, bulk mode is left. With no offers at all this block is skipped,
        // and useBulk and ladderId keep their merged values.
        if (!chosen) next.useBulk = false;
        next.ladderId = step ? step->ladderId.value_or(QString()) : QString();
    }
    next.useAccelerateSku =
        keepsAccelerator(c.goods || c.skuIndex || !next.useBulk, chosen, c.useAccelerateSku);
    // The price is the settled step's unit price times the number of phones; without a chosen
    // offer settleCollectId is told there is no SKU.
    next.collectId = settleCollectId(eligible(container, model, chosen, step), c.collectId,
                                     bulkUnitPrice(step, chosen).times(n),
                                     next.doNotUseCoupon.value_or(false), chosen.has_value());
    return next;
}

std::optional<SkuList> DeviceBulkRenewState::sku() const {
    // So coupons() asks with no SKU while the single renewal is in use.
    if (!useBulk) return std::nullopt;
    return ShopChoice::sku();
}

QList<CouponInfo> DeviceBulkRenewState::coupons() const {
    return eligible(container, category(), sku(), ladder());
}

std::optional<CouponInfo> DeviceBulkRenewState::coupon() const {
    // Declining coupons gives none even when collectId is set.
    if (doNotUseCoupon.value_or(false)) return std::nullopt;
    return renewalCoupon(coupons(), collectId);
}

DeviceBulkRenewNotifier::DeviceBulkRenewNotifier(StateContainer& container)
    : ShopHolder(container, initialState<DeviceBulkRenewState>(container)) {
    // Each change of the renewal selection settles the offer again through refresh.
    followRenewalSelection(container, this, [this] { refresh(); });
}

QCoro::Task<> DeviceBulkRenewNotifier::syncGoodsInfo() {
    return syncCatalogue(&purchase_module::getBulkRenewGoodsInfo, u"同步大客户续费商品信息..."_s,
                         u"同步大客户续费商品信息失败"_s);
}

void DeviceBulkRenewNotifier::refresh() {
    // Leaves bulk mode and scans for the first fitting offer, so an offer is preselected while the
    // single renewal stays in use.
    Changes changes = with(&Changes::useBulk, false);
    changes.isRefresh = true;
    copyWith(changes, true);
}

void DeviceBulkRenewNotifier::setExpanded() {
    copyWith(with(&Changes::expanded, !state().expanded));
}

void DeviceBulkRenewNotifier::setSkuIndex(int index) {
    // Bulk mode is entered first, in its own copy. The index is then compared with the state after
    // that copy, which may already have moved a stale index to 0.
    copyWith(with(&Changes::useBulk, true));
    if (index != state().skuIndex) copyWith(with(&Changes::skuIndex, index));
}

void DeviceBulkRenewNotifier::setUseAccelerateSku(bool value) {
    // Nothing is published for an unchanged value; otherwise bulk mode and the accelerator change
    // in one copy.
    if (value == state().useAccelerateSku) return;
    Changes changes = with(&Changes::useBulk, true);
    changes.useAccelerateSku = value;
    copyWith(changes);
}

void DeviceBulkRenewNotifier::setUseBulk() {
    // Does nothing while the single renewal is already in use.
    if (state().useBulk) copyWith(with(&Changes::useBulk, false));
}

void DeviceBulkRenewNotifier::setLadder(const BulkLadder& ladder) {
    // The range check uses the number of chosen phones at the time of the call.
    if (!ladder.isNumberInRange(state().purchaseNumber())) {
        actionOverlay(container()).showNotify(u"所选云机数量不在该范围内"_s, NoticeType::warning);
        return;
    }
    setIfChanged(&DeviceBulkRenewState::ladderId, &Changes::ladderId, ladder.ladderId.value_or(QString()));
}
