/*
 * Keeps the device page's control selection and tells the host about it through BaiduSdkManager.
 * Each operation first builds new id and cloud-id sets locally and sends what the host needs. Only
 * then does it write the sets into the state, and it skips that write if the owner was destroyed
 * or the load generation moved on while it waited. On huaweiyun and aliyun removals and additions
 * are sent; otherwise the whole selection goes out in display order. Closing devices instead drops
 * them from tracking and from the preview section.
 */
#include "provider/device_selection.h"

#include "commons/async/hi_defend.h"
#include "commons/native/baidu_sdk_manager.h"
#include "provider/device_tokens.h"

#include <QPointer>

namespace {

// Lines on which the host keeps the group-control set itself and is told only what changed.
bool takesChanges(SupplierLine line) {
    return line == SupplierLine::huaweiyun || line == SupplierLine::aliyun;
}

// `ids` in the order of `reference`, then the ids it does not hold in text order, so that what the
// host is told never depends on hashing.
QStringList inOrderOf(const QSet<QString>& ids, const QList<Device>& reference) {
    // Example: ids {c, a, b} with reference [b, x, c] gives [b, c, a]. The placed set keeps a
    // device listed twice in reference from appearing twice.
    QStringList ordered;
    QSet<QString> placed;
    for (const Device& device : reference) {
        if (device.id && ids.contains(*device.id) && !placed.contains(*device.id)) {
            ordered << *device.id;
            placed.insert(*device.id);
        }
    }
    QStringList rest;
    for (const QString& id : ids)
        if (!placed.contains(id)) rest << id;
    rest.sort();
    return ordered + rest;
}

}  // namespace

QCoro::Task<> DeviceSelection::_sendOrderedSelection(QSet<QString> ids, SupplierLine line, bool sync) {
    // The owner may be destroyed during the await. The guard stops the coroutine before it reaches
    // the host with a dead owner.
    QPointer<DeviceManagerNotifier> self(&owner_);
    const QStringList ordered = co_await getOrderedDeviceIds(std::move(ids), line == SupplierLine::zijieyun);
    if (!self) co_return;
    // This send is not checked against the load generation; callers check it after this task
    // returns.
    co_await BaiduSdkManager::initialize().setGroupCtrlInfo(ordered, sync);
}

QCoro::Task<> DeviceSelection::_sendChanges(QStringList removed, QStringList added) {
    auto& bridge = BaiduSdkManager::initialize();
    if (!removed.isEmpty()) co_await bridge.setGroupCtrlInfo(removed, false);
    if (!added.isEmpty()) co_await bridge.setGroupCtrlInfo(added, true);
}

QCoro::Task<> DeviceSelection::selectDevices(QList<Device> devices, bool select, bool close) {
    // An empty list sends nothing and leaves the state untouched.
    if (devices.isEmpty()) co_return;
    QPointer<DeviceManagerNotifier> self(&owner_);
    // Taken before any await. A different value afterwards means the result belongs to an earlier
    // load and is dropped without writing state.
    const quint64 generation = _loadGeneration();
    const auto line = _activeLine();
    QSet<QString> ids = state().selectedDeviceIds;
    QSet<QString> cloudIds = state().selectedDeviceCloudIds;

    if (select) {
        for (const Device& device : devices) {
            if (device.id) ids.insert(*device.id);
            if (device.cloudId) cloudIds.insert(*device.cloudId);
        }
        // Selecting always sends the whole ordered selection with sync true, even on lines that
        // otherwise take changes.
        co_await _sendOrderedSelection(ids, line, true);
        if (!self || generation != _loadGeneration()) co_return;
        _update([&](DeviceManagerState& s) {
            s.selectedDeviceIds = ids;
            s.selectedDeviceCloudIds = cloudIds;
        });
        co_return;
    }

    // removed gets only ids that were actually selected. If none of the given devices was
    // selected, nothing is sent but the sets are still written.
    QStringList removed;
    QStringList givenIds;
    QStringList givenCloudIds;
    for (const Device& device : devices) {
        if (device.id) {
            givenIds << *device.id;
            if (ids.remove(*device.id)) removed << *device.id;
        }
        if (device.cloudId) {
            givenCloudIds << *device.cloudId;
            cloudIds.remove(*device.cloudId);
        }
    }

    // Closing sends no group-control change. It clears the devices from switching tracking, from
    // the selection and from appearedDeviceIds, then removes them from the preview section in a
    // background task that is not awaited.
    if (close) {
        for (const QString& id : givenIds)
            if (_isUnderMaintenance(id)) tokens().reloadLater(id);
        QStringList givenCodes;
        for (const Device& device : devices)
            if (device.code) givenCodes << *device.code;
        _switching().forgetConnections(givenIds);
        _switching().forgetWaitingDevices(givenIds, givenCodes);
        _update([&](DeviceManagerState& s) {
            s.selectedDeviceIds = ids;
            s.selectedDeviceCloudIds = cloudIds;
            for (const QString& id : givenIds) {
                s.appearedDeviceIds.remove(id);
                // A cached token entry is kept but marked with state -1 rather than erased.
                if (auto entry = s.tokensCacheMap.find(id); entry != s.tokensCacheMap.end())
                    entry->state = -1;
            }
        });
        spawn(&owner_, BaiduSdkManager::initialize().removeFromPreviewSection(
                           line == SupplierLine::zijieyun ? givenCloudIds : givenIds, false));
        co_return;
    }

    if (!removed.isEmpty()) {
        if (takesChanges(line)) {
            auto sending = _sendChanges(removed, {});
            co_await std::move(sending);
        } else {
            // Lines that keep no set of their own get the full remaining selection with sync
            // false.
            co_await _sendOrderedSelection(ids, line, false);
        }
        if (!self || generation != _loadGeneration()) co_return;
    }
    _update([&](DeviceManagerState& s) {
        s.selectedDeviceIds = ids;
        s.selectedDeviceCloudIds = cloudIds;
    });
}

