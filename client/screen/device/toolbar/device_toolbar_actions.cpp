/*
 * Carries out the device toolbar's and menus' actions on the control selection. Actions read the
 * chosen ids from DeviceManagerNotifier and the previewed phones from DeviceDataNotifier, then
 * narrow them through selectedIds, operableSelection or orderedSelectedIds. They then open a
 * dialog through DeviceToolbarPlugs or call a service module and report the outcome with a toast.
 * Coroutine actions hold a QPointer to themselves and check it after an await before touching
 * members; start spawns a task on this object. judgeAccessDevice guards the actions that need
 * operable phones.
 */
#include "screen/device/toolbar/device_toolbar_actions.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/methods.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/model/request_batch_manager.h"
#include "commons/network/model/request_move_group.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/network/request/utils/device_list_module.h"
#include "commons/network/request/utils/device_settings_module.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/global_data_notifier.h"
#include "provider/user_action.h"
#include "screen/commons/operation_dialog.h"
#include "screen/device/toolbar/batch_screenshot.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/device_operation/device_batch_input_dialogs.h"
#include "screen/device_operation/device_power_dialogs.h"
#include "screen/device_operation/device_question_dialogs.h"
#include "screen/device_operation/model_change/model_change_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace {

// Merges lambdas into one visitor for the std::visit in inkWellSubMenu.
template <class... F>
struct overloaded : F... {
    using F::operator()...;
};

// Drops a task's result so that a dialog returning a value can be passed to start, which takes
// Task<>.
template <class T>
QCoro::Task<> discard(QCoro::Task<T> task) {
    co_await std::move(task);
}

// The server's message, trimmed, after a fixed text and "："; the fixed text alone without one.
QString withServerMessage(const QString& text, const std::optional<BaseResponse>& answer) {
    return methods::withMessage(text, answer ? answer->msg : std::nullopt);
}

// The same for a failed action: the message of the service's refusal; a transport failure `text` alone;
// any other error `text`, ": " and what went wrong.
QString withServerMessage(const QString& text, std::exception_ptr error) {
    // The error is rethrown only to learn its type. An AppException with a failure kind gives text
    // alone, and one without gives the server's message. Any other exception, or a null error,
    // gives text, ": " and describeException's output.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& failure) {
        return methods::withMessage(text, failure.failureKind() ? std::nullopt : failure.msg());
    } catch (...) {
    }
    return text + QStringLiteral(": ") + describeException(error);
}

// The server's message as it came; without one "内部错误: " and what went wrong.
QString serverMessageOrInternal(std::exception_ptr error) {
    // The server's message is used verbatim only for an AppException with no failure kind and a
    // non-empty message. Any other AppException gets the internal-error prefix and its toString,
    // and other errors go to user_action::failureText.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& failure) {
        if (!failure.failureKind() && failure.msg() && !failure.msg()->isEmpty()) return *failure.msg();
        return QStringLiteral("内部错误: ") + failure.toString();
    } catch (...) {
    }
    return user_action::failureText(error);
}

}  // namespace

// Parented to the area, so this object lives as long as that widget.
DeviceToolbarActions::DeviceToolbarActions(StateContainer& container, QWidget* area)
    : QObject(area), container_(container), area_(area) {}

void DeviceToolbarActions::start(QCoro::Task<> task) {
    spawn(this, std::move(task));
}

// Empty ids are dropped from the chosen set.
QSet<QString> DeviceToolbarActions::selectedIds() const {
    QSet<QString> ids;
    for (const QString& id : container_.get<DeviceManagerNotifier>().state().selectedDeviceIds)
        if (!id.isEmpty()) ids.insert(id);
    return ids;
}

// Keeps the preview's order and only chosen, operable phones; every returned device has an id,
// which lets callers dereference it.
QList<Device> DeviceToolbarActions::operableSelection() const {
    const QSet<QString>& chosen = container_.get<DeviceManagerNotifier>().state().selectedDeviceIds;
    QList<Device> out;
    for (const Device& device : container_.get<DeviceDataNotifier>().state().selectedDevices)
        if (device.id && chosen.contains(*device.id) && isOperable(device)) out << device;
    return out;
}

