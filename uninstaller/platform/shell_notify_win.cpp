/*
 * Tells the shell a path was deleted, converted to backslashes and wide characters as SHCNF_PATHW
 * expects.
 */
#include <QDir>

#include <shlobj.h>
#include <windows.h>

#include "platform/shell_notify.h"

namespace platform {

void notifyFileDeleted(const QString& path) {
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    SHChangeNotify(SHCNE_DELETE, SHCNF_PATHW, native.c_str(), nullptr);
}

}  // namespace platform
