#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>

class LumoTextButton;
class LumoTextField;
class StateContainer;

// Records the account holder's name and identity-card number with the service; buying and renewing
// phones wait for it.
class RealNameAuthDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("realNameAuthDialog");

    explicit RealNameAuthDialog(StateContainer& container, QWidget* parent = nullptr);

    // Does nothing unless both fields are valid and no registration is running.
    QCoro::Task<> submit();

    LumoTextField* nameField() const { return name_; }
    LumoTextField* idCardField() const { return idCard_; }
    LumoTextButton* submitButton() const { return submit_; }
    LumoTextButton* closeTextButton() const { return close_; }
    bool isSubmitting() const { return submitting_; }

  private:
    void refreshButton();

    StateContainer& container_;
    LumoTextField* name_ = nullptr;
    LumoTextField* idCard_ = nullptr;
    LumoTextButton* submit_ = nullptr;
    LumoTextButton* close_ = nullptr;
    bool submitting_ = false;
};

namespace real_name_auth_dialog {

// 15 digits, or 17 digits and a digit, X or x.
bool isIdCardNumber(const QString& text);

// True when the signed-in account is registered under its real name, at once or after the dialog.
QCoro::Task<bool> ensureRealNameAuthed(StateContainer& context);

}  // namespace real_name_auth_dialog
