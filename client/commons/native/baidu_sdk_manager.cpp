/*
 * Carries the client's calls to the native host over one method channel, and turns the host's
 * events into Qt signals or follow-up calls. Outgoing calls go through _send or
 * _sendAwaitingAnswer. _send returns a PlatformException as the task's value when placing the call
 * fails. _sendAwaitingAnswer awaits invokeMethod directly. _handleMethodCall checks each event's
 * arguments and throws EventArgumentError for a wrong kind. It emits through deliver, so a
 * throwing slot is reported rather than passed back. Events meant for the screens are mostly
 * dropped while no container exists. Toasts, loading and the IME switch go through the Requests
 * plugged in with useRequests, and are skipped while none is plugged.
 */
#include "commons/native/baidu_sdk_manager.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/methods.h"
#include "commons/native/texture_frame_source.h"
#include "commons/settings.h"

#include <QPointer>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

namespace cv = channel_values;

// A host event whose argument has the wrong kind: answered with an error, nothing else happens.
class EventArgumentError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Key for the device id list, shared by most outgoing calls.
const QString kIds = u"ids"_s;

QVariantMap idsArgument(const QStringList& ids) {
    return {{kIds, cv::textList(ids)}};
}

// Ids and names arrive as texts; a number is taken by its decimal text.
std::optional<QString> textArgument(const QVariantMap& arguments, const QString& key) {
    const QVariant value = arguments.value(key);
    if (cv::isText(value)) return value.toString();
    if (cv::isInteger(value)) return QString::number(value.toLongLong());
    return std::nullopt;
}

QString textOrEmpty(const QVariantMap& arguments, const QString& key) {
    return textArgument(arguments, key).value_or(QString());
}

std::optional<int> integerArgument(const QVariant& value) {
    if (!cv::isInteger(value)) return std::nullopt;
    return static_cast<int>(value.toLongLong());
}

// An integer stays as it is; anything else counts by its text as a decimal number, 0 when it is none.
qint64 inputLabelOf(const QVariant& value) {
    if (cv::isInteger(value)) return value.toLongLong();
    if (cv::isNull(value)) return 0;
    QString text;
    if (cv::isBool(value)) {
        text = value.toBool() ? u"true"_s : u"false"_s;
    } else if (value.typeId() == QMetaType::Double) {
        // "1.0" is not an integer text
        text = QString::number(value.toDouble(), 'f', 1);
    } else {
        text = value.toString();
    }
    bool ok = false;
    const qint64 parsed = text.trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

// Slots run while the event is being answered; one that throws reaches the error guard and leaves
// the answer as it is.
template <class Emit>
void deliver(Emit emitIt) {
    try {
        emitIt();
    } catch (...) {
        HiDefend::reportError(std::current_exception());
    }
}

bool hasContainer() {
    // Screen-bound events are dropped while no container is set.
    return Global::ref != nullptr;
}

}  // namespace

BaiduSdkManager& BaiduSdkManager::initialize() {
    static BaiduSdkManager* instance = nullptr;
    if (!instance) {
        instance = new BaiduSdkManager();  // lives as long as the process
        TextureFrameSource::instance();    // frames have somewhere to go before the first preview
        // Installed only on the first call, so host events are handled only after initialize() has
        // run.
        instance->_methodChannel.setMethodCallHandler(
            [manager = instance](MethodCall call) { return manager->_handleMethodCall(std::move(call)); });
    }
    return *instance;
}

BaiduSdkManager::BaiduSdkManager() : _methodChannel(channelName) {}

Registration BaiduSdkManager::useRequests(Requests& requests) {
    // The plug keeps a pointer to the caller's Requests, not a copy.
    return _requests.plug([served = &requests] { return served; });
}

std::optional<PlatformException> BaiduSdkManager::placementFailure(const QVariant& answer) {
    // Lets callers of _send's tasks tell a placement failure from the host's own answer, since
    // both arrive as a QVariant.
    if (answer.metaType() != QMetaType::fromType<PlatformException>()) return std::nullopt;
    return answer.value<PlatformException>();
}

