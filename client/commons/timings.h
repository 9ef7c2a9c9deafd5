#pragma once

#include <utility>

// Every area keeps its durations in one plain struct with the real values as defaults, e.g.
//   struct PreviewTimings { int reconnectMs = 700; int watchdogMs = 8000; };
// and reads them through timings<PreviewTimings>(). Tests shorten them with ScopedTimings, so no test
// has to sleep through real delays.
template <class T>
T& timings() {
    static T values;
    return values;
}

template <class T>
class ScopedTimings {
  public:
    explicit ScopedTimings(T shortened) : saved_(std::exchange(timings<T>(), std::move(shortened))) {}
    ~ScopedTimings() { timings<T>() = std::move(saved_); }
    ScopedTimings(const ScopedTimings&) = delete;
    ScopedTimings& operator=(const ScopedTimings&) = delete;

  private:
    T saved_;
};