// Only chosen phones in the preview are checked for view-only, so chosen phones outside the
// preview never bring up the dialog. With no view-only phone, or with the haveNoAccessDevice
// setting on, it returns true without asking; otherwise the hint dialog's answer decides.
QCoro::Task<bool> DeviceToolbarActions::judgeAccessDevice() {
    const QSet<QString> chosen = container_.get<DeviceManagerNotifier>().state().selectedDeviceIds;
    if (chosen.isEmpty()) {
        LumoDialog::showToast(emptySelection, false);
        co_return false;
    }
    bool viewOnly = false;
    for (const Device& device : container_.get<DeviceDataNotifier>().state().selectedDevices) {
        if (device.id && chosen.contains(*device.id) && !isOperable(device)) {
            viewOnly = true;
            break;
        }
    }
    if (!viewOnly || settings::get(settings::haveNoAccessDevice)) co_return true;
    auto hint = DeviceBatchHintConfirmationDialog::show(container_);
    co_return co_await std::move(hint);
}

// The access check runs before any entry, and self is checked after it because the dialog may
// outlast this object. type matters only for rootPhone. Dialogs and calls are handed to start, so
// this coroutine ends without waiting for them.
QCoro::Task<> DeviceToolbarActions::inkWellSubMenu(toolbar_menu::SubMenuEntry entry, int type) {
    using namespace toolbar_menu;
    QPointer<DeviceToolbarActions> self(this);
    auto check = judgeAccessDevice();
    if (!co_await std::move(check) || !self) co_return;
    auto& manager = container_.get<DeviceManagerNotifier>();
    std::visit(overloaded{
                   [&](FileTransferMenu value) {
                       // Every file-transfer entry except the root item opens the picker.
                       if (value != FileTransferMenu::root) openCloudFilePicker();
                   },
                   [&](BatchManagerMenu value) {
                       switch (value) {
                           case BatchManagerMenu::restartPhone:
                               start(discard(DeviceBatchRestartConfirmationDialog::show(container_)));
                               break;
                           case BatchManagerMenu::reset:
                               start(discard(DeviceBatchResetConfirmationDialog::show(container_)));
                               break;
                           case BatchManagerMenu::rootPhone:
                               start(rootPhones(type));
                               break;
                           default:
                               break;
                       }
                   },
                   [&](NewPhoneMenu value) {
                       switch (value) {
                           case NewPhoneMenu::random:
                               container_.get<DeviceToolbarPlugs>().openRandomModelChange();
                               break;
                           case NewPhoneMenu::custom:
                               start(model_change::launch(container_));
                               break;
                       }
                   },
                   [&](AppControlMenu value) {
                       switch (value) {
                           case AppControlMenu::start:
                               start(showAppControlDialog(QStringLiteral("start")));
                               break;
                           case AppControlMenu::restart:
                               start(showAppControlDialog(QStringLiteral("restart")));
                               break;
                           case AppControlMenu::stop:
                               start(showAppControlDialog(QStringLiteral("stop")));
                               break;
                       }
                   },
                   [&](ShakeMenu value) {
                       switch (value) {
                           case ShakeMenu::shake:
                               start(manager.setAllPhoneSwipe(200));
                               break;
                           case ShakeMenu::stop:
                               start(manager.setAllPhoneSwipe(201));
                               break;
                       }
                   },
               },
               entry);
}

bool DeviceToolbarActions::ensureControlDevicesSelected() {
    if (!container_.get<DeviceManagerNotifier>().state().selectedDeviceIds.isEmpty()) return true;
    LumoDialog::showToast(emptySelection, false);
    return false;
}

// Chosen cloud files from an earlier pick are cleared before the picker opens.
void DeviceToolbarActions::openCloudFilePicker() {
    container_.get<DeviceToolbarPlugs>().clearChosenCloudFiles();
    container_.get<DeviceManagerNotifier>().openCloudFileSelect(QString());
}

