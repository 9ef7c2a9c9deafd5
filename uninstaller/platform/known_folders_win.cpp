#include <QStandardPaths>

#include <shlobj.h>
#include <windows.h>

#include "platform/known_folders.h"

namespace platform {

QString commonProgramsFolder() {
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path)))
        return QString();
    // The 8-bit call answers in the system code page, the same one the self-removal command is encoded in.
    return QString::fromLocal8Bit(path);
}

QString userProgramsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

QString desktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

}  // namespace platform
