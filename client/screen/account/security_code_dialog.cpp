/*
 * Sets the account's security code once a code sent by SMS or e-mail confirms the request. The
 * constructor reads the signed-in user once to choose the route and the line shown. It then lays
 * out the captcha and code rows, the security code and its repeat, a usage note and the submit
 * button. Every field change re-runs refreshSubmit. The send button goes through _getSecurityCode
 * and the captcha controller, and the submit button runs _modifySecurityCode.
 */
#include "screen/account/security_code_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/user_action.h"
#include "provider/user_data_notifier.h"
#include "screen/account/code_dialog_parts.h"
#include "screen/account/sms_captcha.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

LumoDialogBox::Options frame() {
    LumoDialogBox::Options options;
    options.title = QStringLiteral("安全码管理");
    options.width = code_dialog::width;
    options.height = code_dialog::height;
    options.onClose = [] { LumoDialog::dismiss(SecurityCodeDialog::tag); };
    return options;
}

ValidationRule securityCodePattern() {
    // Exactly six ASCII digits or letters; \z anchors the very end, so a trailing newline also
    // fails. Example: "a1B2c3" passes, while "a1B2c" and "a1B2c3d" fail.
    return ValidationRule{
        {}, QRegularExpression(QStringLiteral("^[0-9a-zA-Z]{6}\\z")), SecurityCodeDialog::patternMessage};
}

}  // namespace

SecurityCodeDialog::SecurityCodeDialog(StateContainer& container, QWidget* parent)
    : CodeDialogBox(frame(), parent) {
    const auto& user = container.get<UserDataNotifier>().state().data;
    // With no user data, both values are empty and the route falls back to SMS.
    const QString mobile = user ? user->mobile.value_or(QString()) : QString();
    const QString email = user ? user->email.value_or(QString()) : QString();
    // Example: isCheckEmail of 1 with an empty address still gives the SMS route; only 1 together
    // with an address gives the e-mail route.
    route_ =
        user && user->isCheckEmail == 1 && !email.isEmpty() ? code_dialog::emailRoute : code_dialog::smsRoute;
    const bool byEmail = route_ == code_dialog::emailRoute;

    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(30, 16, 30, 20);
    column->setSpacing(6);
    column->addWidget(byEmail ? code_dialog::routeLine(QStringLiteral("邮箱验证"), email)
                              : code_dialog::routeLine(QStringLiteral("手机验证"), mobile));
    column->addSpacing(8);

    // Adds a 44 px captcha row; the code field's hint follows the route.
    addCodeRows(column, 44, byEmail ? QStringLiteral("请输入邮箱验证码") : QStringLiteral("请输入手机验证码"),
                [this] { return _getSecurityCode(); });
    connect(code_, &LumoTextField::changed, this, [this] { refreshSubmit(); });

    LumoTextFieldParams securityCode;
    securityCode.hint = QStringLiteral("请输入安全码");
    securityCode.validationRules = {securityCodePattern()};
    securityCode_ = new NormalLumoTextField(securityCode);
    securityCode_->setObjectName(QStringLiteral("securityCodeField"));
    connect(securityCode_, &LumoTextField::changed, this, [this] { refreshSubmit(); });
    column->addWidget(securityCode_);

    LumoTextFieldParams repeat;
    repeat.hint = QStringLiteral("请再次输入安全码");
    // The repeat must match the pattern on its own and also equal the first field's current text.
    repeat.validationRules = {securityCodePattern(), code_dialog::sameTextAs(*securityCode_, mismatch)};
    repeat_ = new NormalLumoTextField(repeat);
    repeat_->setObjectName(QStringLiteral("repeatField"));
    connect(repeat_, &LumoTextField::changed, this, [this] { refreshSubmit(); });
    column->addWidget(repeat_);

    auto* note = code_dialog::label(
        QStringLiteral(
            "安全密码使用说明:\n"
            "1、默认账号注册后没有安全码，需要自己在本页面进行重置和修改；\n"
            "2、安全密码由6位数字或字母组成，请牢记你的安全密码，切勿将安全密码泄露给他人，"
            "避免你的云手机被盗而造成财产损失；\n"
            "3、当前安全密码所应用的功能：【授权云手机需要安全码验证】、【转移云手机需要安全码验证】。"),
        12, false, account_palette::caption);
    note->setObjectName(QStringLiteral("securityCodeNote"));
    // Word wrap lets the long usage note break across the dialog's width.
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);

    submit_ = new LumoTextButton(QStringLiteral("设置安全码"), ButtonType::primary);
    submit_->setObjectName(QStringLiteral("submitButton"));
    submit_->setFixedSize(140, 32);
    submit_->setOnTapAsync([this] { return _modifySecurityCode(); });
    column->addWidget(submit_, 0, Qt::AlignHCenter);

    refreshSubmit();
}

void SecurityCodeDialog::open(StateContainer& container) {
    HiDefend::spawn(
        LumoDialog::show([&container]() -> QWidget* { return new SecurityCodeDialog(container); }, tag));
}

void SecurityCodeDialog::refreshSubmit() {
    // A field counts only when it has text that passes its rules, so any empty field keeps the
    // button disabled.
    const auto ok = [](const LumoTextField* f) { return f->hasText() && f->isValid(); };
    submit_->setEnabled(ok(code_) && ok(securityCode_) && ok(repeat_));
}

QCoro::Task<std::optional<bool>> SecurityCodeDialog::_getSecurityCode() {
    return code_request::run(
        *captcha_,
        [route = route_](QString captchaCode, QString captchaToken) {
            // The route decides where the service sends the code; the captcha answer is passed on
            // with the request.
            return user_module::getMobileSecurityCode(route, captchaCode, captchaToken);
        },
        [route = route_](const BaseResponse&) {
            LumoDialog::showNotify(code_dialog::sentMessage(route), NoticeType::success);
        });
}

QCoro::Task<> SecurityCodeDialog::_modifySecurityCode() {
    // Checked again at tap time; a mismatch shows the notice and sends nothing.
    if (securityCode_->text() != repeat_->text()) {
        LumoDialog::showNotify(mismatch, NoticeType::error);
        co_return;
    }
    auto action = user_action::run<BaseResponse>(
        QStringLiteral("正在设置安全码..."),
        [route = route_, code = code_->text(), securityCode = securityCode_->text()] {
            return user_module::modifySecurityCode(route, code, securityCode);
        },
        [](const BaseResponse&) -> QCoro::Task<> {
            // The client keeps no security-code state: nothing else to refresh.
            LumoDialog::showToast(QStringLiteral("安全码设置成功"));
            // The dialog closes by its tag after the toast.
            LumoDialog::dismiss(tag);
            co_return;
        });
    co_await std::move(action);
}
