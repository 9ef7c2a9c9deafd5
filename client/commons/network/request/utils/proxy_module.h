#pragma once

#include "commons/json/query_string.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"

#include <QCoro/QCoroTask>

#include <optional>

// One proxy line as the proxy dialogs build it and as the check returns it (the check adds `code`, 1 =
// usable). Its password goes to the service only; it never reaches a log line or an error text.
struct ProxyEntry {
    QString proxyAddress;
    qint64 proxyPort = 0;
    QString proxyAccount;
    QString proxyPassword;
    QString protocol;  // a dictValue of the protocol dictionary, such as "socks5"

    Json toJson() const;
};

// The account's proxy lines and their bindings to phones, and the keep-alive plans. Every routine
// completes with the service's answer whatever its code (data and total left for the caller), or with
// status error after a transport failure (logged "Api Exception").
namespace device_module {

// The named filters go out as null when not set; `port` is always null.
QCoro::Task<ApiResponse<BaseResponse>> getAgentServices(qint64 pageNum, qint64 pageSize,
                                                        std::optional<QString> cloudPhoneId = std::nullopt,
                                                        std::optional<QString> host = std::nullopt,
                                                        std::optional<QString> name = std::nullopt,
                                                        std::optional<QString> remark = std::nullopt,
                                                        std::optional<Json> status = std::nullopt);
QCoro::Task<ApiResponse<BaseResponse>> getDevicesAgentDetails(std::optional<QString> cloudPhoneId,
                                                              std::optional<QString> name, qint64 pageNum,
                                                              qint64 pageSize, QString proxyId);
QCoro::Task<ApiResponse<BaseResponse>> getAgentServicesTypeDict();
// Both send a JSON array of entries: the lines to check, and the lines the check marked usable (as it
// returned them, `code` included).
QCoro::Task<ApiResponse<BaseResponse>> checkAgentServices(QList<ProxyEntry> entries);
QCoro::Task<ApiResponse<BaseResponse>> saveAgentServices(Json entries);
// `body`: {list: phone ids, proxyIds}.
QCoro::Task<ApiResponse<BaseResponse>> setDevicesAgentServices(Json body);
// Sends nothing when both lists are null or empty: error -1 "解绑代理和解绑设备不能为空".
QCoro::Task<ApiResponse<BaseResponse>> removeDevicesAgentServices(
    std::optional<QStringList> list = std::nullopt, std::optional<QStringList> proxyIds = std::nullopt);
QCoro::Task<ApiResponse<BaseResponse>> removeAgentServices(QStringList proxyIds);
// `remark` is trimmed by the caller.
QCoro::Task<ApiResponse<BaseResponse>> setAgentServiceRemark(QString proxyId, QString remark);

QCoro::Task<ApiResponse<BaseResponse>> getDaemonPlans();
// The plan editor's body: see DaemonPlanBody.
QCoro::Task<ApiResponse<BaseResponse>> saveDaemonPlan(Json body);
// `body`: {id, planName}.
QCoro::Task<ApiResponse<BaseResponse>> renameDaemonPlan(Json body);
// `query`: {planId}.
QCoro::Task<ApiResponse<BaseResponse>> removeDaemonPlan(QueryParams query);
QCoro::Task<ApiResponse<BaseResponse>> getDaemonPlanDevices(qint64 pageNum, qint64 pageSize, QString planId);
QCoro::Task<ApiResponse<BaseResponse>> getDaemonPlanExecutionLogs(qint64 pageNum, qint64 pageSize,
                                                                  QString planId);
// `body`: {logId, productCode (search text), operationType}.
QCoro::Task<ApiResponse<BaseResponse>> getDaemonPlanExecutionLogDetails(Json body);
// `body`: {guardPlanLogIds}.
QCoro::Task<ApiResponse<BaseResponse>> deleteExecutionLogs(Json body);

}  // namespace device_module

// The body of a saved keep-alive plan. The four keys of the timed-restart part are written only when the
// plan has that part; `targetApps` always comes last.
struct DaemonPlanBody {
    struct TimedReboot {
        Json cycleCount;  // as entered
        Json hours;
        Json minutes;
        Json seconds;
    };
    struct TargetApp {
        QString packageName;
        QString appName;
    };

    std::optional<QString> id;  // the plan being edited; null for a new plan
    bool isKeepAlive = false;
    QStringList userProductIds;
    std::optional<TimedReboot> timedReboot;
    QList<TargetApp> targetApps;

    Json toJson() const;
};
