/*
 * Dialogs to rename one phone or replace one phone. Rename pre-fills the current name and accepts
 * 1 to 32 characters, with refused characters filtered as they are typed. It keeps the name and
 * its validity from onChanged, then sends the update and reloads. Replace shows only a refusal
 * when authType is nonzero. Otherwise it shows a warning and, for an IP-bound phone, an IP
 * transfer toggle. After the command succeeds, the phone is removed from control, deselected and
 * reported, and the lists are reloaded.
 */
#include "screen/device_operation/device_name_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/network/model/request_update_product.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/network/request/utils/device_list_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_input_rules.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// These are the bottom margins of the bottom-aligned name label: 2 while the name is valid and 16
// while it is not. The larger margin lifts the label.
constexpr int kLabelLevel = 2;
constexpr int kLabelAboveError = 16;

QCoro::Task<> reloadLists(StateContainer* container) {
    auto sync = container->get<DeviceDataNotifier>().syncDevicesData();
    co_await std::move(sync);
}

}  // namespace

DeviceRenameConfirmationDialog::DeviceRenameConfirmationDialog(StateContainer& container, Device device,
                                                               QWidget* parent)
    : OperationDialog(container, {tag, QStringLiteral("云手机重命名"), 220}, parent),
      device_(std::move(device)),
      typedName_(device_.name.value_or(QString())) {
    messageLabel()->hide();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    label_ = new QLabel(QStringLiteral("云手机名称"), body());
    QFont font = label_->font();
    font.setPixelSize(14);
    label_->setFont(font);
    label_->setContentsMargins(0, 0, 0, kLabelLevel);
    row->addWidget(label_, 0, Qt::AlignBottom);

    LumoTextFieldParams params;
    params.hint = QStringLiteral("请输入新的云手机名称");
    params.initialText = typedName_;
    params.clearIcon = LumoTextField::clearCross;
    params.validationRules = {
        ValidationRule{{}, QRegularExpression(QStringLiteral("^.{1,32}$")), ruleMessage}};
    params.inputFormatters = {input_filters::allowOnly([](QChar c) { return !isRefusedCharacter(c); })};
    params.onChanged = [this](bool valid, const QString& text) { onNameChanged(valid, text); };
    field_ = new NormalLumoTextField(params, body());
    row->addWidget(field_, 1, Qt::AlignBottom);
    content()->addLayout(row);

    addButtons(true, QStringLiteral("确认"));
    confirmButton()->setEnabled(false);
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<std::optional<QVariant>> DeviceRenameConfirmationDialog::show(StateContainer& container,
                                                                          Device device) {
    return open([&container, device] { return new DeviceRenameConfirmationDialog(container, device); }, tag);
}

bool DeviceRenameConfirmationDialog::isRefusedCharacter(QChar c) {
    // Includes both the ASCII and the full-width comma. The batch rename filter uses this list
    // too.
    static const QString refused = QStringLiteral("<>:\"/\\|?*,，.");
    return refused.contains(c);
}

int DeviceRenameConfirmationDialog::labelBottomSpacing() const {
    return label_->contentsMargins().bottom();
}

void DeviceRenameConfirmationDialog::onNameChanged(bool valid, const QString& text) {
    typedName_ = text;
    valid_ = valid;
    labelLevel_ = valid;
    label_->setContentsMargins(0, 0, 0, labelLevel_ ? kLabelLevel : kLabelAboveError);
    confirmButton()->setEnabled(valid_);
}

QCoro::Task<> DeviceRenameConfirmationDialog::_confirm() {
    // Guards against an invalid name.
    if (!valid_) co_return;
    StateContainer* container = &container_;
    // A device without an id sends an empty id.
    RequestUpdateProduct request{device_.id.value_or(QString()), typedName_};
    auto sequence = confirmSequence(
        tag, QStringLiteral("正在重命名云机..."),
        [request] { return device_module::updateDeviceName(request); },
        [container] { return reloadLists(container); }, true);
    co_await std::move(sequence);
}

DeviceReplaceConfirmationDialog::DeviceReplaceConfirmationDialog(StateContainer& container, Device device,
                                                                 QWidget* parent)
    : OperationDialog(container,
                      {tag,
                       device.authType.value_or(0) != 0 ? QStringLiteral("更换云手机提示")
                                                        : QStringLiteral("确认更换云手机"),
                       device.authType.value_or(0) == 0 && device.isBindIp == 1 ? 282 : 220},
                      parent),
      device_(std::move(device)),
      refusal_(device_.authType.value_or(0) != 0) {
    if (refusal_) {
        setMessage(
            device_.authType == 1
                ? QStringLiteral("云手机正在授权中，请与被授权者确认，然后将云手机撤销授权再由您进行更换。")
                : QStringLiteral("您无法对被授权的云手机更换，请联系授权者。"));
        // A single button that dismisses without a result. The return skips the warning and the
        // checkbox.
        addButtons(false, QStringLiteral("确认"), 120);
        confirmButton()->setOnTap([] { LumoDialog::dismiss(tag); });
        return;
    }
    setMessage(
        QStringLiteral("更换云手机后，原云手机上的数据自动清除不会迁移至新的云手机，每台云手机每天最多允许"
                       "更换5次。新的云手机重启需要1-3分钟，请谨慎操作！"));
    if (device_.isBindIp == 1) {
        // Created only for an IP-bound phone, starting from ipTransfer_.
        ipBox_ =
            new LumoCircleCheckbox(ipTransfer_, QStringLiteral("IP自动绑定新云手机，5-10分钟生效"), body());
        ipBox_->setCursor(Qt::PointingHandCursor);
        // The clicks are taken in eventFilter below instead of relying on the box's own handling.
        ipBox_->installEventFilter(this);
        content()->addSpacing(16);
        content()->addWidget(ipBox_, 0, Qt::AlignHCenter);
    }
    addButtons(true, QStringLiteral("确认"));
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<std::optional<QVariant>> DeviceReplaceConfirmationDialog::show(StateContainer& container,
                                                                           Device device) {
    return open([&container, device] { return new DeviceReplaceConfirmationDialog(container, device); }, tag);
}

bool DeviceReplaceConfirmationDialog::eventFilter(QObject* watched, QEvent* event) {
    // The box and its label are one target: a press anywhere on them flips the choice.
    if (watched == ipBox_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Returning true consumes the release, so the box does not handle it as well.
        ipTransfer_ = !ipTransfer_;
        ipBox_->setValue(ipTransfer_);
        return true;
    }
    return OperationDialog::eventFilter(watched, event);
}

QCoro::Task<> DeviceReplaceConfirmationDialog::_confirm() {
    StateContainer* container = &container_;
    // The device is copied so that the after-success lambda keeps its own copy and does not reach
    // into the dialog.
    const Device device = device_;
    const QString id = device.id.value_or(QString());
    // The command takes 1 when the IP should follow the new phone and 0 when it should not.
    const qint64 transfer = ipTransfer_ ? 1 : 0;
    auto sequence = confirmSequence(
        tag, QStringLiteral("正在发送操作指令..."),
        [id, transfer] { return device_module::replaceDevices(id, transfer); },
        [container, device, id]() -> QCoro::Task<> {
            // The order is: drop the phone from control, start deselecting it without awaiting,
            // toast, then await the reload.
            container->get<ControlDeviceDataModule>().removeControl(id, device.groupId);
            auto& devices = container->get<DeviceDataNotifier>();
            spawn(&devices, devices.selectDevices({device}, false));
            LumoDialog::showToast(replacedToast, true);
            auto reload = reloadLists(container);
            co_await std::move(reload);
        },
        QVariant());
    co_await std::move(sequence);
}
