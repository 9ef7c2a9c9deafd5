/*
 * Sends the requests for orders, payment and exchange codes through endpoint_routine::api, which
 * logs a transport failure and otherwise reads the answer into the routine's record. orderCancel
 * and the order-number form of getSvrOrderState check their argument first and, when it is bad,
 * complete with endpoint_routine::refused without sending anything. Two routines post no body and
 * send the request's JSON as query parameters instead. The exchange routines each shape the codes
 * differently: one sends an array's text, the other sends one newline-ended text.
 */
#include "commons/network/request/utils/payment_module.h"

#include "commons/network/request/utils/endpoint_routine.h"

#include <QUrl>

namespace payment_module {

namespace {

// Shadows endpoint_routine::url inside this namespace and reads the path as Latin-1, which is
// enough for the ASCII paths below.
QString url(const char* path) {
    return endpoint_routine::url(QString::fromLatin1(path));
}

// The codes of a renewal exchange as the service reads them: trimmed, one per line, each line ended.
std::string renewCodesText(const QStringList& codes) {
    QString text;
    // Each code is trimmed and then ended with a newline: {" A1 ", "B2"} gives "A1\nB2\n".
    for (const QString& code : codes) text += code.trimmed() + QLatin1Char('\n');
    // An empty list still sends one line end, "\n", not an empty text.
    if (codes.isEmpty()) text = QStringLiteral("\n");
    return json_kind::toStd(text);
}

}  // namespace

QCoro::Task<ApiResponse<UserOrderResponse>> orderList() {
    return endpoint_routine::api<UserOrderResponse>(HttpUtils::get(url("/api/order/list")));
}

QCoro::Task<ApiResponse<BaseResponse>> orderCancel(QString id) {
    // refused logs the refusal and completes with status error and code -1; nothing is sent.
    if (id.isEmpty()) co_return endpoint_routine::refused(QStringLiteral("订单ID不能为空"));
    // "." and ".." are unreserved characters, so percent-encoding leaves them unchanged, and as a
    // path segment they would name a different path.
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        co_return endpoint_routine::refused(QStringLiteral("订单ID无效"));
    // Every byte outside the unreserved set is escaped ("/" included), so the id stays one segment.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(id));
    // For example "a/b" is sent as "a%2Fb", so it stays inside the cancel path.
    co_return co_await endpoint_routine::api(HttpUtils::getOnce(url("/api/order/cancel/") + segment));
}

QCoro::Task<ApiResponse<BaseResponse>> getSvrOrderState(RequestOrderState request) {
    // Posted with no body; the request's JSON goes out as query parameters through queryParams.
    return endpoint_routine::api(HttpUtils::post(url("/api/paymentMethod/order/getOrderState"), std::nullopt,
                                                 queryParams(request.toJson())));
}

QCoro::Task<ApiResponse<BaseResponse>> getSvrOrderState(QString orderNo) {
    // fromOrderNo gives no request when the text is not a valid order number, and then the routine
    // refuses without sending.
    const std::optional<RequestOrderState> request = RequestOrderState::fromOrderNo(orderNo);
    if (!request) co_return endpoint_routine::refused(QStringLiteral("订单号格式错误"));
    // A valid number goes through the record overload, so both forms reach the same endpoint.
    co_return co_await getSvrOrderState(*request);
}

QCoro::Task<ApiResponse<OrderSubmitResponse>> orderNewSubmit(RequestNewOrderCommit request) {
    return endpoint_routine::api<OrderSubmitResponse>(
        HttpUtils::post(url("/api/v2/order/submitBuy"), request.toJson()));
}

QCoro::Task<ApiResponse<OrderSubmitResponse>> orderRenew(RequestOrderRenew request) {
    return endpoint_routine::api<OrderSubmitResponse>(
        HttpUtils::post(url("/api/v2/order/submitRenewal"), request.toJson()));
}

// terminal is always "pc_client".
QCoro::Task<ApiResponse<PayTypeResponseData>> getPayType() {
    return endpoint_routine::api<PayTypeResponseData>(HttpUtils::get(
        url("/api/paymentMethod/getPayType"), {{QStringLiteral("terminal"), QStringLiteral("pc_client")}}));
}

// An absent orderNo is encoded by json_kind::value for an empty optional. terminal and payScope
// are fixed values.
QCoro::Task<ApiResponse<OrderStrResponse>> getSvrOrderStr(std::optional<QString> orderNo, qint64 payType) {
    Json body = Json::object();
    body["orderNo"] = json_kind::value(orderNo);
    body["payType"] = payType;
    body["terminal"] = "pc_client";
    body["payScope"] = "scan";
    return endpoint_routine::api<OrderStrResponse>(
        HttpUtils::post(url("/api/paymentMethod/getOrderStr"), body));
}

// Like getSvrOrderState(request): no body, and the request's fields go out as query parameters.
QCoro::Task<ApiResponse<OrderStrResponse>> orderStr(RequestOrderStr request) {
    return endpoint_routine::api<OrderStrResponse>(
        HttpUtils::post(url("/api/order/getOrderStr"), std::nullopt, queryParams(request.toJson())));
}

QCoro::Task<ApiResponse<BaseResponse>> exchange(QStringList codes) {
    // The codes are neither trimmed nor filtered: {"A1", " "} gives the text ["A1"," "]. That
    // text, not the array, becomes the body Json.
    Json list = Json::array();
    for (const QString& code : codes) list.push_back(json_kind::toStd(code));
    // The transport sends a JSON text as it stands: the body is the array's text.
    return endpoint_routine::api(HttpUtils::post(url("/api/productCode/exchangeBuy"), Json(list.dump())));
}

QCoro::Task<ApiResponse<BaseResponse>> exchangeList(QStringList productIds, QStringList codes) {
    Json body = Json::object();
    body["productIds"] = json_kind::value(std::optional<QStringList>(productIds));
    // renewCodes is one text with one code per line, not a JSON list.
    body["renewCodes"] = renewCodesText(codes);
    return endpoint_routine::api(HttpUtils::post(url("/api/productCode/exchangeRenewalV2"), body));
}

// Fetches page 1 with a page size of 9999, which loads the record list in a single request.
QCoro::Task<ApiResponse<BaseResponse>> getExchangedRecord() {
    return endpoint_routine::api(
        HttpUtils::get(url("/api/productCode/list"), {{QStringLiteral("pageNum"), QStringLiteral("1")},
                                                      {QStringLiteral("pageSize"), QStringLiteral("9999")}}));
}

// Same paging as getExchangedRecord, sent in a body here.
QCoro::Task<ApiResponse<BaseResponse>> getExchangeDetails(QString batchOrdersNo) {
    Json body = Json::object();
    body["batchOrdersNo"] = json_kind::toStd(batchOrdersNo);
    body["pageNum"] = 1;
    body["pageSize"] = 9999;
    return endpoint_routine::api(
        HttpUtils::post(url("/api/productCode/exchangeRenewalRecordByBatchOrdersNo"), body));
}

}  // namespace payment_module
