#pragma once

#include "commons/network/model/record_kinds.h"

#include <QList>

// One file on the user's cloud disk; `id` goes out in pushes, uninstalls and deletions.
// clang-format off
#define TLR_USER_FILE_FIELDS(X)                                                                          \
    X(text, id) X(text, appName) X(text, appStore) X(text, versionName) X(text, imgUrl) X(text, fileUrl) \
    X(text, fileMd5) X(number, storage) X(number, status) X(number, fileType)
// clang-format on

struct UserFileData {
    TLR_USER_FILE_FIELDS(TLR_KIND_DECLARE)
    TLR_KIND_RECORD_MEMBERS(UserFileData)
};

// The file list: `data` stays null when the answer has none, and is an empty list for an empty array.
struct CloudUserFileResponse {
    std::optional<QList<UserFileData>> data;
    std::optional<Json> rows;
    std::optional<double> code;
    std::optional<QString> msg;

    TLR_KIND_RECORD_MEMBERS(CloudUserFileResponse)
};

// A file the service already stores: a non-empty `hwFileUrl` means it need not be uploaded again.
// clang-format off
#define TLR_FILE_EXISTS_FIELDS(X)                                                                          \
    X(text, id) X(text, appName) X(text, appStore) X(text, versionName) X(integer, versionCode)          \
    X(text, createTime) X(any, imgUrl) X(text, fileUrl) X(text, hwFileUrl) X(number, storage)             \
    X(text, fileMd5) X(text, fileName) X(number, fileType) X(any, fileId) X(any, fileMd5List)
// clang-format on

struct FileExistsData {
    TLR_FILE_EXISTS_FIELDS(TLR_KIND_DECLARE)
    TLR_KIND_RECORD_MEMBERS(FileExistsData)
};

// The existence test. A `data` that cannot be read is taken as no stored file, and the answer still counts.
struct FileExistsResponse {
    using Data = FileExistsData;

    std::optional<QString> msg;
    std::optional<double> code;
    std::optional<Data> data;

    TLR_KIND_RECORD_MEMBERS(FileExistsResponse)
};

// The disk's capacity and the space used.
#define TLR_CLOUD_DISK_FIELDS(X) X(number, storageTotal) X(number, storage)

struct CloudDiskData {
    TLR_CLOUD_DISK_FIELDS(TLR_KIND_DECLARE)
    TLR_KIND_RECORD_MEMBERS(CloudDiskData)
};

struct CloudDiskResponse {
    using Data = CloudDiskData;

    std::optional<QString> msg;
    std::optional<double> code;
    std::optional<Data> data;

    TLR_KIND_RECORD_MEMBERS(CloudDiskResponse)
};
