#pragma once

#include "commons/widgets/lumo_palette.h"

// Colours of the exchange-code page, its phone picker and its result dialog.
namespace exchange_palette {

using lumo_palette::argb;

inline constexpr QColor ground = argb(0xFFF4F3F8);  // the home page behind the card, the tab bar
inline constexpr QColor card = argb(0xFFFFFFFF);
inline constexpr QColor tabText = argb(0xFF333333);
inline constexpr QColor tabIdleText = argb(0xFF666666);
inline constexpr QColor note = argb(0xFF999999);  // the instructions and the captcha hint
inline constexpr QColor blue = argb(0xFF266EFE);
inline constexpr QColor pickerBorder = argb(0xFFE6E6E6);
inline constexpr QColor chipText = argb(0xFF266EFE);
inline constexpr QColor chipGround = argb(0xFFEFF3FF);
inline constexpr QColor timeGrey = argb(0xFF999999);
inline constexpr QColor timeRed = argb(0xFFFF4D4F);
inline constexpr QColor text = argb(0xFF333333);
inline constexpr QColor cellText = argb(0xFF000000);
inline constexpr QColor newBadgeText = argb(0xFFFF9F00);
inline constexpr QColor newBadgeGround = argb(0xFFFFEB95);
inline constexpr QColor renewBadgeText = argb(0xFFFF7F7F);
inline constexpr QColor renewBadgeGround = argb(0xFFFCEFEF);
inline constexpr QColor otherBadgeText = argb(0xFFFFFFFF);
inline constexpr QColor otherBadgeGround = argb(0xFFBFBFBF);
inline constexpr QColor success = argb(0xFF00BE32);
inline constexpr QColor failure = argb(0xFFFF0000);
inline constexpr QColor headingText = argb(0xFF999999);
inline constexpr QColor headingGround = argb(0xFFF5F5F5);

}  // namespace exchange_palette
