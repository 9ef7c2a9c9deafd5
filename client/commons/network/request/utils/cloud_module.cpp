#include "commons/network/request/utils/cloud_module.h"

#include "commons/network/request/utils/api_routine.h"

using api_routine::url;

namespace cloud_module {

QCoro::Task<ApiResponse<CloudUserFileResponse>> cloudUserFile(RequestUserCloudFile request) {
    return api_routine::api<CloudUserFileResponse>(
        HttpUtils::get(url("/api/cloudDisk/userFile/page"), request.toQuery()));
}

QCoro::Task<ApiResponse<CloudDiskResponse>> cloudDisk() {
    return api_routine::api<CloudDiskResponse>(HttpUtils::get(url("/api/cloudDisk/sumStorage")));
}

QCoro::Task<ApiResponse<FileExistsResponse>> cloudFileIsExists(RequestCloudFileExists request) {
    return api_routine::api<FileExistsResponse>(
        HttpUtils::get(url("/api/cloudDisk/getCloudDiskFile"), request.toQuery()));
}

QCoro::Task<ApiResponse<BaseResponse>> getCloudFileAuthParameter() {
    return api_routine::api(HttpUtils::get(url("/api/fileUpload/createPostSignature")));
}

QCoro::Task<ApiResponse<BaseResponse>> cloudFileSave(RequestSaveCloudFile request) {
    return api_routine::api(HttpUtils::post(url("/api/cloudDisk/userFile"), request.toJson()));
}

QCoro::Task<ApiResponse<BaseResponse>> filePush(RequestCloudFilePush request) {
    return api_routine::api(HttpUtils::post(url("/api/cloudDisk/filePush"), request.toJson()));
}

QCoro::Task<ApiResponse<BaseResponse>> fileUnloadSomeApk(RequestUploadSomeApp request) {
    return api_routine::api(HttpUtils::post(url("/api/cloudDisk/file/uninstall"), request.toJson()));
}

QCoro::Task<ApiResponse<BaseResponse>> fileRemove(QStringList ids) {
    return api_routine::api(
        HttpUtils::post(url("/api/cloudDisk/remove"), json_kind::value(std::optional<QStringList>(ids))));
}

}  // namespace cloud_module
