/*
 * Calls the cloud-disk endpoints, each through endpoint_routine::api with the response record that
 * its result names. The page, existence, save, push and uninstall requests come from request
 * records: the GETs spread the record's JSON fields into the query through queryParams, and the
 * POSTs send toJson as the body.
 */
#include "commons/network/request/utils/cloud_module.h"

#include "commons/network/request/utils/endpoint_routine.h"

using endpoint_routine::url;

namespace cloud_module {

QCoro::Task<ApiResponse<CloudUserFileResponse>> cloudUserFile(RequestUserCloudFile request) {
    return endpoint_routine::api<CloudUserFileResponse>(
        HttpUtils::get(url("/api/cloudDisk/userFile/page"), queryParams(request.toJson())));
}

QCoro::Task<ApiResponse<CloudDiskResponse>> cloudDisk() {
    return endpoint_routine::api<CloudDiskResponse>(HttpUtils::get(url("/api/cloudDisk/sumStorage")));
}

QCoro::Task<ApiResponse<FileExistsResponse>> cloudFileIsExists(RequestCloudFileExists request) {
    return endpoint_routine::api<FileExistsResponse>(
        HttpUtils::get(url("/api/cloudDisk/getCloudDiskFile"), queryParams(request.toJson())));
}

// A GET with no parameters; the upload parameters stay in the BaseResponse for the caller.
QCoro::Task<ApiResponse<BaseResponse>> getCloudFileAuthParameter() {
    return endpoint_routine::api(HttpUtils::get(url("/api/fileUpload/createPostSignature")));
}

QCoro::Task<ApiResponse<BaseResponse>> cloudFileSave(RequestSaveCloudFile request) {
    return endpoint_routine::api(HttpUtils::post(url("/api/cloudDisk/userFile"), request.toJson()));
}

QCoro::Task<ApiResponse<BaseResponse>> filePush(RequestCloudFilePush request) {
    return endpoint_routine::api(HttpUtils::post(url("/api/cloudDisk/filePush"), request.toJson()));
}

QCoro::Task<ApiResponse<BaseResponse>> fileUnloadSomeApk(RequestUploadSomeApp request) {
    return endpoint_routine::api(HttpUtils::post(url("/api/cloudDisk/file/uninstall"), request.toJson()));
}

// The body is the ids as a bare JSON array, not an object.
QCoro::Task<ApiResponse<BaseResponse>> fileRemove(QStringList ids) {
    return endpoint_routine::api(
        HttpUtils::post(url("/api/cloudDisk/remove"), json_kind::value(std::optional<QStringList>(ids))));
}

}  // namespace cloud_module
