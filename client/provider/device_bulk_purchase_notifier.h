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

// The bulk-purchase page's catalogue and selection: phones in quantity at the price of the quantity step
// (ladder) that holds the number. The choice is held in the shop's shared blocks, all else is derived on
// every read; a SKU whose purchaseDisplay is 1 is hidden, a model without a visible SKU is left out.
struct DeviceBulkPurchaseState : ShopChoice<DeviceBulkPurchaseState>,
                                 PurchaseCatalogue<DeviceBulkPurchaseState>,
                                 BulkSteps<DeviceBulkPurchaseState> {
    bool operator==(const DeviceBulkPurchaseState&) const = default;

    // What a copy changes; an absent value keeps the field.
    struct Changes {
        std::optional<QList<GoodsInfoResponseData>> goods;
        std::optional<int> goodIndex;
        std::optional<int> spuIndex;
        std::optional<QString> categoryId;
        std::optional<int> skuIndex;
        std::optional<QString> ladderId;
        std::optional<int> purchaseNumber;
        std::optional<int> payTypeCode;
        std::optional<QString> collectId;
        std::optional<bool> doNotUseCoupon;
        std::optional<bool> useAccelerateSku;
    };
    // A new catalogue starts on its first SKU and step at the step's default quantity. Otherwise a given
    // step sets its default quantity, a given quantity picks the first step that holds it, and else a
    // quantity outside the current step becomes that step's default. A given index that no longer matches
    // leaves nothing selected below it.
    DeviceBulkPurchaseState copyWith(const Changes& changes) const;

    // With its key; none when categoryId names no visible model.
    std::optional<CategoriesMap::Entry> category() const;

    // Day and discount coupons only where the selected step admits them.
    QList<CouponInfo> coupons() const;
};

class DeviceBulkPurchaseNotifier : public PurchasePageHolder<DeviceBulkPurchaseState> {
    Q_OBJECT
  public:
    explicit DeviceBulkPurchaseNotifier(StateContainer& container);

    // Loads the bulk catalogue under its own overlay; a call while a load runs waits for that one.
    QCoro::Task<> syncGoodsInfo();
    // Publishes the state copied without changes.
    void refresh();

    // By the step's ladderId, the empty text for a step without one; publishes only a change.
    void setLadder(const BulkLadder& ladder);
};
