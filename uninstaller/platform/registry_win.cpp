#include <QSettings>

#include "platform/registry.h"

namespace platform::registry {

namespace {

// A 32-bit build sees the 32-bit view anyway; naming it keeps a 64-bit build in the same place.
constexpr QSettings::Format kFormat = QSettings::Registry32Format;

}  // namespace

QString readString(const QString& keyPath, const QString& name) {
    QSettings key(keyPath, kFormat);
    return key.value(name).toString();
}

void writeString(const QString& keyPath, const QString& name, const QString& value) {
    QSettings key(keyPath, kFormat);
    key.setValue(name, value);
}

void writeDword(const QString& keyPath, const QString& name, quint32 value) {
    QSettings key(keyPath, kFormat);
    key.setValue(name, static_cast<int>(value));
}

void removeKey(const QString& keyPath) {
    QSettings key(keyPath, kFormat);
    key.clear();
}

QStringList allKeys(const QString& keyPath) {
    QSettings key(keyPath, kFormat);
    return key.allKeys();
}

}  // namespace platform::registry
