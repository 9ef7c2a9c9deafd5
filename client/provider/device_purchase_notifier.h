#pragma once

#include "commons/money.h"
#include "commons/network/model/goods_info.h"
#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"
#include "provider/scheduled_task_notifier.h"
#include "provider/shop_catalogue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class LumoPageController;
class StateContainer;

// A sub-page of the shop: the key other pages ask for it by, and its tab title.
struct ShopPage {
    QString key;
    QString name;
};

// Where a SKU sits in the purchase catalogue, as the four setters take it.
struct AncestorKeys {
    int goodIndex = 0;
    int spuIndex = 0;
    QString categoryId;
    int skuIndex = 0;
    bool operator==(const AncestorKeys&) const = default;
};

// The purchase page's catalogue and what the user picked in it, held in the shop's shared blocks; all
// else is derived on every read. On this page a SKU whose purchaseDisplay is 1 is hidden, and a model
// without a visible SKU is left out.
struct DevicePurchaseState : ShopChoice<DevicePurchaseState>, PurchaseCatalogue<DevicePurchaseState> {
    int pageIndex = 0;  // the shop's sub-page, an index into shopPages

    bool operator==(const DevicePurchaseState&) const = default;

    // What a copy changes; an absent value keeps the field.
    struct Changes {
        std::optional<QList<GoodsInfoResponseData>> goods;
        std::optional<int> goodIndex;
        std::optional<int> spuIndex;
        std::optional<QString> categoryId;
        std::optional<int> skuIndex;
        std::optional<int> purchaseNumber;
        std::optional<int> payTypeCode;
        std::optional<QString> collectId;
        std::optional<bool> doNotUseCoupon;
        std::optional<bool> useAccelerateSku;
        std::optional<int> pageIndex;
    };
    // Not a plain copy: a new catalogue puts the selection on its first entries; otherwise what no longer
    // matches falls back to the first entry. A change of the selection drops the accelerator, and the
    // coupon is chosen again (the given collectId when it still applies, else the best one).
    DevicePurchaseState copyWith(const Changes& changes) const;

    // With its key.
    std::optional<CategoriesMap::Entry> category() const;

    // What coupons apply to: the SKU's price × quantity; the accelerator takes part in no coupon.
    Money couponEligibleAmount() const { return offerAmount(); }

    // The poller's coupons that apply to purchases of the selection, in the poller's order.
    QList<CouponInfo> coupons() const;

    std::optional<QString> activePageKey() const;
};

// The purchase page's holder; it also owns the shop's sub-page switch, which the other pages use to open
// the shop on a given sub-page.
class DevicePurchaseNotifier : public PurchasePageHolder<DevicePurchaseState> {
    Q_OBJECT
  public:
    explicit DevicePurchaseNotifier(StateContainer& container);
    ~DevicePurchaseNotifier() override;

    // In tab order: "purchase", "bulkPurchase", "renew", "exchange".
    static const QList<ShopPage>& shopPages();

    // Loads the purchase catalogue under its own overlay; a call while a load runs waits for that one.
    QCoro::Task<> syncGoodsInfo();
    // Publishes the state copied without changes, so the selection and the coupon are derived again.
    void refresh();

    // Loads the sub-page's catalogue, then shows the sub-page: by index (clamped to the table) or by key
    // (an unknown key keeps the current one). Completes once shown, or when no view attaches in time or
    // the holder is disposed.
    QCoro::Task<> switchActivePage(int page);
    QCoro::Task<> switchActivePage(QString key);

    // Where the SKU sits among the visible entries; the first entries for an empty, unknown or hidden id.
    AncestorKeys getAncestorKeys(const QString& skuId) const;

    // The shop's sub-page view attaches here; null once disposed.
    LumoPageController* pageController() const { return pageController_.get(); }
    bool isDisposed() const { return disposed_; }
    void dispose();

  private:
    QCoro::Task<> _switchTo(int target);

    std::unique_ptr<LumoPageController> pageController_;
    bool disposed_ = false;
    Registration subPagePlug_;
};

namespace purchase_goods_sync {

// Loads what the shop's sub-page `key` shows; every call loads again, only a running load is shared.
QCoro::Task<> syncPurchasePageGoodsIfNeeded(QString key, StateContainer& container);

}  // namespace purchase_goods_sync
