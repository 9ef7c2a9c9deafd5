#pragma once

#include "commons/json/json_kind.h"

#include <QString>

#include <optional>

// One upload task of the cloud disk, keyed everywhere by its task id `fileName` ("files/" + MD5 + extension).
struct FileChannel {
    QString filePath;  // the local source file
    QString fileMd5;
    QString fileName;
    QString md5Name;  // MD5 + extension, the stored name
    std::optional<qint64> versionCode;
    std::optional<QString> versionName;
    QString appName;  // the name the user sees
    std::optional<QString> package;
    std::optional<QString> imgUrl;  // never set
    QString fileUrl;
    qint64 fileSize = 0;
    qint64 storage = 0;  // KiB
    qint64 fileType = 2;

    FileChannel() = default;
    // The task id alone is enough to name a task for removal.
    explicit FileChannel(QString taskId) : fileName(std::move(taskId)) {}

    Json toJson() const;
    static FileChannel fromJson(const Json& json);
    bool operator==(const FileChannel&) const = default;
};

// The progress of one uploaded part of a task: the file itself (object key = the task id) or its tar
// archive ("files/" + MD5 + ".tar").
struct FileProgressChannel {
    QString filePath;
    QString fileName;
    double totalSize = 0;
    double transferredSize = 0;

    FileProgressChannel() = default;
    FileProgressChannel(QString key, double total) : fileName(std::move(key)), totalSize(total) {}

    bool isDone() const { return transferredSize == totalSize; }
    Json toJson() const;
    static FileProgressChannel fromJson(const Json& json);
    bool operator==(const FileProgressChannel&) const = default;
};
