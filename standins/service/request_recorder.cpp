/*
 * Stores every recorded Request behind one mutex and lets waiters block on a condition variable
 * that add signals. Arrival numbers come from nextSeq_, which clear resets to 1 as it empties the
 * list.
 */
#include "request_recorder.h"

#include <algorithm>

namespace standin {

std::uint64_t RequestRecorder::add(Request request) {
    std::uint64_t seq;
    {
        std::lock_guard lock(mutex_);
        seq = nextSeq_++;
        request.seq = seq;
        requests_.push_back(std::move(request));
    }
    // Notified after the lock is released, so woken waiters can take the mutex at once; waitFor
    // rechecks its count on each wake.
    arrived_.notify_all();
    return seq;
}

std::vector<Request> RequestRecorder::requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers read it without holding the lock.
    return requests_;
}

std::vector<Request> RequestRecorder::requests(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<Request> matching;
    std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(matching),
                 [&](const Request& r) { return r.path == path; });
    return matching;
}

std::optional<Request> RequestRecorder::last(std::string_view path) const {
    std::lock_guard lock(mutex_);
    // Searches from the end so the newest match is returned; an empty path matches every request.
    auto it = std::find_if(requests_.rbegin(), requests_.rend(),
                           [&](const Request& r) { return path.empty() || r.path == path; });
    if (it == requests_.rend()) return std::nullopt;
    return *it;
}

// Callers must already hold mutex_; waitFor's predicate runs with it held.
std::size_t RequestRecorder::countLocked(std::string_view path) const {
    if (path.empty()) return requests_.size();
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; }));
}

std::size_t RequestRecorder::count(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return countLocked(path);
}

void RequestRecorder::clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    nextSeq_ = 1;
}

bool RequestRecorder::waitFor(std::size_t n, std::chrono::milliseconds timeout, std::string_view path) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return countLocked(path) >= n; });
}

}  // namespace standin
