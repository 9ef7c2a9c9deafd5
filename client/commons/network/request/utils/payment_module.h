#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/payment_records.h"
#include "commons/network/model/user_order.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// Orders, payment and exchange codes. Every routine completes with the answer whatever its code, or with
// status error after a transport failure (logged "Api Exception"); an answer of the wrong shape throws
// JsonKindError to the caller. The two guarded routines refuse malformed arguments without sending anything:
// they complete with status error and code -1.
namespace payment_module {

// All of the user's orders; the orders page filters them itself.
QCoro::Task<ApiResponse<UserOrderResponse>> orderList();
// `id` is the order's id (not its number); it becomes one path segment, percent-encoded. An empty id
// (or "." / "..", which would name another path) is refused with "订单ID不能为空" / "订单ID无效".
QCoro::Task<ApiResponse<BaseResponse>> orderCancel(QString id);
// Code 200 means paid.
QCoro::Task<ApiResponse<BaseResponse>> getSvrOrderState(RequestOrderState request);
// The order number text of an order record; refused with "订单号格式错误" unless it is all ASCII digits
// within 64 bits.
QCoro::Task<ApiResponse<BaseResponse>> getSvrOrderState(QString orderNo);
// Code 700: the goods are short of stock.
QCoro::Task<ApiResponse<OrderSubmitResponse>> orderNewSubmit(RequestNewOrderCommit request);
QCoro::Task<ApiResponse<OrderSubmitResponse>> orderRenew(RequestOrderRenew request);
QCoro::Task<ApiResponse<PayTypeResponseData>> getPayType();
// Used when the service lists pay types; otherwise orderStr.
QCoro::Task<ApiResponse<OrderStrResponse>> getSvrOrderStr(std::optional<QString> orderNo, qint64 payType);
QCoro::Task<ApiResponse<OrderStrResponse>> orderStr(RequestOrderStr request);
// New phones for exchange codes, sent as given (blanks kept). Code 700: short of stock.
QCoro::Task<ApiResponse<BaseResponse>> exchange(QStringList codes);
// Renewals of `productIds` for exchange codes; on code 200 `data` is the batch order number (a text).
QCoro::Task<ApiResponse<BaseResponse>> exchangeList(QStringList productIds, QStringList codes);
QCoro::Task<ApiResponse<BaseResponse>> getExchangedRecord();
QCoro::Task<ApiResponse<BaseResponse>> getExchangeDetails(QString batchOrdersNo);

}  // namespace payment_module
