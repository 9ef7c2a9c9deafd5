#pragma once

#include "commons/json/json_kind.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/state/notifier.h"
#include "database/device.h"
#include "provider/stream_entry.h"
#include "provider/switching_tracker.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

struct SwitchingTimings {
    // A burst of dropped previews within this window costs one maintenance query.
    int requeryMs = 250;
    // The maintenance query repeats this often while a phone waits or a tracked phone is maintained.
    int pollMs = 30000;
};

// Phone id to the end of its maintenance as the service gave it ("" when the device list named the
// phone without an end).
class DeviceMaintenanceNotifier : public Notifier<QMap<QString, QString>> {
  public:
    explicit DeviceMaintenanceNotifier(StateContainer& container) : Notifier(container) {}
    void set(QMap<QString, QString> endTimes) { setState(std::move(endTimes)); }
};

// The id, code and cloud id a maintenance answer is matched against.
struct SwitchingCandidate {
    QString id;
    QString code;
    QString cloudId;
};

// The device codes a replacement list names: the `code` of its map items, plus the code of every
// phone whose id, cloud id or code equals one of the items' keys. None when `list` is not a list.
std::optional<QSet<QString>> switchingCodesFromResponse(const Json& list,
                                                        const QList<SwitchingCandidate>& phones);

// Phones usable again, to be reconnected by the device page: phones back from maintenance (by id) or
// phones whose replacement is ready (by code).
struct SwitchingRecovery {
    QStringList maintainedIds;
    QSet<QString> switchedCodes;
    quint64 generation = 0;
};

// The device codes of the phones the service is replacing. With DeviceMaintenanceNotifier it keeps the
// preview and control code away from phones that cannot be used now, asks the service while anything
// waits, and hands the phones back for reconnection once they are usable again: it says so with
// recoveryQueued() and the device page takes them, one batch at a time.
class DeviceSwitchingNotifier : public Notifier<QSet<QString>>, public SwitchingTracker {
    Q_OBJECT
  public:
    explicit DeviceSwitchingNotifier(StateContainer& container);
    ~DeviceSwitchingNotifier() override;

    // After each fresh device list: its replaced phones' codes and maintained phones' ids.
    void updateFromList(const QSet<QString>& allCodes, const QSet<QString>& switchingCodes,
                        const QSet<QString>& maintenanceIds);
    bool trackPreviewDevices(const QStringList& ids) override;
    QCoro::Task<> refresh() override;
    void onConnection(const QString& id, std::optional<int> status) override;
    void onStreamEntries(const QHash<QString, StreamEntry>& entries) override { _streamEntries = entries; }
    void forgetConnections(const QStringList& ids) override;
    void forgetWaitingDevices(const QStringList& ids, const QStringList& codes) override;
    void reset() override;
    bool isSwitching(const QString& code) const override { return state().contains(code); }
    bool isUnderMaintenance(const QString& id) const override;
    void dispose();

    // The next phones to reconnect, maintained ones first; none while a batch is out or none waits.
    std::optional<SwitchingRecovery> takeRecovery();
    // The page reconnected `batch`: `finished` holds the codes whose recovery is over.
    void recovered(const SwitchingRecovery& batch, const QSet<QString>& finished);
    void recoveryFailed(const SwitchingRecovery& batch, const QString& error);

    // The service's maintenance answer and the cached phones. The constructor sets them to the real
    // routines; tests may watch them.
    std::function<QCoro::Task<ApiResponse<BaseResponse>>()> _fetchMaintenance;
    std::function<QCoro::Task<QList<Device>>()> _loadCachedDevices;

    bool isPolling() const { return _pollTimer.isActive(); }

  Q_SIGNALS:
    // Phones wait for a replacement or maintenance: the control windows of those that cannot be used
    // now are to be closed.
    void unavailablePhonesChanged();
    // Phones can be reconnected: takeRecovery() hands them out.
    void recoveryQueued();

  private:
    const QMap<QString, QString>& _maintenance() const;
    void _setMaintenance(QMap<QString, QString> endTimes);
    void _setCodes(QSet<QString> codes);
    void _startRequery();
    QCoro::Task<> _query(bool force = false);
    void _updatePolling();
    QCoro::Task<> _announceUnavailablePhones();
    void _enqueueRecovery(const QSet<QString>& codes);
    void _finishQuery();

    // The preview holder's stream entries as it last handed them over.
    QHash<QString, StreamEntry> _streamEntries;
    QSet<QString> _renderedIds;
    QHash<QString, int> _connectionEventCounts;
    QHash<QString, int> _pendingDisconnects;
    QTimer _requeryTimer;
    QTimer _pollTimer;
    bool _querying = false;
    std::shared_ptr<QPromise<void>> _queryCompleter;
    bool _forcePending = false;
    bool _recovering = false;
    QSet<QString> _switchRecoveryQueue;
    QSet<QString> _maintenanceRecoveryQueue;
    QSet<QString> _trackedIds;
    QSet<QString> _lastSwitchingCodes;
    QSet<QString> _maintenanceCodes;
    quint64 _generation = 0;
};
