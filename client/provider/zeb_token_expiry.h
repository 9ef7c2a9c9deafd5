#pragma once

#include "provider/device_manager_part.h"

#include <QHash>
#include <QTimer>
#include <QVariantMap>

// The host's reports of expired zebyun preview tokens, collected briefly and then fetched anew in one
// load.
class ZebTokenExpiry : public DeviceManagerPart {
  public:
    explicit ZebTokenExpiry(DeviceManagerNotifier& owner);

    void onZebPreviewTokenExpired(const QVariantMap& event);
    void forget(const QStringList& ids);
    void reset();
    void dispose();

  private:
    bool _isCurrentZebTokenExpiry(const QVariantMap& event) const;
    void _scheduleZebExpiredTokenRefresh();
    QCoro::Task<> _refreshZebExpiredTokens();

    QTimer _zebExpiryTimer;
    QHash<QString, QVariantMap> _zebExpiredTokens;
    QHash<QString, QString> _zebLastExpiredTokens;
    bool _zebExpiryRefreshRunning = false;
};
