#pragma once

#include <QString>
#include <QVector>

namespace platform {

struct ProcessEntry {
    quint32 pid = 0;
    QString exeName;  // file name with extension, no directory
};

// Fills `entries` with a snapshot of the running processes; false when no snapshot could be taken.
bool processSnapshot(QVector<ProcessEntry>& entries);

}  // namespace platform
