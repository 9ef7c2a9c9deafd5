/*
 * Collects a real name and identity-card number, sends them to the service and, on success,
 * updates the user record held in UserDataNotifier. ensureRealNameAuthed checks that record first
 * and opens the dialog only when the status is not 1. Afterwards it accepts a true dismissal or
 * rechecks the record. The two fields' changed signals drive refreshButton, which enables the
 * submit button only for valid input while no request runs, and submit checks the same condition
 * again.
 */
#include "screen/user/real_name_auth_dialog.h"

#include "commons/network/request/utils/user_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/user_action.h"
#include "provider/user_data_notifier.h"
#include "screen/user/user_pages_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace style = user_pages_style;

namespace real_name_auth_dialog {

bool isIdCardNumber(const QString& text) {
    // Both alternatives are anchored, so any extra character makes the whole text fail; a 16-digit
    // text matches neither.
    static const QRegularExpression pattern(QStringLiteral("(^\\d{15}$)|(^\\d{17}[\\dXx]$)"));
    return pattern.match(text).hasMatch();
}

namespace {

// A missing user record counts as not registered, as does any status other than 1.
bool registered(StateContainer& context) {
    const auto& record = context.get<UserDataNotifier>().state().data;
    return record && record->realNameAuthStatus == 1;
}

// A number as it is, a text holding a decimal integer as that integer, anything else as no code.
std::optional<qint64> codeOf(const BaseResponse& answer) {
    // No code in the answer means no code, which submit treats as failure.
    if (!answer.code) return std::nullopt;
    const Json& code = *answer.code;
    if (code.is_number_integer()) return code.get<qint64>();
    if (code.is_number()) {
        const double number = code.get<double>();
        // Other numbers must be finite and below 9e18 in size before the cast, so it cannot
        // overflow; any fraction is cut toward zero, so 200.7 becomes 200.
        if (!std::isfinite(number) || std::abs(number) >= 9.0e18) return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (code.is_string()) {
        bool ok = false;
        // Text is trimmed and read in base 10, so " 200 " gives 200, while "2e2" or an empty text
        // gives no code.
        const qint64 value = QString::fromStdString(code.get<std::string>()).trimmed().toLongLong(&ok, 10);
        if (ok) return value;
    }
    return std::nullopt;
}

}  // namespace

QCoro::Task<bool> ensureRealNameAuthed(StateContainer& context) {
    // Already registered: no dialog is shown.
    if (registered(context)) co_return true;
    StateContainer* holders = &context;
    auto shown = LumoDialog::show([holders]() -> QWidget* { return new RealNameAuthDialog(*holders); },
                                  RealNameAuthDialog::tag);
    // Any result other than a true value, such as closing, false or no value, falls through to
    // rechecking the record, which submit may have updated.
    const std::optional<QVariant> result = co_await std::move(shown);
    if (result && result->toBool()) co_return true;
    co_return registered(context);
}

}  // namespace real_name_auth_dialog

namespace {

LumoDialogBox::Options frame() {
    LumoDialogBox::Options options;
    options.title = QStringLiteral("实名认证");
    options.width = 420;
    options.height = 320;
    // Dismisses with false, as the 关闭 button does, so ensureRealNameAuthed decides from the
    // record.
    options.onClose = [] { LumoDialog::dismiss(RealNameAuthDialog::tag, false); };
    return options;
}

}  // namespace

RealNameAuthDialog::RealNameAuthDialog(StateContainer& container, QWidget* parent)
    : LumoDialogBox(frame(), new QWidget, parent), container_(container) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 12, 24, 16);
    column->setSpacing(8);
    auto* notice = style::label(
        QStringLiteral(
            "据《中华人民共和国网络安全法》等网络安全相关法律法规规定，及按网监、公安等有关监管单位要求，"
            "云计算资源用户须完成用户实名认证。"),
        12, false, style::danger);
    notice->setWordWrap(true);
    // The legal notice is capped at four lines' height, and longer wrapped text is clipped.
    notice->setMaximumHeight(notice->fontMetrics().lineSpacing() * 4);
    column->addWidget(notice);

    LumoTextFieldParams name;
    name.hint = QStringLiteral("请输入真实姓名");
    name.maxLength = 20;
    name.inputFormatters = {input_filters::maxLength(20)};
    // Rejects names that are empty or only whitespace, and shows the hint text as the error.
    name.validationRules = {{[](const QString& text) { return !text.trimmed().isEmpty(); }, std::nullopt,
                             QStringLiteral("请输入真实姓名")}};
    name_ = new LumoTextField(name);
    column->addWidget(name_);

    LumoTextFieldParams idCard;
    idCard.hint = QStringLiteral("请输入身份证号码");
    idCard.maxLength = 18;
    // Only digits and x or X can be typed, up to 18 characters; where an X may stand is left to
    // isIdCardNumber.
    idCard.inputFormatters = {input_filters::allowOnly([](QChar c) {
                                  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                                         c == QLatin1Char('x') || c == QLatin1Char('X');
                              }),
                              input_filters::maxLength(18)};
    idCard.validationRules = {
        {&real_name_auth_dialog::isIdCardNumber, std::nullopt, QStringLiteral("请输入正确的身份证号码")}};
    idCard_ = new LumoTextField(idCard);
    column->addWidget(idCard_);
    column->addStretch();

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch();
    close_ = new LumoTextButton(QStringLiteral("关闭"), ButtonType::normal);
    close_->setFixedSize(88, 32);
    close_->setOnTap([] { LumoDialog::dismiss(tag, false); });
    submit_ = new LumoTextButton(QStringLiteral("实名登记"), ButtonType::primary);
    submit_->setFixedSize(88, 32);
    // The button receives submit's task, so the tap runs the whole registration.
    submit_->setOnTapAsync([this] { return submit(); });
    row->addWidget(close_);
    row->addWidget(submit_);
    row->addStretch();
    column->addLayout(row);

    connect(name_, &LumoTextField::changed, this, &RealNameAuthDialog::refreshButton);
    connect(idCard_, &LumoTextField::changed, this, &RealNameAuthDialog::refreshButton);
    // Brings the button in line with the fields' starting contents.
    refreshButton();
}

