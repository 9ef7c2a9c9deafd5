/*
 * Runs the device page's commands on phones. Shaking goes to the device command service under a
 * loading overlay, and batch screenshots and synchronous operation go to the native SDK manager.
 * The upload and restart windows open through the holder's plug points. Phones are taken from the
 * page's preview selection and, where a command needs it, filtered by the control selection and by
 * operability. setAllPhoneSwipe and batchScreenSave answer an empty choice with a toast.
 */
#include "provider/device_page_commands.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "database/app_database.h"
#include "provider/action_overlay.h"
#include "provider/device_cache.h"
#include "provider/user_action.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

#include <chrono>

namespace {

const QString kChooseOperable = QStringLiteral("请选择需允许操作的云机");

}  // namespace

QCoro::Task<> DevicePageCommands::_swipe(QStringList cloudIds, qint64 label, const QString& loadingText,
                                         std::optional<int> failureToastMs) {
    // The guard lives for the whole coroutine, so the loading text covers the request and is still
    // held when the failure toast is raised.
    const OverlayHandle overlay(container());
    const user_action::LoadingGuard loading(*overlay, loadingText);
    const auto answer = co_await device_module::startSwipe(std::move(cloudIds), label);
    if (!answer.succeeded()) {
        QString text = QStringLiteral("执行摇一摇指令失败");
        // A service message, when present and set, follows the base text after ": ".
        if (answer.data && answer.data->msg) text += QStringLiteral(": ") + *answer.data->msg;
        // A nullopt duration leaves the toast's length to the overlay.
        overlay->showToast(
            text, false,
            failureToastMs ? std::optional(std::chrono::milliseconds(*failureToastMs)) : std::nullopt);
    }
}

QCoro::Task<> DevicePageCommands::setAllPhoneSwipe(int code) {
    QStringList cloudIds;
    // A phone is sent only if it is in the preview selection and in the control selection, is
    // operable and has a cloud id; a selected phone missing from the preview selection is skipped.
    for (const Device& device : _previewSelection()) {
        if (device.id && state().selectedDeviceIds.contains(*device.id) && isOperable(device) &&
            device.cloudId)
            cloudIds << *device.cloudId;
    }
    if (cloudIds.isEmpty()) {
        actionOverlay(container()).showToast(kChooseOperable, false);
        co_return;
    }
    // 200 starts shaking with label 0 and 201 stops it with label 1; any other code sends nothing
    // and shows no toast.
    if (code == 200) {
        co_await _swipe(cloudIds, 0, QStringLiteral("正在执行开始摇一摇指令..."), 3000);
    } else if (code == 201) {
        co_await _swipe(cloudIds, 1, QStringLiteral("正在执行停止摇一摇指令..."), 3000);
    }
}

QCoro::Task<> DevicePageCommands::setPhoneSwipe(QString deviceId, double code) {
    // Only the start code acts here. The phone is looked up in the preview selection alone, with
    // no operability check, and the list is passed on even when no phone matched.
    if (code != 200) co_return;
    QStringList cloudIds;
    for (const Device& device : _previewSelection()) {
        if (device.id == deviceId && device.cloudId) cloudIds << *device.cloudId;
    }
    co_await _swipe(cloudIds, 0, QStringLiteral("正在执行开始摇一摇指令..."), std::nullopt);
}

void DevicePageCommands::batchScreenSave() {
    if (state().selectedDeviceIds.isEmpty()) {
        actionOverlay(container()).showToast(kChooseOperable, false);
        return;
    }
    // A QSet iterates in no defined order, so the ids are sorted to give the SDK a stable order.
    QStringList ids(state().selectedDeviceIds.begin(), state().selectedDeviceIds.end());
    ids.sort();
    // Not awaited: the command returns while the SDK works, and the SDK's result is not looked at
    // here.
    spawn(&owner_, BaiduSdkManager::initialize().batchScreenSave(ids));
}

QCoro::Task<> DevicePageCommands::setSyncOperation(bool value) {
    // An unchanged value makes no SDK call.
    if (value == state().isSyncOperation) co_return;
    // The holder can be destroyed while the SDK call is pending; the QPointer turns that into an
    // early return.
    QPointer<DeviceManagerNotifier> self(&owner_);
    co_await BaiduSdkManager::initialize().setSyncOperation(value);
    if (!self) co_return;
    // The state flips only after the SDK call has completed.
    _update([&](DeviceManagerState& s) { s.isSyncOperation = value; });
}

void DevicePageCommands::hintOperateFormOver() {
    actionOverlay(container())
        .showNotify(QStringLiteral("建议打开的操作窗口不超过10个，可以关闭其它窗口后，再打开此窗口"),
                    NoticeType::warning);
}

namespace {

// A phone without operation rights gets a toast; any other phone opens the cloud-file picker with
// its cloud id, or an empty string if it has none.
void openUploadWindowFor(DeviceManagerNotifier& notifier, const Device& device) {
    if (!isOperable(device)) {
        actionOverlay(notifier.container()).showToast(QStringLiteral("该云机没有操作权限！"), false);
        return;
    }
    notifier.openCloudFileSelect(device.cloudId.value_or(QString()));
}

}  // namespace

void DevicePageCommands::showUploadWindow(const QString& deviceId) {
    // The preview selection is searched first because its record is already at hand.
    for (const Device& selected : _previewSelection()) {
        if (selected.id == deviceId) return openUploadWindowFor(owner_, selected);
    }
    // A phone outside the preview selection is known by its cache record (its cloud id and rights); a
    // bare id would open a picker for no phone, whose pushes would reach the control selection instead.
    spawn(&owner_, [](QPointer<DeviceManagerNotifier> self, QString id) -> QCoro::Task<> {
        // The cache read starts before the first suspension, while self is still the live holder
        // passed in; self is checked again after the wait.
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
    }(&owner_, deviceId));
}

void DevicePageCommands::showRestartWindow(const QString& deviceId) {
    // A phone outside the preview selection opens no dialog, unlike showUploadWindow, which falls
    // back to the cache.
    for (const Device& selected : _previewSelection()) {
        if (selected.id == deviceId) {
            owner_.openRestartDialog(selected);
            return;
        }
    }
}
