/*
 * Reads an Android package's details by running the packaging tool and applies upload rules: names
 * and extensions end in an .apk or .xapk suffix, files get a numeric type, and version code and
 * name get defaults.
 */
#include "commons/utils/android_app_file.h"

#include "commons/utils/lumo_parser_apk_info/aapt_util.h"
#include "commons/utils/lumo_parser_apk_info/parser_apk_info.h"

#include <QRegularExpression>

namespace {

// Matches .apk or .xapk in any case, only where a dot or the end follows, so "a.APK.1" matches
// ".APK" but "a.apkx" does not.
QRegularExpressionMatch packageSuffix(const QString& name) {
    static const QRegularExpression suffix(QStringLiteral("\\.x?apk(?=\\.|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return suffix.match(name);
}

}  // namespace

// A missing tool, failed setup, nameless result or any exception all give nothing, so callers
// treat the file as an ordinary one.
QCoro::Task<std::optional<AndroidAppFile>> AndroidAppFile::inspect(QString file,
                                                                   QString executableDirectory) {
    try {
        const std::optional<QString> tool = co_await AaptUtil::getAaptApp(executableDirectory);
        if (!tool) co_return std::nullopt;
        ParserApkInfoAapt parser;
        if (!parser.aaptInit(*tool)) co_return std::nullopt;
        const ApkInfo info = co_await parser.parseFile(file);
        if (!info.name || info.name->isEmpty()) co_return std::nullopt;
        co_return AndroidAppFile(info);
    } catch (...) {
        co_return std::nullopt;
    }
}

QString AndroidAppFile::normalizedFileName(const QString& name) {
    const QRegularExpressionMatch match = packageSuffix(name);
    // Cuts after the first package suffix, e.g. "game.apk.part" becomes "game.apk"; names without
    // one get ".apk" appended.
    return match.hasMatch() ? name.left(match.capturedEnd()) : name + QStringLiteral(".apk");
}

QString AndroidAppFile::normalizedExtension(const QString& name, const QString& extension) {
    const QRegularExpressionMatch match = packageSuffix(name);
    // Returns the matched suffix lowercased, e.g. ".XAPK" gives ".xapk"; otherwise the given
    // extension plus ".apk".
    return match.hasMatch() ? match.captured().toLower() : extension + QStringLiteral(".apk");
}

int AndroidAppFile::resolveFileType(const QString& extension, const std::optional<ApkInfo>& package) {
    static const QStringList images{QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                    QStringLiteral(".svg"), QStringLiteral(".bmp")};
    // A parsed package takes precedence over the extension.
    if (package) return 1;
    return images.contains(extension.toLower()) ? 3 : 2;
}

std::optional<qint64> AndroidAppFile::resolvedUploadVersionCode(const std::optional<ApkInfo>& package) {
    if (!package) return std::nullopt;
    bool ok = false;
    const qint64 code = package->versionCode.value_or(QString()).trimmed().toLongLong(&ok);
    // Missing, non-numeric or below-one codes become 1, e.g. " 0 " gives 1 and "42" gives 42.
    return ok && code >= 1 ? code : 1;
}

std::optional<QString> AndroidAppFile::resolvedUploadVersionName(const std::optional<ApkInfo>& package) {
    if (!package) return std::nullopt;
    const QString name = package->versionName.value_or(QString()).trimmed();
    // A blank or missing name falls back to 1.0.0.
    return name.isEmpty() ? QStringLiteral("1.0.0") : name;
}
