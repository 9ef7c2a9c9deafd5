/*
 * Lays out a centred column for the second sign-in check: a heading, the route and its address,
 * the captcha field, the code field and the verify button. The route comes from the order when the
 * page is built, 1 for e-mail and 0 for mobile, so the code request and the verification use the
 * same route. The code field's button runs _getVerificationCode through code_request::run with the
 * page's captcha controller. The verify button runs _verification, which hands a SignInFlow to
 * sign_in_flow::run. The captcha controller is a child of the page and is disposed in the
 * destructor.
 */
#include "screen/account/account_second_verify.h"

#include "commons/network/request/utils/user_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/global_data_notifier.h"
#include "screen/account/code_dialog_parts.h"
#include "screen/account/sign_in_flow.h"
#include "screen/account/sms_captcha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Width of the centred column; the address line also uses it to work out how much room is left for
// the elided address.
constexpr int kColumnWidth = 280;
constexpr int kRowHeight = 60;

// The verification answer as an envelope; a transport failure is one without code or message.
QCoro::Task<BaseResponse> verified(int route, QString mobile, QString code) {
    auto task = user_module::verification(route, std::move(mobile), std::move(code));
    ApiResponse<BaseResponse> answer = co_await std::move(task);
    // A completed reply with data gives that data and anything else a default-constructed
    // BaseResponse, so the sign-in flow gets a BaseResponse either way.
    if (answer.isCompleted() && answer.data) co_return std::move(*answer.data);
    co_return BaseResponse{};
}

}  // namespace

AccountSecondVerify::AccountSecondVerify(StateContainer& container, SecondVerifyOrder order, QWidget* parent)
    : LumoDialogBox(accountPageFrame([] { LumoDialog::dismiss(AccountSecondVerify::tag, false); }),
                    new QWidget, parent),
      container_(container),
      order_(std::move(order)),
      captcha_(new SmsCaptchaController(this)) {
    // Stretches on both sides keep the fixed-width column centred in the body however wide the
    // body is.
    auto* outer = new QHBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(body());
    column->setFixedWidth(kColumnWidth);
    outer->addStretch();
    outer->addWidget(column);
    outer->addStretch();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(code_dialog::label(QStringLiteral("您正在新设备上登录"), 22, true,
                                         lumo_palette::normalLabel, column));
    layout->addSpacing(6);
    layout->addWidget(code_dialog::label(QStringLiteral("请进行第二次安全验证"), 12, false,
                                         lumo_palette::secondaryText, column));
    layout->addSpacing(24);

    auto* routeLine = new QHBoxLayout;
    routeLine->setSpacing(12);
    routeLabel_ = code_dialog::label(emailRoute() ? QStringLiteral("验证邮箱") : QStringLiteral("验证手机"),
                                     14, false, lumo_palette::secondaryText, column);
    routeLabel_->setObjectName(QStringLiteral("routeLabel"));
    // On the e-mail route with no e-mail in the order, the address is empty.
    const QString address = emailRoute() ? order_.email.value_or(QString()) : order_.mobile;
    addressLabel_ = code_dialog::label(address, 14, false, lumo_palette::normalLabel, column);
    addressLabel_->setObjectName(QStringLiteral("addressLabel"));
    // The tooltip keeps the whole address, since the label text set below may be elided.
    addressLabel_->setToolTip(address);
    // One line, cut with an ellipsis when it does not fit beside its label.
    const int room = kColumnWidth - routeLabel_->sizeHint().width() - routeLine->spacing();
    addressLabel_->setText(QFontMetrics(addressLabel_->font()).elidedText(address, Qt::ElideRight, room));
    routeLine->addWidget(routeLabel_);
    routeLine->addWidget(addressLabel_, 1);
    layout->addLayout(routeLine);
    layout->addSpacing(16);

    captchaField_ = new SmsCaptchaField(*captcha_, kRowHeight, column);
    captchaField_->setObjectName(QStringLiteral("captchaField"));
    layout->addWidget(captchaField_);

    LumoTextFieldParams code;
    code.hint = QStringLiteral("请输入6位数字验证码");
    // Keeps the typed code and its validity; the verify button is enabled only while the code is
    // valid.
    code.onChanged = [this](bool valid, const QString& typed) {
        code_ = typed;
        codeValid_ = valid;
        verifyButton_->setEnabled(codeValid_);
    };
    auto* codeRow = new QWidget(column);
    codeRow->setFixedHeight(kRowHeight);
    auto* codeLayout = new QVBoxLayout(codeRow);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    // The button is created before the code field, so it exists before the field's onChanged
    // callback, which dereferences verifyButton_, can report a change.
    verifyButton_ = new LumoTextButton(QStringLiteral("验证"), ButtonType::primary, column);
    verifyButton_->setObjectName(QStringLiteral("verifyButton"));
    verifyButton_->setFixedHeight(40);
    // Disabled until the code field reports a valid code.
    verifyButton_->setEnabled(false);
    verifyButton_->setOnTapAsync([this] { return _verification(); });
    codeField_ = new CodeLumoTextField(
        std::move(code), [this] { return _getVerificationCode(); }, codeRow);
    codeField_->setObjectName(QStringLiteral("codeField"));
    codeLayout->addWidget(codeField_, 0, Qt::AlignTop);
    layout->addWidget(codeRow);
    layout->addSpacing(12);
    layout->addWidget(verifyButton_);
    layout->addStretch();
}

