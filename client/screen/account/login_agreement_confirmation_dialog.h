#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>

class LumoTextButton;

// Asks for agreement to the user agreement and the privacy policy before a sign-in or a registration.
class LoginAgreementConfirmationDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("loginAgreementConfirmationDialog");

    explicit LoginAgreementConfirmationDialog(QWidget* parent = nullptr);

    // Opens the dialog under its tag; true when the user agreed.
    static QCoro::Task<bool> ask();

  private:
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* agree_ = nullptr;
};
