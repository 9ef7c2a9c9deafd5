#pragma once

namespace platform {

// Real-time priority class for the process and time-critical priority for the calling thread.
void raisePriority();
// Ends the process at once, without clean-up.
void exitProcess(int code);

}  // namespace platform
