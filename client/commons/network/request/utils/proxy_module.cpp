/*
 * Builds the request bodies for proxy services and daemon plans and sends each through
 * endpoint_routine::api. ProxyEntry and DaemonPlanBody turn their fields into the JSON the service
 * reads. Paged plan lists share planPage. Several routines post a Json body that the caller has
 * built and that is passed through untouched. Only removeDevicesAgentServices checks its
 * arguments, and it refuses without sending when both of its lists are blank.
 */
#include "commons/network/request/utils/proxy_module.h"

#include "commons/network/request/utils/endpoint_routine.h"

using endpoint_routine::url;
using json_kind::toStd;

namespace {

// Encodes a list that may be absent through json_kind::value.
Json texts(const std::optional<QStringList>& list) {
    return json_kind::value(list);
}

// Blank means absent or present but empty.
bool isBlank(const std::optional<QStringList>& list) {
    return !list || list->isEmpty();
}

// The paging numbers go as decimal text next to the planId.
QCoro::Task<ApiResponse<BaseResponse>> planPage(const char* path, qint64 pageNum, qint64 pageSize,
                                                const QString& planId) {
    return endpoint_routine::api(
        HttpUtils::get(url(path), {{QStringLiteral("planId"), planId},
                                   {QStringLiteral("pageNum"), QString::number(pageNum)},
                                   {QStringLiteral("pageSize"), QString::number(pageSize)}}));
}

}  // namespace

// The password is sent in plain text in the body, as the service reads it.
Json ProxyEntry::toJson() const {
    Json out = Json::object();
    out["proxyAddress"] = toStd(proxyAddress);
    out["proxyPort"] = proxyPort;
    out["proxyAccount"] = toStd(proxyAccount);
    out["proxyPassword"] = toStd(proxyPassword);
    out["protocol"] = toStd(protocol);
    return out;
}

// The flags are sent as 1 or 0. A present timedReboot sets isTimedReboot and adds its four timing
// fields; when it is absent those fields are left out of the body entirely.
Json DaemonPlanBody::toJson() const {
    Json out = Json::object();
    out["id"] = json_kind::value(id);
    out["isKeepAlive"] = isKeepAlive ? 1 : 0;
    out["isTimedReboot"] = timedReboot ? 1 : 0;
    out["userProductIds"] = texts(userProductIds);
    if (timedReboot) {
        out["cycleCount"] = timedReboot->cycleCount;
        out["hours"] = timedReboot->hours;
        out["minutes"] = timedReboot->minutes;
        out["seconds"] = timedReboot->seconds;
    }
    // targetApps is always an array, and it is empty when there are no apps.
    Json apps = Json::array();
    for (const TargetApp& app : targetApps) {
        apps.push_back(Json{{"packageName", toStd(app.packageName)}, {"appName", toStd(app.appName)}});
    }
    out["targetApps"] = std::move(apps);
    return out;
}

