/*
 * Starts the updater as a detached process; nothing is recorded, so the list stays empty.
 */
#include "commons/updater_launcher.h"

#include <QProcess>

namespace updater_launcher {

bool start(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

QList<Launch> recordedLaunches() {
    return {};
}

}  // namespace updater_launcher
