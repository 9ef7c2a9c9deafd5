#pragma once

#include "commons/widgets/lumo_palette.h"

// Colours of the phone pickers beyond the kit's own.
namespace picker_palette {

using lumo_palette::argb;

inline constexpr QColor chipText = lumo_palette::accent;  // a phone's nickname
inline constexpr QColor chipGround = argb(0xFFEFF3FF);
inline constexpr QColor listBorder = argb(0xFFE6E6E6);  // the box around the list, where hosts want one

}  // namespace picker_palette
