#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The registry as the uninstaller uses it: keys named by full path texts beginning with "HKEY_LOCAL_MACHINE",
// always in the 32-bit view. A value name may carry subkeys ("Entry/DisplayName").
namespace platform::registry {

// The value as text; a missing value reads as an empty text.
QString readString(const QString& keyPath, const QString& name);
// Creates the key when it is missing.
void writeString(const QString& keyPath, const QString& name, const QString& value);
void writeDword(const QString& keyPath, const QString& name, quint32 value);
// Removes the key with all its values and subkeys; no key is left at the path afterwards.
void removeKey(const QString& keyPath);
// Every value below the key, subkeys included, as "Sub/Name" paths.
QStringList allKeys(const QString& keyPath);

}  // namespace platform::registry
