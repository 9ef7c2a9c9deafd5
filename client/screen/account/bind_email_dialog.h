#pragma once

#include "screen/account/code_dialog_parts.h"

#include <QCoro/QCoroTask>

#include <optional>

class LumoTextButton;
class LumoTextField;
class StateContainer;

// The second step of changing the account's e-mail address: the new address, a code mailed to it, and
// the unbind code of the first step.
class BindEmailDialog : public CodeDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("BindEmailDialog");
    static inline const QString invalidAddress = QStringLiteral("请输入有效的邮箱");

    BindEmailDialog(StateContainer& container, QString unbindCode, QWidget* parent = nullptr);

    // Opens the dialog under its tag without waiting for it.
    static void open(StateContainer& container, QString unbindCode);

    QCoro::Task<std::optional<bool>> getCode();
    QCoro::Task<> bind();

    const QString& unbindCode() const { return unbindCode_; }

  private:
    void refreshBind();

    StateContainer& container_;
    QString unbindCode_;
    QString emailText_;
    LumoTextField* email_ = nullptr;
    LumoTextButton* bind_ = nullptr;
};
