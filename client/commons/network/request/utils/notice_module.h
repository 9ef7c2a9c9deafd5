#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/notice_list_response.h"

#include <QCoro/QCoroTask>

#include <optional>

// Notices, the coupon and activity pop-ups, the phone upgrade and the app tasks on phones. Every routine
// completes with the service's answer whatever its code, or with status error after a transport failure
// (logged "Api Exception").
namespace device_module {

// `type`: 1 coupon notices, 2 announcements. An answer of the wrong shape throws through to the caller.
QCoro::Task<ApiResponse<NoticeListResponse>> noticeList(qint64 type);
// Marks the notice read.
QCoro::Task<ApiResponse<BaseResponse>> getAnnouncementDetail(QString id);
// data: the number of unread messages.
QCoro::Task<ApiResponse<BaseResponse>> getNoticeAllRead();
QCoro::Task<ApiResponse<BaseResponse>> getAnnouncementList();
QCoro::Task<ApiResponse<BaseResponse>> getCouponList();
QCoro::Task<ApiResponse<BaseResponse>> getActivityList();
QCoro::Task<ApiResponse<BaseResponse>> getActivityInfo(QString activityCode);

QCoro::Task<ApiResponse<BaseResponse>> getDeviceUpgrade();
QCoro::Task<ApiResponse<BaseResponse>> getDeviceUpgradeInfo(QStringList ids,
                                                            std::optional<QString> categoryId = std::nullopt);
QCoro::Task<ApiResponse<BaseResponse>> setDeviceUpgrade(QStringList ids, QString categoryId);
QCoro::Task<ApiResponse<BaseResponse>> getDeviceUpgradeHistory(qint64 pageNum, qint64 pageSize);

// `ids`: the first phone of the control selection. data: the task ids.
QCoro::Task<ApiResponse<BaseResponse>> getAppInstallListTaskId(QStringList ids);
QCoro::Task<ApiResponse<BaseResponse>> getAppInstallPackageName(Json taskIds);
// `operation`: "start", "restart" or "stop"; `codes` are cloud ids.
QCoro::Task<ApiResponse<BaseResponse>> executeOperatingAppList(QStringList packages, QString operation,
                                                               QStringList codes);

}  // namespace device_module
