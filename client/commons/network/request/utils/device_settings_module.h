#pragma once

#include "commons/json/query_string.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/device_brand_response.h"
#include "commons/network/model/device_restart_list_response.h"
#include "commons/network/model/request_batch_manager.h"
#include "commons/network/model/request_device_restart_config.h"

#include <QCoro/QCoroTask>

class QRandomGenerator;

// Timed restarts, the display resolution and the phone model. Every routine completes with the service's
// answer whatever its code, or with status error after a transport failure (logged "Api Exception").
namespace device_module {

QCoro::Task<ApiResponse<BaseResponse>> deviceRestartConfig(DeviceRestartConfig config);
QCoro::Task<ApiResponse<BaseResponse>> deviceUpdateConfig(DeviceUpdateConfig config);
QCoro::Task<ApiResponse<BaseResponse>> deviceRestartDelete(RequestRestartDelete request);
QCoro::Task<ApiResponse<DeviceRestartListResponse>> deviceRestartRecordV2();
QCoro::Task<ApiResponse<BaseResponse>> getDeviceRestartDetail(QString macroId, qint64 pageNum,
                                                              qint64 pageSize);

QCoro::Task<ApiResponse<BaseResponse>> getResolutionDict();
// `dictCode`: the code of the entry whose label matches the chosen resolution, "" when none does.
QCoro::Task<ApiResponse<BaseResponse>> setResolution(QStringList productIds, QString dictCode);

QCoro::Task<ApiResponse<DeviceBrandResponse>> deviceInfoList(QString supplierCode);
QCoro::Task<ApiResponse<DeviceBrandResponse>> deviceInfoListZijie();
QCoro::Task<ApiResponse<BaseResponse>> deviceInfoListBaidu();

QCoro::Task<ApiResponse<BaseResponse>> changeDeviceBrand(RequestChangeBrand request);
QCoro::Task<ApiResponse<BaseResponse>> changeDeviceBrandZijie(QString propertyName, QStringList userpIds);
// `type`: 1 random model (templateId ""), 2 chosen model.
QCoro::Task<ApiResponse<BaseResponse>> changeDeviceBrandAli(QString templateId, QStringList userProductIds,
                                                            qint64 type);
// `query` is sent unchanged: podIds (cloud ids joined with ","), then brandId.
QCoro::Task<ApiResponse<BaseResponse>> changeDeviceBrandZeb(QueryParams query);
QCoro::Task<ApiResponse<BaseResponse>> batchMangerZijieRandom(QStringList userpIds);
// Draws a model from the zebyun model list; only the record's productIds (cloud ids) are read. Completes with
// code -1 "获取随机参数失败" and sends nothing more when the list has no model to draw. Without `random` each
// call draws from a securely seeded source of its own.
QCoro::Task<ApiResponse<BaseResponse>> changeDeviceBrandZebRandom(RequestBatchManager request,
                                                                  QRandomGenerator* random = nullptr);
QCoro::Task<ApiResponse<BaseResponse>> changeDeviceBrandBaidu(qint64 mbId, QStringList upIds,
                                                              qint64 setUpType, QString model,
                                                              qint64 modelLength, qint64 modelType);

}  // namespace device_module
