/*
 * Turns the packaging tool's "dump badging" output into an ApkInfo. `aaptInit` must first keep the
 * tool's path. `parseFile` then runs the tool on the package, hands its error output to the logger
 * and parses its standard output. `parseString` splits the text into lines and reads `name`,
 * `versionCode` and `versionName` from the last line that starts "package:".
 */
#include "commons/utils/lumo_parser_apk_info/parser_apk_info.h"

#include "commons/utils/lumo_parser_apk_info/aapt_util.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

// Only a DisableLogger is installed here, so the tool's error output that `parseFile` logs is
// dropped.
ParserApkInfoAapt::ParserApkInfoAapt() : logger_(std::make_unique<DisableLogger>()) {}

bool ParserApkInfoAapt::aaptInit(const QString& path) {
    // Only the path's existence as a regular file is checked; unlike `AaptUtil::getAaptApp`, no
    // `version` run is made.
    if (!QFileInfo(path).isFile()) return false;
    aaptPath_ = path;
    return true;
}

QCoro::Task<ApkInfo> ParserApkInfoAapt::parseFile(QString file) {
    if (!aaptPath_) throw std::runtime_error("aapt not found");
    const QStringList arguments{QStringLiteral("dump"), QStringLiteral("badging"),
                                QFileInfo(file).absoluteFilePath()};
    const ToolRun dump = co_await AaptUtil::run(*aaptPath_, arguments);
    logger_->log(dump.errorOutput);
    // A run that failed or timed out leaves standard output empty, which parses to an ApkInfo with
    // every field absent.
    co_return parseString(dump.standardOutput);
}

ApkInfo ParserApkInfoAapt::parseString(const QString& text) const {
    return _dataFromString(text);
}

QStringList ParserApkInfoAapt::_lines(const QString& text) const {
    // The `\r\n` alternative comes first, so a Windows line end is one separator and leaves no
    // empty line between.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

ApkInfo ParserApkInfoAapt::_dataFromString(const QString& text) const {
    // An attribute needs leading whitespace, a word key, `=` and a single-quoted value that
    // contains no quote. For example, " name='a.b' versionCode='7'" gives the pairs (name, a.b)
    // and (versionCode, 7).
    static const QRegularExpression attribute(QStringLiteral("\\s+(\\w+)\\s*=\\s*'([^']*)'"));
    ApkInfo info;
    for (const QString& line : _lines(text)) {
        const QStringList fields = line.split(u':');
        if (fields.size() < 2 || fields.at(0) != QStringLiteral("package")) continue;
        // Only the text up to a second colon counts.
        ApkInfo package;
        auto matches = attribute.globalMatch(fields.at(1));
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const QString key = match.captured(1);
            if (key == QStringLiteral("name")) package.name = match.captured(2);
            if (key == QStringLiteral("versionCode")) package.versionCode = match.captured(2);
            if (key == QStringLiteral("versionName")) package.versionName = match.captured(2);
        }
        // Each package line replaces the whole result, so the last one wins, and a field it lacks
        // becomes absent even if an earlier line had it.
        info = package;
    }
    return info;
}