// Any type other than 1 turns root off. Failures are reported through serverMessageOrInternal, and
// no loading text is shown while the call runs.
QCoro::Task<> DeviceToolbarActions::rootPhones(int type) {
    QStringList ids;
    for (const Device& device : operableSelection()) ids << *device.id;
    if (ids.isEmpty()) {
        LumoDialog::showToast(OperationDialog::noOperablePhones, false);
        co_return;
    }
    RequestBatchManager request;
    request.productIds = ids;
    request.root = type == 1;
    const QString done =
        (type == 1 ? QStringLiteral("启用") : QStringLiteral("关闭")) + QStringLiteral("root权限成功");
    auto rooting = user_action::run<BaseResponse>(
        QString(), [request] { return device_module::batchManger(request, BatchOperation::root); },
        [done](const BaseResponse&) -> QCoro::Task<> {
            LumoDialog::showToast(done, true);
            co_return;
        },
        serverMessageOrInternal);
    co_await std::move(rooting);
}

// Only the first phone in the selection's order is used to fetch the task id. A non-array answer
// counts as no tasks and ends silently, as does this object or its area being gone.
QCoro::Task<> DeviceToolbarActions::showAppControlDialog(QString operation) {
    QPointer<DeviceToolbarActions> self(this);
    QSet<QString> ids;
    for (const Device& device : operableSelection()) ids.insert(*device.id);
    auto ordering = container_.get<DeviceManagerNotifier>().getOrderedDeviceIds(ids);
    const QStringList ordered = co_await std::move(ordering);
    if (!self) co_return;
    if (ordered.isEmpty()) {
        LumoDialog::showToast(emptySelection, false);
        co_return;
    }
    container_.get<DeviceToolbarPlugs>().resetAppControl();
    user_action::LoadingGuard loading(QStringLiteral("正在获取任务ID，加载中..."));
    auto call = device_module::getAppInstallListTaskId({ordered.first()});
    const ApiResponse<BaseResponse> answer = co_await std::move(call);
    // Closed before any toast so the loading overlay does not cover it.
    loading.close();
    if (!answer.succeeded()) {
        LumoDialog::showToast(withServerMessage(QStringLiteral("操作失败"), answer.data), false);
        co_return;
    }
    const Json tasks =
        answer.data->data && answer.data->data->is_array() ? *answer.data->data : Json::array();
    if (tasks.empty() || !self || !areaShown()) co_return;
    container_.get<DeviceToolbarPlugs>().openAppOperation(operation, tasks);
}

void DeviceToolbarActions::handleRenameSelectedDevices() {
    if (!ensureControlDevicesSelected()) return;
    start(discard(DeviceBatchRenameConfirmationDialog::show(container_)));
}

// Success with a non-null dictionary opens the dialog only if this object and the area are still
// there, and otherwise shows nothing. Any other answer shows the failure toast.
QCoro::Task<> DeviceToolbarActions::showResolutionConfigDialog() {
    QPointer<DeviceToolbarActions> self(this);
    auto call = device_module::getResolutionDict();
    const ApiResponse<BaseResponse> answer = co_await std::move(call);
    if (answer.succeeded() && answer.data->data && !answer.data->data->is_null()) {
        if (self && areaShown())
            container_.get<DeviceToolbarPlugs>().openResolution(*answer.data->data, selectedIds());
        co_return;
    }
    // The doubled punctuation is how the client has always read.
    LumoDialog::showToast(withServerMessage(QStringLiteral("查询分辨率设置字典失败，"), answer.data), false);
}

// The upgrade dialog opens only after the service answers that an upgrade is possible. A refusal
// shows the server's message or the internal-error text.
QCoro::Task<> DeviceToolbarActions::handleUpgradeDevice() {
    QPointer<DeviceToolbarActions> self(this);
    auto checking = user_action::run<BaseResponse>(
        QStringLiteral("正在查询可否升级..."), [] { return device_module::getDeviceUpgrade(); },
        [self](const BaseResponse&) -> QCoro::Task<> {
            if (self) self->container_.get<DeviceToolbarPlugs>().openUpgradeSelect();
            co_return;
        },
        serverMessageOrInternal);
    co_await std::move(checking);
}

