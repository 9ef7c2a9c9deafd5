#include "admin.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace {

// Constructed before main, so the object is there for the screens and the removal thread.
[[maybe_unused]] admin* const constructedEarly = admin::instance();

bool isPlainName(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")) return false;
    for (const QChar c : value) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// PathName is only tested as part of the uninstaller's directory path, so separators may stand in it, but it
// must say more than that: a text of only dots and separators matches nearly every path.
bool isUsablePathPart(const QString& value) {
    for (const QChar c : value) {
        if (c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('\\') && !c.isSpace())
            return true;
    }
    return false;
}

// The name as Windows resolves it: letter case does not count, and trailing dots and spaces are dropped.
QString resolvedName(const QString& name) {
    QString resolved = name;
    while (resolved.endsWith(QLatin1Char('.')) || resolved.endsWith(QLatin1Char(' '))) resolved.chop(1);
    return resolved.toCaseFolded();
}

// Without regard to letter case, as on Windows.
bool isSameOrInside(const QString& path, const QString& folder) {
    return !path.isEmpty() &&
           (path.compare(folder, Qt::CaseInsensitive) == 0 ||
            path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'),
                            Qt::CaseInsensitive));
}

}  // namespace

Config::Config(const QString& path_)
    : path(path_.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/launcher.ini")
                           : path_),
      settings(std::make_unique<QSettings>(path, QSettings::IniFormat)) {
    settings->setIniCodec("utf-8");
    qDebug() << "Config" << path;
}

Config::~Config() = default;

QVariant Config::getValue(const QString& group, const QString& key) const {
    return settings->value(QStringLiteral("/%1/%2").arg(group, key), QVariant());
}

admin* admin::instance() {
    static admin object;
    return &object;
}

void admin::init() {
    init(QCoreApplication::applicationDirPath());
}

void admin::init(const QString& uninstallerDir) {
    appDir = QDir::fromNativeSeparators(uninstallerDir);
    launcherIniPath = appDir + QStringLiteral("/launcher.ini");
    loadLauncherIni();
}

void admin::loadLauncherIni() {
    const auto read = [this](const char* key) {
        Config config(launcherIniPath);
        return config.getValue(QStringLiteral("system"), QLatin1String(key)).toString();
    };
    appType = read("AppType");
    appName = read("AppName");
    pathName = read("PathName");
    productName = read("ProductName");
    version = read("Version");
}

bool admin::hasUsableLauncherValues() const {
    return isPlainName(appName) && isPlainName(productName) && isPlainName(version) &&
           isUsablePathPart(pathName) && !versionNamesAKeptFolder();
}

bool admin::versionNamesAKeptFolder() const {
    QDir rootDir(appDir);
    rootDir.cdUp();
    const QString root = rootDir.path();
    const QString keptData = root + QStringLiteral("/Temp");
    const QString name = resolvedName(version);
    if (name == resolvedName(QFileInfo(keptData).fileName()) ||
        name == resolvedName(QFileInfo(appDir).fileName()))
        return true;
    // Another way to one of them on the disk itself, such as a link: removing it would reach into them.
    const QString target = QFileInfo(root + QLatin1Char('/') + version).canonicalFilePath();
    if (target.isEmpty()) return false;
    for (const QString& kept :
         {QFileInfo(appDir).canonicalFilePath(), QFileInfo(keptData).canonicalFilePath()}) {
        if (isSameOrInside(kept, target)) return true;
    }
    return false;
}
