/*
 * Builds the "转移管理" dialog, with a transfer form on its first tab and the transfer records on the
 * second, and the consent dialog that may come before a transfer. The form keeps the receiver
 * entry, the code entry and the reset and IP flags in its own fields. It redraws whenever one of
 * them changes or the device tree notifier emits changed, and it enables the confirm button only
 * when both entries are valid. Pressing the button reads the picked phones from the notifier and
 * asks for consent if the agreement box is not ticked. It then runs the transfer under a loading
 * overlay, reads the devices again and re-initialises the tree in transfer mode.
 */
#include "screen/transfers/device_transfer.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/authorization_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/device_tree_notifier.h"
#include "provider/user_action.h"
#include "screen/account/account_links.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/device_operation/group_dialogs.h"
#include "screen/grants/grant_form_parts.h"
#include "screen/transfers/devices_transfer_records.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace grant_form_parts;

namespace {

const QString kAgreementPage = u"transfer.html"_s;
const QString kAgreementName = u"《Tellura云手机转移协议》"_s;

// Opens the agreement page with its introduction. The agreement bar's link spawns this, so the
// click handler never waits on it.
QCoro::Task<> openTransferAgreement() {
    auto shown = openAgreement(
        kAgreementPage, u"转移协议"_s,
        u"您正在转移云手机给他人，请您务必审慎阅读、充分理解“Tellura云手机转移协议\"条款，包括但不限于为了更好的向您提供服务您可阅读"_s);
    co_await std::move(shown);
}

}  // namespace

// The numbered rules are joined with newlines into one string, which the form shows as a wrapped
// label under its fields.
const QString DeviceEmpower::note =
    QStringList{
        u"转移说明："_s,
        u"1.转移的设备剩余时间不可小于24小时；"_s,
        u"2.每台设备24小时内只能进行1次转移操作；"_s,
        u"3.由于设备转移操作不可逆，在转移前请确认账号信息准确；"_s,
        u"4.设备转移是将该账户的设备转移给另一个账户，而不是转移设备的时间；"_s,
        u"5.设备中存在数据，请在转移设备之前将设备“恢复出厂”，否则造成设备数据的丢失，账号盗用等信息安全风险，Tellura云不承担因设备转移发生的任何安全责任，请谨慎使用该功能。"_s,
    }
        .join(u'\n');

DeviceEmpower::DeviceEmpower(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    DeviceTreeNotifier& holder = container.get<DeviceTreeNotifier>();
    bar_ = new AgreementBar(
        kAgreementName, [] { HiDefend::spawn(openTransferAgreement()); }, u"确认转移"_s, this);
    // The tap hands back the transfer task itself instead of spawning it, so the button is given
    // the coroutine to run.
    bar_->button()->setOnTapAsync([this] { return _authDevice(); });
    // formFrame supplies the picker, the form widget and the column of fields that the receiver,
    // code and choice widgets below are added to.
    const FormFrame frame = formFrame(this, holder, bar_);
    picker_ = frame.picker;
    QWidget* form = frame.form;
    QVBoxLayout* fields = frame.fields;
    fields->addWidget(sectionTitle(u"接收方账号"_s, form));
    account_ = grant_form_parts::accountField(u"请输入接收方手机号或用户ID"_s,
                                              storeInto(&accountEntry_, [this] { _redraw(); }), form);
    fields->addWidget(account_);
    code_ = addSecurityCode(fields, container, storeInto(&codeEntry_, [this] { _redraw(); }), form);
    // Tapping the reset box does not toggle it. It asks through a confirmation dialog, and
    // resetFlag_ takes that answer, so answering no after an earlier yes clears it again.
    reset_ = new TapCircleBox(
        false, u"转移后恢复出厂设置"_s, [this] { spawn(this, _askReset()); }, form);
    fields->addWidget(reset_);
    // This box starts ticked to match ipTransfer_'s initial true, and tapping it only flips that
    // flag locally.
    ip_ = new TapCircleBox(
        true, u"IP跟随云手机转移，5-10分钟生效"_s,
        [this] {
            ipTransfer_ = !ipTransfer_;
            _redraw();
        },
        form);
    fields->addWidget(ip_);
    fields->addStretch(1);
    auto* noteLabel = lumo_theme::plainLabel(note, form, 12, false, lumo_palette::secondaryText);
    noteLabel->setWordWrap(true);
    fields->addWidget(noteLabel);

    // Picking or unpicking phones changes the notifier's state, and the redraw then shows or hides
    // the IP box.
    connect(&holder, &NotifierBase::changed, this, &DeviceEmpower::_redraw);
    _redraw();
}

// An empty selection gives false and hides the IP box. Hiding the box leaves ipTransfer_ as it
// was, and _authDevice still sends that value.
bool DeviceEmpower::_getShowBind() const {
    const QList<Device>& picked = container_.get<DeviceTreeNotifier>().state().selectedDevices;
    return std::any_of(picked.begin(), picked.end(), [](const Device& d) { return d.isBindIp == 1; });
}

// The boxes hold no state of their own. Every redraw pushes resetFlag_ and ipTransfer_ into them.
void DeviceEmpower::_redraw() {
    reset_->setValue(resetFlag_);
    ip_->setValue(ipTransfer_);
    ip_->setVisible(_getShowBind());
    bar_->button()->setEnabled(accountEntry_.valid && codeEntry_.valid);
}

