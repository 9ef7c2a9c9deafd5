#pragma once

#include "commons/utils/lumo_parser_apk_info/apk_info.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Where the parser's messages go.
class ApkInfoLogger {
  public:
    virtual ~ApkInfoLogger() = default;
    virtual void log(const QString& message) = 0;
};

// Discards every message.
class DisableLogger : public ApkInfoLogger {
  public:
    void log(const QString&) override {}
};

class ParserApkInfo {
  public:
    virtual ~ParserApkInfo() = default;
    virtual QCoro::Task<ApkInfo> parseFile(QString file) = 0;
    virtual ApkInfo parseString(const QString& text) const = 0;
};

// Reads package information from the packaging tool's "dump badging" output.
class ParserApkInfoAapt : public ParserApkInfo {
  public:
    ParserApkInfoAapt();

    // Keeps the tool's path when a file is there.
    bool aaptInit(const QString& path);
    // Throws std::runtime_error("aapt not found") before aaptInit kept a path. The tool's exit code is not
    // looked at: what it printed decides.
    QCoro::Task<ApkInfo> parseFile(QString file) override;
    ApkInfo parseString(const QString& text) const override;

  private:
    ApkInfo _dataFromString(const QString& text) const;
    QStringList _lines(const QString& text) const;

    std::unique_ptr<ApkInfoLogger> logger_;
    std::optional<QString> aaptPath_;
};
