/*
 * Decides which phone previews play on the lazy supplier lines from the set of tiles on screen,
 * and writes that decision into the shared state's stream entries. On baiduyun,
 * syncVisiblePreviewDevices compares the wanted set with the playing set, asks the SDK bridge to
 * start and then stop the differences in slices, and merges the new entry states only if the load
 * generation and line have not changed. On zebyun, each report overwrites a pending set. A single
 * drain coroutine, whose promise every caller awaits, hands the bridge the whole wanted set on
 * each pass; forget and reset bump an epoch so a pass that spans them is thrown away and redone.
 * The recovery part supplies the take-over check and receives the attempt and watchdog bookkeeping
 * after a sync.
 */
#include "provider/preview_scheduling.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "provider/cloud_phone_state.h"
#include "provider/preview_recovery.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

using cloud_phone_state::code;

namespace {

// Lists longer than this are split by _setPreviewPlayStateInBatches; for example, 45 ids go out as
// calls of 20, 20 and 5, with a pause after each.
constexpr int kPlaySliceSize = 20;

// Sorting gives the bridge the ids in a stable order, whatever QSet's hash order is; both the
// play-state calls and the zebyun priority and sync calls use it.
QStringList sortedList(const QSet<QString>& ids) {
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    return list;
}

}  // namespace

namespace device_manager {

bool supportsLazyPreview(SupplierLine line) {
    return line == SupplierLine::baiduyun || line == SupplierLine::zebyun;
}

// Only a number of zero or more counts as a rendered texture. Null, text and boolean values are
// refused before conversion because QVariant would turn "3" or true into a number: 7 gives true,
// -1 gives false, and "7" gives false.
bool _hasRenderedPreviewTexture(const StreamEntry& entry) {
    const QVariant& texture = entry.textureId;
    const int type = texture.typeId();
    if (texture.isNull() || type == QMetaType::QString || type == QMetaType::Bool) return false;
    bool ok = false;
    const double id = texture.toDouble(&ok);
    return ok && id >= 0;
}

// Raw states -5 to -2 always show loading when the preview is started, and -1 shows loading only
// while no picture has been rendered. Any other state never does, including an absent one, which
// is read as 0.
bool shouldMarkVisiblePreviewLoading(const StreamEntry& entry) {
    switch (entry.state.value_or(0)) {
        case -5:
        case -4:
        case -3:
        case -2:
            return true;
        case -1:
            return !_hasRenderedPreviewTexture(entry);
        default:
            return false;
    }
}

}  // namespace device_manager

// Both sync paths drop a phone from the wanted set when it is in appearedDeviceIds, is under
// maintenance, or is marked as taken over by the recovery part.
bool PreviewScheduling::_isPreviewBlocked(const QString& id) const {
    return state().appearedDeviceIds.contains(id) || _isUnderMaintenance(id) || recovery().isKicked(id);
}

// Bumping the epoch makes a zebyun pass that is awaiting the bridge discard its result and loop
// again; these ids also leave the counted and pending visible sets, so that loop no longer sees
// them.
void PreviewScheduling::forget(const QStringList& ids) {
    ++_zebSyncEpoch;
    for (const QString& id : ids) {
        _zebVisibleIds.remove(id);
        if (_zebPendingVisibleIds) _zebPendingVisibleIds->remove(id);
    }
}

// This bumps the epoch like forget does and empties the pending set, so a running drain loop ends
// after its current await instead of starting another pass.
void PreviewScheduling::reset() {
    ++_zebSyncEpoch;
    _zebPendingVisibleIds.reset();
    _zebVisibleIds.clear();
}

// Runs an empty forced sync: on baiduyun every playing preview is stopped, and on zebyun the host
// is handed an empty wanted set.
QCoro::Task<> PreviewScheduling::clearVisiblePreviewDevices() {
    return syncVisiblePreviewDevices({}, true);
}