QCoro::Task<QVariant> BaiduSdkManager::_send(QString method, QVariant arguments) {
    std::optional<PendingReply> pending;
    try {
        // Only a failure while placing the call is turned into a value. Once placed, the task's
        // result comes from awaiting the reply.
        pending.emplace(_methodChannel.place(method, arguments));
    } catch (const PlatformException& failure) {
        co_return QVariant::fromValue(failure);
    }
    co_return co_await *pending;
}

QCoro::Task<> BaiduSdkManager::_sendAwaitingAnswer(QString method, QVariant arguments) {
    // Nothing is converted here: whatever the awaited invokeMethod raises reaches the caller.
    co_await _methodChannel.invokeMethod(std::move(method), std::move(arguments));
}

QCoro::Task<> BaiduSdkManager::closeDeviceControllers(QStringList ids, QStringList cloudIds) {
    // An empty id list sends no call at all.
    if (ids.isEmpty()) co_return;
    QVariantMap arguments;
    arguments.insert(kIds, cv::textList(ids));
    arguments.insert(u"cloudIds"_s, cv::textList(cloudIds));
    co_await _sendAwaitingAnswer(u"TLR-Native_CloseControllers"_s, arguments);
}

QCoro::Task<QVariant> BaiduSdkManager::setPreviewPlayState(QStringList ids, int playType) {
    return _send(u"TLR-Native_SetPreviewPlayState"_s,
                 QVariantMap{{kIds, cv::textList(ids)}, {u"playType"_s, playType}});
}

QCoro::Task<QVariant> BaiduSdkManager::addToPreviewSection(QVariantList entries) {
    return _send(u"TLR-Native_AddToPreviewSection"_s, entries);
}

QCoro::Task<> BaiduSdkManager::setPreviewStartupPriority(QStringList ids) {
    // preloadIds is always sent as an empty list.
    return _sendAwaitingAnswer(u"TLR-Native_SetPreviewStartupPriority"_s,
                               QVariantMap{{kIds, cv::textList(ids)}, {u"preloadIds"_s, QVariantList()}});
}

QCoro::Task<QVariant> BaiduSdkManager::setGroupCtrlInfo(QStringList ids, bool sync) {
    return _send(u"TLR-Native_SetGroupCtrlInfo"_s,
                 QVariantMap{{kIds, cv::textList(ids)}, {u"sync"_s, sync}, {u"pause"_s, false}});
}

QCoro::Task<QVariant> BaiduSdkManager::restartPhone(QStringList ids) {
    return _send(u"RestartPhone"_s, idsArgument(ids));
}

QCoro::Task<QVariant> BaiduSdkManager::retryStreamsPreviewSection(QStringList ids) {
    return _send(u"TLR-Native_RetryStreamsPreviewSection"_s, idsArgument(ids));
}

QCoro::Task<QVariant> BaiduSdkManager::removeFromPreviewSection(QStringList ids, bool reconnect) {
    return _send(u"TLR-Native_RemoveFromPreviewSection"_s,
                 QVariantMap{{kIds, cv::textList(ids)}, {u"reconnect"_s, reconnect}});
}

QCoro::Task<QVariant> BaiduSdkManager::clearPreviewSection() {
    return _send(u"TLR-Native_ClearPreviewSection"_s, QVariant());
}

QCoro::Task<QVariant> BaiduSdkManager::setOrderedDevicesInfo(QStringList ids) {
    return _send(u"TLR-Native_SetOrderedDevicesInfo"_s, idsArgument(ids));
}

QCoro::Task<QVariant> BaiduSdkManager::getScreenScale() {
    return _send(u"TLR-Native_getScreenIsScale"_s, QVariantMap());
}

QCoro::Task<QVariant> BaiduSdkManager::setFormResolutionRatio(int cx, int cy) {
    return _send(u"TLR-Native_SetFormResolutionRatio"_s, QVariantMap{{u"cx"_s, cx}, {u"cy"_s, cy}});
}

QCoro::Task<QVariant> BaiduSdkManager::setPreviewVideoQuality(int quality) {
    // Any quality other than 1 is sent as 0.
    return _send(u"TLR-Native_SetPreviewVideoQuality"_s, QVariantMap{{u"quality"_s, quality == 1 ? 1 : 0}});
}

