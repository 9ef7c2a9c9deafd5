/*
 * Builds the device-grant window. DeviceAuth is a tabbed picker dialog: its first page,
 * DeviceAuthCreate, is the form that grants the picked phones to another account, and its other
 * two pages list grant records from one shared data source. The form keeps its choices in members,
 * and every edit or tree change goes through _redraw, which syncs the radio boxes, what is shown
 * and the confirm button. _authDevice checks the agreement and the selection, sends the request,
 * and on success reloads devices, resets the tree and shows DeviceAuthSuccessDialog. The two small
 * dialogs close by dismissing their own tag.
 */
#include "screen/grants/device_auth.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/authorization_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/device_data_notifier.h"
#include "provider/device_tree_notifier.h"
#include "provider/user_action.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/grants/devices_auth_records.h"
#include "screen/grants/grant_form_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace grant_form_parts;

namespace {

// A duration field: whole days or hours, its unit after it.
LumoTextField* durationField(const QString& hint, const QString& unit, qint64 initial,
                             std::optional<int> maximum, std::function<void(qint64)> onNumber,
                             QWidget* parent) {
    // Fixed at 120 wide with a clear cross and the unit as a suffix label.
    LumoTextFieldParams params;
    params.hint = hint;
    params.width = 120;
    params.clearIcon = LumoTextField::clearCross;
    // The field starts from the member's current value, so the first redraw and the field agree.
    params.initialText = QString::number(initial);
    params.suffix = lumo_theme::plainLabel(unit, nullptr, 14);
    // Empty or unparsable text reports 0, so the member never keeps a stale number after the field
    // is cleared.
    params.onChanged = [onNumber = std::move(onNumber)](bool, const QString& text) {
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        onNumber(ok ? number : 0);
    };
    // Only zero and positive whole numbers are accepted, capped at `maximum` when one is given.
    return new NumericLumoTextField(params, {NumericType::positiveInteger, NumericType::zero}, maximum,
                                    parent);
}

}  // namespace

DeviceAuthCreate::DeviceAuthCreate(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    DeviceTreeNotifier& holder = container.get<DeviceTreeNotifier>();
    bar_ = new AgreementBar(
        u"《Tellura云手机授权协议》"_s,
        [] {
            HiDefend::spawn(openAgreement(
                u"authorization.html"_s, u"授权协议"_s,
                u"您正在授权他人操作云手机，请您务必审慎阅读、充分理解“Tellura云手机授权协议”条款，包括但不限于为了更好的向您提供服务您可阅读"_s));
        },
        u"确认授权"_s, this);
    // The tap is async, so the button waits for the whole grant flow.
    bar_->button()->setOnTapAsync([this] { return _authDevice(); });
    // formFrame supplies the device picker, the form widget and the column that the fields below
    // are added to.
    const FormFrame frame = formFrame(this, holder, bar_);
    picker_ = frame.picker;
    QWidget* form = frame.form;
    QVBoxLayout* fields = frame.fields;
    instructions_ = headingWithLink(
        u"被授权账号"_s, u"授权说明"_s,
        [] {
            HiDefend::spawn(
                LumoDialog::show([] { return static_cast<QWidget*>(new DevicesAuthInstructionsDialog); },
                                 DevicesAuthInstructionsDialog::tag));
        },
        form);
    fields->addWidget(instructions_);
    // storeInto keeps the latest entry, with its text and validity, in accountEntry_ and then
    // redraws, so the button follows the account field.
    account_ = grant_form_parts::accountField(u"请输入被授权方手机号或用户ID"_s,
                                              storeInto(&accountEntry_, [this] { _redraw(); }), form);
    fields->addWidget(account_);

    fields->addWidget(sectionTitle(u"授权时长"_s, form));
    auto* customRow = new QHBoxLayout;
    custom_ = new TapCircleBox(
        true, u"自定义时长"_s,
        [this] {
            // Tapping the box that is already chosen does nothing; otherwise the choice flips and
            // _redraw updates both boxes and the fields.
            if (customDuration_) return;
            customDuration_ = true;
            _redraw();
        },
        form);
    // Left as well as top: with the fields hidden the box would otherwise sit in the middle of the row.
    customRow->addWidget(custom_, 0, Qt::AlignTop | Qt::AlignLeft);
    duration_ = new QWidget(form);
    auto* durationColumn = new QVBoxLayout(duration_);
    durationColumn->setContentsMargins(0, 0, 0, 0);
    auto* numbers = new QHBoxLayout;
    daysField_ = durationField(
        u"请输入授权天数"_s, u"天"_s, days_, std::nullopt,
        [this](qint64 days) {
            days_ = days;
            _redraw();
        },
        duration_);
    // Hours are capped at 23, so a longer span is entered as days plus hours, for example 1 day
    // plus 23 hours.
    hoursField_ = durationField(
        u"请输入授权小时数"_s, u"小时"_s, hours_, 23,
        [this](qint64 hours) {
            hours_ = hours;
            _redraw();
        },
        duration_);
    numbers->addWidget(daysField_);
    numbers->addWidget(lumo_theme::plainLabel(u"+"_s, duration_, 14), 0, Qt::AlignTop);
    numbers->addWidget(hoursField_);
    durationColumn->addLayout(numbers);
    // The error line shown under the fields whenever _timeValid fails.
    shortLine_ = lumo_theme::plainLabel(shortMessage, duration_, 12, false, lumo_palette::fieldError);
    durationColumn->addWidget(shortLine_);
    customRow->addWidget(duration_, 1);
    fields->addLayout(customRow);
    residue_ = new TapCircleBox(
        false, u"全部剩余时长"_s,
        [this] {
            if (!customDuration_) return;
            customDuration_ = false;
            _redraw();
        },
        form);
    fields->addWidget(residue_);

    // The security code's entry is stored the same way as the account's, so it also gates the
    // button.
    code_ = addSecurityCode(fields, container, storeInto(&codeEntry_, [this] { _redraw(); }), form);

    rights_ = new QWidget(form);
    auto* rightsColumn = new QVBoxLayout(rights_);
    rightsColumn->setContentsMargins(0, 0, 0, 0);
    rightsColumn->addWidget(sectionTitle(u"Brimla云手机权限"_s, rights_));
    auto* rightsRow = new QHBoxLayout;
    control_ = new TapCircleBox(
        true, u"被授权方可控制"_s,
        [this] {
            // The two rights boxes act as a radio pair: only a change of choice redraws.
            if (canControl_) return;
            canControl_ = true;
            _redraw();
        },
        rights_);
    view_ = new TapCircleBox(
        false, u"被授权方仅查看"_s,
        [this] {
            if (!canControl_) return;
            canControl_ = false;
            _redraw();
        },
        rights_);
    rightsRow->addWidget(control_);
    rightsRow->addWidget(view_);
    rightsRow->addStretch(1);
    rightsColumn->addLayout(rightsRow);
    fields->addWidget(rights_);
    fields->addStretch(1);

    // Tree changes redraw the form, because whether the rights section shows depends on the tree's
    // supplier code.
    connect(&holder, &NotifierBase::changed, this, &DeviceAuthCreate::_redraw);
    // This first redraw makes the boxes, the shown parts and the disabled button match the default
    // members.
    _redraw();
}

