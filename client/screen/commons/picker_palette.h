#pragma once

#include "commons/widgets/lumo_palette.h"

// Colours of the phone pickers beyond the kit's own.
namespace picker_palette {

inline constexpr QColor chipText = lumo_palette::accent;  // a phone's nickname
inline constexpr QColor chipGround = lumo_palette::chosenGround;
// The box around the list, where hosts want one.
inline constexpr QColor listBorder = lumo_palette::normalBorder;

}  // namespace picker_palette
