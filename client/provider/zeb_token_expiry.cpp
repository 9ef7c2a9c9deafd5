/*
 * Collects the host's reports of expired zebyun preview tokens and, after a single-shot debounce,
 * reloads the tokens of the affected preview devices in one forced setTokensCache call. A report
 * counts only while the zebyun line is active and its device id, pod id and non-empty connect
 * token match the cached entry. A token already reported for a device is ignored. Reports that
 * arrive during a refresh wait in the queue and are scheduled once it ends.
 */
#include "provider/zeb_token_expiry.h"

#include "commons/async/hi_defend.h"
#include "commons/timings.h"
#include "provider/device_tokens.h"

#include <QPointer>

namespace {

const QString kPodId = QStringLiteral("podId");
const QString kConnectToken = QStringLiteral("connectToken");

}  // namespace

ZebTokenExpiry::ZebTokenExpiry(DeviceManagerNotifier& owner) : DeviceManagerPart(owner) {
    _zebExpiryTimer.setSingleShot(true);
    // The timeout is connected with owner_ as context, so the connection ends when the owner is
    // destroyed, and the refresh task is spawned on the owner.
    QObject::connect(&_zebExpiryTimer, &QTimer::timeout, &owner_,
                     [this] { spawn(&owner_, _refreshZebExpiredTokens()); });
}

void ZebTokenExpiry::forget(const QStringList& ids) {
    for (const QString& id : ids) {
        _zebExpiredTokens.remove(id);
        // Dropping the last-seen token lets a later report of that same token for the id count
        // again.
        _zebLastExpiredTokens.remove(id);
    }
}

void ZebTokenExpiry::reset() {
    _zebExpiryTimer.stop();
    _zebExpiredTokens.clear();
    _zebLastExpiredTokens.clear();
}

// Unlike reset, the last-seen tokens are kept, so repeated reports of a token already handled are
// still dropped.
void ZebTokenExpiry::dispose() {
    _zebExpiryTimer.stop();
    _zebExpiredTokens.clear();
}

bool ZebTokenExpiry::_isCurrentZebTokenExpiry(const QVariantMap& event) const {
    if (_activeLine() != SupplierLine::zebyun) return false;
    if (event.value(QStringLiteral("supplierCode")).toString() != QLatin1String("zebyun")) return false;
    const QString deviceId = event.value(QStringLiteral("deviceId")).toString();
    const auto entry = state().tokensCacheMap.constFind(deviceId);
    if (entry == state().tokensCacheMap.constEnd()) return false;
    const QVariant token = event.value(kConnectToken);
    // A missing or non-string token fails here, so it can never match an absent cached token
    // through the empty default below.
    if (token.typeId() != QMetaType::QString || token.toString().isEmpty()) return false;
    return token.toString() == entry->connectToken.value_or(QString()) &&
           event.value(kPodId).toString() == entry->podId.value_or(QString());
}

void ZebTokenExpiry::onZebPreviewTokenExpired(const QVariantMap& event) {
    if (!_isCurrentZebTokenExpiry(event)) return;
    const QString deviceId = event.value(QStringLiteral("deviceId")).toString();
    const QString token = event.value(kConnectToken).toString();
    // A repeated report of the same token for a device is dropped even after its refresh; a new
    // token for that device is queued and replaces any earlier queued event.
    if (_zebLastExpiredTokens.contains(deviceId) && _zebLastExpiredTokens.value(deviceId) == token) return;
    _zebLastExpiredTokens.insert(deviceId, token);
    _zebExpiredTokens.insert(deviceId, event);
    _scheduleZebExpiredTokenRefresh();
}

void ZebTokenExpiry::_scheduleZebExpiredTokenRefresh() {
    // While a refresh runs, new reports only queue; the refresh reschedules itself when it
    // finishes.
    if (_zebExpiryRefreshRunning) return;
    // A running timer is not restarted, so the debounce counts from the first report of a burst.
    if (!_zebExpiredTokens.isEmpty() && !_zebExpiryTimer.isActive())
        _zebExpiryTimer.start(timings<StreamCredentialTimings>().zebExpiryDebounceMs);
}

QCoro::Task<> ZebTokenExpiry::_refreshZebExpiredTokens() {
    if (_zebExpiryRefreshRunning) co_return;
    QPointer<DeviceManagerNotifier> self(&owner_);
    _zebExpiryRefreshRunning = true;
    // The queue is taken whole and emptied, so reports that arrive during the awaits below go to
    // the next round.
    const QHash<QString, QVariantMap> queued = std::exchange(_zebExpiredTokens, {});
    QList<Device> phones;
    for (const Device& device : _previewSelection()) {
        const QString id = device.id.value_or(QString());
        // Each queued event is checked again against the current cache, and only devices still in
        // the preview selection are refreshed; other queued ids are dropped.
        if (queued.contains(id) && _isCurrentZebTokenExpiry(queued.value(id))) phones << device;
    }
    TokenLoadOptions options;
    options.loading = false;
    options.reconnect = true;
    options.forceRefresh = 1;
    std::exception_ptr failure;
    try {
        // A failure is held until the running flag is cleared and the queue is rescheduled, then
        // rethrown so the caller still sees the error.
        if (!phones.isEmpty()) co_await tokens().setTokensCache(phones, options);
    } catch (...) {
        failure = std::current_exception();
    }
    // Members are left alone when the owner was destroyed during the await.
    if (self) {
        _zebExpiryRefreshRunning = false;
        _scheduleZebExpiredTokenRefresh();
    }
    if (failure) std::rethrow_exception(failure);
}
