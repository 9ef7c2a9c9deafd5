/*
 * Keeps the single-renewal shop state in step with the renewal selection. copyWith settles the
 * SKU, the accelerator and the coupon against the catalogue the copy carries. The holder publishes
 * a fresh copy whenever the selection changes, refresh is called or a setter changes a field.
 * Coupons are looked up for the renew page from the current model and the chosen offer.
 */
#include "provider/device_renew_notifier.h"

#include "commons/network/request/utils/purchase_module.h"
#include "commons/state/state_container.h"
#include "provider/device_bulk_renew_notifier.h"

using namespace Qt::StringLiterals;
using namespace shop_catalogue;
using Changes = DeviceRenewState::Changes;

namespace {

QList<CouponInfo> eligible(StateContainer* container, const std::optional<CategoriesMap::Entry>& category,
                           const std::optional<SkuList>& sku) {
    // The coupon list is filtered for the renew page with the model and offer passed in, so
    // copyWith can judge coupons for a SKU it has not yet stored.
    return eligibleCoupons(container, CouponPage::renew, selectionOf(std::nullopt, category, sku));
}

}  // namespace

DeviceRenewState DeviceRenewState::copyWith(const Changes& c) const {
    DeviceRenewState next = *this;
    if (c.goods) next.goods = c.goods;
    next.payTypeCode = c.payTypeCode.value_or(payTypeCode);
    if (c.doNotUseCoupon) next.doNotUseCoupon = c.doNotUseCoupon;

    // Settled against the catalogue the copy carries: against the one it replaces, the first load would
    // keep a coupon chosen for no offer at all.
    const std::optional<CategoriesMap::Entry> model = next.category();
    const QList<SkuList> offers = renewalSkus(model);
    // Out-of-range indexes fall back to the first offer. With offers [x, y] and skuIndex 3,
    // entryAt finds nothing, so x is chosen and the index becomes 0. With no offers at all, the
    // given index is kept and nothing is chosen.
    next.skuIndex = c.skuIndex.value_or(skuIndex);
    std::optional<SkuList> chosen;
    if (!offers.isEmpty()) {
        chosen = entryAt(offers, next.skuIndex);
        if (!chosen) {
            chosen = offers.first();
            next.skuIndex = 0;
        }
    }
    // Whether the catalogue or the SKU index was among the changes is passed on, so
    // keepsAccelerator can tell a selection change from any other copy.
    next.useAccelerateSku = keepsAccelerator(c.goods || c.skuIndex, chosen, c.useAccelerateSku);
    // The amount coupons are judged against is the chosen offer's low price times the number of
    // phones. Without an offer, or without a low price, it is a default Money.
    next.collectId =
        settleCollectId(eligible(container, model, chosen), c.collectId,
                        (chosen ? chosen->lowPrice.value_or(Money()) : Money()).times(next.purchaseNumber()),
                        next.doNotUseCoupon.value_or(false), chosen.has_value());
    return next;
}

QList<Param> DeviceRenewState::features() const {
    const auto found = category();
    return found ? found->second.param.value_or(QList<Param>()) : QList<Param>();
}

QList<CouponInfo> DeviceRenewState::coupons() const {
    return eligible(container, category(), sku());
}

std::optional<CouponInfo> DeviceRenewState::coupon() const {
    // Only a renewal of exactly one phone takes a coupon, so the discount is 0 for any other number.
    if (doNotUseCoupon.value_or(false) || purchaseNumber() != 1) return std::nullopt;
    return renewalCoupon(coupons(), collectId);
}

DeviceRenewNotifier::DeviceRenewNotifier(StateContainer& container)
    : ShopHolder(container, initialState<DeviceRenewState>(container)) {
    // Every change of the renewal selection re-derives this state through refresh, since the model
    // and the phone count are read from it.
    followRenewalSelection(container, this, [this] { refresh(); });
}

QCoro::Task<> DeviceRenewNotifier::syncGoodsInfo() {
    return syncCatalogue(&purchase_module::getRenewGoodsInfo, u"同步续费商品信息..."_s,
                         u"同步续费商品信息失败"_s);
}

void DeviceRenewNotifier::refresh() {
    // Empty changes still run copyWith, so the SKU, accelerator and coupon are settled again for
    // the current selection.
    copyWith(Changes(), true);
}

void DeviceRenewNotifier::setPayTypeCode(int code) {
    setIfChanged(&DeviceRenewState::payTypeCode, &Changes::payTypeCode, code);
}

void DeviceRenewNotifier::setUseAccelerateSku(bool value) {
    setIfChanged(&DeviceRenewState::useAccelerateSku, &Changes::useAccelerateSku, value);
}

void DeviceRenewNotifier::setSkuIndex(int index) {
    setIfChanged(&DeviceRenewState::skuIndex, &Changes::skuIndex, index);
    // Runs after setIfChanged, so the single offer is already published when the bulk holder is
    // told.
    container().get<DeviceBulkRenewNotifier>().setUseBulk();
}
