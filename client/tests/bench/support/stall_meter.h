#pragma once

// What the window lives through in a benchmark: its own event loop run until something holds, and the
// longest time it took to answer a call.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace bench_support {

// Runs the window's own event loop until `done` holds; false when it did not within `limitMs`.
inline bool runUntil(const std::function<bool()>& done, int limitMs = 300000) {
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    check.start(5);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Lets the window work for `ms` in its own event loop.
inline void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest time the window took to answer, as it lives it: a thread asks the window's loop for a call
// every 20 ms and notes how long each one waited, so paints, timers, deletions and anything else the loop
// runs all count.
class StallMeter {
  public:
    void start() {
        clock_.start();
        longest_ = 0;
        sent_ = 0;
        answered_ = 0;
        running_ = true;
        prober_ = std::thread([this] {
            while (running_) {
                const qint64 sentAt = clock_.nsecsElapsed();
                ++sent_;
                QMetaObject::invokeMethod(
                    &anchor_,
                    [this, sentAt] {
                        const qint64 waited = clock_.nsecsElapsed() - sentAt;
                        longest_ = std::max(longest_.load(), waited);
                        ++answered_;
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    double stopMs() {
        running_ = false;
        prober_.join();
        runUntilAnswered();
        return longest_ / 1e6;
    }

  private:
    void runUntilAnswered() {
        runUntil([this] { return answered_ == sent_; });
    }

    QObject anchor_;
    QElapsedTimer clock_;
    std::thread prober_;
    std::atomic<bool> running_ = false;
    std::atomic<qint64> longest_ = 0;
    std::atomic<int> sent_ = 0;
    std::atomic<int> answered_ = 0;
};

}  // namespace bench_support