void DeviceToolbarActions::handleShowUpgradeHistory() {
    if (areaShown()) container_.get<DeviceToolbarPlugs>().openUpgradeHistory();
}

void DeviceToolbarActions::showTimedRestart(int page) {
    container_.get<DeviceToolbarPlugs>().openTimedRestart(page);
}

// Page 0 preselects the chosen phones; every other page opens with none. showTransfer below does
// the same.
void DeviceToolbarActions::showAuthorization(int page) {
    container_.get<DeviceToolbarPlugs>().openAuthorization(page, page == 0 ? selectedIds() : QSet<QString>());
}

void DeviceToolbarActions::showTransfer(int page) {
    container_.get<DeviceToolbarPlugs>().openTransfer(page, page == 0 ? selectedIds() : QSet<QString>());
}

void DeviceToolbarActions::showAgentList() {
    container_.get<DeviceToolbarPlugs>().openAgentList();
}

// The current supplier line goes with the chosen ids; unbinding below passes the same pair.
void DeviceToolbarActions::showBindAgents() {
    container_.get<DeviceToolbarPlugs>().openBindAgents(
        container_.get<DeviceDataNotifier>().state().supplierCode, selectedIds());
}

void DeviceToolbarActions::showUnbindAgents() {
    container_.get<DeviceToolbarPlugs>().openUnbindAgents(
        container_.get<DeviceDataNotifier>().state().supplierCode, selectedIds());
}

void DeviceToolbarActions::showAppDaemon() {
    container_.get<DeviceToolbarPlugs>().openAppDaemon(selectedIds());
}

void DeviceToolbarActions::openClearPreview() {
    container_.get<DeviceToolbarPlugs>().openClearPreview();
}

void DeviceToolbarActions::openNumberInput() {
    start(discard(DeviceNumberInput::show(container_)));
}

// Only switching on is checked; switching off always goes through.
QCoro::Task<> DeviceToolbarActions::setSyncOperation(bool on) {
    QPointer<DeviceToolbarActions> self(this);
    if (on) {
        auto check = judgeAccessDevice();
        if (!co_await std::move(check) || !self) co_return;
    }
    auto change = container_.get<DeviceManagerNotifier>().setSyncOperation(on);
    co_await std::move(change);
}

// Closing (value 0) needs no selection. The manager state is copied before the await, so the
// selection and token cache used are those at call time. baiduyun passes no entries at all. Other
// lines send, in preview order, only the chosen phones with a cached token. Each entry starts from
// the cached token map, and the fields added after it overwrite keys of the same name.
QCoro::Task<> DeviceToolbarActions::tileWindows(int value) {
    QPointer<DeviceToolbarActions> self(this);
    BaiduSdkManager& host = BaiduSdkManager::initialize();
    if (value == 0) {
        auto close = host.closeMultiPhoneWindows();
        co_await std::move(close);
        co_return;
    }
    const DeviceManagerState manager = container_.get<DeviceManagerNotifier>().state();
    if (manager.selectedDeviceIds.isEmpty()) {
        LumoDialog::showToast(emptySelection, false);
        co_return;
    }
    const SupplierLine line = container_.get<DeviceDataNotifier>().state().supplierCode;
    if (line == SupplierLine::baiduyun) {
        auto tile = host.setMultiPhoneWindows(std::nullopt);
        co_await std::move(tile);
        co_return;
    }
    auto ordering = container_.get<DeviceDataNotifier>().state().getOrderedDevices();
    const QList<Device> ordered = co_await std::move(ordering);
    if (!self) co_return;
    // The video and orientation settings are read after the await, so they reflect the moment the
    // windows are set.
    const qint64 videoLevel = settings::get(settings::videoLevel);
    const qint64 quality = settings::get(settings::previewVideoQuality);
    const bool landscape = settings::get(settings::landscapeMode);
    QVariantList entries;
    for (const Device& device : ordered) {
        const QString id = device.id.value_or(QString());
        if (!manager.selectedDeviceIds.contains(id) || !manager.tokensCacheMap.contains(id)) continue;
        QVariantMap entry = manager.tokensCacheMap.value(id).toMap();
        entry.insert(QStringLiteral("id"), id);
        entry.insert(QStringLiteral("name"), device.name.value_or(QString()));
        entry.insert(QStringLiteral("supplierCode"), device.supplierCode.value_or(QString()));
        entry.insert(QStringLiteral("padCode"), device.cloudId.value_or(QString()));
        entry.insert(QStringLiteral("videoLevel"), videoLevel);
        entry.insert(QStringLiteral("previewVideoQuality"), quality);
        entry.insert(QStringLiteral("isLandscape"), landscape);
        entry.insert(QStringLiteral("deviceCode"), device.code.value_or(QString()));
        entries << entry;
    }
    auto tile = host.setMultiPhoneWindows(entries);
    co_await std::move(tile);
}

