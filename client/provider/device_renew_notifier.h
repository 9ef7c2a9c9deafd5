#pragma once

#include "commons/money.h"
#include "commons/network/model/goods_info.h"
#include "commons/state/notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "provider/shop_catalogue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The single renewal: one offer of the chosen phones' model for every phone. The model and the number of
// phones come from the renewal selection on every read; a SKU whose renewalDisplay is 1 is hidden.
struct DeviceRenewState : ShopChoice<DeviceRenewState>, RenewalSelection<DeviceRenewState> {
    bool operator==(const DeviceRenewState&) const = default;

    struct Changes {
        std::optional<QList<GoodsInfoResponseData>> goods;
        std::optional<int> skuIndex;
        std::optional<int> payTypeCode;
        std::optional<QString> collectId;
        std::optional<bool> doNotUseCoupon;
        std::optional<bool> useAccelerateSku;
    };
    // Settles the SKU (the first when the index is out of range), the accelerator and the coupon for the
    // current selection, against the catalogue the copy carries.
    DeviceRenewState copyWith(const Changes& changes) const;

    Money couponEligibleAmount() const { return offerAmount(); }
    QList<Param> features() const;

    QList<CouponInfo> coupons() const;
    // None unless exactly one phone is renewed.
    std::optional<CouponInfo> coupon() const;
};

class DeviceRenewNotifier : public ShopHolder<DeviceRenewState> {
    Q_OBJECT
  public:
    explicit DeviceRenewNotifier(StateContainer& container);

    // Loads the renewal catalogue under its own overlay; a call while a load runs waits for that one.
    QCoro::Task<> syncGoodsInfo();
    // Publishes the state copied without changes, for a changed selection.
    void refresh();

    // Each publishes only when the value differs from the field.
    void setPayTypeCode(int code);
    void setUseAccelerateSku(bool value);
    // Choosing a single offer also leaves the bulk offer, even when the index stays.
    void setSkuIndex(int index);
};
