/*
 * Tracks which phones wait for a replacement and which tracked phones are in maintenance. The
 * waiting phones are this holder's state, a set of device codes; maintenance lives in
 * DeviceMaintenanceNotifier as id-to-end-time. Connection events feed it: a rendered stream that
 * drops queues a delayed requery, and a stream reaching status 2 stops waiting. Each query reads
 * the maintenance endpoint, matches its lossless list against the cached devices and stream
 * entries, and settles the waiting codes and maintenance. Recoveries are queued and handed out one
 * batch at a time; a generation counter, bumped on each outside change, makes stale work drop its
 * results.
 */
#include "provider/device_switching_notifier.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/network/model/device_availability.h"
#include "commons/network/request/utils/device_list_module.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "database/app_database.h"
#include "provider/device_cache.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QPointer>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// Both overloads sort their keys so log lines never depend on hash order.
QString listed(const QSet<QString>& values) {
    QStringList sorted(values.cbegin(), values.cend());
    sorted.sort();
    return sorted.join(u',');
}

QString listed(const QHash<QString, int>& values) {
    QStringList sorted = values.keys();
    sorted.sort();
    return sorted.join(u',');
}

QString flag(bool value) {
    return value ? u"true"_s : u"false"_s;
}

void debugLine(const QString& line) {
    qDebug().noquote() << line;
}

}  // namespace

// Returns nothing unless list is an array. A non-empty code field is taken as is, and the id-like
// fields or a bare scalar item become keys. Any candidate whose id, cloudId or code is among the
// keys adds its code. For example, [{"cloudId":"c1"}] with a phone {id "7", code "A", cloudId
// "c1"} gives {"A"}.
std::optional<QSet<QString>> switchingCodesFromResponse(const Json& list,
                                                        const QList<SwitchingCandidate>& phones) {
    if (!list.is_array()) return std::nullopt;
    static const char* const keyNames[] = {"userProductId", "upId",           "cloudCopyId",
                                           "cloudId",       "cloud_phone_id", "id"};
    QSet<QString> codes;
    QSet<QString> keys;
    for (const Json& item : list) {
        if (item.is_object()) {
            if (const Json* code = json_kind::find(item, "code"); code && !code->is_null()) {
                if (const QString text = json_kind::textOf(*code); !text.isEmpty()) codes.insert(text);
            }
            for (const char* name : keyNames) {
                if (const Json* key = json_kind::find(item, name); key && !key->is_null())
                    keys.insert(json_kind::textOf(*key));
            }
        } else if (!item.is_null()) {
            keys.insert(json_kind::textOf(item));
        }
    }
    for (const SwitchingCandidate& phone : phones) {
        // A phone without a code cannot be reported, so it is skipped even if its id matches.
        if (phone.code.isEmpty()) continue;
        if ((!phone.id.isEmpty() && keys.contains(phone.id)) ||
            (!phone.cloudId.isEmpty() && keys.contains(phone.cloudId)) || keys.contains(phone.code))
            codes.insert(phone.code);
    }
    return codes;
}

DeviceSwitchingNotifier::DeviceSwitchingNotifier(StateContainer& container) : Notifier(container) {
    // The fetch and the cache load are held as callables, so a query calls them rather than the
    // modules directly.
    _fetchMaintenance = [] { return device_module::getMaintenanceDevices(); };
    // The lambda keeps a reference to the container, which must therefore outlive this holder.
    _loadCachedDevices = [&container]() -> QCoro::Task<QList<Device>> {
        auto phones = deviceCache(container).getDeviceList({});
        co_return co_await std::move(phones);
    };

    _requeryTimer.setSingleShot(true);
    connect(&_requeryTimer, &QTimer::timeout, this, [this] {
        // A forced request that arrived while a query ran is carried into this requery and then
        // cleared.
        const bool force = std::exchange(_forcePending, false);
        spawn(this, _query(force));
    });
    connect(&_pollTimer, &QTimer::timeout, this, [this] {
        debugLine(u"[SwitchingCheck] poll tick waiting="_s + listed(state()) + u" querying="_s +
                  flag(_querying) + u" recovering="_s + flag(_recovering));
        spawn(this, _query());
    });
}

DeviceSwitchingNotifier::~DeviceSwitchingNotifier() {
    dispose();
    // Whoever waits for the running query wakes up and finds the holder gone.
    if (_queryCompleter) _queryCompleter->finish();
}

