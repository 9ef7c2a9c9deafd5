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
           isUsablePathPart(pathName);
}