QCoro::Task<QVariant> BaiduSdkManager::setLandscapeScreen(bool isLandscape) {
    return _send(u"TLR-Native_SetLandscapeScreen"_s, QVariantMap{{u"isLandscape"_s, isLandscape}});
}

QCoro::Task<QVariant> BaiduSdkManager::setSupplier(QString supplierCode) {
    return _send(u"TLR-Native_SetSupplier"_s, QVariantMap{{u"supplierCode"_s, supplierCode}});
}

QCoro::Task<QVariant> BaiduSdkManager::updateZijieBatchInfo(QVariantMap info) {
    return _send(u"TLR-Native_UpdateZijieBatchInfo"_s, info);
}

QCoro::Task<QVariant> BaiduSdkManager::switchUser(QString mobile) {
    // the host expects a text even when nobody is signed in
    return _send(u"TLR-Native_SwitchUser"_s, mobile.isNull() ? u""_s : mobile);
}

QCoro::Task<QVariant> BaiduSdkManager::openOperationForm(QVariantMap entry) {
    return _send(u"TLR-Native_OpenOperationForm"_s, entry);
}

QCoro::Task<QVariant> BaiduSdkManager::batchScreenSave(QStringList ids) {
    return _send(u"TLR-Native_batchScreenSave"_s, idsArgument(ids));
}

QCoro::Task<QVariant> BaiduSdkManager::setMultiPhoneWindows(std::optional<QVariantList> entries) {
    // Without entries the host receives a null argument.
    return _send(u"TLR-Native_setMultiPhoneWindows"_s, entries ? QVariant(*entries) : QVariant());
}

QCoro::Task<QVariant> BaiduSdkManager::closeMultiPhoneWindows() {
    return _send(u"TLR-Native_closeMultiPhoneWindows"_s, QVariantMap());
}

QCoro::Task<QVariant> BaiduSdkManager::setSyncOperation(bool isGroup) {
    return _send(u"TLR-Native_SetSyncOperation"_s, QVariantMap{{u"isGroup"_s, isGroup}});
}

QCoro::Task<> BaiduSdkManager::syncPreviewState(QStringList ids, qint64 generation) {
    return _sendAwaitingAnswer(u"TLR-Native_SyncPreviewState"_s,
                               QVariantMap{{kIds, cv::textList(ids)},
                                           {u"preloadIds"_s, QVariantList()},
                                           {u"previewFrameIntervalMs"_s, 0},
                                           {u"generation"_s, generation}});
}

// ---- events ----

