/*
 * Confirmation dialogs for restarting or factory-resetting one phone from its row, or the operable
 * phones of the current selection. Each dialog's confirm button runs `_confirm`. That method
 * builds a deferred `batchManger` command through `commandCall` and hands it, with any follow-ups,
 * to `OperationDialog::confirmSequence`. Restart follow-ups also call `restartOnHost`, which asks
 * the SDK manager to restart the phones, but only on the zebyun line. The batch dialogs first
 * collect the operable ids. `confirmBatch` then either sends them or, when none are left, shows a
 * toast and returns.
 */
#include "screen/device_operation/device_power_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/user_action.h"

#include <QPointer>

namespace {

const QString kSending = QStringLiteral("正在发送操作指令...");
const QString kRestart = QStringLiteral("重启");
const QString kReset = QStringLiteral("恢复出厂");

// Only `productIds` is filled; the operation and supplier code travel as separate `batchManger`
// arguments.
RequestBatchManager batchOf(QStringList ids) {
    RequestBatchManager request;
    request.productIds = std::move(ids);
    return request;
}

// Read from the device data state on every call, so it gives the line selected at the moment of
// the call, not when the dialog opened.
SupplierLine activeLine(StateContainer& container) {
    return container.get<DeviceDataNotifier>().state().supplierCode;
}

// The ids, operation and code are captured by value, so the request is built only when
// `confirmSequence` invokes the call. For example, ids {"a","b"} with `restart` become one
// `batchManger` request covering both phones.
OperationDialog::Call commandCall(QStringList ids, BatchOperation operation, QString supplierCode) {
    return [ids = std::move(ids), operation, supplierCode = std::move(supplierCode)] {
        return device_module::batchManger(batchOf(ids), operation, supplierCode);
    };
}

// Only the zebyun host restarts the phone itself as well.
QCoro::Task<> restartOnHost(StateContainer* container, QStringList ids) {
    // Every other line returns here without touching the SDK manager.
    if (activeLine(*container) != SupplierLine::zebyun) co_return;
    // The service has restarted the phones already; a host that fails to follow changes nothing.
    try {
        auto restart = BaiduSdkManager::initialize().restartPhone(std::move(ids));
        co_await std::move(restart);
    } catch (...) {
        TlrLogs::warn(QStringLiteral("RestartPhone failed: ") + describeException(std::current_exception()));
    }
}

// The batch dialogs: nothing operable left is told at once, without the overlay or a request.
QCoro::Task<> confirmBatch(StateContainer* container, QString tag, QStringList ids, BatchOperation operation,
                           OperationDialog::FollowUps followUps) {
    // Returning before `confirmSequence` means no request is sent and `followUps` never run.
    if (ids.isEmpty()) {
        LumoDialog::showToast(OperationDialog::noOperablePhones, false);
        LumoDialog::closeLoading();
        co_return;
    }
    // The supplier code comes from the active line, not from each device, so every id in the batch
    // is sent under one line's code.
    auto sequence = OperationDialog::confirmSequence(
        std::move(tag), kSending, commandCall(ids, operation, supplierCodeOf(activeLine(*container))),
        std::move(followUps), true);
    co_await std::move(sequence);
}

}  // namespace

