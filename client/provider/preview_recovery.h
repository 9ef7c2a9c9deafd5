#pragma once

#include "provider/device_manager_part.h"

#include <QHash>
#include <QTimer>
#include <QVariantMap>

// The host's connection reports become the stream entries' state and texture; previews that fail on
// a lazy line are played again or reconnected with new credentials, at most three times; a watchdog
// catches previews that never connect; a stream another viewer took over is left alone until the user
// refreshes it.
class PreviewRecovery : public DeviceManagerPart {
  public:
    explicit PreviewRecovery(DeviceManagerNotifier& owner);

    void onNativeConnectionChanged(const QVariantMap& event);
    void modifyDeviceToken(const QString& id, const QVariantMap& changes);
    void onStreamKicked(const QString& deviceId, const std::optional<QString>& endpoint);
    void retryStreamsPreviewForceRefresh(const QString& deviceId);

    void _schedulePreviewReconnect(const QString& deviceId, std::optional<int> delayMs = std::nullopt);
    void _armPreviewConnectWatchdog(const QSet<QString>& ids);
    bool isKicked(const QString& id) const { return _kickedDevices.contains(id); }
    int reconnectAttempts(const QString& id) const { return _previewReconnectAttempts.value(id, 0); }
    void forgetAttempts(const QString& id) { _previewReconnectAttempts.remove(id); }
    // A load with reconnect that the user started gives these phones their attempts and automatic
    // recovery back; one this part started itself does not.
    void liftForReconnect(const QStringList& ids);
    void forget(const QStringList& ids);
    void reset();
    void dispose() { _previewReconnectTimer.stop(); }

  private:
    // Maintenance, a replacement under way (by the entry's device code) or an open control window.
    bool _isPreviewUnavailable(const QString& id) const;
    QCoro::Task<> _flushPreviewReconnects();
    void _markPreviewRetryExhausted(const QString& deviceId);
    void _replayPreview(const QString& deviceId);

    bool _reconnectFlushRunning = false;
    QTimer _previewReconnectTimer;
    QSet<QString> _pendingPreviewReconnects;
    QHash<QString, int> _previewReconnectAttempts;
    QHash<QString, QString> _kickedDevices;
};
