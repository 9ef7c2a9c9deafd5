/*
 * Confirms and ends the authorization grant of phones by id. _confirm runs confirmSequence with
 * the batch cancel request and then a device data reload. showDeviceCancelAuthDialog opens the
 * dialog for a single non-blank id. It shows the success toast only when the result converts to
 * true.
 */
#include "screen/device_operation/device_cancel_auth_dialog.h"

#include "commons/network/request/utils/authorization_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_data_notifier.h"

DeviceCancelAuthDialog::DeviceCancelAuthDialog(StateContainer& container, QStringList ids, QWidget* parent)
    : OperationDialog(container, {tag, QStringLiteral("确认取消授权")}, parent), ids_(std::move(ids)) {
    setMessage(QStringLiteral("取消授权后，被授权者将无法继续使用该云手机，请谨慎操作，确认取消授权吗？"));
    addButtons(true, QStringLiteral("确认"));
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<> DeviceCancelAuthDialog::_confirm() {
    StateContainer* container = &container_;
    // The ids are copied so that the request lambda does not reach into the dialog.
    const QStringList ids = ids_;
    auto sequence = confirmSequence(
        tag, QStringLiteral("正在结束授权..."),
        [ids] { return device_module::deviceAuthCancelBatchByUpid(ids); },
        [container]() -> QCoro::Task<> {
            auto sync = container->get<DeviceDataNotifier>().syncDevicesData();
            co_await std::move(sync);
        },
        true);
    co_await std::move(sequence);
}

namespace device_cancel_auth {

QCoro::Task<> showDeviceCancelAuthDialog(StateContainer& container, Device device) {
    // An id made only of spaces counts as missing.
    const QString id = device.id.value_or(QString()).trimmed();
    if (id.isEmpty()) {
        LumoDialog::showToast(noIdToast, false);
        co_return;
    }
    StateContainer* scope = &container;
    // The container is captured by pointer, so it must outlive the dialog.
    LumoDialog::Builder builder = [scope, id] {
        return static_cast<QWidget*>(new DeviceCancelAuthDialog(*scope, {id}));
    };
    auto shown = LumoDialog::show(std::move(builder), DeviceCancelAuthDialog::tag);
    const std::optional<QVariant> result = co_await std::move(shown);
    // A dialog closed without a result or with false shows no toast.
    if (result && result->toBool()) LumoDialog::showToast(cancelledToast, true);
}

}  // namespace device_cancel_auth
