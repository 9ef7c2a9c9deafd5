/*
 * Builds the dialog that turns new-device login verification on or off: a heading, the email or
 * mobile line for the chosen route, the code rows, a submit button and notes whose wording depends
 * on the current state. addCodeRows wires the send action to _getVerificationCode, which asks the
 * service to send a code for the route through the captcha. Submit stays disabled until the code
 * field holds valid text; it then runs _verification. On success, the user data notifier gets the
 * new secondVerifyStatus and the dialog is dismissed with true; the close cross dismisses it with
 * false.
 */
#include "screen/account/verification_config_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/user_action.h"
#include "provider/user_data_notifier.h"
#include "screen/account/code_dialog_parts.h"
#include "screen/account/sms_captcha.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

LumoDialogBox::Options frame() {
    LumoDialogBox::Options options;
    options.headerColor = lumo_palette::white;
    options.width = code_dialog::width;
    options.height = code_dialog::height;
    // The close cross dismisses with false, while a successful switch dismisses with true, so
    // whoever waits on the tag can tell the two apart.
    options.onClose = [] { LumoDialog::dismiss(VerificationConfigDialog::tag, false); };
    return options;
}

const QColor kNoteGrey(0x99, 0x99, 0x99);
const QColor kNoteRed(0xFF, 0x29, 0x29);

}  // namespace

VerificationConfigDialog::VerificationConfigDialog(StateContainer& container, int route, QString mobile,
                                                   QString email, bool verificationOn, QWidget* parent)
    : CodeDialogBox(frame(), parent), container_(container), route_(route), on_(verificationOn) {
    // Only the email route shows the email line; any other route value shows the mobile line.
    const bool byEmail = route_ == code_dialog::emailRoute;
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(30, 0, 30, 20);
    column->setSpacing(6);
    auto* heading = code_dialog::label(title(), 20, true);
    heading->setObjectName(QStringLiteral("verificationTitle"));
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    column->addSpacing(12);
    column->addWidget(byEmail ? code_dialog::routeLine(QStringLiteral("邮箱验证"), email)
                              : code_dialog::routeLine(QStringLiteral("手机验证"), mobile));
    column->addSpacing(8);

    addCodeRows(column, 44, code_dialog::codeHint, [this] { return _getVerificationCode(); });
    column->addSpacing(16);

    // The label names the action the button will take: "关闭" while verification is on now, "开启"
    // while it is off.
    submit_ = new LumoTextButton(on_ ? QStringLiteral("关闭") : QStringLiteral("开启"), ButtonType::primary);
    submit_->setObjectName(QStringLiteral("submitButton"));
    submit_->setEnabled(false);
    submit_->setOnTapAsync([this] { return _verification(); });
    // The check runs on every edit, so clearing the field or typing an invalid code disables
    // submit again.
    connect(code_, &LumoTextField::changed, this,
            [this] { submit_->setEnabled(code_->hasText() && code_->isValid()); });
    column->addWidget(submit_);
    column->addStretch(1);

    auto* notes = new QWidget;
    notes->setObjectName(QStringLiteral("verificationNotes"));
    auto* lines = new QVBoxLayout(notes);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    const auto note = [&](const QString& text, QColor colour) {
        auto* shown = code_dialog::label(text, 12, false, colour, notes);
        shown->setWordWrap(true);
        lines->addWidget(shown);
    };
    note(QStringLiteral("开关说明："), kNoteGrey);
    // Turning off shows two numbered notes and turning on shows three; in both cases the last note
    // is red because it warns about consequences.
    if (on_) {
        note(QStringLiteral("1、关闭开关需要进行一次验证码验证；"), kNoteGrey);
        note(QStringLiteral(
                 "2、关闭开关后，您的账号在任何设备上登录将不需要进行二次验证，历史信任设备数据被清空，"
                 "为了您的账号安全，请谨慎操作！"),
             kNoteRed);
    } else {
        note(QStringLiteral("1、开启开关需要进行一次验证码验证；"), kNoteGrey);
        note(QStringLiteral("2、开启开关后，您的账号在新设备上首次登录需要进行二次验证；"), kNoteGrey);
        note(QStringLiteral("3、开启开关后，本账号在其他客户端会立即下线，请谨慎操作。"), kNoteRed);
    }
    column->addWidget(notes);
}

void VerificationConfigDialog::open(StateContainer& container, int route, QString mobile, QString email,
                                    bool verificationOn) {
    // The factory holds copies of the strings and flag, but only a reference to the container, so
    // the container must outlive the dialog.
    HiDefend::spawn(LumoDialog::show(
        [&container, route, mobile, email, verificationOn]() -> QWidget* {
            return new VerificationConfigDialog(container, route, mobile, email, verificationOn);
        },
        tag));
}

QString VerificationConfigDialog::title() const {
    // For example, with on_ true the title reads "关闭新设备登录验证".
    return (on_ ? QStringLiteral("关闭") : QStringLiteral("开启")) + QStringLiteral("新设备登录验证");
}

QCoro::Task<std::optional<bool>> VerificationConfigDialog::_getVerificationCode() {
    return code_request::run(
        *captcha_,
        [route = route_, on = on_](QString captchaCode, QString captchaToken) {
            return user_module::getSetVerificationCode(route, on ? 1 : 0, captchaCode, captchaToken);
        },
        [route = route_](const BaseResponse&) {
            LumoDialog::showNotify(code_dialog::sentMessage(route), NoticeType::success);
        });
}

QCoro::Task<> VerificationConfigDialog::_verification() {
    // The service's status: 0 is on, 1 is off; the switch turns it over.
    const int next = on_ ? 1 : 0;
    // The success handler captures the container pointer and next rather than this, and it uses
    // nothing from this after the dismiss, which can close the dialog.
    StateContainer* container = &container_;
    auto action = user_action::run<BaseResponse>(
        QStringLiteral("正在验证..."),
        [on = on_, code = code_->text()] { return user_module::setVerification(on ? 1 : 0, code); },
        [container, next](const BaseResponse&) -> QCoro::Task<> {
            // Worked through: with on_ true, setVerification gets 1 and the stored
            // secondVerifyStatus becomes 1, which is off; with on_ false, both are 0.
            container->get<UserDataNotifier>().updateUserData(Json{{"secondVerifyStatus", next}});
            LumoDialog::dismiss(tag, true);
            co_return;
        });
    co_await std::move(action);
}
