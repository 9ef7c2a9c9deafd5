#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>

#include <optional>

class CodeLumoTextField;
class LumoTextButton;
class LumoTextField;
class QLabel;
class SmsCaptchaController;
class SmsCaptchaField;
class StateContainer;

// The forgotten-password page of the login dialog's host, for a user who is not signed in: the mobile
// number, a code sent by SMS or e-mail as the service decides, and the new password twice.
class AccountUpdatePassword : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("resetPasswordDialog");

    explicit AccountUpdatePassword(StateContainer& container, QWidget* parent = nullptr);
    ~AccountUpdatePassword() override;

    // The code field's request: false when no code was sent.
    QCoro::Task<std::optional<bool>> _getResetCode();
    QCoro::Task<> _resetPasswd();

    // 1 when the last code went by e-mail.
    int route() const { return route_; }
    QString notice() const { return notice_; }

  private:
    friend class PasswordDialogsTest;

    void setNotice(const QString& text);
    void refreshSubmit();

    StateContainer& container_;
    SmsCaptchaController* captcha_;
    QString mobileText_;
    int route_ = 0;
    QString notice_;
    LumoTextField* mobile_ = nullptr;
    CodeLumoTextField* code_ = nullptr;
    LumoTextField* password_ = nullptr;
    LumoTextField* confirm_ = nullptr;
    LumoTextButton* submit_ = nullptr;
    SmsCaptchaField* captchaField_ = nullptr;
    QLabel* noticeLabel_ = nullptr;
};
