/*
 * Sends the requests that grant rights on phones and transfer phones, and hands each transport
 * task to endpoint_routine::api, which yields an ApiResponse of the record named in its template
 * argument. Bodies are built here as JSON objects, or come from a request record's toJson or from
 * record_io::writeList. The GETs and the grant POST carry their values in the query instead, where
 * the number helper writes each integer in decimal.
 */
#include "commons/network/request/utils/authorization_module.h"

#include "commons/network/request/utils/endpoint_routine.h"

using endpoint_routine::url;

namespace device_module {

namespace {

// Query values travel as text, so a pageSize of 20 is sent as "20"; the key is read as Latin-1.
QueryParam number(const char* key, qint64 value) {
    return {QString::fromLatin1(key), QString::number(value)};
}

}  // namespace

// There is no body: queryParams of the grant's JSON fields fills the query of the POST.
QCoro::Task<ApiResponse<BaseResponse>> deviceAuthOther(DeviceAuthOther request) {
    return endpoint_routine::api(
        HttpUtils::post(url("/api/userProduct/authorize"), std::nullopt, queryParams(request.toJson())));
}

// The entries go as the JSON list that record_io::writeList writes for them.
QCoro::Task<ApiResponse<BaseResponse>> deviceAuthAddTimes(QList<AuthAddTimesData> entries) {
    return endpoint_routine::api(
        HttpUtils::post(url("/api/userProduct/authorizeTime"), record_io::writeList(entries)));
}

QCoro::Task<ApiResponse<BaseResponse>> deviceAuthCancelBatch(RequestBatchCancelAuth request) {
    return endpoint_routine::api(
        HttpUtils::post(url("/api/userProduct/cancelAuthorizeBatch"), request.toJson()));
}

// The body is {"type": 1} or {"type": 2}; the value is sent as given, without a check.
QCoro::Task<ApiResponse<BaseResponse>> deviceAuthCancelAll(int type) {
    Json body = Json::object();
    body["type"] = type;
    return endpoint_routine::api(HttpUtils::post(url("/api/userProduct/cancelAll"), std::move(body)));
}

// The ids go as a JSON array under userProductIds.
QCoro::Task<ApiResponse<BaseResponse>> deviceAuthCancelBatchByUpid(QStringList ids) {
    Json body = Json::object();
    body["userProductIds"] = json_kind::value(std::optional<QStringList>(std::move(ids)));
    return endpoint_routine::api(
        HttpUtils::post(url("/api/userProduct/cancelAuthorizeBatchByUpid"), std::move(body)));
}

// sortType is always 3, and filterKey is sent as given, even when empty.
QCoro::Task<ApiResponse<DeviceAuthRecordResponse>> deviceAuthRecord(int type, QString filterKey, int pageNum,
                                                                    int pageSize, int status) {
    return endpoint_routine::api<DeviceAuthRecordResponse>(
        HttpUtils::get(url("/api/userProduct/authorizeRecordV2PC"), {number("type", type),
                                                                     number("status", status),
                                                                     {QStringLiteral("filterKey"), filterKey},
                                                                     number("pageNum", pageNum),
                                                                     number("pageSize", pageSize),
                                                                     number("sortType", 3)}));
}

QCoro::Task<ApiResponse<BaseResponse>> deviceTransfer(DeviceTransferOther request) {
    return endpoint_routine::api(HttpUtils::post(url("/api/userProduct/shift"), request.toJson()));
}

// filterKey is always sent, and always empty, beside the page values and sortType 3.
QCoro::Task<ApiResponse<DeviceTransferRecordResponse>> deviceTransferRecord(int pageNum, int pageSize) {
    return endpoint_routine::api<DeviceTransferRecordResponse>(HttpUtils::get(
        url("/api/userProduct/shift/page"), {{QStringLiteral("filterKey"), QString(QLatin1String(""))},
                                             number("pageNum", pageNum),
                                             number("pageSize", pageSize),
                                             number("sortType", 3)}));
}

// The detail pages are read into BaseResponse rather than into a record of their own.
QCoro::Task<ApiResponse<BaseResponse>> getDeviceTransferDetail(QString cloudShiftId, int pageNum,
                                                               int pageSize) {
    return endpoint_routine::api(HttpUtils::get(url("/api/userProduct/shift/detail/page"),
                                                {{QStringLiteral("cloudShiftId"), cloudShiftId},
                                                 number("pageNum", pageNum),
                                                 number("pageSize", pageSize)}));
}

}  // namespace device_module
