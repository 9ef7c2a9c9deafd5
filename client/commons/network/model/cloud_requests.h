#pragma once

#include "commons/json/json_kind.h"
#include "commons/json/query_string.h"
#include "commons/network/model/record_kinds.h"

#include <QStringList>

#include <optional>

// The file-list query; every caller leaves both filters unset, so they go out as bare keys.
struct RequestUserCloudFile {
    std::optional<QString> bdyCode;
    std::optional<QString> fileType;

    QueryParams toQuery() const {
        return {{QStringLiteral("bdyCode"), bdyCode}, {QStringLiteral("fileType"), fileType}};
    }
};

// The existence test: the file's MD5 and the name it is stored under (MD5, ".", lower-case suffix).
struct RequestCloudFileExists {
    QString fileMd5;
    QString fileName;

    QueryParams toQuery() const {
        return {{QStringLiteral("fileMd5"), fileMd5}, {QStringLiteral("fileName"), fileName}};
    }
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

    Json toJson() const {
        Json out = Json::object();
        out["fileMd5"] = json_kind::toStd(fileMd5);
        out["appName"] = json_kind::value(appName);
        out["fileName"] = json_kind::toStd(fileName);
        out["versionName"] = json_kind::value(versionName);
        out["versionCode"] = json_kind::value(versionCode);
        out["appStore"] = json_kind::value(appStore);
        out["imgUrl"] = json_kind::value(imgUrl);
        out["fileUrl"] = json_kind::value(fileUrl);
        out["hwFileUrl"] = json_kind::value(hwFileUrl);
        out["storage"] = record_kind::write(std::optional<double>(storage));
        out["fileType"] = fileType;
        return out;
    }
};

// One disk file pushed to phones (their cloud ids).
struct RequestCloudFilePush {
    std::optional<QString> bdyCode;  // no caller sets it
    QStringList bdyCodeList;
    QString id;

    Json toJson() const {
        Json out = Json::object();
        out["bdyCode"] = json_kind::value(bdyCode);
        out["bdyCodeList"] = json_kind::value(std::optional<QStringList>(bdyCodeList));
        out["id"] = json_kind::toStd(id);
        return out;
    }
};

// APK files uninstalled from phones (their cloud ids).
struct RequestUploadSomeApp {
    QStringList ids;
    QStringList bdyCodeList;

    Json toJson() const {
        Json out = Json::object();
        out["ids"] = json_kind::value(std::optional<QStringList>(ids));
        out["bdyCodeList"] = json_kind::value(std::optional<QStringList>(bdyCodeList));
        return out;
    }
};
