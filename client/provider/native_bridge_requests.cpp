/*
 * Implements the callbacks the Baidu SDK manager makes into the client. Phone lookups read the
 * device notifier's selected devices, and the input-method toggle is relayed to the device service
 * with its envelope copied back. Loading and toast calls go to the container's action overlay. The
 * registration returned by useRequests is kept as a member, so requests are served for as long as
 * this object exists.
 */
#include "provider/native_bridge_requests.h"

#include "commons/network/request/utils/device_command_module.h"
#include "commons/state/state_container.h"
#include "provider/action_overlay.h"
#include "provider/device_data_notifier.h"

NativeBridgeRequests::NativeBridgeRequests(StateContainer& container)
    : container_(container), served_(BaiduSdkManager::initialize().useRequests(*this)) {}

std::optional<BaiduSdkManager::SelectedDevice> NativeBridgeRequests::findSelectedDevice(
    const QString& deviceId) {
    // find gives null when the container holds no device notifier; no phone is found then.
    const auto* devices = container_.find<DeviceDataNotifier>();
    if (!devices) return std::nullopt;
    for (const Device& d : devices->state().selectedDevices) {
        if (d.id != deviceId) continue;
        BaiduSdkManager::SelectedDevice found;
        // A missing authType becomes 0, while isAuthorizedOperate keeps its default unless the
        // phone carries a value.
        found.authType = int(d.authType.value_or(0));
        if (d.isAuthorizedOperate) found.isAuthorizedOperate = int(*d.isAuthorizedOperate);
        found.cloudId = d.cloudId;
        return found;
    }
    return std::nullopt;
}

QCoro::Task<BaiduSdkManager::EnvelopeOutcome> NativeBridgeRequests::toggleCloudPhoneIme(QStringList cloudIds,
                                                                                        qint64 inputLabel) {
    const auto answer = co_await device_module::toggleCloudPhoneIme(std::move(cloudIds), inputLabel);
    BaiduSdkManager::EnvelopeOutcome outcome;
    // A failed call or one without a body leaves the outcome not completed, with no code or
    // message.
    if (answer.isCompleted() && answer.data) {
        outcome.completed = true;
        outcome.code = answer.data->code;
        outcome.message = answer.data->msg;
    }
    co_return outcome;
}

void NativeBridgeRequests::showLoading(const QString& text) {
    actionOverlay(container_).showLoading(text);
}

void NativeBridgeRequests::closeLoading() {
    actionOverlay(container_).closeLoading();
}

void NativeBridgeRequests::toast(const QString& text, BaiduSdkManager::ToastKind kind) {
    // Success and failure pass true and false as the toast's second argument; plain uses the
    // overlay's default.
    switch (kind) {
        case BaiduSdkManager::ToastKind::plain:
            actionOverlay(container_).showToast(text);
            break;
        case BaiduSdkManager::ToastKind::success:
            actionOverlay(container_).showToast(text, true);
            break;
        case BaiduSdkManager::ToastKind::failure:
            actionOverlay(container_).showToast(text, false);
            break;
    }
}
