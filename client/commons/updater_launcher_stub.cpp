/*
 * Records each launch in a process-wide list and logs it, reporting success without starting
 * anything.
 */
#include "commons/updater_launcher.h"

#include "commons/log/tlr_logs.h"

namespace updater_launcher {

namespace {
QList<Launch>& launches() {
    static QList<Launch> list;
    return list;
}
}  // namespace

bool start(const QString& program, const QStringList& arguments) {
    launches().append({program, arguments});
    TlrLogs::info(QStringLiteral("The updater is not started on this platform: ") + program);
    return true;
}

// Returns a copy of the launches recorded so far.
QList<Launch> recordedLaunches() {
    return launches();
}

}  // namespace updater_launcher
