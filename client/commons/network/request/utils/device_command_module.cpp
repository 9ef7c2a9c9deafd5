/*
 * Sends the stream-credential and phone-command requests of device_module. Most routines are one
 * POST through postIds or postCodes, which build the JSON body from phone ids or cloud codes plus
 * fixed members. batchManger maps the operation to a path. A random model off the baiduyun line
 * runs randomModelExchange instead: a GET asks for a model, random_model::randomMbId picks its id,
 * and a second GET, sent once at most, applies it. Each result comes from endpoint_routine::api,
 * step or refused.
 */
#include "commons/network/request/utils/device_command_module.h"

#include "commons/network/request/utils/endpoint_routine.h"
#include "commons/network/request/utils/random_model.h"

using endpoint_routine::url;
using json_kind::toStd;

namespace device_module {

namespace {

// Every ids body starts as {"upIds": [...]}.
Json idsBody(const QStringList& ids) {
    Json body = Json::object();
    body["upIds"] = json_kind::value(std::optional<QStringList>(ids));
    return body;
}

// Extra members are written after upIds, so an extra keyed "upIds" would replace the ids.
QCoro::Task<ApiResponse<BaseResponse>> postIds(const char* path, const QStringList& ids,
                                               std::initializer_list<std::pair<const char*, Json>> extra) {
    Json body = idsBody(ids);
    for (const auto& [key, value] : extra) body[key] = value;
    return endpoint_routine::api(HttpUtils::post(url(path), std::move(body)));
}

// The body is {"codeList": [...], key: value}; for example, key inputLabel with value 0 switches
// the input method on.
QCoro::Task<ApiResponse<BaseResponse>> postCodes(const char* path, const QStringList& codes, const char* key,
                                                 qint64 value) {
    Json body = Json::object();
    body["codeList"] = json_kind::value(std::optional<QStringList>(codes));
    body[key] = value;
    return endpoint_routine::api(HttpUtils::post(url(path), std::move(body)));
}

// Built outside the coroutine: GCC cannot keep a QStringLiteral temporary alive across a co_await.
QCoro::Task<Json> askRandomModel(const std::optional<QString>& supplierCode) {
    return HttpUtils::get(url("/api/userProduct/randomMobile"),
                          {{QStringLiteral("supplierCode"), supplierCode}});
}

// Each product id becomes a repeated upIds pair, as in upIds=a&upIds=b&mbId=…; when productIds is
// missing, only mbId is sent. getOnce is used because this GET changes the phones.
QCoro::Task<ApiResponse<BaseResponse>> applyRandomModel(const RequestBatchManager& request,
                                                        const Json& mbId) {
    QueryParams query;
    for (const QString& id : request.productIds.value_or(QStringList()))
        query.push_back({QStringLiteral("upIds"), id});
    query.push_back({QStringLiteral("mbId"), json_kind::textOf(mbId)});
    return endpoint_routine::api(HttpUtils::getOnce(url("/api/userProduct/randomMobile"), std::move(query)));
}

// A transport failure of the first GET ends the routine with that error, and an answer without a
// model id ends it with -1 and random_model::failureText. Only when both steps succeed is the
// second request sent.
QCoro::Task<ApiResponse<BaseResponse>> randomModelExchange(RequestBatchManager request,
                                                           std::optional<QString> supplierCode) {
    auto stepped = co_await endpoint_routine::step(askRandomModel(supplierCode));
    if (stepped.second) co_return ApiResponse<BaseResponse>::error(std::move(*stepped.second));
    const Json& answer = stepped.first;
    const std::optional<Json> mbId = random_model::randomMbId(answer);
    if (!mbId) co_return endpoint_routine::refused<BaseResponse>(-1, random_model::failureText());
    co_return co_await applyRandomModel(request, *mbId);
}

}  // namespace

QCoro::Task<ApiResponse<BaseResponse>> batchTokenDouble(RequestBatcToken request) {
    return endpoint_routine::api(HttpUtils::post(url("/api/phone/connect/phone/v4Batch"), request.toJson()));
}

// Both time limits are fixed at 86400 seconds, one day.
QCoro::Task<ApiResponse<BaseResponse>> batchTokenZeb(QStringList ids, qint64 isRefresh) {
    return postIds("/api/phone/connect/phone/yhBatchV3", ids,
                   {{"onlineTimeSeconds", 86400}, {"idleTime", 86400}, {"isRefresh", isRefresh}});
}

QCoro::Task<ApiResponse<BaseResponse>> deviceTokenMultiAli(QStringList ids, qint64 isRefresh) {
    return postIds("/api/phone/connect/alyPhoneBatch", ids, {{"isRefresh", isRefresh}});
}

QCoro::Task<ApiResponse<BaseResponse>> deviceTokenHW(QStringList ids) {
    // type is always the text cph_app_server.
    return postIds("/api/phone/hwy/connectBatch", ids, {{"type", "cph_app_server"}});
}

QCoro::Task<ApiResponse<BaseResponse>> deviceTokenZJNew(QStringList ids) {
    // Only upIds is sent.
    return postIds("/api/phone/zjy/connect/v2", ids, {});
}

QCoro::Task<ApiResponse<BaseResponse>> deviceRefreshAliConnect(QStringList ids) {
    return postIds("/api/phone/connect/aliConnectTokensBatch", ids, {{"isRefresh", 1}});
}

QCoro::Task<ApiResponse<BaseResponse>> deviceCloseAliConnect(QStringList ids) {
    return postIds("/api/phone/connect/aliCloseConnectTokensBatch", ids, {{"isRefresh", 1}});
}

QCoro::Task<ApiResponse<BaseResponse>> batchManger(RequestBatchManager request, BatchOperation operation,
                                                   std::optional<QString> supplierCode) {
    const char* path = nullptr;
    switch (operation) {
        case BatchOperation::root:
            path = "/api/phone/rootBatchBody";
            break;
        case BatchOperation::factoryReset:
            path = "/api/phone/resetBatchBody";
            break;
        case BatchOperation::restart:
            path = "/api/phone/restartBatchBody";
            break;
        case BatchOperation::randomModel:
            // A missing supplierCode is not baiduyun either, so it also takes the two-step
            // exchange; only baiduyun is renewed with the POST below.
            if (supplierCode != QStringLiteral("baiduyun"))
                return randomModelExchange(std::move(request), std::move(supplierCode));
            path = "/api/phone/renewPhoneBatchBody";
            break;
    }
    return endpoint_routine::api(HttpUtils::post(url(path), request.toJson()));
}

// A GET that replaces the phone, so it goes through getOnce and is never repeated.
QCoro::Task<ApiResponse<BaseResponse>> replaceDevices(QString id, qint64 ipTransfer) {
    return endpoint_routine::api(HttpUtils::getOnce(
        url("/api/phone/newPhone3"),
        {{QStringLiteral("productId"), id}, {QStringLiteral("ipTransfer"), QString::number(ipTransfer)}}));
}

QCoro::Task<ApiResponse<BaseResponse>> toggleCloudPhoneIme(QStringList codes, qint64 inputLabel) {
    return postCodes("/api/phone/inputMethod", codes, "inputLabel", inputLabel);
}

QCoro::Task<ApiResponse<BaseResponse>> startSwipe(QStringList codes, qint64 label) {
    return postCodes("/api/phone/async/command", codes, "label", label);
}

// The screenshot settings are fixed for the baiduyun line: 720 by 1080 at quality 100, scale 1 and
// rotation 0.
QCoro::Task<ApiResponse<BaseResponse>> batchScreenshot(QStringList ids) {
    Json body = Json::object();
    body["ids"] = json_kind::value(std::optional<QStringList>(ids));
    body["supplierCode"] = "baiduyun";
    body["scale"] = 1.0;
    body["rotation"] = 0;
    body["quality"] = 100;
    body["width"] = 720;
    body["height"] = 1080;
    return endpoint_routine::api(HttpUtils::post(url("/api/phone/bdy/batch/getScreen"), std::move(body)));
}

// The ids go as one comma-joined value, for example productIds=a,b.
QCoro::Task<ApiResponse<BaseResponse>> getClipboardContent(QStringList ids) {
    return endpoint_routine::api(HttpUtils::get(
        url("/api/phone/cloud/paste"), {{QStringLiteral("productIds"), ids.join(QLatin1Char(','))}}));
}

}  // namespace device_module
