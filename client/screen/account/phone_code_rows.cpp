/*
 * Builds the phone, captcha and code rows that the login and registration pages share. add stacks
 * them in that order into the caller's layout and returns the three controls so the page can read
 * them later.
 */
#include "screen/account/phone_code_rows.h"

#include "commons/widgets/lumo_text_field.h"
#include "screen/account/sms_captcha.h"

#include <QVBoxLayout>

namespace phone_code_rows {

QWidget* row(QWidget* control, QWidget* parent) {
    auto* holder = new QWidget(parent);
    // Fixed at rowHeight, 60 px, so each row keeps the same height whatever the height of the
    // control inside it.
    holder->setFixedHeight(rowHeight);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control, 0, Qt::AlignTop);
    return holder;
}

Fields add(QVBoxLayout* layout, QWidget* parent, SmsCaptchaController& captcha,
           std::optional<QString> initialPhone, OnChanged onPhone, OnChanged onCode,
           LumoCodeRequestButton::GetCode requestCode) {
    Fields fields;
    LumoTextFieldParams phone;
    phone.hint = QStringLiteral("请输入手机号");
    phone.clearIcon = LumoTextField::clearCross;
    // An empty optional leaves the phone field blank.
    phone.initialText = std::move(initialPhone);
    phone.onChanged = std::move(onPhone);
    fields.phone = new MobileLumoTextField(std::move(phone), parent);
    fields.phone->setObjectName(QStringLiteral("phoneField"));
    layout->addWidget(row(fields.phone, parent));

    // Added directly rather than through row(), with the row height passed as its own height.
    fields.captcha = new SmsCaptchaField(captcha, rowHeight, parent);
    fields.captcha->setObjectName(QStringLiteral("captchaField"));
    layout->addWidget(fields.captcha);

    LumoTextFieldParams code;
    code.hint = QStringLiteral("请输入6位数字验证码");
    code.onChanged = std::move(onCode);
    fields.code = new CodeLumoTextField(std::move(code), std::move(requestCode), parent);
    fields.code->setObjectName(QStringLiteral("codeField"));
    layout->addWidget(row(fields.code, parent));
    return fields;
}

}  // namespace phone_code_rows