QCoro::Task<> DeviceToolbarActions::setLandscapeMode(bool landscape) {
    QPointer<DeviceToolbarActions> self(this);
    // The container is copied to a local so the last line does not read it through this object
    // after the await.
    StateContainer* container = &container_;
    try {
        auto tell = BaiduSdkManager::initialize().setLandscapeScreen(landscape);
        co_await std::move(tell);
    } catch (...) {
        TlrLogs::warn(QStringLiteral("横竖屏设置失败：") + describeException(std::current_exception()));
    }
    // The area may be gone by now; the setting is stored all the same.
    container->get<GlobalDataNotifier>().set(settings::landscapeMode, landscape);
}

// Stored through GlobalDataNotifier, whose change runs the toolbar's rebuild, which reads the
// label back for the zoom face.
void DeviceToolbarActions::setZoomLevel(const QString& label) {
    container_.get<GlobalDataNotifier>().set(settings::zoomLevel, label);
}

QCoro::Task<> DeviceToolbarActions::handleImeSwitch(bool on) {
    QPointer<DeviceToolbarActions> self(this);
    auto check = judgeAccessDevice();
    if (!co_await std::move(check) || !self) co_return;
    QStringList codes;
    // Only operable chosen phones with a non-empty cloud id are sent; an empty result shows the
    // no-operable-phones toast.
    for (const Device& device : operableSelection())
        if (device.cloudId && !device.cloudId->isEmpty()) codes << *device.cloudId;
    if (codes.isEmpty()) {
        LumoDialog::showToast(OperationDialog::noOperablePhones, false);
        co_return;
    }
    const QString verb = on ? QStringLiteral("开启") : QStringLiteral("关闭");
    auto switching = user_action::run<BaseResponse>(
        QStringLiteral("正在") + verb + QStringLiteral("输入法..."),
        [codes, on] { return device_module::toggleCloudPhoneIme(codes, on ? 0 : 1); },
        [verb](const BaseResponse&) -> QCoro::Task<> {
            LumoDialog::showToast(verb + QStringLiteral("输入法成功"), true);
            co_return;
        },
        [verb](std::exception_ptr error) {
            return withServerMessage(verb + QStringLiteral("输入法失败"), error);
        });
    co_await std::move(switching);
}

