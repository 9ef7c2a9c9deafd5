#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the sign-in, password and security-code screens.
namespace account_palette {

using lumo_palette::argb;

inline constexpr QColor text = lumo_palette::normalLabel;
inline constexpr QColor heading = lumo_palette::strongText;
inline constexpr QColor caption = lumo_palette::secondaryText;  // hints and route captions
inline constexpr QColor noticeText = argb(0xFFD46B08);
inline constexpr QColor noticeFill = lumo_palette::noticeBubbleFill;

}  // namespace account_palette