QCoro::Task<QVariant> BaiduSdkManager::_handleMethodCall(MethodCall call) {
    const QVariantMap arguments = call.arguments.toMap();
    const QString& method = call.method;
    // Read once for every event. It is empty when the key is absent or of another kind.
    const QString deviceId = textOrEmpty(arguments, u"deviceId"_s);

    if (method == QLatin1String("TLR-Flutter_OnControllerVisible")) {
        if (hasContainer()) _onControllerVisible(arguments);
    } else if (method == QLatin1String("TLR-Flutter_SetVideoLevel")) {
        // Handled even without a container, because it only writes a setting.
        _onVideoLevelChanged(arguments);
    } else if (method == QLatin1String("TLR-Flutter_PhoneAppSwipe")) {
        if (hasContainer()) {
            const QVariant code = arguments.value(u"code"_s);
            // An integer or a real is accepted, and either one is passed on as a double.
            if (!cv::isNumber(code)) throw EventArgumentError("PhoneAppSwipe: code is not a number");
            deliver([&] { Q_EMIT phoneSwipe(deviceId, code.toDouble()); });
        }
    } else if (method == QLatin1String("TLR-Flutter_ConnectionChanged")) {
        if (hasContainer()) _onConnectionChanged(arguments);
    } else if (method == QLatin1String("TLR-Flutter_FormNumOver")) {
        if (hasContainer()) deliver([&] { Q_EMIT operateFormOver(); });
    } else if (method == QLatin1String("TLR-Flutter_dragFileUpload")) {
        const QVariant podId = arguments.value(u"podId"_s);
        const QVariant fileList = arguments.value(u"fileList"_s);
        if (!cv::isText(podId)) throw EventArgumentError("dragFileUpload: podId is not a text");
        if (!cv::isList(fileList)) throw EventArgumentError("dragFileUpload: fileList is not a list");
        // Forwarded without the container check, since the upload side is connected to this signal
        // at start-up.
        deliver([&] { Q_EMIT dragUploadFile(podId.toString(), fileList.toList()); });
    } else if (method == QLatin1String("TLR-Flutter_DeviceExpired")) {
        if (hasContainer()) {
            const QVariant deviceIds = arguments.value(u"deviceIds"_s);
            if (!cv::isList(deviceIds)) throw EventArgumentError("DeviceExpired: deviceIds is not a list");
            QStringList ids;
            // Ids that are neither text nor integer are skipped without error.
            for (const QVariant& id : deviceIds.toList()) {
                if (cv::isText(id))
                    ids.append(id.toString());
                else if (cv::isInteger(id))
                    ids.append(QString::number(id.toLongLong()));
            }
            deliver([&] { Q_EMIT devicesExpired(ids); });
        }
    } else if (method == QLatin1String("TLR-Flutter_DeviceKickOut")) {
        // Runs without the container check: the device is removed with reconnect set and a toast
        // names it.
        spawn(this, removeFromPreviewSection({deviceId}, true));
        _toast(u"云机"_s + textOrEmpty(arguments, u"deviceName"_s) + u"不支持多路流，被占用！"_s,
               ToastKind::plain);
    } else if (method == QLatin1String("TLR-Flutter_DeviceRetryStreams")) {
        const QVariant reason = arguments.value(u"reason"_s);
        if (!cv::isInteger(reason)) throw EventArgumentError("DeviceRetryStreams: reason is not an integer");
        // Reason 1005 asks the screens to refresh the preview. Every other integer reason retries
        // the device's streams.
        if (reason.toLongLong() == 1005) {
            if (hasContainer()) deliver([&] { Q_EMIT previewForceRefresh(deviceId); });
        } else {
            spawn(this, retryStreamsPreviewSection({deviceId}));
        }
    } else if (method == QLatin1String("TLR-Flutter_RestartPhone")) {
        if (hasContainer()) deliver([&] { Q_EMIT restartWindowRequested(deviceId); });
    } else if (method == QLatin1String("TLR-Flutter_UploadFile")) {
        if (hasContainer()) deliver([&] { Q_EMIT uploadWindowRequested(deviceId); });
    } else if (method == QLatin1String("TLR-Flutter_RetryGetStream")) {
        spawn(this, restartPhone({deviceId}));
    } else if (method == QLatin1String("TLR-Flutter_ToggleIme")) {
        spawn(this, _onToggleIme(arguments));
    } else if (method == QLatin1String("TLR-Flutter_StreamKicked")) {
        const auto kickedId = textArgument(arguments, u"deviceId"_s);
        // Ignored unless the device id is present. The endpoint may be absent.
        if (kickedId && hasContainer()) _onStreamKicked(*kickedId, textArgument(arguments, u"endpoint"_s));
    } else if (method == QLatin1String("TLR-Flutter_PreviewTokenExpired")) {
        if (hasContainer()) deliver([&] { Q_EMIT zebPreviewTokenExpired(arguments); });
    }
    // Every event, known or not, is answered with 0 at once.
    co_return qint64(0);
}

void BaiduSdkManager::_onControllerVisible(const QVariantMap& arguments) {
    const QString deviceId = textOrEmpty(arguments, u"deviceId"_s);
    const QVariant status = arguments.value(u"status"_s);
    const QVariant shown = arguments.value(u"shown"_s);
    // Both fields may be null. Only a non-null field of another kind makes the report ill-shaped.
    const bool kindsFit =
        (cv::isNull(shown) || cv::isBool(shown)) && (cv::isNull(status) || cv::isInteger(status));
    try {
        // Emitted for every report, even an ill-shaped one. The status becomes none when it is not
        // an integer.
        Q_EMIT switchingConnection(deviceId, integerArgument(status));
        if (kindsFit) {
            Q_EMIT controllerVisible(deviceId,
                                     cv::isBool(shown) ? std::optional<bool>(shown.toBool()) : std::nullopt,
                                     integerArgument(status));
        }
    } catch (const std::exception&) {
        // a holder that cannot follow one window report is no reason to bother the user; the error
        // guard only hears about reports of the wrong shape
        return;
    }
    if (!kindsFit) {
        // Reported only after the signals ran without throwing.
        HiDefend::reportError(u"OnControllerVisible: shown must be a boolean and status an integer"_s);
    }
}

