/*
 * Records priority and exit requests in the command log instead of changing the process.
 */
#include <cstdlib>

#include "platform/process_control.h"
#include "platform/standin.h"

namespace platform {

void raisePriority() {
    standin::record(QStringLiteral("raise priority"));
}

void exitProcess(int code) {
    standin::record(QStringLiteral("exit %1").arg(code));
    // With the variable set, the call returns and the process keeps running; otherwise std::_Exit
    // skips destructors and atexit handlers.
    if (!qEnvironmentVariableIsEmpty("TLR_UNINST_STANDIN_NO_EXIT")) return;
    std::_Exit(code);
}

}  // namespace platform
