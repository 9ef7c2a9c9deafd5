#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/process_list.h"

namespace platform {

namespace {

QString executableName(const QString& procDir) {
    // The executable's link names the file as it was started; comm is cut at 15 bytes, so it is the last
    // resort.
    QString target = QFileInfo(procDir + QStringLiteral("/exe")).symLinkTarget();
    if (!target.isEmpty()) {
        target.remove(QStringLiteral(" (deleted)"));
        return QFileInfo(target).fileName();
    }
    QFile comm(procDir + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

}  // namespace

bool processSnapshot(QVector<ProcessEntry>& entries) {
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists()) return false;
    const QStringList names = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool isPid = false;
        const quint32 pid = name.toUInt(&isPid);
        if (!isPid) continue;
        const QString exe = executableName(proc.filePath(name));
        if (!exe.isEmpty()) entries.append({pid, exe});
    }
    return true;
}

}  // namespace platform
