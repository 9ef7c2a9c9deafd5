/*
 * Keeps one single-shot timer and one pending action per tag, so repeated calls within the delay
 * run only the last action. A call at 0 ms and one at 200 ms with a 300 ms delay run only the
 * second, at 500 ms. The entry is removed before its action runs.
 */
#include "commons/state/debouncer.h"

#include <QTimer>

Debouncer& Debouncer::instance() {
    static Debouncer debouncer;
    return debouncer;
}

void Debouncer::debounce(const QString& tag, int ms, std::function<void()> action) {
    debounce(tag, ms, nullptr, std::move(action));
}

void Debouncer::debounce(const QString& tag, int ms, QObject* context, std::function<void()> action) {
    // Creates the entry on the first call for a tag; later calls reuse its timer and restart it.
    Pending& p = pending_[tag];
    if (!p.timer) {
        p.timer = new QTimer(this);
        p.timer->setSingleShot(true);
        connect(p.timer, &QTimer::timeout, this, [this, tag] {
            auto it = pending_.find(tag);
            if (it == pending_.end()) return;
            auto action = std::move(it->action);
            // hasContext tells a destroyed context apart from one never given, since both leave
            // the QPointer null.
            const bool dead = it->hasContext && !it->context;
            it->timer->deleteLater();
            // Erased before running, so the action may debounce the same tag again and get a fresh
            // entry.
            pending_.erase(it);
            if (!dead && action) action();
        });
    }
    p.action = std::move(action);
    p.context = context;
    p.hasContext = context != nullptr;
    p.timer->start(ms);
}

void Debouncer::cancel(const QString& tag) {
    auto it = pending_.find(tag);
    if (it == pending_.end()) return;
    // deleteLater, because the timer may still be delivering its timeout.
    it->timer->deleteLater();
    pending_.erase(it);
}

bool Debouncer::isPending(const QString& tag) const {
    return pending_.contains(tag);
}
