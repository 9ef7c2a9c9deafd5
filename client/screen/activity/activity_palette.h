#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the activity pop-ups.
namespace activity_palette {

using lumo_palette::argb;

inline constexpr QColor countdownFill = argb(0x96000000);  // the dark pill over the picture
inline constexpr QColor rulesFill = argb(0x78000000);      // the rules tab on the picture's edge

}  // namespace activity_palette
