/*
 * Holds the shared pixel measures and colours of the field widgets as constants in one namespace.
 * Each colour is only another name for a palette entry, so changing the palette changes the fields
 * too. Being inline constexpr, each constant has one definition however many files include this
 * header.
 */
#pragma once

#include "commons/widgets/lumo_palette.h"

// Measures of the text fields, the combo box and the captcha, with their colours named from the
// kit's palette.
namespace lumo_field_style {

inline constexpr QColor border = lumo_palette::controlBorder;
inline constexpr QColor errorRed = lumo_palette::fieldError;
inline constexpr QColor errorShadow = lumo_palette::fieldErrorShadow;
inline constexpr QColor disabledFill = lumo_palette::highlight;
inline constexpr QColor text = lumo_palette::fieldText;
inline constexpr QColor hint = lumo_palette::fieldHint;
inline constexpr QColor clearCircle = lumo_palette::secondaryText;
inline constexpr QColor grey = lumo_palette::mutedGrey;
inline constexpr QColor matchHighlight = lumo_palette::fieldMatch;

inline constexpr qreal borderWidth = 0.6;
inline constexpr int defaultHeight = 36;
inline constexpr int defaultPaddingX = 12;
inline constexpr qreal defaultRadius = 4;
inline constexpr int textPx = 14;
inline constexpr int errorPx = 12;
inline constexpr int clearCircleSize = 16;
// An 11 px icon inside the 16 px circle leaves 2.5 px around it.
inline constexpr int clearIconSize = 11;
inline constexpr int eyeIconSize = 18;
inline constexpr int suffixDividerMarginX = 12;
inline constexpr int suffixDividerMarginY = 8;
inline constexpr int codeButtonMaxWidth = 120;
inline constexpr int spinnerSize = 16;
inline constexpr int spinnerStroke = 4;

inline constexpr int comboRowHeight = 34;
inline constexpr int comboRowPaddingX = 8;
inline constexpr int comboRemoveIconSize = 16;
inline constexpr int comboArrowGap = 12;
inline constexpr int comboListRadius = 8;
// 200 px holds five full 34 px rows and most of a sixth.
inline constexpr int comboListMaxHeight = 200;
inline constexpr int comboListBottomReserve = 16;

// The captcha drawing splits this width by the code length: 160 / 4 gives each character a 40 px
// slot.
inline constexpr int captchaWidth = 160;
inline constexpr int captchaHeight = 46;
inline constexpr QColor captchaBackground = lumo_palette::captchaBackground;

}  // namespace lumo_field_style
