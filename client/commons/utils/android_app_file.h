#pragma once

#include "commons/utils/lumo_parser_apk_info/apk_info.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// A local file that the packaging tool recognised as an Android package, and the naming, type and version
// rules of uploads.
class AndroidAppFile {
  public:
    explicit AndroidAppFile(ApkInfo info) : info_(std::move(info)) {}
    const ApkInfo& info() const { return info_; }

    // The package in `file`, or nothing: not a package, no packaging tool in `executableDirectory`, or any
    // failure of the tool. Starts the tool twice.
    static QCoro::Task<std::optional<AndroidAppFile>> inspect(QString file, QString executableDirectory);

    static QString normalizedFileName(const QString& name);
    static QString normalizedExtension(const QString& name, const QString& extension);
    // 1 Android package, 3 image, 2 any other file.
    static int resolveFileType(const QString& extension, const std::optional<ApkInfo>& package);
    static std::optional<qint64> resolvedUploadVersionCode(const std::optional<ApkInfo>& package);
    static std::optional<QString> resolvedUploadVersionName(const std::optional<ApkInfo>& package);

  private:
    ApkInfo info_;
};