void DeviceSwitchingNotifier::dispose() {
    _requeryTimer.stop();
    _pollTimer.stop();
}

bool DeviceSwitchingNotifier::isUnderMaintenance(const QString& id) const {
    return _maintenance().contains(id);
}

const QMap<QString, QString>& DeviceSwitchingNotifier::_maintenance() const {
    return container().get<DeviceMaintenanceNotifier>().state();
}

void DeviceSwitchingNotifier::_setMaintenance(QMap<QString, QString> endTimes) {
    container().get<DeviceMaintenanceNotifier>().set(std::move(endTimes));
}

void DeviceSwitchingNotifier::_setCodes(QSet<QString> codes) {
    setState(std::move(codes));
}

// The first set is ignored. The given codes are only added to the waiting set, never removed. Ids
// already in maintenance keep their end time; new ones get an empty one.
void DeviceSwitchingNotifier::updateFromList(const QSet<QString>&, const QSet<QString>& switchingCodes,
                                             const QSet<QString>& maintenanceIds) {
    ++_generation;
    _setCodes(state() + switchingCodes);
    QMap<QString, QString> maintenance = _maintenance();
    for (const QString& id : maintenanceIds) {
        if (!maintenance.contains(id)) maintenance.insert(id, QString());
    }
    _setMaintenance(std::move(maintenance));
    _updatePolling();
}

// Returns true only when an id tracked by this call is already in maintenance; ids tracked earlier
// do not count.
bool DeviceSwitchingNotifier::trackPreviewDevices(const QStringList& ids) {
    QStringList added;
    for (const QString& id : ids) {
        if (_trackedIds.contains(id)) continue;
        _trackedIds.insert(id);
        added << id;
    }
    _updatePolling();
    const QMap<QString, QString>& maintenance = _maintenance();
    for (const QString& id : added) {
        if (maintenance.contains(id)) return true;
    }
    return false;
}

QCoro::Task<> DeviceSwitchingNotifier::refresh() {
    QPointer<DeviceSwitchingNotifier> self(this);
    // Loops because another query may have started by the time this coroutine resumes. It then
    // runs a forced query of its own.
    while (self && _querying && _queryCompleter) {
        auto ended = _queryCompleter->future();
        co_await std::move(ended);
    }
    if (!self) co_return;
    auto query = _query(true);
    co_await std::move(query);
}

void DeviceSwitchingNotifier::onConnection(const QString& id, std::optional<int> status) {
    // Every event bumps the id's count. A queued disconnect is trusted later only if the count has
    // not moved since.
    _connectionEventCounts[id] += 1;
    // Status 2 marks the stream as rendered. Its device code, if waiting, stops waiting at once.
    if (status == 2) {
        _renderedIds.insert(id);
        _pendingDisconnects.remove(id);
        const QString code = _streamEntries.value(id).deviceCode.value_or(QString());
        if (!code.isEmpty() && state().contains(code)) {
            QSet<QString> codes = state();
            codes.remove(code);
            _setCodes(std::move(codes));
            _updatePolling();
        }
        return;
    }
    // Statuses -4, -2 and -3 count only for streams that rendered before. The event count at this
    // moment is stored with the queued disconnect.
    if ((status == -4 || status == -2 || status == -3) && _renderedIds.contains(id)) {
        debugLine(u"[SwitchingCheck] disconnect id="_s + id + u" status="_s + QString::number(*status) +
                  u" queued=true"_s);
        _pendingDisconnects.insert(id, _connectionEventCounts.value(id));
        _startRequery();
    }
}

void DeviceSwitchingNotifier::_startRequery() {
    // A running timer is not restarted, so a burst of disconnects shares one requery.
    if (_requeryTimer.isActive()) return;
    _requeryTimer.start(std::chrono::milliseconds(timings<SwitchingTimings>().requeryMs));
}

void DeviceSwitchingNotifier::forgetConnections(const QStringList& ids) {
    for (const QString& id : ids) {
        _renderedIds.remove(id);
        _pendingDisconnects.remove(id);
        // Bumping the count invalidates any disconnect a running query took earlier, since the
        // query compares counts.
        _connectionEventCounts[id] += 1;
    }
}

