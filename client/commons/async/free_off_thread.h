#pragma once

#include "commons/async/off_thread.h"
#include "commons/memory_release.h"

#include <memory>
#include <utility>

// Frees `value` on a pool thread, then hands what was freed back to the system. A list of a hundred
// thousand rows takes a quarter of a second to free, which a window closing over it must not spend;
// whatever `value` holds must be free to leave this thread.
template <class T>
void freeOffThread(T value) {
    auto held = std::make_shared<T>(std::move(value));
    answerPool().start([held = std::move(held)]() mutable {
        held.reset();
        releaseFreedMemorySoon();
    });
}
