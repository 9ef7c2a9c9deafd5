/*
 * Keeps phone previews alive. Connection events from the native layer are merged into the stream
 * entries. When a preview closes or fails, the code either replays it, reconnects it through a
 * batched token reload, or stops. Per-phone attempt counts, pending reconnects and kicked phones
 * are kept here, and changes reach DeviceManagerNotifier's state through _update. A single-shot
 * timer gathers reconnects into one load. A kicked phone stays out of automatic recovery until
 * liftForReconnect, forget or reset removes its mark. The zebyun line never reconnects
 * automatically.
 */
#include "provider/preview_recovery.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "provider/cloud_phone_state.h"
#include "provider/device_tokens.h"
#include "provider/preview_scheduling.h"

#include <QPointer>
#include <QTimer>

using cloud_phone_state::code;

namespace {

const QString kState = QStringLiteral("state");
const QString kTextureId = QStringLiteral("textureId");
const QString kPreviewTag = QStringLiteral("preview");
// Both replays and reconnects count toward this per-phone limit; a success resets the count.
constexpr int kMaxRecoveryAttempts = 3;

std::optional<int> intOf(const QVariant& value) {
    const int type = value.typeId();
    // Strings and bools are refused even though QVariant could convert them, so neither "3" nor
    // true counts as a state code.
    if (value.isNull() || type == QMetaType::QString || type == QMetaType::Bool) return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// Host numbers arrive as 64-bit integers; the entries keep plain ints so that equal codes compare equal.
QVariant normalised(const QVariant& value) {
    const std::optional<int> number = intOf(value);
    // Non-numeric values, null among them, pass through unchanged.
    return number ? QVariant(*number) : value;
}

}  // namespace

PreviewRecovery::PreviewRecovery(DeviceManagerNotifier& owner) : DeviceManagerPart(owner) {
    _previewReconnectTimer.setSingleShot(true);
    QObject::connect(&_previewReconnectTimer, &QTimer::timeout, &owner_,
                     [this] { spawn(&owner_, _flushPreviewReconnects()); });
}

void PreviewRecovery::liftForReconnect(const QStringList& ids) {
    // While a flush is awaiting its token load, lifting does nothing: counts and kicked marks stay
    // as they are.
    if (_reconnectFlushRunning) return;
    for (const QString& id : ids) {
        _previewReconnectAttempts.remove(id);
        // The log line appears only when the phone really had been kicked.
        if (_kickedDevices.remove(id) > 0) {
            TlrLogs::log(QStringLiteral("[抢占踢流] device=") + id + QStringLiteral(" 已解除禁止重连"),
                         LogLevel::info, kPreviewTag);
        }
    }
}

void PreviewRecovery::forget(const QStringList& ids) {
    for (const QString& id : ids) {
        _previewReconnectAttempts.remove(id);
        _pendingPreviewReconnects.remove(id);
        _kickedDevices.remove(id);
    }
}

void PreviewRecovery::reset() {
    _previewReconnectTimer.stop();
    _pendingPreviewReconnects.clear();
    _previewReconnectAttempts.clear();
    _kickedDevices.clear();
}

bool PreviewRecovery::_isPreviewUnavailable(const QString& id) const {
    // A phone under maintenance, listed as appeared, or whose device code is switching gets no
    // preview; an empty code never counts as switching.
    if (_isUnderMaintenance(id) || state().appearedDeviceIds.contains(id)) return true;
    const QString code = state().tokensCacheMap.value(id).deviceCode.value_or(QString());
    return !code.isEmpty() && _isSwitching(code);
}

void PreviewRecovery::onNativeConnectionChanged(const QVariantMap& event) {
    const QVariant idValue = event.value(QStringLiteral("deviceId"));
    // An integer id becomes its decimal text, for example 12345 becomes "12345". Doubles and
    // strings go through toString.
    const QString deviceId = intOf(idValue) && idValue.typeId() != QMetaType::Double
                                 ? QString::number(idValue.toLongLong())
                                 : idValue.toString();
    const auto found = state().tokensCacheMap.constFind(deviceId);
    // Events for phones without a stream entry are dropped.
    if (found == state().tokensCacheMap.constEnd()) return;

    const QVariant status = normalised(event.value(QStringLiteral("status")));
    const QVariant texture = normalised(event.value(kTextureId));
    QVariantMap update;
    // On zebyun the status is always taken. The texture becomes -1 on invalidation, takes the new
    // value only with a success status and a non-negative texture, and is otherwise left alone.
    if (_activeLine() == SupplierLine::zebyun) {
        const bool invalidated = event.value(QStringLiteral("previewInvalidated")).toBool();
        // A late "starting" must not pull a running tile back to its spinner.
        const std::optional<int> current = found->state;
        // For example, a stored success plus an incoming non-invalidated starting status means no
        // update at all.
        if (!invalidated && intOf(status) == code(CloudPhoneState::starting) &&
            (current == code(CloudPhoneState::success) || current == code(CloudPhoneState::paused) ||
             current == code(CloudPhoneState::streaming)))
            return;
        update.insert(kState, status);
        if (invalidated) {
            update.insert(kTextureId, -1);
        } else if (intOf(status) == code(CloudPhoneState::success) && intOf(texture).value_or(-1) >= 0) {
            update.insert(kTextureId, texture);
        }
    } else {
        // Other lines copy both fields as sent, null included.
        update.insert(kState, status);
        update.insert(kTextureId, texture);
    }
    modifyDeviceToken(deviceId, update);
}

void PreviewRecovery::modifyDeviceToken(const QString& id, const QVariantMap& changes) {
    const auto found = state().tokensCacheMap.constFind(id);
    if (found == state().tokensCacheMap.constEnd()) return;
    const bool hasState = changes.contains(kState);
    // The switching tracker learns of every reported state, even one equal to the stored state.
    if (hasState) _switching().onConnection(id, intOf(changes.value(kState)));
    // Looked up again: the tracker's work may have changed the state meanwhile.
    const auto current = state().tokensCacheMap.constFind(id);
    if (current == state().tokensCacheMap.constEnd()) return;
    const StreamEntry entry = *current;
    // Only values that differ from the stored ones count, so a repeated identical event is dropped
    // here.
    const bool stateChanged = hasState && intOf(changes.value(kState)) != entry.state;
    const bool textureChanged = changes.contains(kTextureId) && changes.value(kTextureId) != entry.textureId;
    if (!stateChanged && !textureChanged) return;

    const StreamEntry merged = entry.mergedWith(changes);
    const SupplierLine line = _activeLine();
    // A texture-only change leaves newState empty, so it never starts recovery.
    const std::optional<int> newState = stateChanged ? merged.state : std::nullopt;
    QSet<QString> playing = state().previewPlayingDeviceIds;
    PreviewFailureRecovery recovery = PreviewFailureRecovery::none;

    if (newState == code(CloudPhoneState::success)) _previewReconnectAttempts.remove(id);
    if ((newState == code(CloudPhoneState::closed) || newState == code(CloudPhoneState::failed)) &&
        line != SupplierLine::zebyun) {
        const bool wasShown = state().visiblePreviewDeviceIds.contains(id) || playing.contains(id);
        playing.remove(id);
        // No recovery happens if the line lacks lazy preview, the phone was kicked, was neither
        // visible nor playing, is unavailable, or has used its attempts. With 3 attempts already
        // spent, the phone is left.
        const bool left = !device_manager::supportsLazyPreview(line) || _kickedDevices.contains(id) ||
                          !wasShown || _isPreviewUnavailable(id) ||
                          _previewReconnectAttempts.value(id, 0) >= kMaxRecoveryAttempts;
        if (!left) {
            // A phone that already rendered a frame is replayed through the visible-preview sync;
            // one that never rendered is reconnected with a token reload.
            recovery = device_manager::_hasRenderedPreviewTexture(merged) ? PreviewFailureRecovery::replay
                                                                          : PreviewFailureRecovery::reconnect;
        }
    }
    // A replay counts its attempt here; a reconnect counts in _schedulePreviewReconnect.
    if (recovery == PreviewFailureRecovery::replay) _previewReconnectAttempts[id] += 1;

    // The entry and the playing set are written together before recovery starts, so a replay's
    // sync no longer finds the phone playing.
    _update([&](DeviceManagerState& s) {
        s.tokensCacheMap.insert(id, merged);
        s.previewPlayingDeviceIds = playing;
    });

    if (recovery == PreviewFailureRecovery::reconnect) _schedulePreviewReconnect(id);
    if (recovery == PreviewFailureRecovery::replay) {
        // If the owner is destroyed before the delay ends, the replay never runs.
        QTimer::singleShot(timings<PreviewTimings>().replayMs, &owner_, [this, id] { _replayPreview(id); });
    }
}

void PreviewRecovery::_replayPreview(const QString& deviceId) {
    // These conditions are checked again when the replay fires, as they may have changed during
    // the delay.
    if (_kickedDevices.contains(deviceId) || _isPreviewUnavailable(deviceId)) return;
    if (!state().visiblePreviewDeviceIds.contains(deviceId)) return;
    // The phone left the playing set when it failed, so the sync plays it again.
    spawn(&owner_, scheduling().syncVisiblePreviewDevices(state().visiblePreviewDeviceIds, false));
}

void PreviewRecovery::_schedulePreviewReconnect(const QString& deviceId, std::optional<int> delayMs) {
    // Neither zebyun nor a kicked phone is ever reconnected here.
    if (_activeLine() == SupplierLine::zebyun) return;
    if (_kickedDevices.contains(deviceId)) {
        TlrLogs::log(QStringLiteral("[预览重连] device=") + deviceId +
                         QStringLiteral(" 已因抢占踢流被压制，跳过自动重建"),
                     LogLevel::info, kPreviewTag);
        return;
    }
    // Once the limit is reached, the phone is marked failed instead of being scheduled.
    if (_previewReconnectAttempts.value(deviceId, 0) >= kMaxRecoveryAttempts) {
        _markPreviewRetryExhausted(deviceId);
        return;
    }
    // A phone already pending is neither counted nor added twice.
    if (_pendingPreviewReconnects.contains(deviceId)) return;
    _previewReconnectAttempts[deviceId] += 1;
    _pendingPreviewReconnects.insert(deviceId);
    // Phones that fail while the timer runs join its one load.
    if (!_previewReconnectTimer.isActive())
        _previewReconnectTimer.start(delayMs.value_or(timings<PreviewTimings>().reconnectMs));
}

QCoro::Task<> PreviewRecovery::_flushPreviewReconnects() {
    _previewReconnectTimer.stop();
    // The whole pending set is taken at once, so phones scheduled during the load form the next
    // batch.
    const QSet<QString> pending = std::exchange(_pendingPreviewReconnects, {});
    QList<Device> phones;
    // Pending phones missing from the preview selection are dropped without a reload.
    for (const Device& device : _previewSelection()) {
        if (!device.id || !pending.contains(*device.id)) continue;
        const QString& id = *device.id;
        if (_kickedDevices.contains(id) || _isUnderMaintenance(id) || state().appearedDeviceIds.contains(id))
            continue;
        if (device.code && _isSwitching(*device.code)) continue;
        // Phones that recovered in the meantime are skipped.
        if (state().tokensCacheMap.value(id).state == code(CloudPhoneState::success)) continue;
        phones << device;
    }
    if (phones.isEmpty()) co_return;

    QPointer<DeviceManagerNotifier> self(&owner_);
    TokenLoadOptions options;
    options.loading = false;
    options.reconnect = true;
    // The flag blocks liftForReconnect during the load. It is cleared afterwards only while the
    // owner still exists, as the guarded pointer shows.
    _reconnectFlushRunning = true;
    std::exception_ptr failure;
    try {
        auto load = tokens().setTokensCache(phones, options);
        co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) _reconnectFlushRunning = false;
    // A load failure is rethrown only after the flag has been cleared.
    if (failure) std::rethrow_exception(failure);
}

void PreviewRecovery::_markPreviewRetryExhausted(const QString& deviceId) {
    const auto found = state().tokensCacheMap.constFind(deviceId);
    if (found == state().tokensCacheMap.constEnd()) return;
    const std::optional<int> current = found->state;
    // Success and failed entries are left alone, so the warning and the update happen at most once
    // per failure.
    if (current == code(CloudPhoneState::success) || current == code(CloudPhoneState::failed)) return;
    TlrLogs::warn(QStringLiteral("[预览重连] device=") + deviceId + QStringLiteral(" 自动重建已达上限 ") +
                      QString::number(kMaxRecoveryAttempts) + QStringLiteral(" 次，停止重连"),
                  kPreviewTag);
    _update([&](DeviceManagerState& s) { s.tokensCacheMap[deviceId].state = code(CloudPhoneState::failed); });
}

void PreviewRecovery::_armPreviewConnectWatchdog(const QSet<QString>& ids) {
    if (ids.isEmpty() || _activeLine() == SupplierLine::zebyun) return;
    // After the delay, a phone that is still playing and visible but has neither succeeded nor
    // rendered a frame gets a reconnect with no delay. Ids are sorted for a fixed order. The zero
    // delay applies only if the batch timer is not already running.
    QTimer::singleShot(timings<PreviewTimings>().watchdogMs, &owner_, [this, ids] {
        // The line is checked again at fire time.
        if (!device_manager::supportsLazyPreview(_activeLine())) return;
        QStringList sorted(ids.cbegin(), ids.cend());
        sorted.sort();
        for (const QString& id : sorted) {
            const auto entry = state().tokensCacheMap.constFind(id);
            if (entry == state().tokensCacheMap.constEnd() || _kickedDevices.contains(id)) continue;
            if (!state().previewPlayingDeviceIds.contains(id) ||
                !state().visiblePreviewDeviceIds.contains(id))
                continue;
            if (_isPreviewUnavailable(id)) continue;
            if (entry->state == code(CloudPhoneState::success) ||
                device_manager::_hasRenderedPreviewTexture(*entry))
                continue;
            _schedulePreviewReconnect(id, 0);
        }
    });
}

void PreviewRecovery::onStreamKicked(const QString& deviceId, const std::optional<QString>& endpoint) {
    // A second kick for the same phone is ignored, and the first endpoint is kept.
    if (_kickedDevices.contains(deviceId)) return;
    const QString viewer = endpoint.value_or(QString());
    _kickedDevices.insert(deviceId, viewer);
    _pendingPreviewReconnects.remove(deviceId);
    _previewReconnectAttempts.remove(deviceId);
    // The entry is marked closed and kicked directly, bypassing modifyDeviceToken, so no recovery
    // starts.
    _update([&](DeviceManagerState& s) {
        s.previewPlayingDeviceIds.remove(deviceId);
        if (auto entry = s.tokensCacheMap.find(deviceId); entry != s.tokensCacheMap.end()) {
            entry->state = code(CloudPhoneState::closed);
            entry->kicked = true;
        }
    });
    TlrLogs::warn(QStringLiteral("[抢占踢流] device=") + deviceId + QStringLiteral(" endpoint=") + viewer +
                      QStringLiteral(" 已停止自动重连，需手动刷新恢复"),
                  kPreviewTag);
}

// Reloads only the first matching phone in the preview selection; an unknown id does nothing.
// Nothing in this method clears the kicked mark.
void PreviewRecovery::retryStreamsPreviewForceRefresh(const QString& deviceId) {
    for (const Device& device : _previewSelection()) {
        if (device.id != deviceId) continue;
        TokenLoadOptions options;
        options.reconnect = true;
        options.forceRefresh = 1;
        spawn(&owner_, tokens().setTokensCache({device}, options));
        return;
    }
}
