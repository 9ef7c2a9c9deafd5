#pragma once

#include "screen/account/code_dialog_parts.h"

#include <QCoro/QCoroTask>

#include <optional>

class LumoTextButton;
class StateContainer;

// Switches new-device login verification on or off, once a code sent to the account confirms it.
class VerificationConfigDialog : public CodeDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("verificationConfigDialog");

    // `verificationOn`: the account's secondVerifyStatus is 0 now.
    VerificationConfigDialog(StateContainer& container, int route, QString mobile, QString email,
                             bool verificationOn, QWidget* parent = nullptr);

    // Opens the dialog under its tag without waiting for it.
    static void open(StateContainer& container, int route, QString mobile, QString email,
                     bool verificationOn);

    QCoro::Task<std::optional<bool>> _getVerificationCode();
    QCoro::Task<> _verification();

    QString title() const;

  private:
    StateContainer& container_;
    int route_;
    bool on_;
    LumoTextButton* submit_ = nullptr;
};
