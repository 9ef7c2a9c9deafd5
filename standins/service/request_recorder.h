#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "request.h"

namespace standin {

// Keeps every request the stand-in received, in arrival order. Thread-safe.
class RequestRecorder {
  public:
    // Stamps the arrival number and stores a copy; returns the number.
    std::uint64_t add(Request request);

    std::vector<Request> requests() const;
    // Only those whose raw path is exactly `path`.
    std::vector<Request> requests(std::string_view path) const;
    // The latest one (whose raw path is `path`, when given).
    std::optional<Request> last(std::string_view path = {}) const;
    std::size_t count(std::string_view path = {}) const;
    void clear();

    // Blocks until at least `n` requests (to `path`, when given) are recorded or the timeout passes;
    // returns whether they arrived.
    bool waitFor(std::size_t n, std::chrono::milliseconds timeout, std::string_view path = {}) const;

  private:
    std::size_t countLocked(std::string_view path) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Request> requests_;
    std::uint64_t nextSeq_ = 1;
};

}  // namespace standin
