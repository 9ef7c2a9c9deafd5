#include "commons/state/throttler.h"

Throttler& Throttler::instance() {
    static Throttler throttler;
    return throttler;
}

bool Throttler::throttle(const QString& tag, int ms, const std::function<void()>& action) {
    if (isBlocked(tag)) return false;
    // Expired tags are dropped as new ones come, so the table holds only the recent ones.
    for (auto it = blocked_.begin(); it != blocked_.end();) it = it->hasExpired() ? blocked_.erase(it) : ++it;
    blocked_.insert(tag, QDeadlineTimer(ms));
    if (action) action();
    return true;
}

bool Throttler::isBlocked(const QString& tag) const {
    const auto it = blocked_.constFind(tag);
    return it != blocked_.constEnd() && !it->hasExpired();
}
