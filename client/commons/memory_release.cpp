/*
 * Tunes and triggers glibc's return of freed memory to the system, either synchronously or once on
 * a pool thread; builds without glibc compile to empty functions.
 */
#include "commons/memory_release.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
    constexpr int kOwnMappingBytes = 64 * 1024;
    // Setting this threshold explicitly also stops glibc from raising it on its own.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    mallopt(M_TRIM_THRESHOLD, 2 * kOwnMappingBytes);
#endif
}

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void releaseFreedMemorySoon() {
    static std::atomic<bool> pending{false};
    // Only the first caller schedules work; the worker clears the flag before trimming, so
    // requests made during a trim schedule another.
    if (pending.exchange(true)) return;
    const auto start = [] {
        QThreadPool::globalInstance()->start([] {
            pending = false;
            releaseFreedMemory();
        });
    };
    // With an application the start waits for its event loop; without one the worker starts at
    // once.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, start);
    else
        start();
}
