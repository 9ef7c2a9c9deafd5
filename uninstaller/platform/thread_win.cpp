#include <memory>

#include <windows.h>

#include "platform/thread.h"

namespace platform {

namespace {

DWORD WINAPI threadProc(LPVOID parameter) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(parameter));
    (*work)();
    return 0;
}

}  // namespace

void startThread(std::function<void()> work) {
    auto* parameter = new std::function<void()>(std::move(work));
    HANDLE thread = CreateThread(nullptr, 0, threadProc, parameter, 0, nullptr);
    if (thread) {
        CloseHandle(thread);
    } else {
        // Without a thread the removal still has to happen and report its end.
        threadProc(parameter);
    }
}

}  // namespace platform