void BaiduSdkManager::_onVideoLevelChanged(const QVariantMap& arguments) {
    try {
        const QVariant level = arguments.value(u"videoLevel"_s);
        // Only integer levels are stored, and a failure while storing is ignored.
        if (cv::isInteger(level)) settings::set(settings::videoLevel, qint64(level.toLongLong()));
    } catch (const std::exception&) {
    }
}

void BaiduSdkManager::_onConnectionChanged(const QVariantMap& arguments) {
    try {
        Q_EMIT nativeConnectionChanged(arguments);
    } catch (const std::exception&) {
    }
}

void BaiduSdkManager::_onStreamKicked(const QString& deviceId, const std::optional<QString>& endpoint) {
    try {
        // Any exception from the slots is logged under the preview tag and goes no further.
        Q_EMIT streamKicked(deviceId, endpoint);
    } catch (...) {
        TlrLogs::warn(u"[抢占踢流] 处理失败: "_s + describeException(std::current_exception()), u"preview"_s);
    }
}

QCoro::Task<> BaiduSdkManager::_onToggleIme(QVariantMap arguments) {
    QPointer<BaiduSdkManager> self(this);
    const std::optional<QString> deviceId = textArgument(arguments, u"deviceId"_s);
    std::optional<QString> cloudId = textArgument(arguments, u"cloudId"_s);
    const qint64 inputLabel = inputLabelOf(arguments.value(u"inputLabel"_s));
    // An input label of 0 selects the first text, and any other value the second.
    const QString label = inputLabel == 0 ? u"开启"_s : u"关闭"_s;
    Requests* requests = _requests();
    // Without Requests, nothing happens and nothing is shown.
    if (!requests) co_return;
    try {
        if (deviceId && !deviceId->isEmpty()) {
            std::optional<SelectedDevice> found;
            // The device is looked up only while a container exists. Otherwise found stays empty
            // and the checks below use the cloudId argument alone.
            if (hasContainer()) found = requests->findSelectedDevice(*deviceId);
            // Such a device is refused before any request is sent, and the loading indicator is
            // closed.
            if (found && found->authType == 2 && found->isAuthorizedOperate == 0) {
                _toast(u"请选择需允许操作的云机"_s, ToastKind::failure);
                _closeLoading();
                co_return;
            }
            // A cloudId given in the event wins. The device's own cloudId fills in only when the
            // argument is absent or empty.
            if (!cloudId || cloudId->isEmpty()) cloudId = found ? found->cloudId : std::nullopt;
        }
        if (!cloudId || cloudId->isEmpty()) {
            _toast(u"未找到云机ID，输入法切换失败"_s, ToastKind::failure);
            _closeLoading();
            co_return;
        }
        // Loading is shown only after the checks pass, though the early exits above still call
        // _closeLoading.
        requests->showLoading(u"正在"_s + label + u"输入法..."_s);
        const QStringList cloudIds{*cloudId};
        const EnvelopeOutcome outcome = co_await requests->toggleCloudPhoneIme(cloudIds, inputLabel);
        // If the manager went away during the request, it returns without a toast and without
        // closing the loading indicator.
        if (!self) co_return;
        if (outcome.completed && outcome.code.succeeded()) {
            _toast(label + u"输入法成功"_s, ToastKind::success);
        } else {
            _toast(methods::withMessage(label + u"输入法失败"_s, outcome.message), ToastKind::failure);
        }
    } catch (...) {
        if (!self) co_return;
        _toast(u"输入法切换失败："_s + describeException(std::current_exception()), ToastKind::failure);
    }
    // Reached after success, after a failed outcome, and after a caught exception.
    _closeLoading();
}

void BaiduSdkManager::_toast(const QString& text, ToastKind kind) {
    // Does nothing while no Requests is plugged. _closeLoading below behaves the same way.
    if (Requests* requests = _requests()) requests->toast(text, kind);
}

void BaiduSdkManager::_closeLoading() {
    if (Requests* requests = _requests()) requests->closeLoading();
}
