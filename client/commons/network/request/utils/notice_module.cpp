/*
 * Sends the requests for notices, coupon and activity pop-ups, phone upgrades and app tasks on
 * phones. Each routine hands its transport call to endpoint_routine::api, and the post routines go
 * through postBody. noticeList reads its answer into NoticeListResponse; every other routine reads
 * into BaseResponse. The two upgrade routines share one body shape, built by upgradeBody.
 */
#include "commons/network/request/utils/notice_module.h"

#include "commons/network/request/utils/endpoint_routine.h"

using endpoint_routine::url;
using json_kind::toStd;

namespace device_module {

namespace {

// Encodes a present list through json_kind::value's overload for optional lists.
Json texts(const QStringList& list) {
    return json_kind::value(std::optional<QStringList>(list));
}

// The single post path for the routines below: the body is posted as given and read as
// BaseResponse.
QCoro::Task<ApiResponse<BaseResponse>> postBody(const char* path, Json body) {
    return endpoint_routine::api(HttpUtils::post(url(path), std::move(body)));
}

// Shared by the upgrade query and the upgrade order. An absent categoryId is encoded by
// json_kind::value for an empty optional, not left out.
Json upgradeBody(const QStringList& ids, const std::optional<QString>& categoryId) {
    Json body = Json::object();
    body["userProductIds"] = texts(ids);
    body["upgradeCategoryId"] = json_kind::value(categoryId);
    return body;
}

}  // namespace

// type goes in a JSON body, not in the query.
QCoro::Task<ApiResponse<NoticeListResponse>> noticeList(qint64 type) {
    return endpoint_routine::api<NoticeListResponse>(
        HttpUtils::post(url("/api/userNotice/list"), Json{{"type", type}}));
}

// Sent with getOnce and the id as the only query parameter.
QCoro::Task<ApiResponse<BaseResponse>> getAnnouncementDetail(QString id) {
    return endpoint_routine::api(
        HttpUtils::getOnce(url("/api/userNotice/getNotice"), {{QStringLiteral("id"), id}}));
}

QCoro::Task<ApiResponse<BaseResponse>> getNoticeAllRead() {
    return endpoint_routine::api(HttpUtils::get(url("/api/userNotice/statistics")));
}

// An explicitly empty query.
QCoro::Task<ApiResponse<BaseResponse>> getAnnouncementList() {
    return endpoint_routine::api(HttpUtils::get(url("/api/userNotice/rollList"), {}));
}

QCoro::Task<ApiResponse<BaseResponse>> getCouponList() {
    // Fixed filter values: isEndTime 0 and useStatus 0.
    return postBody("/api/coupon/alert/settings/list", Json{{"isEndTime", 0}, {"useStatus", 0}});
}

QCoro::Task<ApiResponse<BaseResponse>> getActivityList() {
    return postBody("/api/sys/activity/v2/queryPictureList", Json::object());
}

QCoro::Task<ApiResponse<BaseResponse>> getActivityInfo(QString activityCode) {
    return postBody("/api/sys/activity/v2/queryActivityV2List", Json{{"activityCode", toStd(activityCode)}});
}

QCoro::Task<ApiResponse<BaseResponse>> getDeviceUpgrade() {
    return postBody("/api/sys/upgrade/v2/checkUpgrade", Json::object());
}

QCoro::Task<ApiResponse<BaseResponse>> getDeviceUpgradeInfo(QStringList ids,
                                                            std::optional<QString> categoryId) {
    return postBody("/api/sys/upgrade/v2/queryUpgradeConfigAppUsage", upgradeBody(ids, categoryId));
}

// The QString converts to an engaged optional, so categoryId is always sent as text here.
QCoro::Task<ApiResponse<BaseResponse>> setDeviceUpgrade(QStringList ids, QString categoryId) {
    return postBody("/api/order/batch/upgradeV2", upgradeBody(ids, categoryId));
}

QCoro::Task<ApiResponse<BaseResponse>> getDeviceUpgradeHistory(qint64 pageNum, qint64 pageSize) {
    return postBody("/api/sys/upgrade/v2/queryVeverAverorLog",
                    Json{{"pageNum", pageNum}, {"pageSize", pageSize}});
}

QCoro::Task<ApiResponse<BaseResponse>> getAppInstallListTaskId(QStringList ids) {
    return postBody("/api/cloudDisk/executeGainPackageName", Json{{"userProductIds", texts(ids)}});
}

// taskIds is passed on untouched, e.g. the data that getAppInstallListTaskId returned.
QCoro::Task<ApiResponse<BaseResponse>> getAppInstallPackageName(Json taskIds) {
    return postBody("/api/cloudDisk/packageTaskList", Json{{"taskIds", std::move(taskIds)}});
}

// The packages and the cloud ids each become a JSON list; the operation is sent as text.
QCoro::Task<ApiResponse<BaseResponse>> executeOperatingAppList(QStringList packages, QString operation,
                                                               QStringList codes) {
    Json body = Json::object();
    body["packageName"] = texts(packages);
    body["operateType"] = toStd(operation);
    body["cloudPhoneIds"] = texts(codes);
    return postBody("/api/cloudDisk/operatingApplication", std::move(body));
}

}  // namespace device_module
