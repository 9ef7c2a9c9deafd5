/*
 * Lists running processes from a Toolhelp snapshot. Each process id and executable name is
 * appended to `entries`, which is not cleared first.
 */
#include "platform/process_list.h"

// <windows.h> has to come before the other Windows headers.
#include <windows.h>

#include <tlhelp32.h>

namespace platform {

bool processSnapshot(QVector<ProcessEntry>& entries) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry;
    // The structure size has to be set before the first call reads into it.
    entry.dwSize = sizeof(PROCESSENTRY32W);
    if (Process32FirstW(snapshot, &entry)) {
        do {
            entries.append(
                {static_cast<quint32>(entry.th32ProcessID), QString::fromWCharArray(entry.szExeFile)});
        } while (Process32NextW(snapshot, &entry));
    }
    // Returns true even when no process was listed, as long as the snapshot itself was taken.
    CloseHandle(snapshot);
    return true;
}

}  // namespace platform
