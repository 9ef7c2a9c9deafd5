#pragma once

#include "commons/json/record_io.h"

#include <QList>

// One file on the user's cloud disk; `id` goes out in pushes, uninstalls and deletions.
struct UserFileData {
    std::optional<QString> id, appName, appStore, versionName, imgUrl, fileUrl, fileMd5;
    std::optional<double> storage, status, fileType;

    TLR_RECORD_IO_MEMBERS(UserFileData)
};

// The file list: `data` stays null when the answer has none, and is an empty list for an empty array.
struct CloudUserFileResponse {
    std::optional<QList<UserFileData>> data;
    std::optional<Json> rows;
    EnvelopeCode code;
    std::optional<QString> msg;

    bool isSuccess() const { return code.succeeded(); }
    TLR_RECORD_IO_MEMBERS(CloudUserFileResponse)
};

// A file the service already stores: a non-empty `hwFileUrl` means it need not be uploaded again.
struct FileExistsData {
    std::optional<QString> id, appName, appStore, versionName;
    std::optional<qint64> versionCode;
    std::optional<QString> createTime;
    std::optional<Json> imgUrl;
    std::optional<QString> fileUrl, hwFileUrl;
    std::optional<double> storage;
    std::optional<QString> fileMd5, fileName;
    std::optional<double> fileType;
    std::optional<Json> fileId, fileMd5List;

    TLR_RECORD_IO_MEMBERS(FileExistsData)
};

// The existence test. A `data` that cannot be read is taken as no stored file, and the answer still counts.
struct FileExistsResponse {
    using Data = FileExistsData;

    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<Data> data;

    TLR_RECORD_IO_MEMBERS(FileExistsResponse)
};

// The disk's capacity and the space used.
struct CloudDiskData {
    std::optional<double> storageTotal, storage;

    TLR_RECORD_IO_MEMBERS(CloudDiskData)
};

struct CloudDiskResponse {
    using Data = CloudDiskData;

    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<Data> data;

    bool isSuccess() const { return code.succeeded(); }
    TLR_RECORD_IO_MEMBERS(CloudDiskResponse)
};
