/*
 * Keeps the latest device list of a watched query and reports what changed from one list to the
 * next. Each updated signal of the query puts its value or error into a single waiting slot,
 * replacing one not yet handled, and starts the tell coroutine when none is running. tell empties
 * the slot, compares the old and new lists on a pool thread, then stores the new list and emits
 * updated, and changed when something differs. Lists no longer needed are freed off this thread
 * through letGo.
 */
#include "database/watched_device_list.h"

#include "commons/async/free_off_thread.h"
#include "commons/async/hi_defend.h"
#include "commons/async/off_thread.h"

#include <QHash>
#include <QPointer>

#include <stdexcept>
#include <utility>

namespace {

// A list of many phones takes long to free: it is freed on a pool thread.
void letGo(QList<Device> phones) {
    if (!phones.isEmpty()) freeOffThread(std::move(phones));
}

}  // namespace

WatchedDeviceList::WatchedDeviceList(std::shared_ptr<WatchedQuery<QList<Device>>> query)
    : query_(std::move(query)) {
    connect(query_.get(), &WatchedQueryBase::updated, this, [this] { collect(); });
}

WatchedDeviceList::~WatchedDeviceList() {
    if (value_) letGo(std::move(*value_));
    if (waiting_ && waiting_->phones) letGo(std::move(*waiting_->phones));
}

const QList<Device>& WatchedDeviceList::result() const {
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw std::logic_error("watched device list has no result yet");
    return *value_;
}

void WatchedDeviceList::collect() {
    // An error takes precedence; the value is taken from the query only when there is none.
    Run run{query_->error(), query_->error() ? std::nullopt : query_->takeValue()};
    // A newer run replaces one tell has not started, and the older list is freed.
    if (waiting_ && waiting_->phones) letGo(std::move(*waiting_->phones));
    waiting_ = std::move(run);
    if (!telling_) spawn(this, tell());
}

QCoro::Task<> WatchedDeviceList::tell() {
    QPointer<WatchedDeviceList> self(this);
    telling_ = true;
    // self is checked on every turn because the object can be destroyed while the comparison is
    // awaited.
    while (self && waiting_) {
        Run run = std::move(*std::exchange(waiting_, std::nullopt));
        // An error, or a run without a value, sets error_ (nullptr in the latter case) and emits
        // updated while keeping value_.
        if (run.error || !run.phones) {
            error_ = run.error;
            Q_EMIT updated();
            continue;
        }
        // Both lists are captured by value into the pool task, so they live through the comparison
        // whatever happens to this object.
        QList<Device> before = value_.value_or(QList<Device>());
        QList<Device> after = std::move(*run.phones);
        auto comparing = offThread([before, after] { return compare(before, after); });
        const DeviceListChanges changes = co_await std::move(comparing);
        if (!self) {
            letGo(std::move(before));
            letGo(std::move(after));
            co_return;
        }
        error_ = nullptr;
        // An unchanged list keeps the stored one; the first list is always stored, even when
        // empty, because value_ is still absent.
        if (value_ && changes.isEmpty()) {
            letGo(std::move(after));
            Q_EMIT updated();
            continue;
        }
        value_ = std::move(after);
        Q_EMIT updated();
        if (self && !changes.isEmpty()) Q_EMIT changed(changes);
        // The listeners have taken the new list by now; the last hold on the one before is let go here.
        letGo(std::move(before));
    }
    // Only cleared while the object exists, since this may be gone.
    if (self) telling_ = false;
}

// Matches phones by id, with a missing id treated as an empty string; with duplicate ids the later
// index wins. Before [a, b] and after [b, a] maps b to 1 and then a to 0, which is below 1, so
// reordered is set. Added and updated follow after's order, removed follows before's.
DeviceListChanges WatchedDeviceList::compare(const QList<Device>& before, const QList<Device>& after) {
    DeviceListChanges out;
    QHash<QString, qsizetype> earlier;
    earlier.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) earlier.insert(before[i].id.value_or(QString()), i);
    QHash<QString, qsizetype> later;
    later.reserve(after.size());
    qsizetype lastEarlier = -1;
    for (qsizetype i = 0; i < after.size(); ++i) {
        const QString id = after[i].id.value_or(QString());
        later.insert(id, i);
        const auto it = earlier.constFind(id);
        if (it == earlier.constEnd()) {
            out.added << id;
            continue;
        }
        if (it.value() < lastEarlier) out.reordered = true;
        lastEarlier = it.value();
        const Device& old = before[it.value()];
        if (!(old == after[i])) out.updated << DeviceChange{id, old.differingFields(after[i])};
    }
    for (const Device& d : before)
        if (!later.contains(d.id.value_or(QString()))) out.removed << d.id.value_or(QString());
    return out;
}
