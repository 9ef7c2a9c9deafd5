#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/device_auth_other.h"
#include "commons/network/model/device_auth_record_response.h"
#include "commons/network/model/device_transfer_response.h"
#include "commons/network/model/request_auth_add_times.h"
#include "commons/network/model/request_batch_cancel_auth.h"
#include "commons/network/model/request_device_transfer.h"

#include <QCoro/QCoroTask>

// Grants of rights on phones and transfers of phones to other accounts. Results as in device_list_module.
namespace device_module {

// The grant travels in the query of a POST without body, as the service reads it there.
QCoro::Task<ApiResponse<BaseResponse>> deviceAuthOther(DeviceAuthOther request);
QCoro::Task<ApiResponse<BaseResponse>> deviceAuthAddTimes(QList<AuthAddTimesData> entries);
QCoro::Task<ApiResponse<BaseResponse>> deviceAuthCancelBatch(RequestBatchCancelAuth request);
// type 1: the grants this account made; 2: those it received.
QCoro::Task<ApiResponse<BaseResponse>> deviceAuthCancelAll(int type);
QCoro::Task<ApiResponse<BaseResponse>> deviceAuthCancelBatchByUpid(QStringList ids);
// type 1 made / 2 received; status 1 current / -1 history; pageNum from 1.
QCoro::Task<ApiResponse<DeviceAuthRecordResponse>> deviceAuthRecord(int type, QString filterKey, int pageNum,
                                                                    int pageSize, int status);
QCoro::Task<ApiResponse<BaseResponse>> deviceTransfer(DeviceTransferOther request);
QCoro::Task<ApiResponse<DeviceTransferRecordResponse>> deviceTransferRecord(int pageNum, int pageSize);
// cloudShiftId: a transfer record's id.
QCoro::Task<ApiResponse<BaseResponse>> getDeviceTransferDetail(QString cloudShiftId, int pageNum,
                                                               int pageSize);

}  // namespace device_module
