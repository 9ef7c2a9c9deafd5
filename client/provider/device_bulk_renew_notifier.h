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

// The bulk renewal: an offer of the chosen phones' model priced by the step (ladder) that holds the number
// of chosen phones. Model and number come from the renewal selection on every read; a SKU whose
// renewalDisplay is 1 is hidden. While `useBulk` is false the single renewal is in use and no SKU is. The
// step is always the first that holds the number of phones; the renewal page pays with the single
// renewal's payTypeCode.
struct DeviceBulkRenewState : ShopChoice<DeviceBulkRenewState>,
                              RenewalSelection<DeviceBulkRenewState>,
                              BulkSteps<DeviceBulkRenewState> {
    bool expanded = false;  // the bulk offers are unfolded on the page
    bool useBulk = true;

    bool operator==(const DeviceBulkRenewState&) const = default;

    struct Changes {
        std::optional<QList<GoodsInfoResponseData>> goods;
        std::optional<int> skuIndex;
        std::optional<QString> ladderId;  // the step is always the first that holds the number
        std::optional<bool> expanded;
        std::optional<bool> useBulk;
        std::optional<QString> collectId;
        std::optional<bool> doNotUseCoupon;
        std::optional<bool> useAccelerateSku;
        bool isRefresh = false;  // look for the first offer with a step that holds the number
    };
    // Settles the SKU, the step, the bulk mode, the accelerator and the coupon for the current selection,
    // against the catalogue the copy carries.
    DeviceBulkRenewState copyWith(const Changes& changes) const;

    // None while the single renewal is in use.
    std::optional<SkuList> sku() const;

    QList<CouponInfo> coupons() const;
    std::optional<CouponInfo> coupon() const;
};

class DeviceBulkRenewNotifier : public ShopHolder<DeviceBulkRenewState> {
    Q_OBJECT
  public:
    explicit DeviceBulkRenewNotifier(StateContainer& container);

    // Loads the bulk-renewal catalogue under its own overlay; a call while a load runs waits for that one.
    QCoro::Task<> syncGoodsInfo();
    // Preselects the first offer and step that hold the number of phones, with the single renewal in use.
    void refresh();

    void setExpanded();
    // Choosing a bulk offer or its accelerator puts the page in bulk mode.
    void setSkuIndex(int index);
    void setUseAccelerateSku(bool value);
    // Leaves bulk mode.
    void setUseBulk();
    // A step that does not hold the number of chosen phones is refused with a warning.
    void setLadder(const BulkLadder& ladder);
};