AccountSecondVerify::~AccountSecondVerify() {
    // Disposes the captcha controller while the page is still whole; as a child of the page,
    // QObject deletes it only afterwards.
    captcha_->dispose();
}

QCoro::Task<std::optional<bool>> AccountSecondVerify::_getVerificationCode() {
    // The route and the order's addresses are copied into the send callback, so it does not read
    // the page.
    const int route = this->route();
    code_request::Send send = [route, email = order_.email, mobile = order_.mobile](QString captchaCode,
                                                                                    QString captchaToken) {
        return user_module::getVerificationCode(route, captchaCode, captchaToken, email, mobile);
    };
    // Route 1 reports that the code went to the mailbox; any other route reports that it went to
    // the phone.
    code_request::OnSent onSent = [route](const BaseResponse&) {
        LumoDialog::showNotify(route == 1 ? QStringLiteral("验证码已发送至您的邮箱，请注意查收")
                                          : QStringLiteral("验证码已发送至您的手机，请注意查收"),
                               NoticeType::success);
    };
    auto task = code_request::run(*captcha_, std::move(send), std::move(onSent));
    co_return co_await std::move(task);
}

QCoro::Task<> AccountSecondVerify::_verification() {
    SignInFlow flow;
    flow.container = &container_;
    flow.page = this;
    flow.account = order_.mobile;
    flow.loadingText = QStringLiteral("正在验证...");
    flow.loadingFirst = true;
    // The code is copied when the button is tapped, so typing while the request runs does not
    // change what is sent.
    flow.request = [route = route(), mobile = order_.mobile, code = code_] {
        return verified(route, mobile, code);
    };
    // Unlike the password login, the password is remembered before the user record is asked for.
    flow.afterToken = [holders = &container_, mobile = order_.mobile,
                       password = order_.password](const QString&) {
        // The order's password is stored for the mobile number only when remember-me is set,
        // through GlobalDataNotifier's update.
        if (!settings::get(settings::rememberMe)) return;
        holders->get<GlobalDataNotifier>().update(
            [&] { return settings::storeUserPassword(mobile, password); });
    };
    flow.afterSync = [holders = &container_, mobile = order_.mobile](const QString& token) {
        // The new token is stored for the mobile number only when auto-login is set.
        if (!settings::get(settings::autoLogin)) return;
        holders->get<GlobalDataNotifier>().update([&] { return settings::storeUserToken(mobile, token); });
    };
    flow.checkExpiry = false;
    flow.closeTag = tag;
    auto task = sign_in_flow::run(std::move(flow));
    co_await std::move(task);
}
