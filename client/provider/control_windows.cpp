/*
 * Tracks the phones' control windows for the device manager. Opening one sends a preview record to
 * the SDK and remembers the phone's code and cloud id. The host's shown and closed reports keep
 * appearedDeviceIds and the tokens cache in step and take the phone's preview off the play list or
 * give it back. Each shown report starts a sweep that closes windows whose phone is under
 * maintenance or being switched, and _closingControllerIds keeps one window from being asked to
 * close twice while a close call is out.
 */
#include "provider/control_windows.h"

#include "commons/async/hi_defend.h"
#include "commons/native/baidu_sdk_manager.h"
#include "provider/host_records.h"
#include "provider/preview_scheduling.h"

#include <QDebug>
#include <QPointer>

// Forgets the windows only locally; no window is closed here.
void ControlWindows::reset() {
    _closingControllerIds.clear();
    _openControllerCodes.clear();
    _openControllerCloudIds.clear();
}

QCoro::Task<> ControlWindows::popupDevices(Device device) {
    // A phone without an id, under maintenance, being switched or with no stream entry opens
    // nothing.
    if (!device.id) co_return;
    const QString id = *device.id;
    if (_isUnderMaintenance(id) || (device.code && _isSwitching(*device.code))) co_return;
    const auto found = state().tokensCacheMap.constFind(id);
    if (found == state().tokensCacheMap.constEnd()) co_return;
    // -5 is the expired code, so such a phone gets the expiry dialog instead of a window.
    if (found->state == -5) {
        owner_.openOverExpireDialog(device);
        co_return;
    }

    QVariantMap entry = host_records::previewRecord(*found, device, host_records::PreviewSettings::read());
    // The owner flag is false only for authType 2.
    entry.insert(QStringLiteral("owner"), device.authType != 2);
    // Remembered here because the sweep prefers these values over the cache entry's device code
    // and pod id.
    if (device.code) _openControllerCodes.insert(id, *device.code);
    if (device.cloudId) _openControllerCloudIds.insert(id, *device.cloudId);
    co_await BaiduSdkManager::initialize().openOperationForm(entry);
}

void ControlWindows::onControllerVisible(const QString& deviceId, std::optional<bool> shown,
                                         std::optional<int> status) {
    // Only an explicit true counts as shown; false or no value takes the closed branch.
    if (shown == true) {
        const StreamEntry entry = state().tokensCacheMap.value(deviceId);
        const QString code = entry.deviceCode.value_or(QString());
        const QString podId = entry.podId.value_or(QString());
        // Values remembered by popupDevices win; the cache entry only fills in for a phone with
        // none.
        if (!code.isEmpty() && !_openControllerCodes.contains(deviceId))
            _openControllerCodes.insert(deviceId, code);
        if (!podId.isEmpty() && !_openControllerCloudIds.contains(deviceId))
            _openControllerCloudIds.insert(deviceId, podId);
        _update(/*republish=*/true, [&](DeviceManagerState& s) {
            s.appearedDeviceIds.insert(deviceId);
            s.previewPlayingDeviceIds.remove(deviceId);
        });
        // A window that appears for a phone already under maintenance or switching is closed right
        // away by this sweep.
        spawn(&owner_, closeUnavailableControllers());
    } else {
        _closingControllerIds.remove(deviceId);
        _openControllerCodes.remove(deviceId);
        _openControllerCloudIds.remove(deviceId);
        // Published even when nothing changed: the tiles redraw the closed window's phone.
        _update(/*republish=*/true, [&](DeviceManagerState& s) {
            s.appearedDeviceIds.remove(deviceId);
            // Without a status the cache is left alone; with one, the phone's entry takes that
            // state and is created if missing.
            if (!status) return;
            auto entry = s.tokensCacheMap.find(deviceId);
            if (entry == s.tokensCacheMap.end()) {
                s.tokensCacheMap.insert(deviceId, StreamEntry{.state = *status});
            } else if (entry->state != status) {
                entry->state = *status;
            }
        });
    }
    // A shown window takes its phone's preview off the play list; a closed one gives it back.
    spawn(&owner_, scheduling().syncVisiblePreviewDevices(state().visiblePreviewDeviceIds, true));
}

QCoro::Task<> ControlWindows::closeUnavailableControllers() {
    if (state().appearedDeviceIds.isEmpty()) co_return;
    // Sorted so the ids reach the SDK in a fixed order.
    QStringList shown(state().appearedDeviceIds.begin(), state().appearedDeviceIds.end());
    shown.sort();
    QStringList ids;
    QStringList cloudIds;
    for (const QString& id : shown) {
        // Windows already being closed are skipped, so one close is not asked twice.
        if (_closingControllerIds.contains(id)) continue;
        const StreamEntry entry = state().tokensCacheMap.value(id);
        const QString code = _openControllerCodes.contains(id) ? _openControllerCodes.value(id)
                                                               : entry.deviceCode.value_or(QString());
        // A window is kept open unless its phone is under maintenance or, with a known code, being
        // switched.
        if (!_isUnderMaintenance(id) && !(!code.isEmpty() && _isSwitching(code))) continue;
        ids << id;
        const QString cloudId = _openControllerCloudIds.contains(id) ? _openControllerCloudIds.value(id)
                                                                     : entry.podId.value_or(QString());
        // cloudIds can end up shorter than ids when a phone has no cloud id known.
        if (!cloudId.isEmpty()) cloudIds << cloudId;
    }
    if (ids.isEmpty()) co_return;
    // Marked before the await; after a successful call they stay marked until the closed report
    // removes them.
    for (const QString& id : ids) _closingControllerIds.insert(id);
    QPointer<DeviceManagerNotifier> self(&owner_);
    try {
        co_await BaiduSdkManager::initialize().closeDeviceControllers(ids, cloudIds);
    } catch (...) {
        // On failure they are unmarked so a later sweep can try again; this is skipped when the
        // notifier is gone.
        if (self) {
            for (const QString& id : ids) _closingControllerIds.remove(id);
        }
        qDebug().noquote() << QStringLiteral("[DeviceWaiting] close controllers failed ids=") +
                                  ids.join(u',') + QStringLiteral(" error=") +
                                  describeException(std::current_exception());
    }
}
