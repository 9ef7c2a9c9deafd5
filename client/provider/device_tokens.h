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
    // Asked for, and taken out of the host's preview first: a failure leaves these failed.
    struct FetchPlan {
        QStringList fetch;
        QSet<QString> refetch;
    };

    // The phones a load goes on with, once the tracker has looked at them and the page's preview
    // clear-out is over; none when a reset overtook the tracker's check.
    QCoro::Task<QList<Device>> _admit(QList<Device> devices, TokenLoadOptions options);
    FetchPlan _planFetch(const QList<Device>& candidates, const TokenLoadOptions& options,
                         const QHash<QString, StreamEntry>& entries) const;
    // The load's entries, stamped with the phones' codes, go into the state as it is now.
    void _publishEntries(const QList<Device>& candidates, QHash<QString, StreamEntry> entries);
    QCoro::Task<> _loadTokens(QList<Device> devices, TokenLoadOptions options);
    QCoro::Task<> _addPreviewTokensInBatches(QVariantList records, SupplierLine line, quint64 generation);
    void _markFetchFailed(const QStringList& fetched, const QSet<QString>& removed);

    QSet<QString> _tokenReloadIds;
};