void DeviceSwitchingNotifier::forgetWaitingDevices(const QStringList& ids, const QStringList& codes) {
    if (ids.isEmpty() && codes.isEmpty()) return;
    // Bumping the generation makes running queries and pending announcements drop their results
    // for these devices.
    ++_generation;
    QMap<QString, QString> maintenance = _maintenance();
    for (const QString& id : ids) {
        _trackedIds.remove(id);
        maintenance.remove(id);
        _maintenanceRecoveryQueue.remove(id);
    }
    _setMaintenance(std::move(maintenance));
    QSet<QString> waiting = state();
    for (const QString& code : codes) {
        waiting.remove(code);
        _maintenanceCodes.remove(code);
        _lastSwitchingCodes.remove(code);
        _switchRecoveryQueue.remove(code);
    }
    _setCodes(std::move(waiting));
    _updatePolling();
}

void DeviceSwitchingNotifier::reset() {
    // Clears every queue and tracking set and empties both maintenance and the waiting codes.
    // Running queries are made stale by the generation bump.
    ++_generation;
    _requeryTimer.stop();
    _pollTimer.stop();
    _pendingDisconnects.clear();
    _switchRecoveryQueue.clear();
    _maintenanceRecoveryQueue.clear();
    _trackedIds.clear();
    _lastSwitchingCodes.clear();
    _maintenanceCodes.clear();
    _renderedIds.clear();
    _connectionEventCounts.clear();
    _forcePending = false;
    _setMaintenance({});
    _setCodes({});
}

void DeviceSwitchingNotifier::_updatePolling() {
    bool trackedInMaintenance = false;
    // Polling runs while any code waits or a tracked id is in maintenance; otherwise the timer
    // stops and nothing is announced.
    for (auto it = _maintenance().keyBegin(); it != _maintenance().keyEnd(); ++it) {
        if (_trackedIds.contains(*it)) {
            trackedInMaintenance = true;
            break;
        }
    }
    if (state().isEmpty() && !trackedInMaintenance) {
        _pollTimer.stop();
        return;
    }
    // Each call that keeps polling schedules one announcement, and the timer is started only if it
    // is not already running.
    spawn(this, _announceUnavailablePhones());
    if (!_pollTimer.isActive())
        _pollTimer.start(std::chrono::milliseconds(timings<SwitchingTimings>().pollMs));
}

QCoro::Task<> DeviceSwitchingNotifier::_announceUnavailablePhones() {
    QPointer<DeviceSwitchingNotifier> self(this);
    const quint64 generation = _generation;
    // The zero sleep defers the signal out of the current call chain; a generation change in
    // between drops it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self || generation != _generation) co_return;
    Q_EMIT unavailablePhonesChanged();
}

