/*
 * Two question dialogs shown before device actions. The consent dialog shows a rich-text message
 * whose link opens the agreement page. Agreeing records an empty entry in the settings auth list,
 * starts opening the phone and closes the dialog with true. The batch hint dialog carries a "不再提示"
 * checkbox. On confirm it stores the opt-out in global data when the box is ticked, then closes
 * with true; its `show` turns the dialog result into a plain bool.
 */
#include "screen/device_operation/device_question_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/global_data_notifier.h"
#include "screen/account/account_links.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kAgreementLink = QStringLiteral("《Tellura云手机授权协议》");

// `authType` 1 picks the "given to others" wording; any other value picks the "granted to you"
// wording.
QString consentMessage(int authType) {
    const QString link =
        QStringLiteral("<a href=\"agreement\" style=\"color:%1; text-decoration:none;\">%2</a>")
            .arg(lumo_palette::css(lumo_palette::accent), kAgreementLink);
    return QStringLiteral("您正在操作") +
           (authType == 1 ? QStringLiteral("授权给他人") : QStringLiteral("他人授权给您")) +
           QStringLiteral(
               "的云手机，请您务必审慎阅读、充分理解“Tellura云手机授权协议”条款，"
               "包括但不限于为了更好的向您提供服务您可阅读") +
           link + QStringLiteral("了解详细信息。如果您同意，请点击下面按钮开始接受我们的服务。");
}

}  // namespace

DeviceOperationConfirmationDialog::DeviceOperationConfirmationDialog(StateContainer& container, int authType,
                                                                     Device device, std::optional<int> mode,
                                                                     QWidget* parent)
    : OperationDialog(container, {tag, QStringLiteral("确认操作云手机"), 260}, parent),
      authType_(authType),
      device_(std::move(device)),
      mode_(mode) {
    // Rich text is needed for the anchor to render, and mouse link access is needed for
    // `linkActivated` to fire.
    messageLabel()->setTextFormat(Qt::RichText);
    messageLabel()->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setMessage(consentMessage(authType_), Qt::AlignLeft);
    // The link's href is ignored; activating any link opens the same agreement page.
    connect(messageLabel(), &QLabel::linkActivated, this,
            [] { account_links::openAgreementPage(agreementPage); });
    addButtons(true, QStringLiteral("同意并进入云机"), 120);
    confirmButton()->setOnTap([this] { _agree(); });
}

QCoro::Task<std::optional<QVariant>> DeviceOperationConfirmationDialog::show(StateContainer& container,
                                                                             int authType, Device device,
                                                                             std::optional<int> mode) {
    // The device and mode are copied into the factory, while the container is captured by
    // reference.
    return open([&container, authType, device,
                 mode] { return new DeviceOperationConfirmationDialog(container, authType, device, mode); },
                tag);
}

void DeviceOperationConfirmationDialog::_agree() {
    // An empty entry stands for the signed-in account.
    settings::add(settings::authList, QString());
    // Comparing the optional against 2 sends `nullopt` and every other mode to the plain open
    // branch.
    if (mode_ == selectThenOpen) {
        auto& devices = container_.get<DeviceDataNotifier>();
        // Both branches only spawn the work with the notifier as context; nothing is awaited, so
        // the dialog closes right away.
        spawn(&devices, devices.doubleSelectDevice(device_));
    } else {
        auto& manager = container_.get<DeviceManagerNotifier>();
        spawn(&manager, manager.popupDevices(device_));
    }
    LumoDialog::dismiss(tag, true);
}

DeviceBatchHintConfirmationDialog::DeviceBatchHintConfirmationDialog(StateContainer& container,
                                                                     QWidget* parent)
    : OperationDialog(container, {tag, QStringLiteral("操作提醒"), 220, false}, parent) {
    setMessage(QStringLiteral("您选择了包含可查看权限的云手机，操作时不会对可查看权限的云手机生效。"),
               Qt::AlignLeft);
    remind_ = new LumoCheckbox(false, QStringLiteral("不再提示"), false, body());
    connect(remind_, &LumoCheckbox::changed, this,
            [this](std::optional<bool> value) { noMoreReminders_ = value.value_or(false); });
    content()->addSpacing(12);
    content()->addWidget(remind_, 0, Qt::AlignLeft);
    addButtons(false, QStringLiteral("确定"), 120);
    confirmButton()->setOnTap([this] { _confirm(); });
}

QCoro::Task<bool> DeviceBatchHintConfirmationDialog::show(StateContainer& container) {
    auto shown = open([&container] { return new DeviceBatchHintConfirmationDialog(container); }, tag);
    const std::optional<QVariant> result = co_await std::move(shown);
    // Closing without a result, such as from the close cross, yields false.
    co_return result && result->toBool();
}

void DeviceBatchHintConfirmationDialog::_confirm() {
    // Written only when ticked; confirming with the box unticked never resets a stored true.
    if (noMoreReminders_) container_.get<GlobalDataNotifier>().set(settings::haveNoAccessDevice, true);
    LumoDialog::dismiss(tag, true);
}
