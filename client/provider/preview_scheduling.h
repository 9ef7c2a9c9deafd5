#pragma once

#include "provider/device_manager_part.h"

#include <QPromise>

#include <memory>

// On the lazy lines only the previews of phones on screen play. baiduyun starts and stops them one by
// one; zebyun hands the host the whole wanted set in a loop that coalesces reports.
class PreviewScheduling : public DeviceManagerPart {
  public:
    using DeviceManagerPart::DeviceManagerPart;

    QCoro::Task<> syncVisiblePreviewDevices(QSet<QString> visible, bool force);
    QCoro::Task<> clearVisiblePreviewDevices();
    // The phones the zebyun scheduler counts as visible.
    const QSet<QString>& zebVisibleIds() const { return _zebVisibleIds; }
    void forget(const QStringList& ids);
    void reset();

  private:
    friend struct DeviceManagerNotifier::Testing;

    // An open control window, maintenance or a take-over keeps a phone's preview from playing.
    bool _isPreviewBlocked(const QString& id) const;
    QCoro::Task<> _setPreviewPlayStateInBatches(QStringList ids, int playType);
    QCoro::Task<> _syncZebVisiblePreviewDevices(QSet<QString> visible, bool force);
    QSet<QString> _desiredZebPreviewIds(const QSet<QString>& ids, bool requireToken = true) const;
    QCoro::Task<> _drainZebVisiblePreviewSync();

    quint64 _zebSyncEpoch = 0;
    QSet<QString> _zebVisibleIds;
    std::optional<QSet<QString>> _zebPendingVisibleIds;
    // Completed when the running zebyun sync loop ends; every caller of the sync awaits the same one.
    std::shared_ptr<QPromise<void>> _zebSyncTask;
    qint64 _zebSyncGeneration = 0;
};