void DeviceAuthCreate::_redraw() {
    custom_->setValue(customDuration_);
    residue_->setValue(!customDuration_);
    duration_->setVisible(customDuration_);
    shortLine_->setVisible(!_timeValid());
    control_->setValue(canControl_);
    view_->setValue(!canControl_);
    // The rights section is hidden for one supplier line, but canControl_ is still sent with the
    // request.
    rights_->setVisible(container_.get<DeviceTreeNotifier>().state().supplierCode != SupplierLine::huaweiyun);
    // The button needs a valid account, a valid time and a valid code; the agreement and the
    // selection are checked only on tap.
    bar_->button()->setEnabled(accountEntry_.valid && _timeValid() && codeEntry_.valid);
}

QCoro::Task<> DeviceAuthCreate::_authDevice() {
    // Without agreement, an error toast shows and nothing is sent.
    if (!bar_->agreed()) {
        LumoDialog::showNotify(agreementNotice, NoticeType::error);
        co_return;
    }
    // The holders may end with the session while the reload runs.
    QPointer<DeviceTreeNotifier> holder = &container_.get<DeviceTreeNotifier>();
    QPointer<DeviceDataNotifier> devices = &container_.get<DeviceDataNotifier>();
    DeviceAuthOther request;
    request.productIds = holder->state().selectedDeviceIdList();
    // An empty selection is refused before any request is made.
    if (request.productIds.isEmpty()) {
        LumoDialog::showNotify(noPhonesNotice, NoticeType::error);
        co_return;
    }
    request.mobile = accountEntry_.text;
    request.code = codeEntry_.text;
    // The hidden custom fields still make the hours when the whole remaining time is chosen.
    request.hour = days_ * 24 + hours_;
    request.isAuthorizedOperate = canControl_;
    // isResidue asks for the whole remaining time, while hour still carries the custom sum, so 2
    // days and 5 hours sends 53.
    request.isResidue = !customDuration_;
    // A guarded pointer lets the success step tell whether the form was deleted while the request
    // ran.
    QPointer<DeviceAuthCreate> self(this);
    auto granting = user_action::run<BaseResponse>(
        u"正在授权设备..."_s, [request] { return device_module::deviceAuthOther(request); },
        [self, holder, devices](const BaseResponse&) -> QCoro::Task<> {
            auto sync = devices->syncDevicesData();
            co_await std::move(sync);
            if (!holder) co_return;
            holder->init(DeviceTreeType::authorize);
            if (self && self->isVisible()) DeviceAuthSuccessDialog::open();
        });
    co_await std::move(granting);
}

