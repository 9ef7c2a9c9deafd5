#pragma once

#include "commons/widgets/lumo_dialog_box.h"

class LumoCheckbox;
class LumoTextButton;
class StateContainer;

// Tells the user, after a sign-in, that the account's password is too simple; "不再提示" keeps it from
// coming back for that account on this PC.
class WeakPasswordConfirmationDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("WeakPasswordConfirmationDialog");

    WeakPasswordConfirmationDialog(StateContainer& container, QString account, QWidget* parent = nullptr);

    // Opens the reminder under its tag without waiting for it.
    static void open(StateContainer& container, const QString& account);

  private:
    LumoCheckbox* noReminder_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};
