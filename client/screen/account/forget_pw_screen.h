#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>

#include <optional>

class CodeLumoTextField;
class LumoTextButton;
class LumoTextField;
class SmsCaptchaController;
class SmsCaptchaField;
class StateContainer;

// The signed-in account's change of password, confirmed by a code sent to its mobile number or, on the
// e-mail route, to its address.
class ForgetPWScreen : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("resetPasswordDialog");

    ForgetPWScreen(StateContainer& container, int route, QString mobile, QString email,
                   QWidget* parent = nullptr);
    ~ForgetPWScreen() override;

    // Opens the dialog under its tag without waiting for it.
    static void open(StateContainer& container, int route, QString mobile, QString email);

    QCoro::Task<std::optional<bool>> _getForgetCode();
    QCoro::Task<> _resetPasswd();

    CodeLumoTextField* codeField() const { return code_; }
    LumoTextField* passwordField() const { return password_; }
    LumoTextField* confirmField() const { return confirm_; }
    LumoTextButton* submitButton() const { return submit_; }
    SmsCaptchaField* captchaField() const { return captchaField_; }
    SmsCaptchaController& captcha() const { return *captcha_; }

  private:
    void refreshSubmit();

    StateContainer& container_;
    int route_;
    QString mobile_;
    QString email_;
    SmsCaptchaController* captcha_;
    CodeLumoTextField* code_ = nullptr;
    LumoTextField* password_ = nullptr;
    LumoTextField* confirm_ = nullptr;
    LumoTextButton* submit_ = nullptr;
    SmsCaptchaField* captchaField_ = nullptr;
};
