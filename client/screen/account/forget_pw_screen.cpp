/*
 * Lays out the password-change dialog: a line naming where the code goes, the captcha and code
 * rows, two password fields and a submit button. Each field's change signal re-runs refreshSubmit,
 * so the button is enabled only while all three fields hold valid text. The code field's send
 * button calls _getForgetCode, which goes through the captcha controller. The submit button runs
 * _resetPasswd, which on success hands over to code_dialog::passwordChanged.
 */
#include "screen/account/forget_pw_screen.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/user_action.h"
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
    // Closing through the frame dismisses under the same tag that open() shows the dialog under.
    options.onClose = [] { LumoDialog::dismiss(ForgetPWScreen::tag); };
    return options;
}

}  // namespace

ForgetPWScreen::ForgetPWScreen(StateContainer& container, int route, QString mobile, QString email,
                               QWidget* parent)
    : CodeDialogBox(frame(), parent),
      container_(container),
      route_(route),
      mobile_(std::move(mobile)),
      email_(std::move(email)) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(30, 0, 30, 24);
    column->setSpacing(6);
    column->addWidget(code_dialog::label(QStringLiteral("您正在修改密码"), 20, true));
    column->addWidget(
        code_dialog::label(QStringLiteral("请进行安全验证"), 13, false, account_palette::caption));
    column->addSpacing(10);
    // Only the e-mail route shows the address; any other route value shows the mobile number.
    column->addWidget(route_ == code_dialog::emailRoute
                          ? code_dialog::routeLine(QStringLiteral("验证邮箱"), email_)
                          : code_dialog::routeLine(QStringLiteral("验证手机"), mobile_));
    column->addSpacing(10);

    // Adds a captcha row 60 px high; the send button's request is bound to this dialog.
    addCodeRows(column, 60, code_dialog::codeHint, [this] { return _getForgetCode(); });
    connect(code_, &LumoTextField::changed, this, [this] { refreshSubmit(); });

    LumoTextFieldParams password;
    password.hint = QStringLiteral("请输入密码");
    password_ = new PasswordLumoTextField(password, true);
    password_->setObjectName(QStringLiteral("passwordField"));
    connect(password_, &LumoTextField::changed, this, [this] { refreshSubmit(); });
    column->addWidget(password_);

    LumoTextFieldParams confirm;
    confirm.hint = QStringLiteral("请输入密码");
    // The confirmation field is valid only while it equals the password field's current text.
    confirm.validationRules = {code_dialog::sameTextAs(*password_, code_dialog::passwordMismatch)};
    confirm_ = new PasswordLumoTextField(confirm, true);
    confirm_->setObjectName(QStringLiteral("confirmField"));
    connect(confirm_, &LumoTextField::changed, this, [this] { refreshSubmit(); });
    column->addWidget(confirm_);

    column->addSpacing(16);
    submit_ = new LumoTextButton(QStringLiteral("确认修改"), ButtonType::primary);
    submit_->setObjectName(QStringLiteral("submitButton"));
    submit_->setOnTapAsync([this] { return _resetPasswd(); });
    column->addWidget(submit_);
    column->addStretch(1);

    // Sets the button's first state, which is disabled while the fields start empty.
    refreshSubmit();
}

void ForgetPWScreen::open(StateContainer& container, int route, QString mobile, QString email) {
    HiDefend::spawn(LumoDialog::show(
        [&container, route, mobile, email]() -> QWidget* {
            return new ForgetPWScreen(container, route, mobile, email);
        },
        tag));
}

void ForgetPWScreen::refreshSubmit() {
    // A field counts only when it has text and passes its own rules, so an empty field blocks the
    // button even when it has no rules.
    const auto ok = [](const LumoTextField* f) { return f->hasText() && f->isValid(); };
    submit_->setEnabled(ok(code_) && ok(password_) && ok(confirm_));
}

QCoro::Task<std::optional<bool>> ForgetPWScreen::_getForgetCode() {
    return code_request::run(
        *captcha_,
        [route = route_, mobile = mobile_](QString captchaCode, QString captchaToken) {
            return code_request::answered(
                user_module::getForgetCode(route, mobile, captchaToken, captchaCode));
        },
        [route = route_](const BaseResponse&) {
            LumoDialog::showNotify(code_dialog::sentMessage(route), NoticeType::success);
        });
}

QCoro::Task<> ForgetPWScreen::_resetPasswd() {
    // Compares again at tap time and stops with an error notice, sending nothing.
    if (password_->text() != confirm_->text()) {
        LumoDialog::showNotify(code_dialog::passwordMismatch, NoticeType::error);
        co_return;
    }
    // The success step keeps only the container, not this dialog, since passwordChanged dismisses
    // the dialog by its tag.
    StateContainer* container = &container_;
    auto action = user_action::run<BaseResponse>(
        QStringLiteral("正在修改密码..."),
        [request = RequestResetPw{code_->text(), password_->text()}, route = route_] {
            return code_request::answered(user_module::resetPw(request, route));
        },
        [container](const BaseResponse&) { return code_dialog::passwordChanged(*container); });
    co_await std::move(action);
}
