/*
 * Runs a watched query one run at a time, folding any refreshes asked for during a run into one
 * rerun after it.
 */
#include "database/watched_query.h"

void WatchedQueryBase::refresh() {
    if (running_) {
        again_ = true;
        return;
    }
    running_ = true;
    start();
}

void WatchedQueryBase::finished(std::exception_ptr error) {
    running_ = false;
    error_ = std::move(error);
    // A listener of updated may delete this object, and the guard keeps the rerun from touching
    // it.
    QPointer<WatchedQueryBase> self(this);
    Q_EMIT updated();
    if (!self || !again_) return;
    again_ = false;
    refresh();
}
