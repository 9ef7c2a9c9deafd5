#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/request_batc_token.h"
#include "commons/network/model/request_batch_manager.h"

#include <QCoro/QCoroTask>

#include <optional>

// Stream credentials per provider line and the phone commands. Every routine completes with the service's
// answer whatever its code (its data left for the caller), or with status error after a transport failure
// (logged "Api Exception"). Credentials in the answers are never logged.
namespace device_module {

QCoro::Task<ApiResponse<BaseResponse>> batchTokenDouble(RequestBatcToken request);
QCoro::Task<ApiResponse<BaseResponse>> batchTokenZeb(QStringList ids, qint64 isRefresh = 0);
QCoro::Task<ApiResponse<BaseResponse>> deviceTokenMultiAli(QStringList ids, qint64 isRefresh = 0);
QCoro::Task<ApiResponse<BaseResponse>> deviceTokenHW(QStringList ids);
QCoro::Task<ApiResponse<BaseResponse>> deviceTokenZJNew(QStringList ids);
QCoro::Task<ApiResponse<BaseResponse>> deviceRefreshAliConnect(QStringList ids);
QCoro::Task<ApiResponse<BaseResponse>> deviceCloseAliConnect(QStringList ids);

// Root, factory reset, restart or a random model. The random model of baiduyun is a renewal; on every other
// line it asks the service for a model first and fails with -1 "获取随机参数失败" when none comes.
QCoro::Task<ApiResponse<BaseResponse>> batchManger(RequestBatchManager request, BatchOperation operation,
                                                   std::optional<QString> supplierCode = std::nullopt);
// `ipTransfer` 1 carries the phone's IP over to the new phone.
QCoro::Task<ApiResponse<BaseResponse>> replaceDevices(QString id, qint64 ipTransfer);
// `inputLabel` 0 switches the cloud input method on, 1 off; `codes` are cloud ids.
QCoro::Task<ApiResponse<BaseResponse>> toggleCloudPhoneIme(QStringList codes, qint64 inputLabel);
// `label` 0 starts shaking, 1 stops; `codes` are cloud ids.
QCoro::Task<ApiResponse<BaseResponse>> startSwipe(QStringList codes, qint64 label);
QCoro::Task<ApiResponse<BaseResponse>> batchScreenshot(QStringList ids);
QCoro::Task<ApiResponse<BaseResponse>> getClipboardContent(QStringList ids);

}  // namespace device_module
