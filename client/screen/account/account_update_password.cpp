/*
 * Builds the page for resetting a forgotten password: a notice strip, the mobile number, the
 * captcha field, the code field, and the new password with its confirmation. Every field change
 * calls refreshSubmit, which enables the submit button only while all four fields hold valid text.
 * Asking for a code runs code_request::run with the page's captcha controller. A successful answer
 * sets route_ and, on the e-mail route, shows the address in the notice strip. Submitting sends
 * the code, number, new password and route_ through user_action::run, and on success hands over to
 * code_dialog::passwordChanged.
 */
#include "screen/account/account_update_password.h"

#include "commons/network/request/utils/user_module.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/user_action.h"
#include "screen/account/code_dialog_parts.h"
#include "screen/account/sms_captcha.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A 440 by 500 frame with a white header; closing it dismisses the page under its tag.
LumoDialogBox::Options frame() {
    LumoDialogBox::Options options;
    options.headerColor = lumo_palette::white;
    options.width = 440;
    options.height = 500;
    options.onClose = [] { LumoDialog::dismiss(AccountUpdatePassword::tag, false); };
    return options;
}

}  // namespace

AccountUpdatePassword::AccountUpdatePassword(StateContainer& container, QWidget* parent)
    : LumoDialogBox(frame(), new QWidget, parent),
      container_(container),
      captcha_(new SmsCaptchaController(this)) {
    auto* page = new QVBoxLayout(body());
    page->setContentsMargins(0, 0, 0, 24);
    page->setSpacing(0);
    auto* columnWidget = new QWidget(body());
    columnWidget->setFixedWidth(280);
    page->addWidget(columnWidget, 0, Qt::AlignHCenter);
    page->addStretch(1);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    column->addWidget(code_dialog::label(QStringLiteral("修改密码"), 22, true, account_palette::heading));
    column->addWidget(code_dialog::label(QStringLiteral("密码必须是8-20位包含大小写英文字母、数字组合"), 12,
                                         false, account_palette::caption));

    // The slot has a fixed height, so showing or hiding the notice does not move the fields below
    // it.
    auto* noticeSlot = new QWidget(columnWidget);
    noticeSlot->setFixedHeight(40);
    auto* noticeRow = new QVBoxLayout(noticeSlot);
    noticeRow->setContentsMargins(0, 6, 0, 6);
    noticeLabel_ = code_dialog::label(QString(), 12, false, account_palette::noticeText, noticeSlot);
    noticeLabel_->setObjectName(QStringLiteral("resetNotice"));
    noticeLabel_->setAlignment(Qt::AlignCenter);
    // Auto-fill, together with the Window colour set below, gives the notice its filled strip.
    noticeLabel_->setAutoFillBackground(true);
    QPalette strip = noticeLabel_->palette();
    strip.setColor(QPalette::Window, account_palette::noticeFill);
    noticeLabel_->setPalette(strip);
    noticeLabel_->hide();
    noticeRow->addWidget(noticeLabel_);
    column->addWidget(noticeSlot);

    LumoTextFieldParams mobile;
    mobile.hint = QStringLiteral("请输入手机号");
    mobile.clearIcon = LumoTextField::clearCross;
    mobile_ = new MobileLumoTextField(mobile, columnWidget);
    mobile_->setObjectName(QStringLiteral("phoneField"));
    connect(mobile_, &LumoTextField::changed, this, [this](bool, const QString& text) {
        // Only a different number clears the captcha, so a captcha passed for one number is not
        // carried over to another; any edit also hides the notice.
        if (text != mobileText_) captcha_->clear();
        mobileText_ = text;
        setNotice(QString());
        refreshSubmit();
    });
    column->addWidget(mobile_);

    captchaField_ = new SmsCaptchaField(*captcha_, 60, columnWidget);
    captchaField_->setObjectName(QStringLiteral("captchaField"));
    column->addWidget(captchaField_);

    LumoTextFieldParams code;
    code.hint = code_dialog::codeHint;
    code_ = new CodeLumoTextField(
        code, [this] { return _getResetCode(); }, columnWidget);
    code_->setObjectName(QStringLiteral("codeField"));
    connect(code_, &LumoTextField::changed, this, [this] { refreshSubmit(); });
    column->addWidget(code_);

    LumoTextFieldParams password;
    password.hint = QStringLiteral("请输入新密码");
    password_ = new PasswordLumoTextField(password, true, columnWidget);
    password_->setObjectName(QStringLiteral("passwordField"));
    connect(password_, &LumoTextField::changed, this, [this] { refreshSubmit(); });
    column->addWidget(password_);

    LumoTextFieldParams confirm;
    confirm.hint = QStringLiteral("请确认新密码");
    // The confirmation is invalid while it differs from the new password, which keeps submit
    // disabled.
    confirm.validationRules = {code_dialog::sameTextAs(*password_, code_dialog::passwordMismatch)};
    confirm_ = new PasswordLumoTextField(confirm, true, columnWidget);
    confirm_->setObjectName(QStringLiteral("confirmField"));
    connect(confirm_, &LumoTextField::changed, this, [this] { refreshSubmit(); });
    column->addWidget(confirm_);

    column->addSpacing(16);
    submit_ = new LumoTextButton(QStringLiteral("确认修改"), ButtonType::primary, columnWidget);
    submit_->setObjectName(QStringLiteral("submitButton"));
    submit_->setOnTapAsync([this] { return _resetPasswd(); });
    column->addWidget(submit_);
    // The fields start with no text, so submit starts disabled.
    refreshSubmit();
}

