/*
 * Holds the device manager's state and passes each operation to one of its helper objects
 * (selection, tokens, Aliyun connections, zeb token expiry, preview scheduling, preview recovery,
 * control windows and page commands). Each helper is built with the notifier itself. The
 * constructor routes the SDK bridge's signals to these handlers. It also sends the current stream
 * entries to the switching tracker on every change, plugs the frame's sync-operation switch and
 * registers a user clean-up. init resets every helper and clears the state; dispose reaches only
 * the zeb expiry and recovery helpers.
 */
#include "provider/device_manager_notifier.h"

#include "commons/async/hi_defend.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/state/state_container.h"
#include "provider/aliyun_connections.h"
#include "provider/control_windows.h"
#include "provider/device_data_state.h"
#include "provider/device_page_commands.h"
#include "provider/device_selection.h"
#include "provider/device_switching_notifier.h"
#include "provider/device_tokens.h"
#include "provider/frame_plugs.h"
#include "provider/preview_recovery.h"
#include "provider/preview_scheduling.h"
#include "provider/user_data_notifier.h"
#include "provider/zeb_token_expiry.h"

DeviceManagerNotifier::DeviceManagerNotifier(StateContainer& container)
    : Notifier(container),
      page_(container.get<DevicePageView>()),
      switching_(container.get<DeviceSwitchingNotifier>()),
      selection_(std::make_unique<DeviceSelection>(*this)),
      tokens_(std::make_unique<DeviceTokens>(*this)),
      aliyun_(std::make_unique<AliyunConnections>(*this)),
      zebExpiry_(std::make_unique<ZebTokenExpiry>(*this)),
      scheduling_(std::make_unique<PreviewScheduling>(*this)),
      recovery_(std::make_unique<PreviewRecovery>(*this)),
      controlWindows_(std::make_unique<ControlWindows>(*this)),
      commands_(std::make_unique<DevicePageCommands>(*this)) {
    // The tracker reads device codes from the entries as they are now.
    connect(this, &NotifierBase::changed, this,
            [this] { switching_.onStreamEntries(state().tokensCacheMap); });

    // A change in the unavailable phones starts closeUnavailableControllers as a spawned task
    // owned by this notifier.
    connect(&container.get<DeviceSwitchingNotifier>(), &DeviceSwitchingNotifier::unavailablePhonesChanged,
            this, [this] { spawn(this, closeUnavailableControllers()); });

    // The bridge's signals are connected with this notifier as context, so Qt drops the
    // connections when the notifier is destroyed.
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

    // The plug is kept in a member; each call of the frame's sync-operation switch starts
    // setSyncOperation with the new value.
    syncOperationPlug_ = container.get<FramePlugs>().setSyncOperation.plug(
        [this](bool on) { spawn(this, setSyncOperation(on)); });
    controlSelectionCleanUp_ =
        container.get<UserDataNotifier>().addCleanUp(UserCleanUp::controlSelection, [this] {
            // The coroutine lambda takes the notifier as a parameter and has no captures.
            // Parameters are copied into the coroutine frame, whereas captures would live in a
            // temporary lambda object that is gone before the task runs.
            return [](DeviceManagerNotifier* self) -> QCoro::Task<> {
                self->clearSelectedDeviceCloudIds();
                co_return;
            }(this);
        });
}

DeviceManagerNotifier::~DeviceManagerNotifier() {
    // Destruction runs the same teardown as an explicit dispose.
    dispose();
}

void DeviceManagerNotifier::init() {
    ++_tokenLoadGeneration;
    scheduling_->reset();
    zebExpiry_->reset();
    recovery_->reset();
    tokens_->reset();
    controlWindows_->reset();
    switching_.reset();
    // A single update clears every id set and the token cache and unsets the brand list, so
    // listeners see one change.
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
    zebExpiry_->dispose();
    recovery_->dispose();
}