QCoro::Task<> DeviceSwitchingNotifier::_query(bool force) {
    // Only one query runs at a time. A forced call during one is remembered and replayed through
    // the requery timer by _finishQuery.
    if (_querying) {
        if (force) _forcePending = true;
        co_return;
    }
    // An unforced query is skipped when there is no queued disconnect, no waiting code and no
    // maintenance.
    if (!force && _pendingDisconnects.isEmpty() && state().isEmpty() && _maintenance().isEmpty()) co_return;

    QPointer<DeviceSwitchingNotifier> self(this);
    _querying = true;
    // The completer lets refresh wait for this query, and the destructor wakes such waiters.
    _queryCompleter = std::make_shared<QPromise<void>>();
    _queryCompleter->start();
    const quint64 generation = _generation;
    // The queued disconnects are taken now, so those arriving during the query wait for the next
    // one.
    const QHash<QString, int> taken = std::exchange(_pendingDisconnects, {});
    const QSet<QString> waitingAtStart = state();
    const QHash<QString, StreamEntry> entriesAtStart = _streamEntries;

    try {
        debugLine(u"[SwitchingCheck] request /api/userProduct/getMaintenanceDevice waiting="_s +
                  listed(waitingAtStart));
        auto fetching = _fetchMaintenance();
        const ApiResponse<BaseResponse> answer = co_await std::move(fetching);
        const std::optional<Json> code = answer.data ? answer.data->code.sent() : std::nullopt;
        debugLine(u"[SwitchingCheck] response ids="_s + listed(taken) + u" status="_s +
                  toString(answer.status) + u" code="_s + (code ? json_kind::textOf(*code) : u"null"_s));
        std::optional<DeviceAvailability> availability;
        // The answer is ignored if the holder is gone, the generation moved, the request failed or
        // it carries no data. Either way the query still finishes below.
        if (self && generation == _generation && answer.succeeded() && answer.data->data)
            availability = DeviceAvailability::tryParse(*answer.data->data);
        if (availability) {
            auto loading = _loadCachedDevices();
            const QList<Device> cached = co_await std::move(loading);
            if (self && generation == _generation) {
                QList<SwitchingCandidate> candidates;
                candidates.reserve(cached.size() + entriesAtStart.size());
                for (const Device& d : cached)
                    candidates << SwitchingCandidate{d.id.value_or(QString()), d.code.value_or(QString()),
                                                     d.cloudId.value_or(QString())};
                for (auto it = entriesAtStart.cbegin(); it != entriesAtStart.cend(); ++it)
                    candidates << SwitchingCandidate{it.key(), it->deviceCode.value_or(QString()),
                                                     it->podId.value_or(QString())};

                Json lossless = Json::array();
                for (const Json& item : availability->losslessDeviceList()) lossless.push_back(item);
                const QSet<QString> switchingCodes =
                    switchingCodesFromResponse(lossless, candidates).value_or(QSet<QString>());

                const QMap<QString, QString> oldMaintenance = _maintenance();
                QMap<QString, QString> newMaintenance;
                const auto& answered = availability->maintenanceEndTimes();
                for (auto it = answered.cbegin(); it != answered.cend(); ++it)
                    if (_trackedIds.contains(it.key())) newMaintenance.insert(it.key(), it.value());
                QSet<QString> newMaintenanceCodes;
                QSet<QString> switchingIds;
                QSet<QString> oldMaintenanceCodes;
                // A phone without a code can neither wait for a replacement nor be reconnected as one.
                candidates.removeIf([](const SwitchingCandidate& c) { return c.code.isEmpty(); });
                for (const SwitchingCandidate& c : candidates) {
                    if (newMaintenance.contains(c.id)) newMaintenanceCodes.insert(c.code);
                    if (switchingCodes.contains(c.code)) switchingIds.insert(c.id);
                    if (oldMaintenance.contains(c.id)) oldMaintenanceCodes.insert(c.code);
                }
                // Ids that were in maintenance and are now neither in maintenance nor switching
                // have left it.
                QSet<QString> leftMaintenance;
                for (auto it = oldMaintenance.keyBegin(); it != oldMaintenance.keyEnd(); ++it)
                    if (!newMaintenance.contains(*it) && !switchingIds.contains(*it))
                        leftMaintenance.insert(*it);

                _setMaintenance(newMaintenance);
                _maintenanceCodes = newMaintenanceCodes;
                _lastSwitchingCodes = switchingCodes;

                _switchRecoveryQueue.removeIf([&](const QString& c) {
                    return switchingCodes.contains(c) || _maintenanceCodes.contains(c);
                });
                _maintenanceRecoveryQueue.removeIf([&](const QString& id) {
                    return newMaintenance.contains(id) || switchingIds.contains(id);
                });

                // Codes of phones that were in maintenance and now appear switching start waiting
                // for a replacement.
                QSet<QString> matched = oldMaintenanceCodes & switchingCodes;
                const QHash<QString, StreamEntry> entriesNow = _streamEntries;
                for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
                    const auto before = entriesAtStart.constFind(it.key());
                    if (before == entriesAtStart.cend()) continue;
                    const QString deviceCode = before->deviceCode.value_or(QString());
                    const auto now = entriesNow.constFind(it.key());
                    // The entry must be the one the disconnect was seen on, not a reloaded one.
                    if (!deviceCode.isEmpty() && _renderedIds.contains(it.key()) &&
                        it.value() == _connectionEventCounts.value(it.key()) && now != entriesNow.cend() &&
                        *now == *before && switchingCodes.contains(deviceCode))
                        matched.insert(deviceCode);
                }

                QSet<QString> completed;
                // An empty lossless list ends the wait of every code that was waiting at the start
                // and still is, except codes in maintenance. For example, waiting {A, B} with B in
                // maintenance completes A.
                if (availability->losslessDeviceList().isEmpty())
                    completed = (state() & waitingAtStart) - _maintenanceCodes;
                for (const SwitchingCandidate& c : candidates)
                    if (leftMaintenance.contains(c.id)) completed.insert(c.code);

                // Completed codes leave the waiting set before matched ones join it, so a code in
                // both keeps waiting.
                _setCodes((state() - completed) + matched);
                debugLine(u"[SwitchingCheck] completed="_s + listed(completed) + u" remaining="_s +
                          listed(state()) + u" enqueueBatchReconnect=true"_s);
                _updatePolling();

                _maintenanceRecoveryQueue += leftMaintenance;
                // Phones that left maintenance are recovered by id through the maintenance queue,
                // so their codes are not also queued as switch recoveries.
                completed -= oldMaintenanceCodes;
                if (!completed.isEmpty()) {
                    _enqueueRecovery(completed);
                } else if (!_maintenanceRecoveryQueue.isEmpty()) {
                    // The signal also fires when only maintenance ids are queued.
                    Q_EMIT recoveryQueued();
                }
                debugLine(u"[SwitchingCheck] matched="_s + listed(matched) + u" waiting="_s +
                          listed(state()));
                _updatePolling();
            }
        }
    } catch (...) {
        debugLine(u"[SwitchingCheck] query failed error="_s + describeException(std::current_exception()));
    }
    // Finishing runs after a failure too, but not once the holder is destroyed.
    if (self) _finishQuery();
}

