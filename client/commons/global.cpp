#include "commons/global.h"

#include "commons/app_paths.h"
#include "commons/ini_file.h"

#include <QDir>
#include <QFileInfo>

std::optional<QString> Global::version;
LumoDeviceInfo Global::deviceInfo;
QString Global::deviceId;
QString Global::channel = QStringLiteral("pc");
QString Global::platform = QStringLiteral("windows");
qint64 Global::versionIterateNo = 0;
PersistentDataBox* Global::persistentDataBox = nullptr;
StateContainer* Global::ref = nullptr;

QString Global::directoryOfExecutable(const QString& executablePath) {
    return app_paths::directoryOfExecutable(executablePath);
}

QString Global::executableDirectory() {
    return app_paths::executableDirectory();
}

void Global::setExecutableDirectoryForTesting(const QString& directory) {
    app_paths::setExecutableDirectoryForTesting(directory);
}

QString Global::readChannel() {
    const QString path = executableDirectory() + QStringLiteral("config.ini");
    if (!QFileInfo::exists(path)) return channel;
    const IniFile ini = IniFile::load(path);
    channel = ini.value(QStringLiteral("Common"), QStringLiteral("channel")).value_or(QStringLiteral("pc"));
    platform =
        ini.value(QStringLiteral("Common"), QStringLiteral("platform")).value_or(QStringLiteral("windows"));
    return channel;
}

qint64 Global::readLauncher() {
    const QString path = executableDirectory() + QStringLiteral("Relayne/launcher.ini");
    if (!QFileInfo::exists(path)) return versionIterateNo;
    const IniFile ini = IniFile::load(path);
    const QString text =
        ini.value(QStringLiteral("system"), QStringLiteral("versionIterateNo")).value_or(QStringLiteral("0"));
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (!ok) throw IniError(QStringLiteral("versionIterateNo is not a whole number: %1").arg(text));
    versionIterateNo = number;
    return versionIterateNo;
}

qint64 Global::getVersionCode() {
    if (!version) return 0;
    QList<qint64> numbers;
    for (const QString& part : version->split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 n = part.toLongLong(&ok);
        numbers << (ok ? n : 0);
    }
    // Pad to four numbers: a version of fewer than three parts must not read past the end.
    while (numbers.size() < 4) numbers << 0;
    return numbers[0] * 1000000 + numbers[1] * 10000 + numbers[2] * 100 + numbers[3];
}

const Global::ZoomOptions& Global::zoomOptions() {
    static const ZoomOptions options = {
        {QStringLiteral("150%"), 1.5}, {QStringLiteral("120%"), 1.2}, {QStringLiteral("100%"), 1.0},
        {QStringLiteral("90%"), 0.9},  {QStringLiteral("80%"), 0.8},  {QStringLiteral("70%"), 0.7},
        {QStringLiteral("60%"), 0.6},  {QStringLiteral("50%"), 0.5},  {QStringLiteral("40%"), 0.4},
    };
    return options;
}