void RealNameAuthDialog::refreshButton() {
    const bool ready = name_->hasText() && name_->isValid() && idCard_->hasText() && idCard_->isValid();
    // Stays disabled while submitting_ is set, even when both fields are valid.
    submit_->setEnabled(ready && !submitting_);
}

QCoro::Task<> RealNameAuthDialog::submit() {
    const bool ready = name_->hasText() && name_->isValid() && idCard_->hasText() && idCard_->isValid();
    if (!ready || submitting_) co_return;
    // Disables the button before the first await, so a second tap during the request does nothing.
    submitting_ = true;
    refreshButton();
    user_action::LoadingGuard loading(QStringLiteral("正在实名登记..."));
    QPointer<RealNameAuthDialog> self(this);
    // The container is reached through this copy after the awaits, so it does not depend on the
    // dialog still existing.
    StateContainer* holders = &container_;
    const QString realName = name_->text().trimmed();
    const QString idCardNumber = idCard_->text().trimmed();
    bool done = false;
    try {
        auto registration = user_module::realNameAuth(realName, idCardNumber);
        const BaseResponse answer = co_await std::move(registration);
        // Only a code of exactly 200 counts as success; no code compares unequal and is a failure.
        // The service's message is shown, or a default text when the message is blank.
        if (real_name_auth_dialog::codeOf(answer) != 200) {
            const QString message = answer.msg.value_or(QString()).trimmed();
            LumoDialog::showToast(message.isEmpty() ? QStringLiteral("实名认证失败") : message, false);
        } else {
            // On success the user info is reloaded; if that fails, only a realNameAuthStatus of 1
            // is written, so registered still sees the account as registered.
            auto reload = user_module::userInfo();
            const UserInfoResponse user = co_await std::move(reload);
            auto& session = holders->get<UserDataNotifier>();
            if (user.code.succeeded() && user.data) {
                session.updateUserData(user.data->toJson());
            } else {
                session.updateUserData(Json{{"realNameAuthStatus", 1}});
            }
            LumoDialog::showToast(QStringLiteral("实名认证成功"), true);
            done = true;
        }
    } catch (...) {
        LumoDialog::showToast(user_action::failureText(std::current_exception()), false);
    }
    loading.close();
    // The dialog may have been dismissed during the awaits, so its state is reset only if it still
    // exists.
    if (self) {
        self->submitting_ = false;
        self->refreshButton();
    }
    // Dismissing with true lets ensureRealNameAuthed return true without rechecking the record.
    if (done) LumoDialog::dismiss(tag, true);
}
