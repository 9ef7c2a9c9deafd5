/*
 * `location` reads an environment variable and uses the fallback when it is unset or empty.
 * `record` prints a line and appends it to the log named by TLR_UNINST_COMMAND_LOG.
 */
#include "platform/standin.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace platform::standin {

QString location(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}

void record(const QString& line) {
    // Serializes records from several threads so that log lines do not interleave.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    qDebug().noquote() << "[stand-in]" << line;
    const QString path = location("TLR_UNINST_COMMAND_LOG");
    if (path.isEmpty()) return;
    QFile log(path);
    // The log is opened for each line. When it cannot be opened, the line reaches only the debug
    // output.
    if (log.open(QIODevice::Append | QIODevice::Text)) log.write(line.toUtf8() + '\n');
}

}  // namespace platform::standin
