/*
 * Answers the folder queries from environment variables so that tests can redirect them. The
 * common programs folder has no fallback and stays empty unless set; the others fall back to Qt's
 * writable locations.
 */
#include <QStandardPaths>

#include "platform/known_folders.h"
#include "platform/standin.h"

namespace platform {

QString commonProgramsFolder() {
    return standin::location("TLR_UNINST_COMMON_PROGRAMS");
}

QString userProgramsFolder() {
    return standin::location("TLR_UNINST_USER_PROGRAMS",
                             QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
}

QString desktopFolder() {
    return standin::location("TLR_UNINST_DESKTOP",
                             QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

}  // namespace platform
