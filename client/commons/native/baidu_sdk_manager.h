#pragma once

#include "commons/native/method_channel.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

// The client's one connection to the native preview and control host: every command goes out
// through one of its operations, every event comes in through its handler.
//
// Operations that return QCoro::Task<QVariant> give the host's answer. When the call cannot even be
// placed, they give the PlatformException as their value instead of failing (read it with
// BaiduSdkManager::placementFailure); closeDeviceControllers, setPreviewStartupPriority and
// syncPreviewState fail in that case too. A failure the host answers with always fails the task.
class BaiduSdkManager {
  public:
    static inline const QString channelName = QStringLiteral("com.tlr.sdk_manager/methods");

    enum class ToastKind { plain, success, failure };

    // What the input-method switch needs to know about a phone of the preview selection.
    struct SelectedDevice {
        int authType = 0;
        std::optional<int> isAuthorizedOperate;
        std::optional<QString> cloudId;
    };

    // The outcome of the input-method request: `completed` when an envelope came back.
    struct EnvelopeOutcome {
        bool completed = false;
        int code = 0;
        std::optional<QString> message;
    };

    // The work that other state holders do for host events. An empty hook means nothing is done.
    // Hooks marked (container) are only called while Global::ref is set.
    struct Hooks {
        // (container) DeviceSwitchingNotifier::onConnection; status absent when not an integer.
        std::function<QCoro::Task<>(QString deviceId, std::optional<int> status)> switchingOnConnection;
        // (container) DeviceManagerNotifier::onControllerVisible.
        std::function<QCoro::Task<>(QString deviceId, std::optional<bool> shown, std::optional<int> status)>
            onControllerVisible;
        // (container) DeviceManagerNotifier::setPhoneSwipe.
        std::function<QCoro::Task<>(QString deviceId, double code)> setPhoneSwipe;
        // (container) DeviceManagerNotifier::onNativeConnectionChanged, with the event's whole map.
        std::function<QCoro::Task<>(QVariantMap arguments)> onNativeConnectionChanged;
        // (container) DeviceManagerNotifier::hintOperateFormOver.
        std::function<QCoro::Task<>()> hintOperateFormOver;
        // BaiduOssSdkManager::dragUploadFile.
        std::function<QCoro::Task<>(QString podId, QVariantList fileList)> dragUploadFile;
        // (container) DeviceDataNotifier::clearExpiredDevices; ids as texts.
        std::function<QCoro::Task<>(QStringList deviceIds)> clearExpiredDevices;
        // (container) DeviceManagerNotifier::retryStreamsPreviewForceRefresh.
        std::function<QCoro::Task<>(QString deviceId)> retryStreamsPreviewForceRefresh;
        // (container) DeviceManagerNotifier::showRestartWindow.
        std::function<QCoro::Task<>(QString deviceId)> showRestartWindow;
        // (container) DeviceManagerNotifier::showUploadWindow.
        std::function<QCoro::Task<>(QString deviceId)> showUploadWindow;
        // (container) DeviceManagerNotifier::onStreamKicked.
        std::function<QCoro::Task<>(QString deviceId, std::optional<QString> endpoint)> onStreamKicked;
        // (container) DeviceManagerNotifier::onZebPreviewTokenExpired, with the event's whole map.
        std::function<QCoro::Task<>(QVariantMap arguments)> onZebPreviewTokenExpired;

        // (container) The phone with this id in DeviceDataState::selectedDevices.
        std::function<std::optional<SelectedDevice>(QString deviceId)> findSelectedDevice;
        // device_module::toggleCloudPhoneIme.
        std::function<QCoro::Task<EnvelopeOutcome>(QStringList cloudIds, qint64 inputLabel)>
            toggleCloudPhoneIme;
        // LumoDialog: loading overlay and toasts.
        std::function<void(QString text)> showLoading;
        std::function<void()> closeLoading;
        std::function<void(QString text, ToastKind kind)> toast;
    };

    // Creates the one instance and registers the event handler on first call; later calls return it.
    static BaiduSdkManager& initialize();

    // The failure that kept a call from being placed, when an operation's value is one.
    static std::optional<PlatformException> placementFailure(const QVariant& answer);

    Hooks hooks;

    QCoro::Task<> closeDeviceControllers(QStringList ids, QStringList cloudIds);
    QCoro::Task<QVariant> setPreviewPlayState(QStringList ids, int playType);
    QCoro::Task<QVariant> addToPreviewSection(QVariantList entries);
    QCoro::Task<> setPreviewStartupPriority(QStringList ids);
    QCoro::Task<QVariant> setGroupCtrlInfo(QStringList ids, bool sync);
    QCoro::Task<QVariant> restartPhone(QStringList ids);
    QCoro::Task<QVariant> retryStreamsPreviewSection(QStringList ids);
    QCoro::Task<QVariant> removeFromPreviewSection(QStringList ids, bool reconnect = false);
    QCoro::Task<QVariant> clearPreviewSection();
    QCoro::Task<QVariant> setOrderedDevicesInfo(QStringList ids);
    // Answer: {result: bool, dpi: double}.
    QCoro::Task<QVariant> getScreenScale();
    QCoro::Task<QVariant> setFormResolutionRatio(int cx, int cy);
    QCoro::Task<QVariant> setPreviewVideoQuality(int quality);
    QCoro::Task<QVariant> setLandscapeScreen(bool isLandscape);
    QCoro::Task<QVariant> setSupplier(QString supplierCode);
    // {accountId, accessKeyId, accessKeySecret, token, productId, userId}; carries secrets, never log it.
    QCoro::Task<QVariant> updateZijieBatchInfo(QVariantMap info);
    QCoro::Task<QVariant> switchUser(QString mobile);
    QCoro::Task<QVariant> openOperationForm(QVariantMap entry);
    QCoro::Task<QVariant> batchScreenSave(QStringList ids);
    // Null (no entries) on the baiduyun line.
    QCoro::Task<QVariant> setMultiPhoneWindows(std::optional<QVariantList> entries);
    QCoro::Task<QVariant> closeMultiPhoneWindows();
    QCoro::Task<QVariant> setSyncOperation(bool isGroup);
    QCoro::Task<> syncPreviewState(QStringList ids, qint64 generation);

  private:
    BaiduSdkManager();

    QCoro::Task<QVariant> _send(QString method, QVariant arguments);
    QCoro::Task<> _sendAwaitingAnswer(QString method, QVariant arguments);

    QCoro::Task<QVariant> _handleMethodCall(MethodCall call);
    QCoro::Task<> _onControllerVisible(QVariantMap arguments);
    void _onVideoLevelChanged(const QVariantMap& arguments);
    QCoro::Task<> _onConnectionChanged(QVariantMap arguments);
    QCoro::Task<> _onStreamKicked(QString deviceId, std::optional<QString> endpoint);
    QCoro::Task<> _onToggleIme(QVariantMap arguments);
    void _toast(const QString& text, ToastKind kind) const;

    MethodChannel _methodChannel;
};
