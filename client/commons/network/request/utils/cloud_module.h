#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/cloud_requests.h"
#include "commons/network/model/cloud_responses.h"

#include <QCoro/QCoroTask>

// The user's cloud disk. Every routine completes with the service's answer whatever its code, or with status
// error after a transport failure (logged "Api Exception"). The upload policy, signature and token of
// getCloudFileAuthParameter go to the native uploader only and are never logged.
namespace cloud_module {

QCoro::Task<ApiResponse<CloudUserFileResponse>> cloudUserFile(RequestUserCloudFile request = {});
QCoro::Task<ApiResponse<CloudDiskResponse>> cloudDisk();
QCoro::Task<ApiResponse<FileExistsResponse>> cloudFileIsExists(RequestCloudFileExists request);
QCoro::Task<ApiResponse<BaseResponse>> getCloudFileAuthParameter();
QCoro::Task<ApiResponse<BaseResponse>> cloudFileSave(RequestSaveCloudFile request);
QCoro::Task<ApiResponse<BaseResponse>> filePush(RequestCloudFilePush request);
QCoro::Task<ApiResponse<BaseResponse>> fileUnloadSomeApk(RequestUploadSomeApp request);
// The body is the JSON array text of the ids.
QCoro::Task<ApiResponse<BaseResponse>> fileRemove(QStringList ids);

}  // namespace cloud_module