AccountUpdatePassword::~AccountUpdatePassword() {
    captcha_->dispose();
}

void AccountUpdatePassword::setNotice(const QString& text) {
    // An empty text hides the strip; notice_ keeps the text for notice().
    notice_ = text;
    noticeLabel_->setText(text);
    noticeLabel_->setVisible(!text.isEmpty());
}

void AccountUpdatePassword::refreshSubmit() {
    // A field counts as valid once something valid has been typed into it.
    const auto ok = [](const LumoTextField* f) { return f->hasText() && f->isValid(); };
    submit_->setEnabled(ok(mobile_) && ok(code_) && ok(password_) && ok(confirm_));
}

QCoro::Task<std::optional<bool>> AccountUpdatePassword::_getResetCode() {
    // An invalid or empty number is refused before the captcha is touched, and returning false
    // starts no countdown.
    if (!(mobile_->hasText() && mobile_->isValid())) {
        LumoDialog::showNotify(QStringLiteral("请输入有效的手机号码"), NoticeType::error);
        co_return false;
    }
    // The callbacks may run after the page has closed, so they reach it through a guarded pointer
    // and skip the page updates once it is gone; the request itself still goes out.
    QPointer<AccountUpdatePassword> self(this);
    // The number is copied now, so the request uses the number that was valid when the code was
    // asked for.
    const QString mobile = mobileText_;
    auto request = code_request::run(
        *captcha_,
        [self, mobile](QString captchaCode, QString captchaToken) {
            if (self) self->setNotice(QString());
            return code_request::answered(user_module::getResetCode(mobile, captchaCode, captchaToken));
        },
        [self](const BaseResponse& answer) {
            if (!self) return;
            // Missing or non-object data gives null for every key, which selects the SMS route and
            // no notice. For example, {"isCheckEmail":1} with no email gives the e-mail route and
            // a notice with an empty address, while {"isCheckEmail":"1"} does not equal Json(1)
            // and gives the SMS route.
            const Json data = answer.data.value_or(Json());
            const auto at = [&](const char* key) {
                return data.is_object() && data.contains(key) ? data[key] : Json();
            };
            // Set for each sent code, so the reset uses the route of the latest code.
            self->route_ = at("isCheckEmail") == Json(1) ? code_dialog::emailRoute : code_dialog::smsRoute;
            if (self->route_ == code_dialog::emailRoute) {
                const Json email = at("email");
                self->setNotice(
                    QStringLiteral("验证码已发送至：") +
                    (email.is_string() ? QString::fromStdString(email.get<std::string>()) : QString()));
            }
        });
    co_return co_await std::move(request);
}

QCoro::Task<> AccountUpdatePassword::_resetPasswd() {
    // A mismatch is refused with a notice before any request is made.
    if (password_->text() != confirm_->text()) {
        LumoDialog::showNotify(code_dialog::passwordMismatch, NoticeType::error);
        co_return;
    }
    // The success callback holds the container, not the page, so it does not depend on the page
    // once the request is made.
    StateContainer* container = &container_;
    auto action = user_action::run<BaseResponse>(
        QStringLiteral("正在修改密码..."),
        [code = code_->text(), mobile = mobileText_, password = password_->text(), route = route_] {
            return code_request::answered(user_module::resetPsw(code, mobile, password, route));
        },
        [container](const BaseResponse&) { return code_dialog::passwordChanged(*container); });
    co_await std::move(action);
}
