/*
 * Resolves the directory the client's files sit beside: a test override if one is set, otherwise
 * the directory taken from the running executable's path, ending in its separator.
 */
#include "commons/app_paths.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

QString& executableDirectoryOverride() {
    static QString directory;
    return directory;
}

}  // namespace

namespace app_paths {

QString directoryOfExecutable(const QString& executablePath) {
    // Matches the last path component ending in exe, so "C:\App\client.exe" yields "C:\App\".
    static const QRegularExpression exeName(QStringLiteral("[^/\\\\]*.exe$"));
    const auto match = exeName.match(executablePath);
    if (match.hasMatch()) return executablePath.left(match.capturedStart());
    // No ".exe" to strip outside Windows: drop the last path component, keep the separator.
    const qsizetype slash = executablePath.lastIndexOf(QLatin1Char('/'));
    // A path with no slash, such as "client", yields an empty string.
    return slash >= 0 ? executablePath.left(slash + 1) : QString();
}

QString executableDirectory() {
    if (!executableDirectoryOverride().isEmpty()) return executableDirectoryOverride();
    return directoryOfExecutable(QCoreApplication::applicationFilePath());
}

void setExecutableDirectoryForTesting(const QString& directory) {
    QString dir = directory;
    // Appends the separator that the real lookup keeps; an empty directory clears the override.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    executableDirectoryOverride() = dir;
}

}  // namespace app_paths
