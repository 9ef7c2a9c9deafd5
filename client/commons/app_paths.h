#pragma once

#include <QString>

// Where the client's files lie: everything it keeps is named relative to the running executable's folder.
namespace app_paths {

// The directory of the running executable, with its trailing separator.
QString executableDirectory();
// The directory part of an executable's path, with its trailing separator (a Windows ".exe" name or,
// elsewhere, the last component dropped).
QString directoryOfExecutable(const QString& executablePath);
void setExecutableDirectoryForTesting(const QString& directory);

}  // namespace app_paths
