/*
 * Sends the requests for phone groups and the device list, each through endpoint_routine::api.
 * Orders go as JSON arrays built by orderBody, while group creation, deletion and renames send
 * JSON objects. The group move and the device rename put the request record's fields in the query
 * instead of a body.
 */
#include "commons/network/request/utils/device_list_module.h"

#include "commons/network/request/utils/endpoint_routine.h"

using endpoint_routine::url;
using json_kind::toStd;

namespace device_module {

namespace {

// Each entry becomes {"id": ..., "sort": ...}, kept in list order; an empty list sends [].
Json orderBody(const QList<OrderEntry>& entries) {
    Json list = Json::array();
    for (const OrderEntry& entry : entries) {
        Json map = Json::object();
        map["id"] = toStd(entry.id);
        map["sort"] = entry.sort;
        list.push_back(std::move(map));
    }
    return list;
}

}  // namespace

QCoro::Task<ApiResponse<GroupResponse>> getGroups(QueryParams query) {
    return endpoint_routine::api<GroupResponse>(
        HttpUtils::get(url("/api/mobileGroup/list"), std::move(query)));
}

// A POST with no body at all, unlike getExpirationList, which sends {}.
QCoro::Task<ApiResponse<BaseResponse>> getMaintenanceDevices() {
    return endpoint_routine::api(HttpUtils::post(url("/api/userProduct/getMaintenanceDevice")));
}

QCoro::Task<ApiResponse<BaseResponse>> getExpirationList() {
    return endpoint_routine::api(
        HttpUtils::post(url("/api/userProduct/selectExpirationList"), Json::object()));
}

QCoro::Task<ApiResponse<BaseResponse>> saveDevicesOrder(QList<OrderEntry> entries) {
    return endpoint_routine::api(HttpUtils::post(url("/api/userProduct/update/sort"), orderBody(entries)));
}

QCoro::Task<ApiResponse<BaseResponse>> saveDeviceGroupsOrder(QList<OrderEntry> entries) {
    return endpoint_routine::api(HttpUtils::post(url("/api/mobileGroup/update/sort"), orderBody(entries)));
}

QCoro::Task<ApiResponse<BaseResponse>> newGroup(QString supplierCode, QString name) {
    Json body = Json::object();
    body["supplierCode"] = toStd(supplierCode);
    body["name"] = toStd(name);
    return endpoint_routine::api(HttpUtils::post(url("/api/mobileGroup/save"), std::move(body)));
}

QCoro::Task<ApiResponse<BaseResponse>> updateGroupName(RequestUpdateGroupName request) {
    return endpoint_routine::api(HttpUtils::post(url("/api/mobileGroup/edit"), request.toJson()));
}

QCoro::Task<ApiResponse<BaseResponse>> deleteGroup(QString id) {
    Json body = Json::object();
    body["id"] = toStd(id);
    // The path keeps its trailing slash.
    return endpoint_routine::api(HttpUtils::post(url("/api/mobileGroup/remove/"), std::move(body)));
}

QCoro::Task<ApiResponse<BaseResponse>> moveGroup(RequestMoveGroup request) {
    // A POST without body; the move travels in the query.
    return endpoint_routine::api(
        HttpUtils::post(url("/api/mobileGroup/move"), std::nullopt, queryParams(request.toJson())));
}

// HttpUtils::put is given only the query; the address is left to Http::put.
QCoro::Task<ApiResponse<BaseResponse>> updateDeviceName(RequestUpdateProduct request) {
    return endpoint_routine::api(HttpUtils::put(queryParams(request.toJson())));
}

QCoro::Task<ApiResponse<BaseResponse>> batchRename(RequestBathRename request) {
    return endpoint_routine::api(HttpUtils::post(url("/api/userProduct/update/name"), request.toJson()));
}

}  // namespace device_module