// Asks the page's current state for the ordered phones, so the ids come back in the page's display
// order. Ids not on the active line or not matching the keyword are left out. Phones lacking the
// requested id are skipped: with cloud set, three phones of which one has no cloudId give two
// strings.
QCoro::Task<QStringList> DeviceManagerNotifier::getOrderedDeviceIds(QSet<QString> ids, bool cloud) {
    auto ordering = page_.state().getOrderedDevices({.deviceIds = std::move(ids)});
    const QList<Device> devices = co_await std::move(ordering);
    QStringList out;
    for (const Device& device : devices) {
        const auto& value = cloud ? device.cloudId : device.id;
        if (value) out << *value;
    }
    co_return out;
}

// The selection operations below return the DeviceSelection helper's task unchanged.
QCoro::Task<> DeviceManagerNotifier::selectDevices(QList<Device> devices, bool select, bool close) {
    return selection_->selectDevices(std::move(devices), select, close);
}

QCoro::Task<> DeviceManagerNotifier::selectNumberDevices(int n) {
    return selection_->selectNumberDevices(n);
}

QCoro::Task<> DeviceManagerNotifier::unselectDevices() {
    return selection_->unselectDevices();
}

QCoro::Task<> DeviceManagerNotifier::invertSelectDevices() {
    return selection_->invertSelectDevices();
}

void DeviceManagerNotifier::updateSelectedDevices(QSet<QString> ids, QSet<QString> cloudIds) {
    selection_->updateSelectedDevices(std::move(ids), std::move(cloudIds));
}

void DeviceManagerNotifier::clearSelectedDeviceCloudIds() {
    // Asked for by the session's clean-up, which wants no redraw for it.
    DeviceManagerState next = state();
    // Only the cloud ids are cleared; selectedDeviceIds are kept.
    next.selectedDeviceCloudIds.clear();
    setStateSilently(std::move(next));
}

// Each id-keyed set and the token cache lose the phone's id, and the cloud-id set loses its cloud
// id. A phone without an id still loses its cloud id. Ids not present are ignored, so duplicates
// in the list do no harm.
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
    // The helpers and the switching tracker forget the ids before the state copy is edited.
    scheduling_->forget(ids);
    zebExpiry_->forget(ids);
    recovery_->forget(ids);
    switching_.forgetConnections(ids);
    const auto before = state().tokensCacheMap.size();
    DeviceManagerState next = state();
    for (const QString& id : ids) {
        next.tokensCacheMap.remove(id);
        next.visiblePreviewDeviceIds.remove(id);
        next.previewPlayingDeviceIds.remove(id);
    }
    // Publishes only when at least one id had a token entry. With ids a and b and only a cached,
    // the size drops by one and the copy is set; otherwise the copy, including its visible and
    // playing removals, is dropped.
    if (next.tokensCacheMap.size() < before) setState(std::move(next));
}

void DeviceManagerNotifier::setMobileBrandList(std::optional<MobileBrandList> value) {
    // Passing none clears the brand list.
    _update([&](DeviceManagerState& s) { s.mobileBrandList = std::move(value); });
}

void DeviceManagerNotifier::modifyDeviceToken(const QString& id, const QVariantMap& changes) {
    recovery_->modifyDeviceToken(id, changes);
}

// The options are passed to the tokens helper unchanged.
QCoro::Task<> DeviceManagerNotifier::setTokensCache(QList<Device> devices, TokenLoadOptions options) {
    return tokens_->setTokensCache(std::move(devices), options);
}

QCoro::Task<> DeviceManagerNotifier::setAliCloseTokensCache(QList<Device> devices) {
    return aliyun_->setAliCloseTokensCache(std::move(devices));
}

QCoro::Task<> DeviceManagerNotifier::setAliRefreshTokensCache(QList<Device> devices) {
    return aliyun_->setAliRefreshTokensCache(std::move(devices));
}

void DeviceManagerNotifier::onZebPreviewTokenExpired(const QVariantMap& event) {
    zebExpiry_->onZebPreviewTokenExpired(event);
}

QCoro::Task<> DeviceManagerNotifier::syncVisiblePreviewDevices(QSet<QString> visible, bool force) {
    return scheduling_->syncVisiblePreviewDevices(std::move(visible), force);
}

