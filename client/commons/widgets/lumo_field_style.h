#pragma once

#include "commons/widgets/lumo_palette.h"

// Colours and measures of the text fields, the combo box and the captcha; the shared colours come
// from the kit's palette.
namespace lumo_field_style {

using lumo_palette::argb;

inline constexpr QColor border = lumo_palette::controlBorder;
inline constexpr QColor errorRed = argb(0xFFFF0000);
inline constexpr QColor errorShadow = argb(0x33FF0000);
inline constexpr QColor disabledFill = lumo_palette::highlight;
inline constexpr QColor text = argb(0xFF202020);
inline constexpr QColor hint = argb(0xFF999999);
inline constexpr QColor clearCircle = argb(0xFF999999);
inline constexpr QColor grey = argb(0xFF9E9E9E);
inline constexpr QColor matchHighlight = argb(0xFF448AFF);

inline constexpr qreal borderWidth = 0.6;
inline constexpr int defaultHeight = 36;
inline constexpr int defaultPaddingX = 12;
inline constexpr qreal defaultRadius = 4;
inline constexpr int textPx = 14;
inline constexpr int errorPx = 12;
inline constexpr int clearCircleSize = 16;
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
inline constexpr int comboListMaxHeight = 200;
inline constexpr int comboListBottomReserve = 16;

inline constexpr int captchaWidth = 160;
inline constexpr int captchaHeight = 46;
inline constexpr QColor captchaBackground = argb(0xFFD8D8D8);

}  // namespace lumo_field_style
