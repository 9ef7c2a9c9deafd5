#pragma once

#include "provider/device_manager_part.h"

#include <QVariantList>

// Stream credentials: fetches what the phones lack (or all of them when reconnecting), keeps one entry
// per phone and hands the usable ones to the host's preview section.
class DeviceTokens : public DeviceManagerPart {
  public:
    using DeviceManagerPart::DeviceManagerPart;

    QCoro::Task<> setTokensCache(QList<Device> devices, TokenLoadOptions options);
    // The phone's next load fetches it anew.
    void reloadLater(const QString& id) { _tokenReloadIds.insert(id); }
    void reset() { _tokenReloadIds.clear(); }

  private:
    QCoro::Task<> _loadTokens(QList<Device> devices, TokenLoadOptions options);
    QCoro::Task<> _addPreviewTokensInBatches(QVariantList records, SupplierLine line, quint64 generation);
    void _markFetchFailed(const QStringList& fetched, const QSet<QString>& removed);

    QSet<QString> _tokenReloadIds;
};
