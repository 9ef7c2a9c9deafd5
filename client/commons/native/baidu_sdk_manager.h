#pragma once

#include "commons/json/envelope_code.h"
#include "commons/native/method_channel.h"
#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

// The client's one connection to the native preview and control host: every command goes out
// through one of its operations, every event comes in through its handler.
//
// Operations that return QCoro::Task<QVariant> give the host's answer. When the call cannot even be
// placed, they give the PlatformException as their value instead of failing (read it with
// BaiduSdkManager::placementFailure); closeDeviceControllers, setPreviewStartupPriority and
// syncPreviewState fail in that case too. A failure the host answers with always fails the task.
//
// Host events that other holders act on arrive as the signals below; holders connect them with
// themselves as context. Events that need the state container are only signalled while Global::ref
// is set. A slot that throws does not change the host's answer.
class BaiduSdkManager : public QObject {
    Q_OBJECT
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
        EnvelopeCode code;
        std::optional<QString> message;
    };

    // What the input-method switch and the kicked-phone toast ask of the rest of the client. The
    // running client provides it (provider/native_bridge_requests.h); tests provide their own.
    class Requests {
      public:
        virtual ~Requests() = default;
        // The phone with this id in the preview selection; only asked while Global::ref is set.
        virtual std::optional<SelectedDevice> findSelectedDevice(const QString& deviceId) = 0;
        // device_module::toggleCloudPhoneIme.
        virtual QCoro::Task<EnvelopeOutcome> toggleCloudPhoneIme(QStringList cloudIds, qint64 inputLabel) = 0;
        virtual void showLoading(const QString& text) = 0;
        virtual void closeLoading() = 0;
        virtual void toast(const QString& text, ToastKind kind) = 0;
    };

    // Creates the one instance and registers the event handler on first call; later calls return it.
    static BaiduSdkManager& initialize();

    // The failure that kept a call from being placed, when an operation's value is one.
    static std::optional<PlatformException> placementFailure(const QVariant& answer);

    // Until the handle goes, `requests` serves the bridge; without any, what needs them is logged and
    // not done.
    [[nodiscard]] Registration useRequests(Requests& requests);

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

  Q_SIGNALS:
    // DeviceSwitchingNotifier::onConnection, then controllerVisible; status absent when not an integer.
    void switchingConnection(QString deviceId, std::optional<int> status);
    // DeviceManagerNotifier::onControllerVisible.
    void controllerVisible(QString deviceId, std::optional<bool> shown, std::optional<int> status);
    // DeviceManagerNotifier::setPhoneSwipe.
    void phoneSwipe(QString deviceId, double code);
    // DeviceManagerNotifier::onNativeConnectionChanged, with the event's whole map.
    void nativeConnectionChanged(QVariantMap arguments);
    // DeviceManagerNotifier::hintOperateFormOver.
    void operateFormOver();
    // BaiduOssSdkManager::dragUploadFile; signalled with or without the container.
    void dragUploadFile(QString podId, QVariantList fileList);
    // DeviceDataNotifier::clearExpiredDevices; ids as texts.
    void devicesExpired(QStringList deviceIds);
    // DeviceManagerNotifier::retryStreamsPreviewForceRefresh.
    void previewForceRefresh(QString deviceId);
    // DeviceManagerNotifier::showRestartWindow.
    void restartWindowRequested(QString deviceId);
    // DeviceManagerNotifier::showUploadWindow.
    void uploadWindowRequested(QString deviceId);
    // DeviceManagerNotifier::onStreamKicked.
    void streamKicked(QString deviceId, std::optional<QString> endpoint);
    // DeviceManagerNotifier::onZebPreviewTokenExpired, with the event's whole map.
    void zebPreviewTokenExpired(QVariantMap arguments);

  private:
    BaiduSdkManager();

    QCoro::Task<QVariant> _send(QString method, QVariant arguments);
    QCoro::Task<> _sendAwaitingAnswer(QString method, QVariant arguments);

    QCoro::Task<QVariant> _handleMethodCall(MethodCall call);
    void _onControllerVisible(const QVariantMap& arguments);
    void _onVideoLevelChanged(const QVariantMap& arguments);
    void _onConnectionChanged(const QVariantMap& arguments);
    void _onStreamKicked(const QString& deviceId, const std::optional<QString>& endpoint);
    QCoro::Task<> _onToggleIme(QVariantMap arguments);
    void _toast(const QString& text, ToastKind kind);
    void _closeLoading();

    MethodChannel _methodChannel;
    PlugPoint<Requests*()> _requests{QStringLiteral("The native bridge's requests")};
};