// Lines without lazy preview return at once, and zebyun is handed over whole, so the rest of the
// body is the baiduyun comparison.
QCoro::Task<> PreviewScheduling::syncVisiblePreviewDevices(QSet<QString> visible, bool force) {
    const SupplierLine line = _activeLine();
    if (!device_manager::supportsLazyPreview(line)) co_return;
    if (line == SupplierLine::zebyun) {
        auto zebSync = _syncZebVisiblePreviewDevices(std::move(visible), force);
        co_await std::move(zebSync);
        co_return;
    }

    // An empty report while previews exist comes from a page that is not laid out yet.
    if (!force && visible.isEmpty() && !state().tokensCacheMap.isEmpty() &&
        !state().visiblePreviewDeviceIds.isEmpty())
        co_return;
    // The playing set is copied before any await, so start and stop are computed against the state
    // at the moment of this report.
    const QSet<QString> playing = state().previewPlayingDeviceIds;
    const QHash<QString, StreamEntry>& entries = state().tokensCacheMap;
    QSet<QString> wanted;
    for (const QString& id : visible)
        if (entries.contains(id) && !_isPreviewBlocked(id)) wanted.insert(id);
    // A forced sync restarts every wanted phone, even ones already playing. For example, with
    // wanted {a,b} and playing {b,c}, start is {a} normally or {a,b} when forced, and stop is {c}
    // in both cases.
    const QSet<QString> start = force ? wanted : wanted - playing;
    const QSet<QString> stop = playing - wanted;
    // A report is dropped only when the visible set is unchanged and there is nothing to start or
    // stop. A changed visible set with nothing to start or stop still goes on so that the new set
    // is stored.
    if (!force && visible == state().visiblePreviewDeviceIds && start.isEmpty() && stop.isEmpty()) co_return;

    // The notifier can be destroyed during the awaits. isCurrent also rejects the result once a
    // newer load generation has begun or the active line has changed, so a stale sync never writes
    // over a newer load's state.
    QPointer<DeviceManagerNotifier> self(&owner_);
    const quint64 generation = _loadGeneration();
    const auto isCurrent = [&] { return self && generation == _loadGeneration() && _activeLine() == line; };

    // Starts are sent before stops, and the check runs after each batch, so a sync that went stale
    // midway leaves the state untouched.
    if (!start.isEmpty()) {
        auto starting = _setPreviewPlayStateInBatches(sortedList(start), 1);
        co_await std::move(starting);
        if (!isCurrent()) co_return;
    }
    if (!stop.isEmpty()) {
        auto stopping = _setPreviewPlayStateInBatches(sortedList(stop), 0);
        co_await std::move(stopping);
        if (!isCurrent()) co_return;
    }

    // Merged into the state as it is now: host reports and other syncs that landed meanwhile stay.
    _update([&](DeviceManagerState& s) {
        // A started entry that is paused and has a picture goes straight back to success. One that
        // is paused or idle without a picture, or that shouldMarkVisiblePreviewLoading picks,
        // shows starting. Any other entry keeps the state the host reported.
        for (const QString& id : start) {
            auto entry = s.tokensCacheMap.find(id);
            if (entry == s.tokensCacheMap.end()) continue;
            const std::optional<int> current = entry->state;
            const bool rendered = device_manager::_hasRenderedPreviewTexture(*entry);
            if (current == code(CloudPhoneState::paused) && rendered) {
                entry->state = code(CloudPhoneState::success);
            } else if (current == code(CloudPhoneState::paused) || current == code(CloudPhoneState::idle) ||
                       device_manager::shouldMarkVisiblePreviewLoading(*entry)) {
                entry->state = code(CloudPhoneState::starting);
            }
        }
        // Only an entry in success that has a picture and is not in appearedDeviceIds becomes
        // paused; every other state stays as the host reported it.
        for (const QString& id : stop) {
            auto entry = s.tokensCacheMap.find(id);
            // The texture stays, so the tile keeps its last picture and a later start shows it at once.
            if (entry != s.tokensCacheMap.end() && !s.appearedDeviceIds.contains(id) &&
                device_manager::_hasRenderedPreviewTexture(*entry) &&
                entry->state == code(CloudPhoneState::success))
                entry->state = code(CloudPhoneState::paused);
        }
        // The playing set is adjusted by the difference instead of being replaced, so phones that
        // entered it while this sync was awaiting stay listed.
        s.previewPlayingDeviceIds += start;
        s.previewPlayingDeviceIds -= stop;
        s.visiblePreviewDeviceIds = visible;
    });
    // Stopped phones lose their reconnect count, and only the phones started here get a connect
    // watchdog.
    for (const QString& id : stop) recovery().forgetAttempts(id);
    recovery()._armPreviewConnectWatchdog(start);
}

