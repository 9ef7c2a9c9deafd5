/*
 * Builds the new-address step of an e-mail change: the address field, the captcha and code rows
 * from CodeDialogBox, and the bind button, which refreshBind enables only while both the address
 * and the code are valid. getCode sends a code to the typed address through code_request::run.
 * bind sends the code, the address and the unbind code given at construction through
 * user_action::run. On success the user data gets the new address, a toast is shown and the dialog
 * closes.
 */
#include "screen/account/bind_email_dialog.h"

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
    options.title = QStringLiteral("新邮箱绑定");
    options.width = code_dialog::width;
    options.height = code_dialog::height;
    options.onClose = [] { LumoDialog::dismiss(BindEmailDialog::tag); };
    return options;
}

}  // namespace

BindEmailDialog::BindEmailDialog(StateContainer& container, QString unbindCode, QWidget* parent)
    : CodeDialogBox(frame(), parent), container_(container), unbindCode_(std::move(unbindCode)) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(30, 20, 30, 24);
    column->setSpacing(6);
    column->addWidget(code_dialog::label(QStringLiteral("邮箱绑定"), 20, true));
    column->addWidget(code_dialog::label(QStringLiteral("绑定新邮箱"), 14, false, account_palette::caption));
    column->addSpacing(8);

    LumoTextFieldParams email;
    email.hint = QStringLiteral("请输入邮箱");
    email.clearIcon = LumoTextField::clearCross;
    email_ = new EmailLumoTextField(email);
    email_->setObjectName(QStringLiteral("emailField"));
    connect(email_, &LumoTextField::changed, this, [this](bool, const QString& text) {
        // The captcha was asked for the address before.
        if (text != emailText_) captcha_->clear();
        emailText_ = text;
        refreshBind();
    });
    column->addWidget(email_);

    addCodeRows(column, 60, code_dialog::codeHint, [this] { return getCode(); });
    connect(code_, &LumoTextField::changed, this, [this] { refreshBind(); });
    column->addSpacing(16);

    bind_ = new LumoTextButton(QStringLiteral("绑定"), ButtonType::primary);
    bind_->setObjectName(QStringLiteral("bindButton"));
    bind_->setOnTapAsync([this] { return bind(); });
    column->addWidget(bind_);
    column->addStretch(1);

    // Both fields start empty, so the bind button starts disabled.
    refreshBind();
}

void BindEmailDialog::open(StateContainer& container, QString unbindCode) {
    // LumoDialog::show's task is spawned rather than awaited, so open returns at once; the factory
    // holds container by reference, so it must outlive the dialog's creation.
    HiDefend::spawn(LumoDialog::show(
        [&container, unbindCode]() -> QWidget* { return new BindEmailDialog(container, unbindCode); }, tag));
}

void BindEmailDialog::refreshBind() {
    const auto ok = [](const LumoTextField* f) { return f->hasText() && f->isValid(); };
    bind_->setEnabled(ok(email_) && ok(code_));
}

QCoro::Task<std::optional<bool>> BindEmailDialog::getCode() {
    // An invalid or empty address is refused with a notice and false, before the captcha or any
    // request.
    if (!(email_->hasText() && email_->isValid())) {
        LumoDialog::showNotify(invalidAddress, NoticeType::error);
        co_return false;
    }
    auto request = code_request::run(
        *captcha_,
        [email = emailText_](QString captchaCode, QString captchaToken) {
            return user_module::getEmailBindCode(0, captchaCode, captchaToken, email);
        },
        [](const BaseResponse&) { LumoDialog::showToast(code_dialog::sentToEmail, true); });
    co_return co_await std::move(request);
}

QCoro::Task<> BindEmailDialog::bind() {
    StateContainer* container = &container_;
    // Copied once, so the request and the user-data update name the same address even if the field
    // changes meanwhile.
    const QString email = emailText_;
    auto action = user_action::run<BaseResponse>(
        QStringLiteral("正在绑定新邮箱..."),
        [code = code_->text(), email, unbindCode = unbindCode_] {
            return user_module::bindNewEmail(code, email, unbindCode);
        },
        [container, email](const BaseResponse&) -> QCoro::Task<> {
            // Only the email key of the user data is updated.
            container->get<UserDataNotifier>().updateUserData(Json{{"email", email.toStdString()}});
            LumoDialog::showToast(QStringLiteral("新邮箱绑定成功"), true);
            LumoDialog::dismiss(tag);
            co_return;
        });
    co_await std::move(action);
}
