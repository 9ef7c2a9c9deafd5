#pragma once

#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_input_rules.h"
#include "screen/account/account_palette.h"

#include <QCoro/QCoroTask>
#include <QString>

class LumoTextButton;
class LumoTextField;
class QLabel;
class QVBoxLayout;
class QWidget;
class SmsCaptchaField;
class SmsCaptchaController;
class StateContainer;

// Pieces shared by the dialogs that change account settings after a code was sent to the account.
namespace code_dialog {

// How the code travels.
enum Route { smsRoute = 0, emailRoute = 1 };

inline constexpr int width = 360;
inline constexpr int height = 540;
inline constexpr int heightWithCaptcha = 600;

inline const QString sentToEmail = QStringLiteral("验证码已发送至您的邮箱，请注意查收");
inline const QString sentToPhone = QStringLiteral("验证码已发送至您的手机，请注意查收");
inline const QString codeHint = QStringLiteral("请输入6位数字验证码");
inline const QString passwordMismatch = QStringLiteral("两次输入的密码不一致");

inline const QString& sentMessage(int route) {
    return route == emailRoute ? sentToEmail : sentToPhone;
}

// One line of plain text; nothing the service sends is read as markup.
QLabel* label(const QString& text, int px, bool bold = false, QColor colour = account_palette::text,
              QWidget* parent = nullptr);
// "验证手机 13800000000", cut with an ellipsis when it does not fit.
QWidget* routeLine(const QString& caption, const QString& value, QWidget* parent = nullptr);

// The rule of a confirmation field: equal to the other field's current text.
ValidationRule sameTextAs(const LumoTextField& other, const QString& message);

// After a new password: the session is switched out, the password dialog closed, the user told and the
// login dialog opened on its password page.
QCoro::Task<> passwordChanged(StateContainer& container);

}  // namespace code_dialog

// The frame of those dialogs: the captcha controller of the code's sending, disposed with the dialog, and
// the captcha and code rows.
class CodeDialogBox : public LumoDialogBox {
    Q_OBJECT
  public:
    ~CodeDialogBox() override;

  protected:
    friend class EmailBindingTest;

    CodeDialogBox(LumoDialogBox::Options options, QWidget* parent);
    // The captcha row, `captchaHeight` high, then the code field with its send button. From then on the
    // frame is taller while the captcha row shows.
    void addCodeRows(QVBoxLayout* column, int captchaHeight, const QString& hint,
                     LumoCodeRequestButton::GetCode getCode);

    SmsCaptchaController* captcha_;
    SmsCaptchaField* captchaField_ = nullptr;
    CodeLumoTextField* code_ = nullptr;
};