// Callers pass playType 1 to start and 0 to stop. Up to kPlaySliceSize ids go in one call with no
// pause. Longer lists go slice by slice with the configured gap after each slice, and sending
// stops early if the notifier is destroyed.
QCoro::Task<> PreviewScheduling::_setPreviewPlayStateInBatches(QStringList ids, int playType) {
    if (ids.isEmpty()) co_return;
    auto& bridge = BaiduSdkManager::initialize();
    if (ids.size() <= kPlaySliceSize) {
        co_await bridge.setPreviewPlayState(ids, playType);
        co_return;
    }
    QPointer<DeviceManagerNotifier> self(&owner_);
    for (qsizetype first = 0; first < ids.size(); first += kPlaySliceSize) {
        co_await bridge.setPreviewPlayState(ids.mid(first, kPlaySliceSize), playType);
        co_await QCoro::sleepFor(std::chrono::milliseconds(timings<PreviewTimings>().playSliceGapMs));
        if (!self) co_return;
    }
}

// ---- zebyun

QSet<QString> PreviewScheduling::_desiredZebPreviewIds(const QSet<QString>& ids, bool requireToken) const {
    // With requireToken false, the startup-priority call can include phones that have no entry in
    // tokensCacheMap yet; blocked phones are left out either way.
    QSet<QString> desired;
    for (const QString& id : ids) {
        if (requireToken && !state().tokensCacheMap.contains(id)) continue;
        if (!_isPreviewBlocked(id)) desired.insert(id);
    }
    return desired;
}

QCoro::Task<> PreviewScheduling::_syncZebVisiblePreviewDevices(QSet<QString> visible, bool force) {
    // Like the baiduyun guard, an empty report is ignored while previews exist, but here it is
    // checked against the zebyun counted set instead of the stored visible set.
    if (!force && visible.isEmpty() && !state().tokensCacheMap.isEmpty() && !_zebVisibleIds.isEmpty())
        co_return;
    const QSet<QString> desired = _desiredZebPreviewIds(visible);
    // A report that matches the counted set and the playing set while no loop is running is
    // dropped. Otherwise it replaces the pending set, so several reports that arrive before a pass
    // collapse into the latest one. Every caller then waits for the whole loop to end, not only
    // for its own pass.
    if (!force && !_zebSyncTask && _zebVisibleIds == visible && state().previewPlayingDeviceIds == desired)
        co_return;
    _zebVisibleIds = visible;
    _zebPendingVisibleIds = visible;
    if (!_zebSyncTask) {
        _zebSyncTask = std::make_shared<QPromise<void>>();
        _zebSyncTask->start();
        // Queued, so that reports arriving in the same turn of the loop still join its first pass.
        QTimer::singleShot(0, &owner_, [this] { spawn(&owner_, _drainZebVisiblePreviewSync()); });
    }
    auto ended = _zebSyncTask->future();
    co_await ended;
}

