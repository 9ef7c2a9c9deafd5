/*
 * Names the JSON keys of the cloud disk records: the user's file list, the file-existence answer
 * and the disk's storage figures. Each fields template picks the record_io method for the kind of
 * value a key holds, and the same template serves reading and writing.
 */
#include "commons/network/model/cloud_responses.h"

using record_io::Absent;

template <class Self, class Io>
void UserFileData::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.text("appName", r.appName);
    io.text("appStore", r.appStore);
    io.text("versionName", r.versionName);
    io.text("imgUrl", r.imgUrl);
    io.text("fileUrl", r.fileUrl);
    io.text("fileMd5", r.fileMd5);
    io.numeral("storage", r.storage);
    io.numeral("status", r.status);
    io.numeral("fileType", r.fileType);
}

template <class Self, class Io>
void CloudUserFileResponse::fields(Self& r, Io& io) {
    io.list("data", r.data, Absent::omitted);
    io.any("rows", r.rows);
    // These responses read code with number, whereas BaseResponse keeps its code as sent.
    io.number("code", r.code);
    io.text("msg", r.msg);
}

template <class Self, class Io>
void FileExistsData::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.text("appName", r.appName);
    io.text("appStore", r.appStore);
    io.text("versionName", r.versionName);
    io.integer("versionCode", r.versionCode);
    io.text("createTime", r.createTime);
    io.any("imgUrl", r.imgUrl);
    io.text("fileUrl", r.fileUrl);
    io.text("hwFileUrl", r.hwFileUrl);
    io.numeral("storage", r.storage);
    io.text("fileMd5", r.fileMd5);
    io.text("fileName", r.fileName);
    io.numeral("fileType", r.fileType);
    io.any("fileId", r.fileId);
    io.any("fileMd5List", r.fileMd5List);
}

template <class Self, class Io>
void FileExistsResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.number("code", r.code);
    // data here goes through recordOrNone, while CloudDiskResponse uses record; both pass
    // Absent::omitted.
    io.recordOrNone("data", r.data, Absent::omitted);
}

template <class Self, class Io>
void CloudDiskData::fields(Self& r, Io& io) {
    io.numeral("storageTotal", r.storageTotal);
    io.numeral("storage", r.storage);
}

template <class Self, class Io>
void CloudDiskResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.number("code", r.code);
    io.record("data", r.data, Absent::omitted);
}

TLR_RECORD_IO_JSON(UserFileData)
TLR_RECORD_IO_JSON(CloudUserFileResponse)
TLR_RECORD_IO_JSON(FileExistsData)
TLR_RECORD_IO_JSON(FileExistsResponse)
TLR_RECORD_IO_JSON(CloudDiskData)
TLR_RECORD_IO_JSON(CloudDiskResponse)