QCoro::Task<> DeviceEmpower::_askReset() {
    QPointer<DeviceEmpower> self(this);
    // The form can be destroyed while this dialog is open, so the answer is written only if self
    // still points at it.
    auto asked = DeviceTransferResetConfirmationDialog::show(container_);
    const bool reset = co_await std::move(asked);
    if (!self) co_return;
    resetFlag_ = reset;
    _redraw();
}

QCoro::Task<> DeviceEmpower::_authDevice() {
    // The holders may end with the session while the reload runs.
    QPointer<DeviceTreeNotifier> holder = &container_.get<DeviceTreeNotifier>();
    DeviceTransferOther request;
    // The ids come from the notifier's current selection. With none picked, an error notice is
    // shown and nothing is sent.
    request.upIds = holder->state().selectedDeviceIdList();
    if (request.upIds.isEmpty()) {
        LumoDialog::showNotify(noPhonesNotice, NoticeType::error);
        co_return;
    }
    QPointer<DeviceEmpower> self(this);
    // An unticked agreement box means the consent dialog must answer true. Cancelling, closing it,
    // or the form going away while it is open ends the transfer here.
    if (!bar_->agreed()) {
        // Consenting here leaves the box as it is: the next transfer asks again.
        auto asked = DevicesTransferConfirmationDialog::show();
        const bool consented = co_await std::move(asked);
        if (!self || !consented) co_return;
    }
    // The field values are copied into the request here, and the request is captured by value, so
    // later edits cannot change what gets sent.
    request.mobile = accountEntry_.text;
    request.reset = resetFlag_;
    request.code = codeEntry_.text;
    request.ipTransfer = ipTransfer_;
    auto transferring = user_action::run<BaseResponse>(
        u"正在转移设备..."_s, [request] { return device_module::deviceTransfer(request); },
        [holder](const BaseResponse&) -> QCoro::Task<> {
            // Retitles the overlay of the transfer, which stays up until the phones are read again.
            const user_action::LoadingGuard updating(u"正在更新设备数据..."_s);
            auto sync = holder->syncDevicesData();
            co_await std::move(sync);
            if (!holder) co_return;
            // Re-initialises the tree in transfer mode from the data that was just synced, and
            // only then reports success.
            holder->init(DeviceTreeType::transfer);
            LumoDialog::showToast(u"转移成功"_s, true);
        });
    co_await std::move(transferring);
}

// Passes the dialog's tag, title, two tab titles, a page-change name, the transfer tree type, the
// starting tab and the preselected ids to the picker tab dialog, then starts it.
DeviceTransfer::DeviceTransfer(StateContainer& container, int initialPage, QSet<QString> preselected,
                               QWidget* parent)
    : PickerTabsDialog(container,
                       {tag,
                        u"转移管理"_s,
                        {u"设备转移"_s, u"转移记录"_s},
                        u"DeviceTransferChangePage"_s,
                        DeviceTreeType::transfer,
                        initialPage,
                        std::move(preselected)},
                       parent) {
    start();
}

QCoro::Task<> DeviceTransfer::show(StateContainer& container, int initialPage, QSet<QString> preselected) {
    return showOf<DeviceTransfer>(container, initialPage, std::move(preselected));
}

// The form is built new on each visit to tab 0. The records source is created once and kept by the
// dialog, so it outlives the pages. Each time the records page is rebuilt with opening false, the
// kept source is forced to fetch again.
QWidget* DeviceTransfer::buildPage(int index, bool opening) {
    if (index == 0) return new DeviceEmpower(container_, body());
    if (!source_) {
        source_ = new DevicesTransferRecordsDataSource(this);
    } else if (!opening) {
        source_->refresh(std::nullopt, QString(), true);
    }
    return new DevicesTransferRecords(source_, body());
}

DevicesTransferConfirmationDialog::DevicesTransferConfirmationDialog(QWidget* parent)
    : LumoDialogBox(
          [] {
              Options options;
              options.title = u"Tellura云手机转移协议"_s;
              options.width = 380;
              options.height = 290;
              // The close icon dismisses with false, so show reads it as a refusal.
              options.onClose = [] { LumoDialog::dismiss(tag, false); };
              return options;
          }(),
          new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 16, 24, 24);
    // The straight quote after the agreement's name is how the service words it.
    column->addWidget(account_links::linkedText(
        {{u"您正在转移云手机给他人，请您务必审慎阅读、充分理解“Tellura云手机转移协议\"条款，包括但不限于为了更好的向您提供服务您可阅读"_s,
          {}},
         {kAgreementName, kAgreementPage},
         {u"了解详细信息。如果您同意，请点击下面按钮开始接受我们的服务。"_s, {}}},
        14));
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new LumoTextButton(u"取消"_s, ButtonType::normal, body());
    agree_ = new LumoTextButton(u"同意并转移"_s, ButtonType::primary, body());
    for (LumoTextButton* button : {cancel_, agree_}) {
        button->setFixedSize(88, 32);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    cancel_->setOnTap([] { LumoDialog::dismiss(tag, false); });
    agree_->setOnTap([] { LumoDialog::dismiss(tag, true); });
}

// Resolves true only for "同意并转移". A missing result, such as when another dialog takes the tag,
// counts as false.
QCoro::Task<bool> DevicesTransferConfirmationDialog::show() {
    auto shown =
        LumoDialog::show([] { return static_cast<QWidget*>(new DevicesTransferConfirmationDialog); }, tag);
    const std::optional<QVariant> result = co_await std::move(shown);
    co_return result && result->toBool();
}
