#pragma once

#include "commons/money.h"
#include "commons/network/model/goods_info.h"
#include "provider/scheduled_task_notifier.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class StateContainer;

// The order of the two purchase pages: created from the page's state, paid on the pay-code page.
namespace purchase_order {

// What the order is made of, read from the state when it is submitted.
struct OrderDraft {
    QString categoryId;
    std::optional<SkuList> sku;
    qint64 quantity = 0;
    std::optional<CouponInfo> coupon;
    int payTypeCode = 2;
    Money payable;
    bool useAccelerateSku = false;
    std::optional<QString> ladderId;  // bulk purchases only

    template <class State>
    static OrderDraft of(const State& state) {
        OrderDraft draft;
        const auto category = state.category();
        draft.categoryId = category ? category->first : state.categoryId;
        draft.sku = state.sku();
        draft.quantity = state.purchaseNumber;
        draft.coupon = state.coupon();
        draft.payTypeCode = state.payTypeCode;
        draft.payable = state.payableAmount();
        draft.useAccelerateSku = state.useAccelerateSku;
        return draft;
    }
};

// Where the two pages differ.
struct OrderSide {
    std::function<bool()> usesAccelerator;
    // What enables "提交订单", asked again once the real-name check is over.
    std::function<bool()> submittable;
    std::function<OrderDraft()> draft;
    std::function<void()> refresh;
    // A failure to reach the service shows the transport's own message rather than "生成订单失败".
    bool transportMessage = false;
};

// Submits the order and, once it exists, opens the pay-code page for it while `page` is shown.
// Every failure ends in a toast; a stock shortage opens the stock-shortage dialog instead.
QCoro::Task<> submit(StateContainer& container, QPointer<QWidget> page, OrderSide side);

}  // namespace purchase_order
