#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the grant and transfer records.
namespace auth_palette {

using lumo_palette::argb;

inline constexpr QColor statusAlert = argb(0xFFFF5722);    // orange-red: granted, returned early, revoked
inline constexpr QColor statusExpired = argb(0xFF266EFE);  // blue: returned at the end of the grant

}  // namespace auth_palette
