#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>

#include <optional>

class CodeLumoTextField;
class LumoTextButton;
class SmsCaptchaController;
class SmsCaptchaField;
class StateContainer;

// The first step of changing the account's e-mail address: a code mailed to the address bound now proves
// the user still has it, and the service answers with the unbind code the next step needs.
class CheckEmailDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("CheckEmailDialog");

    CheckEmailDialog(StateContainer& container, QString email, QWidget* parent = nullptr);
    ~CheckEmailDialog() override;

    // Opens the dialog under its tag without waiting for it.
    static void open(StateContainer& container, QString email);

    QCoro::Task<std::optional<bool>> getCode();
    QCoro::Task<> verify();

    CodeLumoTextField* codeField() const { return code_; }
    LumoTextButton* verifyButton() const { return verify_; }
    SmsCaptchaField* captchaField() const { return captchaField_; }
    SmsCaptchaController& captcha() const { return *captcha_; }

  private:
    StateContainer& container_;
    SmsCaptchaController* captcha_;
    CodeLumoTextField* code_ = nullptr;
    LumoTextButton* verify_ = nullptr;
    SmsCaptchaField* captchaField_ = nullptr;
};
