#include "provider/native_bridge_requests.h"

#include "commons/network/request/utils/device_command_module.h"
#include "commons/widgets/lumo_dialog.h"

NativeBridgeRequests::NativeBridgeRequests(StateContainer&)
    : served_(BaiduSdkManager::initialize().useRequests(*this)) {}

std::optional<BaiduSdkManager::SelectedDevice> NativeBridgeRequests::findSelectedDevice(const QString&) {
    // The device state keeps no preview selection yet, so no phone is ever found in it.
    return std::nullopt;
}

QCoro::Task<BaiduSdkManager::EnvelopeOutcome> NativeBridgeRequests::toggleCloudPhoneIme(QStringList cloudIds,
                                                                                        qint64 inputLabel) {
    const auto answer = co_await device_module::toggleCloudPhoneIme(std::move(cloudIds), inputLabel);
    BaiduSdkManager::EnvelopeOutcome outcome;
    if (answer.isCompleted() && answer.data) {
        outcome.completed = true;
        const auto& code = answer.data->code;
        outcome.code = code && code->is_number_integer() ? static_cast<int>(code->get<qint64>()) : 0;
        outcome.message = answer.data->msg;
    }
    co_return outcome;
}

void NativeBridgeRequests::showLoading(const QString& text) {
    LumoDialog::showLoading(text);
}

void NativeBridgeRequests::closeLoading() {
    LumoDialog::closeLoading();
}

void NativeBridgeRequests::toast(const QString& text, BaiduSdkManager::ToastKind kind) {
    switch (kind) {
        case BaiduSdkManager::ToastKind::plain:
            LumoDialog::showToast(text);
            break;
        case BaiduSdkManager::ToastKind::success:
            LumoDialog::showToast(text, true);
            break;
        case BaiduSdkManager::ToastKind::failure:
            LumoDialog::showToast(text, false);
            break;
    }
}