DeviceAuth::DeviceAuth(StateContainer& container, int initialPage, QSet<QString> preselected, QWidget* parent)
    : PickerTabsDialog(container,
                       {tag,
                        u"授权管理"_s,
                        {u"发起授权"_s, u"授权中"_s, u"授权历史"_s},
                        u"DeviceAuthChangePage"_s,
                        DeviceTreeType::authorize,
                        initialPage,
                        std::move(preselected)},
                       parent) {
    // start() runs here, after the base class is fully built with this dialog's options.
    start();
}

QCoro::Task<> DeviceAuth::show(StateContainer& container, int initialPage, QSet<QString> preselected) {
    return showOf<DeviceAuth>(container, initialPage, std::move(preselected));
}

QWidget* DeviceAuth::buildPage(int index, bool opening) {
    // The form page is rebuilt each time, so its choices start from their defaults.
    if (index == 0) return new DeviceAuthCreate(container_, body());
    // Page 1 asks the source for kind 1 and page 2 for kind -1.
    const int kind = index == 1 ? 1 : -1;
    // One data source is shared by both record pages; it is created on the first build with that
    // page's kind.
    if (!source_) {
        source_ = new DevicesAuthRecordsDataSource(kind, this);
    } else if (!opening) {
        // Every change of records tab starts on the grants made, without a search.
        source_->refresh(kind, 0, QString(), std::nullopt, true);
    }
    return new DevicesAuthRecords(container_, source_, body());
}

DeviceAuthSuccessDialog::DeviceAuthSuccessDialog(QWidget* parent)
    : LumoDialogBox(
          [] {
              Options options;
              options.title = u"提示"_s;
              options.headerHeight = 40;
              options.headerColor = lumo_palette::white;
              options.width = 380;
              options.height = 240;
              // The close control dismisses by tag, the same way the confirm button does.
              options.onClose = [] { LumoDialog::dismiss(tag); };
              return options;
          }(),
          new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);
    auto* picture = new QLabel(body());
    // The picture is rendered at the screen's pixel ratio so it stays sharp on high-density
    // displays.
    picture->setPixmap(lumo_svg::render(u":/svg/auth_successful.svg"_s, QSize(64, 64), devicePixelRatioF()));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(lumo_theme::plainLabel(u"授权成功"_s, body(), 16, true), 0, Qt::AlignHCenter);
    column->addStretch(1);
    confirm_ = new LumoTextButton(u"我知道了"_s, ButtonType::primary, body());
    confirm_->setFixedSize(120, 32);
    confirm_->setOnTap([] { LumoDialog::dismiss(tag); });
    column->addWidget(confirm_, 0, Qt::AlignHCenter);
}

// The show task is spawned so that the caller, a success step, does not wait for the dialog to
// close.
void DeviceAuthSuccessDialog::open() {
    HiDefend::spawn(
        LumoDialog::show([] { return static_cast<QWidget*>(new DeviceAuthSuccessDialog); }, tag, true));
}

// The numbered lines are joined with newlines into one wrapped label.
const QStringList DevicesAuthInstructionsDialog::lines{
    u"1、将云手机授权至他人可能会造成云手机数据的丢失，账号盗用等信息安全风险；"_s,
    u"2、授权后对方将获取该云手机的控制、观看权限、可能会导致云手机在运行游戏、应用进程中断，以及云手机重启、恢复出厂等操作；"_s,
    u"3、授权过程中存在账号被盗取等相关安全风险，Tellura云不承担因授权发生的任何安全责任，请谨慎使用该功能；"_s,
    u"4、授权方与被授权方可以随时取消授权关系；"_s,
    u"5、最大被授权设备数量可能随时变更，授权数量超限会有相应提示；"_s,
    u"6、授权时长不可小于24小时。"_s,
};

DevicesAuthInstructionsDialog::DevicesAuthInstructionsDialog(QWidget* parent)
    : LumoDialogBox(
          [] {
              Options options;
              options.title = u"授权说明"_s;
              options.headerHeight = 64;
              options.width = 700;
              options.height = 300;
              options.onClose = [] { LumoDialog::dismiss(tag); };
              return options;
          }(),
          new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 16, 24, 24);
    auto* text = lumo_theme::plainLabel(lines.join(u'\n'), body(), 14);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
}