namespace device_module {

// An absent status is sent as JSON null, and port is always null. The other optional filters go
// through json_kind::value.
QCoro::Task<ApiResponse<BaseResponse>> getAgentServices(
    qint64 pageNum, qint64 pageSize, std::optional<QString> cloudPhoneId, std::optional<QString> host,
    std::optional<QString> name, std::optional<QString> remark, std::optional<Json> status) {
    Json body = Json::object();
    body["pageNum"] = pageNum;
    body["pageSize"] = pageSize;
    body["status"] = status ? *status : Json();
    body["host"] = json_kind::value(host);
    body["port"] = nullptr;
    body["cloudPhoneId"] = json_kind::value(cloudPhoneId);
    body["name"] = json_kind::value(name);
    body["remark"] = json_kind::value(remark);
    return endpoint_routine::api(HttpUtils::post(url("/api/proxyServices/ipList"), std::move(body)));
}

QCoro::Task<ApiResponse<BaseResponse>> getDevicesAgentDetails(std::optional<QString> cloudPhoneId,
                                                              std::optional<QString> name, qint64 pageNum,
                                                              qint64 pageSize, QString proxyId) {
    Json body = Json::object();
    body["pageNum"] = pageNum;
    body["pageSize"] = pageSize;
    body["proxyId"] = toStd(proxyId);
    body["cloudPhoneId"] = json_kind::value(cloudPhoneId);
    body["name"] = json_kind::value(name);
    return endpoint_routine::api(HttpUtils::post(url("/api/proxyServices/bindingDetails"), std::move(body)));
}

QCoro::Task<ApiResponse<BaseResponse>> getAgentServicesTypeDict() {
    return endpoint_routine::api(HttpUtils::get(url("/api/proxyServices/proxyTypeAgreementDictionaries")));
}

// The entries are sent as a top-level JSON array, one object per entry, in the order given.
QCoro::Task<ApiResponse<BaseResponse>> checkAgentServices(QList<ProxyEntry> entries) {
    Json body = Json::array();
    for (const ProxyEntry& entry : entries) body.push_back(entry.toJson());
    return endpoint_routine::api(
        HttpUtils::post(url("/api/proxyServices/batchCheckAddress"), std::move(body)));
}

// The caller's array is posted as it is; nothing here checks it.
QCoro::Task<ApiResponse<BaseResponse>> saveAgentServices(Json entries) {
    return endpoint_routine::api(
        HttpUtils::post(url("/api/proxyServices/batchAddProxyServices"), std::move(entries)));
}

QCoro::Task<ApiResponse<BaseResponse>> setDevicesAgentServices(Json body) {
    return endpoint_routine::api(HttpUtils::post(url("/api/proxyServices/addBindIp"), std::move(body)));
}

QCoro::Task<ApiResponse<BaseResponse>> removeDevicesAgentServices(std::optional<QStringList> list,
                                                                  std::optional<QStringList> proxyIds) {
    // The call is refused only when both lists are blank. If just one is blank, the request is
    // still sent with that list encoded as absent or empty.
    if (isBlank(list) && isBlank(proxyIds)) {
        co_return endpoint_routine::refused<BaseResponse>(-1, QStringLiteral("解绑代理和解绑设备不能为空"));
    }
    Json body = Json::object();
    body["proxyIds"] = texts(proxyIds);
    body["list"] = texts(list);
    co_return co_await endpoint_routine::api(
        HttpUtils::post(url("/api/proxyServices/delBindIp"), std::move(body)));
}

// proxyIds is always present here, so even an empty list is sent as an empty list.
QCoro::Task<ApiResponse<BaseResponse>> removeAgentServices(QStringList proxyIds) {
    Json body = Json::object();
    body["proxyIds"] = texts(proxyIds);
    return endpoint_routine::api(
        HttpUtils::post(url("/api/proxyServices/deleteBatchProxy"), std::move(body)));
}

QCoro::Task<ApiResponse<BaseResponse>> setAgentServiceRemark(QString proxyId, QString remark) {
    Json body = Json::object();
    body["proxyId"] = toStd(proxyId);
    body["remark"] = toStd(remark);
    return endpoint_routine::api(HttpUtils::post(url("/api/proxyServices/editRemark"), std::move(body)));
}

QCoro::Task<ApiResponse<BaseResponse>> getDaemonPlans() {
    return endpoint_routine::api(HttpUtils::get(url("/api/guardPlan/getUserGuardPlanList")));
}

QCoro::Task<ApiResponse<BaseResponse>> saveDaemonPlan(Json body) {
    return endpoint_routine::api(HttpUtils::post(url("/api/guardPlan/addAndUpdatePlan"), std::move(body)));
}

QCoro::Task<ApiResponse<BaseResponse>> renameDaemonPlan(Json body) {
    return endpoint_routine::api(HttpUtils::post(url("/api/guardPlan/updateGuardPlanName"), std::move(body)));
}

// The caller's query goes out unchanged through getOnce.
QCoro::Task<ApiResponse<BaseResponse>> removeDaemonPlan(QueryParams query) {
    return endpoint_routine::api(HttpUtils::getOnce(url("/api/guardPlan/deleteGuardPlan"), std::move(query)));
}

// Shares planPage with the execution logs; only the path differs.
QCoro::Task<ApiResponse<BaseResponse>> getDaemonPlanDevices(qint64 pageNum, qint64 pageSize, QString planId) {
    return planPage("/api/guardPlan/getGuardPlanDevicePage", pageNum, pageSize, planId);
}

QCoro::Task<ApiResponse<BaseResponse>> getDaemonPlanExecutionLogs(qint64 pageNum, qint64 pageSize,
                                                                  QString planId) {
    return planPage("/api/guardPlan/getGuardPlanLogPage", pageNum, pageSize, planId);
}

// The body is posted as the caller built it.
QCoro::Task<ApiResponse<BaseResponse>> getDaemonPlanExecutionLogDetails(Json body) {
    return endpoint_routine::api(
        HttpUtils::post(url("/api/guardPlan/getGuardPlanLogDetailList"), std::move(body)));
}

// The body is posted as the caller built it.
QCoro::Task<ApiResponse<BaseResponse>> deleteExecutionLogs(Json body) {
    return endpoint_routine::api(HttpUtils::post(url("/api/guardPlan/deleteLogs"), std::move(body)));
}

}  // namespace device_module
