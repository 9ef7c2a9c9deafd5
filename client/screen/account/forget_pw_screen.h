#pragma once

#include "screen/account/code_dialog_parts.h"

#include <QCoro/QCoroTask>

#include <optional>

class LumoTextButton;
class LumoTextField;
class StateContainer;

// The signed-in account's change of password, confirmed by a code sent to its mobile number or, on the
// e-mail route, to its address.
class ForgetPWScreen : public CodeDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("resetPasswordDialog");

    ForgetPWScreen(StateContainer& container, int route, QString mobile, QString email,
                   QWidget* parent = nullptr);

    // Opens the dialog under its tag without waiting for it.
    static void open(StateContainer& container, int route, QString mobile, QString email);

    QCoro::Task<std::optional<bool>> _getForgetCode();
    QCoro::Task<> _resetPasswd();

  private:
    void refreshSubmit();

    StateContainer& container_;
    int route_;
    QString mobile_;
    QString email_;
    LumoTextField* password_ = nullptr;
    LumoTextField* confirm_ = nullptr;
    LumoTextButton* submit_ = nullptr;
};
