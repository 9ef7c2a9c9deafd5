#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the grant and transfer records.
namespace auth_palette {

// Orange-red: granted, returned early, revoked.
inline constexpr QColor statusAlert = lumo_palette::deepOrange;
inline constexpr QColor statusExpired = lumo_palette::accent;  // blue: returned at the end of the grant

}  // namespace auth_palette
