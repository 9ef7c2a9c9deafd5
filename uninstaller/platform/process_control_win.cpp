/*
 * Carries out the process controls through Win32: a real-time class for the process, time-critical
 * priority for the calling thread, and an immediate ExitProcess.
 */
#include <windows.h>

#include "platform/process_control.h"

namespace platform {

void raisePriority() {
    SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

void exitProcess(int code) {
    ExitProcess(static_cast<UINT>(code));
}

}  // namespace platform
