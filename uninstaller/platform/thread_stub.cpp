/*
 * Runs the work on a detached std::thread that nothing joins; it ends when the work ends.
 */
#include <thread>

#include "platform/thread.h"

namespace platform {

void startThread(std::function<void()> work) {
    std::thread(std::move(work)).detach();
}

}  // namespace platform
