#pragma once

#include "commons/money.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/payment_records.h"
#include "provider/frame_plugs.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class StateContainer;

// An order paid on the pay-code page: placed, its pay string asked for, the page opened. The shop's
// purchase pages, the renewal page and the expiry badge's quick renewal all go this way.
namespace order_flow {

struct Order {
    // Also decides how failures read: each way of ordering keeps its own texts.
    PayCodeKind kind = PayCodeKind::purchase;
    std::function<QCoro::Task<ApiResponse<OrderSubmitResponse>>()> place;
    qint64 payTypeCode = 0;
    // What the pay-code page asks for; none: the price of the order the service made.
    std::optional<Money> amount;
    // The pay-code page opens only while this page is still shown.
    QPointer<QWidget> page;
    // A purchase the service could not reach tells the transport's own message.
    bool transportMessage = false;
    // May take over an answer before it is judged (a stock shortage has its own dialog); true when it did.
    std::function<bool(const ApiResponse<OrderSubmitResponse>&)> takeOver;
    // Once the order exists.
    std::function<void()> placed;
    // Once its pay string is there, before the pay-code page opens.
    std::function<void()> paid;
};

// Under the loading overlay "正在生成订单...", closed on every path; every failure ends in a toast.
QCoro::Task<> placeAndPay(StateContainer& container, Order order);

}  // namespace order_flow