// The promise is copied at the start so the loop completes the same one its callers awaited even
// if the member changes. Each pass takes the pending set and leaves it empty, and the loop
// continues only while a newer report has refilled it.
QCoro::Task<> PreviewScheduling::_drainZebVisiblePreviewSync() {
    QPointer<DeviceManagerNotifier> self(&owner_);
    const std::shared_ptr<QPromise<void>> completer = _zebSyncTask;
    auto& bridge = BaiduSdkManager::initialize();
    std::exception_ptr failure;
    try {
        while (self && _zebPendingVisibleIds) {
            if (_activeLine() != SupplierLine::zebyun) break;
            // If forget or reset runs during either await, the epoch differs afterwards and the
            // pass skips its state writes.
            const quint64 epoch = _zebSyncEpoch;
            const QSet<QString> visible = *std::exchange(_zebPendingVisibleIds, std::nullopt);

            // The priority list covers the visible phones that are not blocked, tokens not
            // required, so the host can rank even phones whose entries are still loading.
            co_await bridge.setPreviewStartupPriority(sortedList(_desiredZebPreviewIds(visible, false)));
            if (!self) break;
            if (_zebSyncEpoch != epoch) continue;

            // The wanted set is recomputed after the await because tokens or blocks may have
            // changed meanwhile. Phones that are not playing yet show starting when they are idle
            // or when shouldMarkVisiblePreviewLoading picks them.
            const QSet<QString> desired = _desiredZebPreviewIds(visible);
            _update([&](DeviceManagerState& s) {
                for (const QString& id : desired) {
                    if (s.previewPlayingDeviceIds.contains(id)) continue;
                    auto entry = s.tokensCacheMap.find(id);
                    if (entry == s.tokensCacheMap.end()) continue;
                    if (entry->state.value_or(0) == code(CloudPhoneState::idle) ||
                        device_manager::shouldMarkVisiblePreviewLoading(*entry))
                        entry->state = code(CloudPhoneState::starting);
                }
            });

            // Each sync call gets a new, increasing generation number, which also appears in the
            // log line below.
            const qint64 generation = ++_zebSyncGeneration;
            co_await bridge.syncPreviewState(sortedList(desired), generation);
            if (!self) break;
            if (_zebSyncEpoch != epoch || _activeLine() != SupplierLine::zebyun) continue;

            // Intersecting with a fresh recomputation drops phones that became blocked or lost
            // their entry while the sync call was running.
            const QSet<QString> settled = desired & _desiredZebPreviewIds(desired);
            _update([&](DeviceManagerState& s) {
                for (const QString& id : settled) {
                    auto entry = s.tokensCacheMap.find(id);
                    if (entry != s.tokensCacheMap.end() && entry->state == code(CloudPhoneState::paused) &&
                        device_manager::_hasRenderedPreviewTexture(*entry))
                        entry->state = code(CloudPhoneState::success);
                }
                // Unlike the baiduyun path, the playing set is replaced here. Phones that leave it
                // and are in success with a picture become paused.
                for (const QString& id : s.previewPlayingDeviceIds - settled) {
                    auto entry = s.tokensCacheMap.find(id);
                    if (entry != s.tokensCacheMap.end() && entry->state == code(CloudPhoneState::success) &&
                        device_manager::_hasRenderedPreviewTexture(*entry))
                        entry->state = code(CloudPhoneState::paused);
                }
                s.previewPlayingDeviceIds = settled;
                s.visiblePreviewDeviceIds = visible;
            });
            TlrLogs::log(QStringLiteral("[ZebPreviewSync] generation=") + QString::number(generation) +
                             QStringLiteral(" visible=") + QString::number(visible.size()) +
                             QStringLiteral(" desired=") + QString::number(settled.size()),
                         LogLevel::info, QStringLiteral("preview"));
        }
    } catch (...) {
        // The exception is captured so that every awaiting caller's shared promise fails instead
        // of waiting forever. The member is cleared only if it still holds this loop's promise, so
        // the next report starts a new loop.
        failure = std::current_exception();
    }
    if (self && _zebSyncTask == completer) _zebSyncTask.reset();
    if (failure) completer->setException(failure);
    completer->finish();
}