void DeviceSwitchingNotifier::_finishQuery() {
    _querying = false;
    if (auto completer = std::exchange(_queryCompleter, nullptr)) completer->finish();
    _updatePolling();
    // Queued disconnects or a forced request left over start another query after the requery
    // delay.
    if ((!_pendingDisconnects.isEmpty() || _forcePending) && !_requeryTimer.isActive()) _startRequery();
}

void DeviceSwitchingNotifier::_enqueueRecovery(const QSet<QString>& codes) {
    _switchRecoveryQueue += codes;
    Q_EMIT recoveryQueued();
}

std::optional<SwitchingRecovery> DeviceSwitchingNotifier::takeRecovery() {
    // Only one batch is out at a time. Maintained ids come first, sorted, and switched codes only
    // when no maintained id is queued.
    if (_recovering) return std::nullopt;
    SwitchingRecovery batch;
    if (!_maintenanceRecoveryQueue.isEmpty()) {
        batch.maintainedIds =
            QStringList(_maintenanceRecoveryQueue.cbegin(), _maintenanceRecoveryQueue.cend());
        batch.maintainedIds.sort();
        _maintenanceRecoveryQueue.clear();
    } else if (!_switchRecoveryQueue.isEmpty()) {
        batch.switchedCodes = std::exchange(_switchRecoveryQueue, {});
        // The generation is stored with the batch so recovered can tell whether its codes still
        // mean the same phones.
        batch.generation = _generation;
        debugLine(u"[SwitchingRecovery] begin waiting=false codes="_s + listed(batch.switchedCodes));
    } else {
        return std::nullopt;
    }
    _recovering = true;
    return batch;
}

void DeviceSwitchingNotifier::recovered(const SwitchingRecovery& batch, const QSet<QString>& finished) {
    _recovering = false;
    // A maintenance batch only frees the slot; it does not touch the waiting codes.
    if (batch.switchedCodes.isEmpty()) return;
    debugLine(u"[SwitchingRecovery] end waiting=false completed="_s + listed(finished));
    if (batch.generation == _generation) {
        // Finished codes still reported switching or in maintenance keep waiting. For example,
        // finished {A, B} with B last switching leaves {A} to stop waiting.
        const QSet<QString> over = finished - _lastSwitchingCodes - _maintenanceCodes;
        _setCodes(state() - over);
        _switchRecoveryQueue -= over;
    }
    _updatePolling();
}

void DeviceSwitchingNotifier::recoveryFailed(const SwitchingRecovery& batch, const QString& error) {
    _recovering = false;
    // A failed maintenance batch is only logged; its ids are not queued again and polling is not
    // updated.
    if (batch.switchedCodes.isEmpty()) {
        debugLine(u"[MaintenanceRecovery] failed ids="_s + batch.maintainedIds.join(u',') + u" error="_s +
                  error);
        return;
    }
    debugLine(u"[SwitchingCheck] recovery failed codes="_s + listed(batch.switchedCodes) + u" error="_s +
              error);
    // Failed switched codes are not queued again; they stay in the waiting set for the next poll.
    _updatePolling();
}
