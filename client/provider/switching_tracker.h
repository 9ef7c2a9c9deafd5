#pragma once

#include "provider/stream_entry.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// What the preview holder tells and asks the tracker of replaced and maintained phones. The tracker
// never reaches the preview holder back: the holder hands it its stream entries, and the tracker's own
// news goes out as signals.
class SwitchingTracker {
  public:
    virtual ~SwitchingTracker() = default;

    // Phones about to be previewed; true when one that was not tracked yet is under maintenance.
    virtual bool trackPreviewDevices(const QStringList& ids) = 0;
    // Waits for a running query, then runs a forced one and waits for it.
    virtual QCoro::Task<> refresh() = 0;
    // Every preview state change of a phone with a stream entry.
    virtual void onConnection(const QString& id, std::optional<int> status) = 0;
    // The stream entries after each change; the tracker reads the phones' device codes from them.
    virtual void onStreamEntries(const QHash<QString, StreamEntry>& entries) = 0;
    virtual void forgetConnections(const QStringList& ids) = 0;
    virtual void forgetWaitingDevices(const QStringList& ids, const QStringList& codes) = 0;
    virtual void reset() = 0;
    // The service is replacing the phone with this device code.
    virtual bool isSwitching(const QString& code) const = 0;
    virtual bool isUnderMaintenance(const QString& id) const = 0;
};