QCoro::Task<> DeviceSelection::selectNumberDevices(int n) {
    QPointer<DeviceManagerNotifier> self(&owner_);
    const quint64 generation = _loadGeneration();
    const auto line = _activeLine();
    QSet<QString> previewIds;
    for (const Device& device : _previewSelection())
        if (device.id) previewIds.insert(*device.id);
    // The new selection is the n devices _orderedDevices returns for the ids of the current
    // preview selection, in the order it gives.
    const QList<Device> chosen = co_await _orderedDevices(previewIds, n);
    if (!self || generation != _loadGeneration()) co_return;

    QSet<QString> ids;
    QSet<QString> cloudIds;
    QStringList orderedIds;
    QStringList orderedCloudIds;
    for (const Device& device : chosen) {
        if (device.id) {
            ids.insert(*device.id);
            orderedIds << *device.id;
        }
        if (device.cloudId) {
            cloudIds.insert(*device.cloudId);
            orderedCloudIds << *device.cloudId;
        }
    }
    const QSet<QString> current = state().selectedDeviceIds;
    // If the chosen set equals the current selection, nothing is sent and nothing is written.
    if (ids == current) co_return;

    if (takesChanges(line)) {
        QStringList added;
        for (const QString& id : orderedIds)
            if (!current.contains(id)) added << id;
        // Removals are sent in preview order through inOrderOf, and additions in the chosen order,
        // so the host is never told in hash order.
        co_await _sendChanges(inOrderOf(current - ids, _previewSelection()), added);
    } else {
        // Other lines get the whole new selection, cloud ids on zijieyun, replacing what the host
        // held.
        co_await BaiduSdkManager::initialize().setGroupCtrlInfo(
            line == SupplierLine::zijieyun ? orderedCloudIds : orderedIds, true);
    }
    if (!self || generation != _loadGeneration()) co_return;
    _update([&](DeviceManagerState& s) {
        s.selectedDeviceIds = ids;
        s.selectedDeviceCloudIds = cloudIds;
    });
}

QCoro::Task<> DeviceSelection::unselectDevices() {
    QPointer<DeviceManagerNotifier> self(&owner_);
    const quint64 generation = _loadGeneration();
    // An empty list with sync false clears the host's group control before the state is cleared.
    auto clearing = BaiduSdkManager::initialize().setGroupCtrlInfo({}, false);
    co_await std::move(clearing);
    if (!self || generation != _loadGeneration()) co_return;
    _update([](DeviceManagerState& s) {
        s.selectedDeviceIds.clear();
        s.selectedDeviceCloudIds.clear();
    });
}

QCoro::Task<> DeviceSelection::invertSelectDevices() {
    QPointer<DeviceManagerNotifier> self(&owner_);
    const quint64 generation = _loadGeneration();
    const auto line = _activeLine();
    QSet<QString> ids = state().selectedDeviceIds;
    QSet<QString> cloudIds = state().selectedDeviceCloudIds;
    QStringList removed;
    QStringList added;
    bool changed = false;
    // Every device of the preview selection is toggled. Ids and cloud ids are flipped
    // independently, and only the ids feed removed and added.
    for (const Device& device : _previewSelection()) {
        if (device.id) {
            if (ids.remove(*device.id)) {
                removed << *device.id;
            } else {
                ids.insert(*device.id);
                added << *device.id;
            }
            changed = true;
        }
        if (device.cloudId) {
            if (!cloudIds.remove(*device.cloudId)) cloudIds.insert(*device.cloudId);
            changed = true;
        }
    }
    // Nothing is sent when no preview device carries an id or a cloud id.
    if (!changed) co_return;

    if (takesChanges(line)) {
        co_await _sendChanges(removed, added);
    } else {
        // The inverted set is sent whole and in order on lines that take no changes.
        co_await _sendOrderedSelection(ids, line, true);
    }
    if (!self || generation != _loadGeneration()) co_return;
    _update([&](DeviceManagerState& s) {
        s.selectedDeviceIds = ids;
        s.selectedDeviceCloudIds = cloudIds;
    });
}

// Writes both sets straight into the state, without telling the host or checking the generation.
void DeviceSelection::updateSelectedDevices(QSet<QString> ids, QSet<QString> cloudIds) {
    _update([&](DeviceManagerState& s) {
        s.selectedDeviceIds = std::move(ids);
        s.selectedDeviceCloudIds = std::move(cloudIds);
    });
}
