/*
 * Records the shell's delete notification in the command log instead of sending it.
 */
#include "platform/shell_notify.h"
#include "platform/standin.h"

namespace platform {

void notifyFileDeleted(const QString& path) {
    standin::record(QStringLiteral("SHChangeNotify delete %1").arg(path));
}

}  // namespace platform
