#include "provider/device_manager_notifier.h"
#include "provider/user_action.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "database/app_database.h"
#include "provider/action_overlay.h"
#include "provider/device_cache.h"
#include "provider/frame_plugs.h"
#include "provider/user_data_notifier.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPointer>

#include <chrono>

namespace {

const QString kChooseOperable = QStringLiteral("请选择需允许操作的云机");

// Lines on which the host keeps the group-control set itself and is told only what changed.
bool takesChanges(SupplierLine line) {
    return line == SupplierLine::huaweiyun || line == SupplierLine::aliyun;
}

// `ids` in the order of `reference`, then the ids it does not hold in text order, so that what the
// host is told never depends on hashing.
QStringList inOrderOf(const QSet<QString>& ids, const QList<Device>& reference) {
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

DeviceManagerNotifier::DeviceManagerNotifier(StateContainer& container, DevicePageView page,
                                             SwitchingTracker& switching)
    : Notifier(container), page_(std::move(page)), switching_(switching) {
    _zebExpiryTimer.setSingleShot(true);
    connect(&_zebExpiryTimer, &QTimer::timeout, this, [this] { spawn(this, _refreshZebExpiredTokens()); });
    _previewReconnectTimer.setSingleShot(true);
    connect(&_previewReconnectTimer, &QTimer::timeout, this,
            [this] { spawn(this, _flushPreviewReconnects()); });

    auto& bridge = BaiduSdkManager::initialize();
    // Emitted before controllerVisible, so the tracker has seen the state change first.
    connect(
        &bridge, &BaiduSdkManager::switchingConnection, this,
        [this](QString deviceId, std::optional<int> status) { switching_.onConnection(deviceId, status); });
    connect(&bridge, &BaiduSdkManager::controllerVisible, this,
            [this](QString deviceId, std::optional<bool> shown, std::optional<int> status) {
                onControllerVisible(deviceId, shown, status);
            });
    connect(&bridge, &BaiduSdkManager::phoneSwipe, this,
            [this](QString deviceId, double code) { spawn(this, setPhoneSwipe(deviceId, code)); });
    connect(&bridge, &BaiduSdkManager::nativeConnectionChanged, this,
            [this](QVariantMap event) { onNativeConnectionChanged(event); });
    connect(
        &bridge, &BaiduSdkManager::streamKicked, this,
        [this](QString deviceId, std::optional<QString> endpoint) { onStreamKicked(deviceId, endpoint); });
    connect(&bridge, &BaiduSdkManager::previewForceRefresh, this,
            [this](QString deviceId) { retryStreamsPreviewForceRefresh(deviceId); });
    connect(&bridge, &BaiduSdkManager::zebPreviewTokenExpired, this,
            [this](QVariantMap event) { onZebPreviewTokenExpired(event); });
    connect(&bridge, &BaiduSdkManager::operateFormOver, this, [this] { hintOperateFormOver(); });
    connect(&bridge, &BaiduSdkManager::uploadWindowRequested, this,
            [this](QString deviceId) { showUploadWindow(deviceId); });
    connect(&bridge, &BaiduSdkManager::restartWindowRequested, this,
            [this](QString deviceId) { showRestartWindow(deviceId); });

    syncOperationPlug_ = container.get<FramePlugs>().setSyncOperation.plug(
        [this](bool on) { spawn(this, setSyncOperation(on)); });
    controlSelectionCleanUp_ =
        container.get<UserDataNotifier>().addCleanUp(UserCleanUp::controlSelection, [this] {
            return [](DeviceManagerNotifier* self) -> QCoro::Task<> {
                self->clearSelectedDeviceCloudIds();
                co_return;
            }(this);
        });
}

DeviceManagerNotifier::~DeviceManagerNotifier() {
    dispose();
}

void DeviceManagerNotifier::init() {
    ++_tokenLoadGeneration;
    ++_zebSyncEpoch;
    _zebPendingVisibleIds.reset();
    _zebVisibleIds.clear();
    _zebExpiryTimer.stop();
    _zebExpiredTokens.clear();
    _zebLastExpiredTokens.clear();
    _previewReconnectTimer.stop();
    _pendingPreviewReconnects.clear();
    _previewReconnectAttempts.clear();
    _kickedDevices.clear();
    _tokenReloadIds.clear();
    _closingControllerIds.clear();
    _openControllerCodes.clear();
    _openControllerCloudIds.clear();
    switching_.reset();
    _update([](DeviceManagerState& s) {
        s.selectedDeviceIds.clear();
        s.selectedDeviceCloudIds.clear();
        s.appearedDeviceIds.clear();
        s.tokensCacheMap.clear();
        s.visiblePreviewDeviceIds.clear();
        s.previewPlayingDeviceIds.clear();
        s.mobileBrandList.reset();
    });
}

void DeviceManagerNotifier::dispose() {
    _zebExpiryTimer.stop();
    _previewReconnectTimer.stop();
    _zebExpiredTokens.clear();
}

SupplierLine DeviceManagerNotifier::_activeLine() const {
    return page_.supplierCode();
}

QList<Device> DeviceManagerNotifier::_previewSelection() const {
    return page_.selectedDevices();
}

QCoro::Task<QList<Device>> DeviceManagerNotifier::_orderedDevices(QSet<QString> ids,
                                                                  std::optional<int> count) {
    return page_.orderedDevices(std::move(ids), count);
}

bool DeviceManagerNotifier::_isUnderMaintenance(const QString& id) const {
    return switching_.isUnderMaintenance(id);
}

bool DeviceManagerNotifier::_isSwitching(const QString& code) const {
    return switching_.isSwitching(code);
}

QCoro::Task<QStringList> DeviceManagerNotifier::getOrderedDeviceIds(QSet<QString> ids, bool cloud) {
    const QList<Device> devices = co_await _orderedDevices(std::move(ids), std::nullopt);
    QStringList out;
    for (const Device& device : devices) {
        const auto& value = cloud ? device.cloudId : device.id;
        if (value) out << *value;
    }
    co_return out;
}

QCoro::Task<> DeviceManagerNotifier::_sendOrderedSelection(QSet<QString> ids, SupplierLine line, bool sync) {
    QPointer<DeviceManagerNotifier> self(this);
    const QStringList ordered = co_await getOrderedDeviceIds(std::move(ids), line == SupplierLine::zijieyun);
    if (!self) co_return;
    co_await BaiduSdkManager::initialize().setGroupCtrlInfo(ordered, sync);
}

QCoro::Task<> DeviceManagerNotifier::_sendChanges(QStringList removed, QStringList added) {
    auto& bridge = BaiduSdkManager::initialize();
    if (!removed.isEmpty()) co_await bridge.setGroupCtrlInfo(removed, false);
    if (!added.isEmpty()) co_await bridge.setGroupCtrlInfo(added, true);
}

QCoro::Task<> DeviceManagerNotifier::selectDevices(QList<Device> devices, bool select, bool close) {
    if (devices.isEmpty()) co_return;
    QPointer<DeviceManagerNotifier> self(this);
    const quint64 generation = _tokenLoadGeneration;
    const auto line = _activeLine();
    QSet<QString> ids = state().selectedDeviceIds;
    QSet<QString> cloudIds = state().selectedDeviceCloudIds;

    if (select) {
        for (const Device& device : devices) {
            if (device.id) ids.insert(*device.id);
            if (device.cloudId) cloudIds.insert(*device.cloudId);
        }
        co_await _sendOrderedSelection(ids, line, true);
        if (!self || generation != _tokenLoadGeneration) co_return;
        _update([&](DeviceManagerState& s) {
            s.selectedDeviceIds = ids;
            s.selectedDeviceCloudIds = cloudIds;
        });
        co_return;
    }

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

    if (close) {
        for (const QString& id : givenIds)
            if (_isUnderMaintenance(id)) _tokenReloadIds.insert(id);
        QStringList givenCodes;
        for (const Device& device : devices)
            if (device.code) givenCodes << *device.code;
        switching_.forgetConnections(givenIds);
        switching_.forgetWaitingDevices(givenIds, givenCodes);
        _update([&](DeviceManagerState& s) {
            s.selectedDeviceIds = ids;
            s.selectedDeviceCloudIds = cloudIds;
            for (const QString& id : givenIds) {
                s.appearedDeviceIds.remove(id);
                if (auto entry = s.tokensCacheMap.find(id); entry != s.tokensCacheMap.end())
                    entry->state = -1;
            }
        });
        spawn(this, BaiduSdkManager::initialize().removeFromPreviewSection(
                        line == SupplierLine::zijieyun ? givenCloudIds : givenIds, false));
        co_return;
    }

    if (!removed.isEmpty()) {
        if (takesChanges(line)) {
            auto sending = _sendChanges(removed, {});
            co_await std::move(sending);
        } else {
            co_await _sendOrderedSelection(ids, line, false);
        }
        if (!self || generation != _tokenLoadGeneration) co_return;
    }
    _update([&](DeviceManagerState& s) {
        s.selectedDeviceIds = ids;
        s.selectedDeviceCloudIds = cloudIds;
    });
}

QCoro::Task<> DeviceManagerNotifier::selectNumberDevices(int n) {
    QPointer<DeviceManagerNotifier> self(this);
    const quint64 generation = _tokenLoadGeneration;
    const auto line = _activeLine();
    QSet<QString> previewIds;
    for (const Device& device : _previewSelection())
        if (device.id) previewIds.insert(*device.id);
    const QList<Device> chosen = co_await _orderedDevices(previewIds, n);
    if (!self || generation != _tokenLoadGeneration) co_return;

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
    if (ids == current) co_return;

    if (takesChanges(line)) {
        QStringList added;
        for (const QString& id : orderedIds)
            if (!current.contains(id)) added << id;
        co_await _sendChanges(inOrderOf(current - ids, _previewSelection()), added);
    } else {
        co_await BaiduSdkManager::initialize().setGroupCtrlInfo(
            line == SupplierLine::zijieyun ? orderedCloudIds : orderedIds, true);
    }
    if (!self || generation != _tokenLoadGeneration) co_return;
    _update([&](DeviceManagerState& s) {
        s.selectedDeviceIds = ids;
        s.selectedDeviceCloudIds = cloudIds;
    });
}

QCoro::Task<> DeviceManagerNotifier::unselectDevices() {
    QPointer<DeviceManagerNotifier> self(this);
    const quint64 generation = _tokenLoadGeneration;
    auto clearing = BaiduSdkManager::initialize().setGroupCtrlInfo({}, false);
    co_await std::move(clearing);
    if (!self || generation != _tokenLoadGeneration) co_return;
    _update([](DeviceManagerState& s) {
        s.selectedDeviceIds.clear();
        s.selectedDeviceCloudIds.clear();
    });
}

QCoro::Task<> DeviceManagerNotifier::invertSelectDevices() {
    QPointer<DeviceManagerNotifier> self(this);
    const quint64 generation = _tokenLoadGeneration;
    const auto line = _activeLine();
    QSet<QString> ids = state().selectedDeviceIds;
    QSet<QString> cloudIds = state().selectedDeviceCloudIds;
    QStringList removed;
    QStringList added;
    bool changed = false;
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
    if (!changed) co_return;

    if (takesChanges(line)) {
        co_await _sendChanges(removed, added);
    } else {
        co_await _sendOrderedSelection(ids, line, true);
    }
    if (!self || generation != _tokenLoadGeneration) co_return;
    _update([&](DeviceManagerState& s) {
        s.selectedDeviceIds = ids;
        s.selectedDeviceCloudIds = cloudIds;
    });
}

void DeviceManagerNotifier::updateSelectedDevices(QSet<QString> ids, QSet<QString> cloudIds) {
    _update([&](DeviceManagerState& s) {
        s.selectedDeviceIds = std::move(ids);
        s.selectedDeviceCloudIds = std::move(cloudIds);
    });
}

void DeviceManagerNotifier::clearSelectedDeviceCloudIds() {
    // Asked for by the session's clean-up, which wants no redraw for it.
    DeviceManagerState next = state();
    next.selectedDeviceCloudIds.clear();
    setStateSilently(std::move(next));
}

void DeviceManagerNotifier::clearExpiredDevices(const QList<Device>& devices) {
    _update([&](DeviceManagerState& s) {
        for (const Device& device : devices) {
            if (device.id) {
                const QString& id = *device.id;
                s.selectedDeviceIds.remove(id);
                s.appearedDeviceIds.remove(id);
                s.tokensCacheMap.remove(id);
                s.visiblePreviewDeviceIds.remove(id);
                s.previewPlayingDeviceIds.remove(id);
            }
            if (device.cloudId) s.selectedDeviceCloudIds.remove(*device.cloudId);
        }
    });
}

void DeviceManagerNotifier::removeDevicesToken(const QStringList& ids) {
    ++_zebSyncEpoch;
    for (const QString& id : ids) {
        _zebVisibleIds.remove(id);
        if (_zebPendingVisibleIds) _zebPendingVisibleIds->remove(id);
        _zebExpiredTokens.remove(id);
        _zebLastExpiredTokens.remove(id);
        _previewReconnectAttempts.remove(id);
        _pendingPreviewReconnects.remove(id);
        _kickedDevices.remove(id);
    }
    switching_.forgetConnections(ids);
    const auto before = state().tokensCacheMap.size();
    DeviceManagerState next = state();
    for (const QString& id : ids) {
        next.tokensCacheMap.remove(id);
        next.visiblePreviewDeviceIds.remove(id);
        next.previewPlayingDeviceIds.remove(id);
    }
    if (next.tokensCacheMap.size() < before) setState(std::move(next));
}

void DeviceManagerNotifier::setMobileBrandList(std::optional<MobileBrandList> value) {
    _update([&](DeviceManagerState& s) { s.mobileBrandList = std::move(value); });
}

QCoro::Task<> DeviceManagerNotifier::popupDevices(Device device) {
    if (!device.id) co_return;
    const QString id = *device.id;
    if (_isUnderMaintenance(id) || (device.code && _isSwitching(*device.code))) co_return;
    const auto found = state().tokensCacheMap.constFind(id);
    if (found == state().tokensCacheMap.constEnd()) co_return;
    if (found->state == -5) {
        openOverExpireDialog(device);
        co_return;
    }

    QVariantMap entry = found->toMap();
    const auto text = [](const std::optional<QString>& value) {
        return value ? QVariant(*value) : QVariant();
    };
    entry.insert(QStringLiteral("id"), id);
    entry.insert(QStringLiteral("name"), text(device.name));
    entry.insert(QStringLiteral("supplierCode"), text(device.supplierCode));
    entry.insert(QStringLiteral("padCode"), text(device.cloudId));
    entry.insert(QStringLiteral("videoLevel"), settings::get(settings::videoLevel));
    entry.insert(QStringLiteral("previewVideoQuality"), settings::get(settings::previewVideoQuality));
    entry.insert(QStringLiteral("isLandscape"), settings::get(settings::landscapeMode));
    entry.insert(QStringLiteral("deviceCode"), text(device.code));
    entry.insert(QStringLiteral("subSupplierCode"), device.aliasSupplierCode.value_or(QString()));
    entry.insert(QStringLiteral("controllable"), isOperable(device));
    entry.insert(QStringLiteral("owner"), device.authType != 2);
    if (device.code) _openControllerCodes.insert(id, *device.code);
    if (device.cloudId) _openControllerCloudIds.insert(id, *device.cloudId);
    co_await BaiduSdkManager::initialize().openOperationForm(entry);
}

void DeviceManagerNotifier::onControllerVisible(const QString& deviceId, std::optional<bool> shown,
                                                std::optional<int> status) {
    if (shown == true) {
        const StreamEntry entry = state().tokensCacheMap.value(deviceId);
        const QString code = entry.deviceCode.value_or(QString());
        const QString podId = entry.podId.value_or(QString());
        if (!code.isEmpty() && !_openControllerCodes.contains(deviceId))
            _openControllerCodes.insert(deviceId, code);
        if (!podId.isEmpty() && !_openControllerCloudIds.contains(deviceId))
            _openControllerCloudIds.insert(deviceId, podId);
        _update(/*republish=*/true, [&](DeviceManagerState& s) {
            s.appearedDeviceIds.insert(deviceId);
            s.previewPlayingDeviceIds.remove(deviceId);
        });
        spawn(this, closeUnavailableControllers());
    } else {
        _closingControllerIds.remove(deviceId);
        _openControllerCodes.remove(deviceId);
        _openControllerCloudIds.remove(deviceId);
        // Published even when nothing changed: the tiles redraw the closed window's phone.
        _update(/*republish=*/true, [&](DeviceManagerState& s) {
            s.appearedDeviceIds.remove(deviceId);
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
    spawn(this, syncVisiblePreviewDevices(state().visiblePreviewDeviceIds, true));
}

QCoro::Task<> DeviceManagerNotifier::closeUnavailableControllers() {
    if (state().appearedDeviceIds.isEmpty()) co_return;
    QStringList shown(state().appearedDeviceIds.begin(), state().appearedDeviceIds.end());
    shown.sort();
    QStringList ids;
    QStringList cloudIds;
    for (const QString& id : shown) {
        if (_closingControllerIds.contains(id)) continue;
        const StreamEntry entry = state().tokensCacheMap.value(id);
        const QString code = _openControllerCodes.contains(id) ? _openControllerCodes.value(id)
                                                               : entry.deviceCode.value_or(QString());
        if (!_isUnderMaintenance(id) && !(!code.isEmpty() && _isSwitching(code))) continue;
        ids << id;
        const QString cloudId = _openControllerCloudIds.contains(id) ? _openControllerCloudIds.value(id)
                                                                     : entry.podId.value_or(QString());
        if (!cloudId.isEmpty()) cloudIds << cloudId;
    }
    if (ids.isEmpty()) co_return;
    for (const QString& id : ids) _closingControllerIds.insert(id);
    QPointer<DeviceManagerNotifier> self(this);
    try {
        co_await BaiduSdkManager::initialize().closeDeviceControllers(ids, cloudIds);
    } catch (...) {
        if (self) {
            for (const QString& id : ids) _closingControllerIds.remove(id);
        }
        qDebug().noquote() << QStringLiteral("[DeviceWaiting] close controllers failed ids=") +
                                  ids.join(u',') + QStringLiteral(" error=") +
                                  describeException(std::current_exception());
    }
}

QCoro::Task<> DeviceManagerNotifier::_swipe(QStringList cloudIds, qint64 label, const QString& loadingText,
                                            std::optional<int> failureToastMs) {
    const OverlayHandle overlay(container());
    const user_action::LoadingGuard loading(*overlay, loadingText);
    const auto answer = co_await device_module::startSwipe(std::move(cloudIds), label);
    if (!answer.succeeded()) {
        QString text = QStringLiteral("执行摇一摇指令失败");
        if (answer.data && answer.data->msg) text += QStringLiteral(": ") + *answer.data->msg;
        overlay->showToast(
            text, false,
            failureToastMs ? std::optional(std::chrono::milliseconds(*failureToastMs)) : std::nullopt);
    }
}

QCoro::Task<> DeviceManagerNotifier::setAllPhoneSwipe(int code) {
    QStringList cloudIds;
    for (const Device& device : _previewSelection()) {
        if (device.id && state().selectedDeviceIds.contains(*device.id) && isOperable(device) &&
            device.cloudId)
            cloudIds << *device.cloudId;
    }
    if (cloudIds.isEmpty()) {
        actionOverlay(container()).showToast(kChooseOperable, false);
        co_return;
    }
    if (code == 200) {
        co_await _swipe(cloudIds, 0, QStringLiteral("正在执行开始摇一摇指令..."), 3000);
    } else if (code == 201) {
        co_await _swipe(cloudIds, 1, QStringLiteral("正在执行停止摇一摇指令..."), 3000);
    }
}

QCoro::Task<> DeviceManagerNotifier::setPhoneSwipe(QString deviceId, double code) {
    if (code != 200) co_return;
    QStringList cloudIds;
    for (const Device& device : _previewSelection()) {
        if (device.id == deviceId && device.cloudId) cloudIds << *device.cloudId;
    }
    co_await _swipe(cloudIds, 0, QStringLiteral("正在执行开始摇一摇指令..."), std::nullopt);
}

void DeviceManagerNotifier::batchScreenSave() {
    if (state().selectedDeviceIds.isEmpty()) {
        actionOverlay(container()).showToast(kChooseOperable, false);
        return;
    }
    QStringList ids(state().selectedDeviceIds.begin(), state().selectedDeviceIds.end());
    ids.sort();
    spawn(this, BaiduSdkManager::initialize().batchScreenSave(ids));
}

QCoro::Task<> DeviceManagerNotifier::setSyncOperation(bool value) {
    if (value == state().isSyncOperation) co_return;
    QPointer<DeviceManagerNotifier> self(this);
    co_await BaiduSdkManager::initialize().setSyncOperation(value);
    if (!self) co_return;
    _update([&](DeviceManagerState& s) { s.isSyncOperation = value; });
}

void DeviceManagerNotifier::hintOperateFormOver() {
    actionOverlay(container())
        .showNotify(QStringLiteral("建议打开的操作窗口不超过10个，可以关闭其它窗口后，再打开此窗口"),
                    NoticeType::warning);
}

namespace {

void openUploadWindowFor(DeviceManagerNotifier& notifier, const Device& device) {
    if (!isOperable(device)) {
        actionOverlay(notifier.container()).showToast(QStringLiteral("该云机没有操作权限！"), false);
        return;
    }
    notifier.openCloudFileSelect(device.cloudId.value_or(QString()));
}

}  // namespace

void DeviceManagerNotifier::showUploadWindow(const QString& deviceId) {
    for (const Device& selected : _previewSelection()) {
        if (selected.id == deviceId) return openUploadWindowFor(*this, selected);
    }
    // A phone outside the preview selection is known by its cache record (its cloud id and rights); a
    // bare id would open a picker for no phone, whose pushes would reach the control selection instead.
    spawn(this, [](QPointer<DeviceManagerNotifier> self, QString id) -> QCoro::Task<> {
        QFuture<QList<Device>> reading =
            deviceCache(self->container()).getOrderedDevices({id}, DeviceListQuery{});
        const QList<Device> found = co_await reading;
        if (!self) co_return;
        if (found.isEmpty()) {
            TlrLogs::warn(QStringLiteral("An upload was asked for a phone that is not in the device cache."),
                          QStringLiteral("upload"));
            co_return;
        }
        openUploadWindowFor(*self, found.front());
    }(this, deviceId));
}

void DeviceManagerNotifier::showRestartWindow(const QString& deviceId) {
    for (const Device& selected : _previewSelection()) {
        if (selected.id == deviceId) {
            openRestartDialog(selected);
            return;
        }
    }
}

void DeviceManagerNotifier::Testing::setTokensCacheMap(DeviceManagerNotifier& notifier,
                                                       QHash<QString, StreamEntry> entries) {
    notifier._update([&](DeviceManagerState& s) { s.tokensCacheMap = std::move(entries); });
}

void DeviceManagerNotifier::Testing::setZebVisibleIds(DeviceManagerNotifier& notifier, QSet<QString> ids) {
    notifier._zebVisibleIds = std::move(ids);
}

int DeviceManagerNotifier::Testing::reconnectAttempts(const DeviceManagerNotifier& notifier,
                                                      const QString& id) {
    return notifier._previewReconnectAttempts.value(id, 0);
}

bool DeviceManagerNotifier::Testing::isKickSuppressed(const DeviceManagerNotifier& notifier,
                                                      const QString& id) {
    return notifier._kickedDevices.contains(id);
}

bool DeviceManagerNotifier::Testing::zebSyncRunning(const DeviceManagerNotifier& notifier) {
    return static_cast<bool>(notifier._zebSyncTask);
}

void ControlDeviceDataModule::removeControl(const QString& id, const std::optional<QString>& groupId) {
    ControlDeviceData next = state();
    if (groupId) next.groupIds.removeOne(*groupId);
    next.controlIds.removeAll(id);
    next.devices.remove(id);
    setState(std::move(next), /*republish=*/true);
}
