#pragma once

#include "commons/json/record_io.h"

#include <QStringList>

#include <optional>

// The file-list query; every caller leaves both filters unset, so they go out as bare keys.
struct RequestUserCloudFile {
    std::optional<QString> bdyCode;
    std::optional<QString> fileType;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("bdyCode", r.bdyCode);
        io.text("fileType", r.fileType);
    }
    Json toJson() const { return record_io::write(*this); }
};

// The existence test: the file's MD5 and the name it is stored under (MD5, ".", lower-case suffix).
struct RequestCloudFileExists {
    QString fileMd5;
    QString fileName;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("fileMd5", r.fileMd5);
        io.text("fileName", r.fileName);
    }
    Json toJson() const { return record_io::write(*this); }
};

// A file added to the user's disk.
struct RequestSaveCloudFile {
    QString fileMd5;
    std::optional<QString> appName;
    QString fileName;
    std::optional<QString> versionName;  // "1.0.0" for an APK without one; null for other files
    std::optional<qint64> versionCode;   // at least 1 for an APK; null for other files
    std::optional<QString> appStore;
    std::optional<QString> imgUrl;
    std::optional<QString> fileUrl;
    std::optional<QString> hwFileUrl;
    double storage = 0;
    qint64 fileType = 2;  // 1 APK, 2 other file, 3 picture

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("fileMd5", r.fileMd5);
        io.text("appName", r.appName);
        io.text("fileName", r.fileName);
        io.text("versionName", r.versionName);
        io.integer("versionCode", r.versionCode);
        io.text("appStore", r.appStore);
        io.text("imgUrl", r.imgUrl);
        io.text("fileUrl", r.fileUrl);
        io.text("hwFileUrl", r.hwFileUrl);
        io.numeral("storage", r.storage);
        io.integer("fileType", r.fileType);
    }
    Json toJson() const { return record_io::write(*this); }
};

// One disk file pushed to phones (their cloud ids).
struct RequestCloudFilePush {
    std::optional<QString> bdyCode;  // no caller sets it
    QStringList bdyCodeList;
    QString id;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("bdyCode", r.bdyCode);
        io.textList("bdyCodeList", r.bdyCodeList);
        io.text("id", r.id);
    }
    Json toJson() const { return record_io::write(*this); }
};

// APK files uninstalled from phones (their cloud ids).
struct RequestUploadSomeApp {
    QStringList ids;
    QStringList bdyCodeList;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.textList("ids", r.ids);
        io.textList("bdyCodeList", r.bdyCodeList);
    }
    Json toJson() const { return record_io::write(*this); }
};
