/*
 * Builds the first step of an e-mail change: the bound address, the captcha and code rows from
 * CodeDialogBox, and a verify button enabled only while the code is valid. getCode asks for a code
 * without naming an address. verify checks the code through user_action::run and, on success,
 * opens BindEmailDialog with the unbind code from the answer and then closes this dialog.
 */
#include "screen/account/check_email_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/model/email_check.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/user_action.h"
#include "screen/account/bind_email_dialog.h"
#include "screen/account/code_dialog_parts.h"
#include "screen/account/sms_captcha.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

LumoDialogBox::Options frame(const QString& title, const QString& tag) {
    LumoDialogBox::Options options;
    options.title = title;
    options.width = code_dialog::width;
    options.height = code_dialog::height;
    // The tag is copied into the close action, so the action does not refer to the caller's
    // string.
    options.onClose = [tag] { LumoDialog::dismiss(tag); };
    return options;
}

}  // namespace

CheckEmailDialog::CheckEmailDialog(StateContainer& container, QString email, QWidget* parent)
    : CodeDialogBox(frame(QStringLiteral("旧邮箱验证"), tag), parent), container_(container) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(30, 20, 30, 24);
    column->setSpacing(6);
    column->addWidget(code_dialog::label(QStringLiteral("现有邮箱验证"), 20, true));
    column->addSpacing(8);
    column->addWidget(code_dialog::label(QStringLiteral("邮箱验证"), 14, false, account_palette::caption));
    auto* address = code_dialog::label(email, 22, true);
    address->setObjectName(QStringLiteral("boundEmail"));
    column->addWidget(address);
    column->addSpacing(8);

    addCodeRows(column, 60, code_dialog::codeHint, [this] { return getCode(); });
    column->addSpacing(16);

    verify_ = new LumoTextButton(QStringLiteral("验证"), ButtonType::primary);
    verify_->setObjectName(QStringLiteral("verifyButton"));
    // Starts disabled; changes in the code field enable it once the code is valid.
    verify_->setEnabled(false);
    verify_->setOnTapAsync([this] { return verify(); });
    connect(code_, &LumoTextField::changed, this,
            [this] { verify_->setEnabled(code_->hasText() && code_->isValid()); });
    column->addWidget(verify_);
    column->addStretch(1);
}

void CheckEmailDialog::open(StateContainer& container, QString email) {
    // The dialog is shown without waiting; container is held by reference, so it must outlive the
    // dialog's creation.
    HiDefend::spawn(LumoDialog::show(
        [&container, email]() -> QWidget* { return new CheckEmailDialog(container, email); }, tag));
}

QCoro::Task<std::optional<bool>> CheckEmailDialog::getCode() {
    // The service mails the address bound now; the request names none.
    return code_request::run(
        *captcha_,
        [](QString captchaCode, QString captchaToken) {
            return user_module::getEmailBindCode(1, captchaCode, captchaToken);
        },
        [](const BaseResponse&) { LumoDialog::showToast(code_dialog::sentToEmail, true); });
}

QCoro::Task<> CheckEmailDialog::verify() {
    StateContainer* container = &container_;
    auto action = user_action::run<BaseResponse>(
        QStringLiteral("正在验证原邮箱..."),
        [code = code_->text()] { return user_module::checkOldEmail(code); },
        [container](const BaseResponse& answer) -> QCoro::Task<> {
            // A reply without data or without an unbind code gives an empty unbind code, and the
            // bind dialog still opens.
            const QString unbindCode =
                EmailCheckData::fromJson(answer.data.value_or(Json())).unbindCode.value_or(QString());
            // The bind dialog is opened before this one is dismissed.
            BindEmailDialog::open(*container, unbindCode);
            LumoDialog::dismiss(tag);
            co_return;
        });
    co_await std::move(action);
}
