#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the renewal page and its phone picker.
namespace renew_palette {

using lumo_palette::argb;

inline constexpr QColor text = argb(0xFF333333);
inline constexpr QColor greyText = argb(0xFF999999);
inline constexpr QColor frame = argb(0xFFEDEDED);
inline constexpr QColor tagGround = argb(0xFFF0F1F5);
inline constexpr QColor tagText = argb(0xFF666666);
inline constexpr QColor timeGreen = argb(0xFF00B42A);
inline constexpr QColor timeRed = argb(0xFFFF3B30);
inline constexpr QColor granted = argb(0xFFFF8A1F);
inline constexpr QColor blockedSquare = argb(0xFFDEDEDE);
inline constexpr QColor link = argb(0xFF266EFE);
inline constexpr QColor hint = argb(0xFFFF3B30);
inline constexpr QColor chipFrom = argb(0xFF266EFE);
inline constexpr QColor chipTo = argb(0xFF8D35FD);
inline constexpr QColor amount = argb(0xFFFF6100);
inline constexpr QColor gift = argb(0xFFFF3B30);
inline constexpr QColor backdrop = argb(0x4D000000);  // black at 30 %
inline constexpr QColor bubble = argb(0xFFFFFFFF);
inline constexpr QColor toggleGround = argb(0xFFF7F8FA);
inline constexpr QColor dialogTitle = argb(0xFFFF8A1F);

}  // namespace renew_palette
