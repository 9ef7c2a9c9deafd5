#pragma once

#include "screen/account/code_dialog_parts.h"

#include <QCoro/QCoroTask>

#include <optional>

class LumoTextButton;
class StateContainer;

// The first step of changing the account's e-mail address: a code mailed to the address bound now proves
// the user still has it, and the service answers with the unbind code the next step needs.
class CheckEmailDialog : public CodeDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("CheckEmailDialog");

    CheckEmailDialog(StateContainer& container, QString email, QWidget* parent = nullptr);

    // Opens the dialog under its tag without waiting for it.
    static void open(StateContainer& container, QString email);

    QCoro::Task<std::optional<bool>> getCode();
    QCoro::Task<> verify();

  private:
    StateContainer& container_;
    LumoTextButton* verify_ = nullptr;
};
