#pragma once

#include <functional>

namespace platform {

// Runs `work` on a new thread that nobody waits for.
void startThread(std::function<void()> work);

}  // namespace platform
