#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>

#include <optional>

class CodeLumoTextField;
class LumoTextButton;
class SmsCaptchaController;
class SmsCaptchaField;
class StateContainer;

// Switches new-device login verification on or off, once a code sent to the account confirms it.
class VerificationConfigDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("verificationConfigDialog");

    // `verificationOn`: the account's secondVerifyStatus is 0 now.
    VerificationConfigDialog(StateContainer& container, int route, QString mobile, QString email,
                             bool verificationOn, QWidget* parent = nullptr);
    ~VerificationConfigDialog() override;

    // Opens the dialog under its tag without waiting for it.
    static void open(StateContainer& container, int route, QString mobile, QString email,
                     bool verificationOn);

    QCoro::Task<std::optional<bool>> _getVerificationCode();
    QCoro::Task<> _verification();

    QString title() const;
    CodeLumoTextField* codeField() const { return code_; }
    LumoTextButton* submitButton() const { return submit_; }
    SmsCaptchaField* captchaField() const { return captchaField_; }
    SmsCaptchaController& captcha() const { return *captcha_; }

  private:
    StateContainer& container_;
    int route_;
    bool on_;
    SmsCaptchaController* captcha_;
    CodeLumoTextField* code_ = nullptr;
    LumoTextButton* submit_ = nullptr;
    SmsCaptchaField* captchaField_ = nullptr;
};
