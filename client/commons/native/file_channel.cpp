/*
 * Converts a cloud-disk upload task and the progress of one of its parts to and from JSON. Both
 * fromJson functions require an object and fill each key they get no value for with the member's
 * default, leaving optional members empty. Progress sizes are doubles but go out as integers while
 * they are whole.
 */
#include "commons/native/file_channel.h"

#include <cmath>

namespace {

// Sizes stay integers on the wire while they are whole.
Json sizeValue(double size) {
    // Below 9.0e15, which is under 2^53, the cast to qint64 is exact. For example, 1048576.0 goes
    // out as 1048576, while 0.5, NaN and infinity stay doubles.
    if (std::isfinite(size) && size == std::trunc(size) && std::abs(size) < 9.0e15)
        return Json(static_cast<qint64>(size));
    return Json(size);
}

}  // namespace

Json FileChannel::toJson() const {
    using json_kind::toStd;
    using json_kind::value;
    return Json{{"filePath", toStd(filePath)},
                {"fileMd5", toStd(fileMd5)},
                {"md5Name", toStd(md5Name)},
                {"fileName", toStd(fileName)},
                {"appName", toStd(appName)},
                {"versionCode", value(versionCode)},
                {"versionName", value(versionName)},
                {"package", value(package)},
                {"imgUrl", nullptr},
                {"fileUrl", toStd(fileUrl)},
                {"fileSize", fileSize},
                {"storage", storage},
                {"fileType", fileType}};
}

FileChannel FileChannel::fromJson(const Json& json) {
    json_kind::requireObject(json);
    // The task id goes in through the constructor, so a missing fileName gives an empty id.
    FileChannel task(json_kind::text(json, "fileName").value_or(QString()));
    task.filePath = json_kind::text(json, "filePath").value_or(QString());
    task.fileMd5 = json_kind::text(json, "fileMd5").value_or(QString());
    task.md5Name = json_kind::text(json, "md5Name").value_or(QString());
    task.versionCode = json_kind::integer(json, "versionCode");
    task.versionName = json_kind::text(json, "versionName");
    task.appName = json_kind::text(json, "appName").value_or(QString());
    task.package = json_kind::text(json, "package");
    task.fileUrl = json_kind::text(json, "fileUrl").value_or(QString());
    task.fileSize = json_kind::integer(json, "fileSize").value_or(0);
    task.storage = json_kind::integer(json, "storage").value_or(0);
    // The fallback of 2 matches the member's default.
    task.fileType = json_kind::integer(json, "fileType").value_or(2);
    return task;
}

Json FileProgressChannel::toJson() const {
    return Json{{"filePath", json_kind::toStd(filePath)},
                {"fileName", json_kind::toStd(fileName)},
                {"totalSize", sizeValue(totalSize)},
                {"transferredSize", sizeValue(transferredSize)}};
}

FileProgressChannel FileProgressChannel::fromJson(const Json& json) {
    json_kind::requireObject(json);
    FileProgressChannel part;
    // Falling back to the default-constructed part's own values gives empty texts and zero sizes.
    part.filePath = json_kind::text(json, "filePath").value_or(part.filePath);
    part.fileName = json_kind::text(json, "fileName").value_or(part.fileName);
    part.totalSize = json_kind::number(json, "totalSize").value_or(part.totalSize);
    part.transferredSize = json_kind::number(json, "transferredSize").value_or(part.transferredSize);
    return part;
}
