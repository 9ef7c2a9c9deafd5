#pragma once

#include "commons/widgets/lumo_dialog_box.h"
#include "screen/account/account_correlation_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class CodeLumoTextField;
class LumoTextButton;
class QLabel;
class SmsCaptchaController;
class SmsCaptchaField;
class StateContainer;

// The page that asks a new device for a second code after the service refused a password login with
// 110. The code goes to the e-mail address (isCheckEmail 1) or else to the mobile number; an accepted
// code signs the account in.
class AccountSecondVerify : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("verificationDialog");

    AccountSecondVerify(StateContainer& container, SecondVerifyOrder order, QWidget* parent = nullptr);
    ~AccountSecondVerify() override;

    bool emailRoute() const { return order_.isCheckEmail == 1; }

    // "获取验证码"; false when no code was sent (no countdown).
    QCoro::Task<std::optional<bool>> _getVerificationCode();
    // "验证": checks the code and completes the sign-in.
    QCoro::Task<> _verification();

  private:
    int route() const { return emailRoute() ? 1 : 0; }

    StateContainer& container_;
    SecondVerifyOrder order_;
    QString code_;
    bool codeValid_ = false;

    SmsCaptchaController* captcha_ = nullptr;
    QLabel* routeLabel_ = nullptr;
    QLabel* addressLabel_ = nullptr;
    SmsCaptchaField* captchaField_ = nullptr;
    CodeLumoTextField* codeField_ = nullptr;
    LumoTextButton* verifyButton_ = nullptr;
};
