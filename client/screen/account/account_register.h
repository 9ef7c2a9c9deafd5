#pragma once

#include "commons/widgets/lumo_dialog_box.h"
#include "screen/account/agreement_line.h"

#include <QCoro/QCoroTask>

#include <optional>

class CodeLumoTextField;
class LumoCheckbox;
class LumoFieldIconButton;
class LumoTextButton;
class MobileLumoTextField;
class NormalLumoTextField;
class PasswordLumoTextField;
class QHBoxLayout;
class QLabel;
class SmsCaptchaController;
class SmsCaptchaField;
class StateContainer;

// The registration page of the account dialog: mobile number, SMS code, password and an optional
// invitation code, the agreement line and "注册". A registration does not sign in: on success the
// login dialog opens in its place.
class AccountRegister : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("registerDialog");
    static constexpr int invitationLength = 5;
    static inline const QString invitationMessage = QStringLiteral("邀请码须为5位或留空");

    explicit AccountRegister(StateContainer& container, QWidget* parent = nullptr);
    ~AccountRegister() override;

    // Valid when empty or exactly five user-perceived characters long.
    static bool isInvitationCode(const QString& text);

    bool agreed() const { return agreement_->agreed(); }

    // "注册": the agreement first, then the registration.
    QCoro::Task<> pressRegister();
    // "获取验证码"; false when no code was sent (no countdown).
    QCoro::Task<std::optional<bool>> _getRegisterCode();

  private:
    QWidget* _invitationSuffix();
    void _refreshButton();
    QCoro::Task<> _register();

    StateContainer& container_;
    QString mobile_;
    bool mobileValid_ = false;
    QString code_;
    bool codeValid_ = false;
    QString password_;
    bool passwordValid_ = false;
    QString invitation_;
    bool invitationValid_ = true;
    bool busy_ = false;

    SmsCaptchaController* captcha_ = nullptr;
    MobileLumoTextField* mobileField_ = nullptr;
    SmsCaptchaField* captchaField_ = nullptr;
    CodeLumoTextField* codeField_ = nullptr;
    PasswordLumoTextField* passwordField_ = nullptr;
    NormalLumoTextField* invitationField_ = nullptr;
    LumoFieldIconButton* invitationClear_ = nullptr;
    AgreementLine* agreement_ = nullptr;
    LumoTextButton* registerButton_ = nullptr;
    QLabel* backLink_ = nullptr;
};
