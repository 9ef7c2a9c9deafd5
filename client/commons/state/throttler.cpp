#include "commons/state/throttler.h"

Throttler& Throttler::instance() {
    static Throttler throttler;
    return throttler;
}

bool Throttler::throttle(const QString& tag, int ms, const std::function<void()>& action) {
    if (isThrottled(tag)) return false;
    // Windows that ran out are forgotten on the way, so the table stays as small as the recent tags.
    for (auto it = windows_.begin(); it != windows_.end();)
        it = it->since.hasExpired(it->ms) ? windows_.erase(it) : std::next(it);
    Window& window = windows_[tag];
    window.since.start();
    window.ms = ms;
    if (action) action();
    return true;
}

bool Throttler::isThrottled(const QString& tag) const {
    const auto it = windows_.constFind(tag);
    return it != windows_.cend() && !it->since.hasExpired(it->ms);
}
