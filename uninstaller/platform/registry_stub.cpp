/*
 * Stands in for the registry with an INI file through QSettings. Each call opens the file again
 * through StandInKey, which turns the key path into a group. Values are then addressed as
 * "group/name", so a name with slashes lands in nested groups.
 */
#include <QSettings>
#include <QStandardPaths>

#include "platform/registry.h"
#include "platform/standin.h"

namespace platform::registry {

namespace {

struct StandInKey {
    QSettings settings;
    QString group;

    explicit StandInKey(const QString& keyPath)
        : settings(standin::location("TLR_UNINST_REGISTRY",
                                     QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                         QStringLiteral("/uninstaller_registry.ini")),
                   QSettings::IniFormat) {
        // Stores non-ASCII names and values as UTF-8.
        settings.setIniCodec("UTF-8");
        // "HKEY_LOCAL_MACHINE\Software\App\" becomes "HKEY_LOCAL_MACHINE/Software/App", so subkeys
        // turn into nested INI groups.
        group = QString(keyPath).replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (group.endsWith(QLatin1Char('/'))) group.chop(1);
    }
    QString path(const QString& name) const { return group + QLatin1Char('/') + name; }
};

}  // namespace

QString readString(const QString& keyPath, const QString& name) {
    StandInKey key(keyPath);
    return key.settings.value(key.path(name)).toString();
}

void writeString(const QString& keyPath, const QString& name, const QString& value) {
    StandInKey key(keyPath);
    key.settings.setValue(key.path(name), value);
}

void writeDword(const QString& keyPath, const QString& name, quint32 value) {
    StandInKey key(keyPath);
    // Kept as an unsigned number, which the INI file holds as text.
    key.settings.setValue(key.path(name), value);
}

void removeKey(const QString& keyPath) {
    StandInKey key(keyPath);
    // Removing the group takes every value and subgroup beneath it with it.
    key.settings.remove(key.group);
}

QStringList allKeys(const QString& keyPath) {
    StandInKey key(keyPath);
    // Inside the group, allKeys returns paths relative to it, such as "Entry/DisplayName".
    key.settings.beginGroup(key.group);
    return key.settings.allKeys();
}

}  // namespace platform::registry