QCoro::Task<> DeviceManagerNotifier::clearVisiblePreviewDevices() {
    return scheduling_->clearVisiblePreviewDevices();
}

void DeviceManagerNotifier::onNativeConnectionChanged(const QVariantMap& event) {
    recovery_->onNativeConnectionChanged(event);
}

void DeviceManagerNotifier::onStreamKicked(const QString& deviceId, const std::optional<QString>& endpoint) {
    recovery_->onStreamKicked(deviceId, endpoint);
}

void DeviceManagerNotifier::retryStreamsPreviewForceRefresh(const QString& deviceId) {
    recovery_->retryStreamsPreviewForceRefresh(deviceId);
}

QCoro::Task<> DeviceManagerNotifier::popupDevices(Device device) {
    return controlWindows_->popupDevices(std::move(device));
}

void DeviceManagerNotifier::onControllerVisible(const QString& deviceId, std::optional<bool> shown,
                                                std::optional<int> status) {
    controlWindows_->onControllerVisible(deviceId, shown, status);
}

QCoro::Task<> DeviceManagerNotifier::closeUnavailableControllers() {
    return controlWindows_->closeUnavailableControllers();
}

QCoro::Task<> DeviceManagerNotifier::setPhoneSwipe(QString deviceId, double code) {
    return commands_->setPhoneSwipe(std::move(deviceId), code);
}

QCoro::Task<> DeviceManagerNotifier::setAllPhoneSwipe(int code) {
    return commands_->setAllPhoneSwipe(code);
}

void DeviceManagerNotifier::batchScreenSave() {
    commands_->batchScreenSave();
}

QCoro::Task<> DeviceManagerNotifier::setSyncOperation(bool value) {
    return commands_->setSyncOperation(value);
}

void DeviceManagerNotifier::hintOperateFormOver() {
    commands_->hintOperateFormOver();
}

void DeviceManagerNotifier::showUploadWindow(const QString& deviceId) {
    commands_->showUploadWindow(deviceId);
}

void DeviceManagerNotifier::showRestartWindow(const QString& deviceId) {
    commands_->showRestartWindow(deviceId);
}

// Test hooks write the state or read helper internals directly, bypassing the helpers' own logic.
void DeviceManagerNotifier::Testing::setTokensCacheMap(DeviceManagerNotifier& notifier,
                                                       QHash<QString, StreamEntry> entries) {
    notifier._update([&](DeviceManagerState& s) { s.tokensCacheMap = std::move(entries); });
}

void DeviceManagerNotifier::Testing::setZebVisibleIds(DeviceManagerNotifier& notifier, QSet<QString> ids) {
    // Replaces the scheduler's zeb visible ids without publishing any state.
    notifier.scheduling_->_zebVisibleIds = std::move(ids);
}

int DeviceManagerNotifier::Testing::reconnectAttempts(const DeviceManagerNotifier& notifier,
                                                      const QString& id) {
    return notifier.recovery_->reconnectAttempts(id);
}

bool DeviceManagerNotifier::Testing::isKickSuppressed(const DeviceManagerNotifier& notifier,
                                                      const QString& id) {
    return notifier.recovery_->isKicked(id);
}

bool DeviceManagerNotifier::Testing::zebSyncRunning(const DeviceManagerNotifier& notifier) {
    // True while the scheduler holds a zeb sync task.
    return static_cast<bool>(notifier.scheduling_->_zebSyncTask);
}

void ControlDeviceDataModule::removeControl(const QString& id, const std::optional<QString>& groupId) {
    ControlDeviceData next = state();
    // Only the first occurrence of the group id is removed, but every occurrence of the control
    // id; without a group id the group list is left as it is.
    if (groupId) next.groupIds.removeOne(*groupId);
    next.controlIds.removeAll(id);
    next.devices.remove(id);
    // Publishes with republish set, even when nothing was found to remove.
    setState(std::move(next), /*republish=*/true);
}
