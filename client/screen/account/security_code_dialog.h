#pragma once

#include "screen/account/code_dialog_parts.h"

#include <QCoro/QCoroTask>

#include <optional>

class LumoTextButton;
class LumoTextField;
class StateContainer;

// Sets the account's security code, the six digits or letters the service asks for before phones are
// granted or transferred, once a code sent to the account confirms it.
class SecurityCodeDialog : public CodeDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("SecurityCodeDialog");
    static inline const QString patternMessage = QStringLiteral("安全码必须为6位数字或字母");
    static inline const QString mismatch = QStringLiteral("两次输入的安全码不一致");

    // Reads the signed-in account's record: the code goes by e-mail only when the account asks for it and
    // has an address.
    explicit SecurityCodeDialog(StateContainer& container, QWidget* parent = nullptr);

    // Opens the dialog under its tag without waiting for it.
    static void open(StateContainer& container);

    QCoro::Task<std::optional<bool>> _getSecurityCode();
    QCoro::Task<> _modifySecurityCode();

    int route() const { return route_; }

  private:
    void refreshSubmit();

    int route_ = 0;
    LumoTextField* securityCode_ = nullptr;
    LumoTextField* repeat_ = nullptr;
    LumoTextButton* submit_ = nullptr;
};