DeviceRestartConfirmationDialog::DeviceRestartConfirmationDialog(StateContainer& container, Device device,
                                                                 QWidget* parent)
    : ConfirmationDialog(container, {tag, QStringLiteral("确认重启")}, std::move(device), parent) {
    setMessage(QStringLiteral("重启预计3分钟，重启过程中云手机内应用运行会中断，确定要重启吗？"));
    addButtons(true, kRestart);
    // The confirm button awaits `_confirm`; the dialog's result comes from `confirmSequence`.
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<> DeviceRestartConfirmationDialog::_confirm() {
    // The follow-up lambda captures this pointer and copies of the device and id, not `this`.
    StateContainer* container = &container_;
    const Device device = subject_;
    // A device without an id still sends one product id, the empty string.
    const QString id = device.id.value_or(QString());
    auto sequence = confirmSequence(
        tag, kSending, commandCall({id}, BatchOperation::restart, device.supplierCode.value_or(QString())),
        [container, device, id]() -> QCoro::Task<> {
            // A phone of the APaas sub-line does not show itself starting.
            if (device.aliasSupplierCode != QStringLiteral("baiduAPaas"))
                container->get<DeviceManagerNotifier>().modifyDeviceToken(id, {{QStringLiteral("state"), 1}});
            // Runs after the local state update, so the row is marked before the host restart is
            // awaited; on non-zebyun lines this step does nothing.
            auto host = restartOnHost(container, {id});
            co_await std::move(host);
        },
        true);
    co_await std::move(sequence);
}

DeviceResetConfirmationDialog::DeviceResetConfirmationDialog(StateContainer& container, Device device,
                                                             QWidget* parent)
    : ConfirmationDialog(container, {tag, QStringLiteral("确认恢复出厂")}, std::move(device), parent) {
    setMessage(QStringLiteral("您的云手机在恢复出厂后，数据将被自动清除，确认要恢复出厂吗？"));
    addButtons(true, kReset);
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<> DeviceResetConfirmationDialog::_confirm() {
    // No follow-ups are passed, so after the reset command nothing local is updated and the host
    // is not asked to act.
    auto sequence =
        confirmSequence(tag, kSending,
                        commandCall({subject_.id.value_or(QString())}, BatchOperation::factoryReset,
                                    subject_.supplierCode.value_or(QString())),
                        {}, true);
    co_await std::move(sequence);
}

DeviceBatchRestartConfirmationDialog::DeviceBatchRestartConfirmationDialog(StateContainer& container,
                                                                           QWidget* parent)
    : ConfirmationDialog(container, {tag, QStringLiteral("确认批量重启")}, parent) {
    setMessage(QStringLiteral(
        "您选择了多台云手机批量重启预计3分钟，重启过程中云手机内应用运行会中断，确定要重启吗？"));
    addButtons(true, kRestart);
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<QStringList> DeviceBatchRestartConfirmationDialog::operableIds(StateContainer& container) {
    // The query is limited to the control selection; `getOrderedDevices` gives them in the list's
    // current order.
    OrderedDevicesQuery query;
    query.deviceIds = container.get<DeviceManagerNotifier>().state().selectedDeviceIds;
    auto ordered = container.get<DeviceDataNotifier>().state().getOrderedDevices(query);
    const QList<Device> shown = co_await std::move(ordered);
    QStringList ids;
    for (const Device& device : shown)
        if (device.id && isOperable(device)) ids << *device.id;
    co_return ids;
}

QCoro::Task<> DeviceBatchRestartConfirmationDialog::_confirm() {
    StateContainer* container = &container_;
    QStringList ids;
    // If the lookup throws, the failure text is shown as a toast, loading is closed and no command
    // is sent.
    try {
        auto lookup = operableIds(*container);
        ids = co_await std::move(lookup);
    } catch (...) {
        LumoDialog::showToast(user_action::failureText(std::current_exception()), false);
        LumoDialog::closeLoading();
        co_return;
    }
    // The same ids are captured for the host restart, so the SDK is asked about exactly the phones
    // the command went to.
    auto batch = confirmBatch(container, tag, ids, BatchOperation::restart,
                              [container, ids] { return restartOnHost(container, ids); });
    co_await std::move(batch);
}

DeviceBatchResetConfirmationDialog::DeviceBatchResetConfirmationDialog(StateContainer& container,
                                                                       QWidget* parent)
    : ConfirmationDialog(container, {tag, QStringLiteral("确认批量恢复出厂")}, parent) {
    setMessage(
        QStringLiteral("您选择了多台云手机批量恢复出厂，云手机在恢复出厂后，数据将被自动清除，"
                       "确认要恢复出厂吗？"));
    addButtons(true, kReset);
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

// Runs synchronously, unlike the restart lookup. It walks the preview selection and keeps phones
// that are also in the control selection and operable. For example, preview [A, B, C] with chosen
// {C, A} gives [A, C], in preview order.
QStringList DeviceBatchResetConfirmationDialog::operableIds(StateContainer& container) {
    const QSet<QString> chosen = container.get<DeviceManagerNotifier>().state().selectedDeviceIds;
    QStringList ids;
    for (const Device& device : container.get<DeviceDataNotifier>().state().selectedDevices)
        if (device.id && chosen.contains(*device.id) && isOperable(device)) ids << *device.id;
    return ids;
}

QCoro::Task<> DeviceBatchResetConfirmationDialog::_confirm() {
    // Passes no follow-ups, so nothing runs on the host after a batch reset.
    auto batch = confirmBatch(&container_, tag, operableIds(container_), BatchOperation::factoryReset, {});
    co_await std::move(batch);
}