// Every chosen phone in the preview is refreshed, view-only or not. Lines other than aliyun
// refresh in one call. On aliyun the tokens are closed first, and after aliRefreshPauseMs they are
// refreshed again. The timer uses the manager as context and the holder is checked too, so nothing
// runs once the manager is gone; the phone list is copied into the lambda.
void DeviceToolbarActions::handleForceRefresh() {
    const QSet<QString>& chosen = container_.get<DeviceManagerNotifier>().state().selectedDeviceIds;
    if (chosen.isEmpty()) {
        LumoDialog::showToast(emptySelection, false);
        return;
    }
    // View-only phones reconnect too: only their pictures are refreshed.
    QList<Device> phones;
    for (const Device& device : container_.get<DeviceDataNotifier>().state().selectedDevices)
        if (device.id && chosen.contains(*device.id)) phones << device;
    auto& manager = container_.get<DeviceManagerNotifier>();
    if (container_.get<DeviceDataNotifier>().state().supplierCode != SupplierLine::aliyun) {
        spawn(&manager,
              manager.setTokensCache(phones, {.loading = true, .reconnect = true, .forceRefresh = 1}));
        return;
    }
    spawn(&manager, manager.setAliCloseTokensCache(phones));
    LumoDialog::showLoading(QStringLiteral("开始强制刷新，请稍候.."));
    QPointer<DeviceManagerNotifier> holder(&manager);
    QTimer::singleShot(timings<ToolbarTimings>().aliRefreshPauseMs, &manager, [holder, phones] {
        LumoDialog::closeLoading();
        if (holder) spawn(holder.data(), holder->setAliRefreshTokensCache(phones));
    });
}

void DeviceToolbarActions::handleCopySelectedDeviceIds() {
    const QSet<QString>& chosen = container_.get<DeviceManagerNotifier>().state().selectedDeviceIds;
    if (chosen.isEmpty()) {
        LumoDialog::showToast(emptySelection, false);
        return;
    }
    // Phones without a code are left out, and the count says what was really copied.
    QStringList codes;
    // Each id is looked up in the preview, so chosen phones outside it add nothing. With three
    // chosen and one lacking a code, two codes are copied, space-separated, and the notice says 2.
    for (const QString& id : orderedSelectedIds()) {
        for (const Device& device : container_.get<DeviceDataNotifier>().state().selectedDevices) {
            if (device.id != id) continue;
            if (device.code && !device.code->isEmpty()) codes << *device.code;
            break;
        }
    }
    QGuiApplication::clipboard()->setText(codes.join(QLatin1Char(' ')));
    LumoDialog::showNotify(QStringLiteral("已复制%1台云手机ID").arg(codes.size()), NoticeType::success);
}

// The container is copied to a local before any await. The loading guard lasts for the whole move.
// Success re-syncs the device data; a refusal or a thrown exception shows a failure toast.
QCoro::Task<> DeviceToolbarActions::handleMoveGroup(QString groupId) {
    QPointer<DeviceToolbarActions> self(this);
    StateContainer* container = &container_;
    const QStringList ids = orderedSelectedIds();
    if (ids.isEmpty()) {
        LumoDialog::showToast(QStringLiteral("请选择需要移动的云机"), false);
        co_return;
    }
    const user_action::LoadingGuard loading(QStringLiteral("正在移动云机..."));
    try {
        auto call = device_module::moveGroup({ids, groupId});
        const ApiResponse<BaseResponse> answer = co_await std::move(call);
        if (answer.succeeded()) {
            auto sync = container->get<DeviceDataNotifier>().syncDevicesData();
            co_await std::move(sync);
        } else {
            LumoDialog::showToast(withServerMessage(QStringLiteral("移动云机失败"), answer.data), false);
        }
    } catch (...) {
        LumoDialog::showToast(QStringLiteral("移动云机失败: ") + describeException(std::current_exception()),
                              false);
    }
}

// Previewed, chosen phones come first in preview order, then the chosen ones outside the preview,
// sorted. With preview [b, a, c] and chosen {a, z, y} the result is [a, y, z].
QStringList DeviceToolbarActions::orderedSelectedIds() const {
    const QSet<QString>& chosen = container_.get<DeviceManagerNotifier>().state().selectedDeviceIds;
    QStringList ids;
    for (const Device& device : container_.get<DeviceDataNotifier>().state().selectedDevices)
        if (device.id && chosen.contains(*device.id)) ids << *device.id;
    // Chosen phones that left the preview keep a stable place after the others.
    QStringList rest;
    for (const QString& id : chosen)
        if (!id.isEmpty() && !ids.contains(id)) rest << id;
    rest.sort();
    return ids + rest;
}

// Started on this object like the other actions; batch_screenshot::take decides by line what
// happens.
void DeviceToolbarActions::batchScreenshot() {
    start(batch_screenshot::take(container_));
}
