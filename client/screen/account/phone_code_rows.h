#pragma once

#include "commons/widgets/lumo_code_text_field.h"

#include <QString>

#include <functional>
#include <optional>

class MobileLumoTextField;
class QVBoxLayout;
class QWidget;
class SmsCaptchaController;
class SmsCaptchaField;

// The rows the login and registration pages share: a phone number, the captcha under it while one is
// asked for, and the code with its send button.
namespace phone_code_rows {

inline constexpr int rowHeight = 60;

using OnChanged = std::function<void(bool valid, const QString& text)>;

// A fixed-height row holding one control at its top.
QWidget* row(QWidget* control, QWidget* parent);

struct Fields {
    MobileLumoTextField* phone = nullptr;
    SmsCaptchaField* captcha = nullptr;
    CodeLumoTextField* code = nullptr;
};

Fields add(QVBoxLayout* layout, QWidget* parent, SmsCaptchaController& captcha,
           std::optional<QString> initialPhone, OnChanged onPhone, OnChanged onCode,
           LumoCodeRequestButton::GetCode requestCode);

}  // namespace phone_code_rows
