#pragma once

#include "commons/network/model/goods_info.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class CouponSelectList;
class PayTypeList;
class PurchaseOrderBar;
class QScrollArea;
class StateContainer;

// What the two purchase pages share: the supplier tabs, the selector column, and the bottom bar with
// the order. The selection lives in the page's holder; the page shows it and submits the order.
class PurchasePageBase : public QWidget {
    Q_OBJECT
  public:
    PurchaseOrderBar* orderBar() const { return bar_; }
    PayTypeList* payTypes() const { return payTypes_; }
    CouponSelectList* coupons() const { return coupons_; }
    QScrollArea* selectors() const { return scroll_; }
    bool isBulk() const { return bulk_; }
    // From the tap on "提交订单" until the order's flow has ended.
    bool isSubmitting() const { return submitting_; }

  protected:
    PurchasePageBase(StateContainer& container, bool bulk, QWidget* parent);

  private:
    void rebuild();
    void rebuildTabs(const std::optional<QList<GoodsInfoResponseData>>& goods, int goodIndex);
    void submit();

    StateContainer& container_;
    bool bulk_;
    QWidget* tabsHolder_;
    QWidget* tabs_ = nullptr;
    QScrollArea* scroll_;
    PayTypeList* payTypes_;
    CouponSelectList* coupons_;
    PurchaseOrderBar* bar_;
    bool submitting_ = false;
    // What the supplier tabs show, so that they are only rebuilt when it changes.
    std::optional<std::optional<QList<GoodsInfoResponseData>>> tabGoods_;
    int tabIndex_ = -1;
};

// The "purchase" sub-page of the shop.
class PurchaseDevice : public PurchasePageBase {
    Q_OBJECT
  public:
    explicit PurchaseDevice(StateContainer& container, QWidget* parent = nullptr);
};

// The "bulkPurchase" sub-page: the same choice plus the quantity ladders that set the unit price.
class BulkPurchaseDevice : public PurchasePageBase {
    Q_OBJECT
  public:
    explicit BulkPurchaseDevice(StateContainer& container, QWidget* parent = nullptr);
};
