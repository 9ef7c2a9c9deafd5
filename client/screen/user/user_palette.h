#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the account's pages and dialogs.
namespace user_palette {

using lumo_palette::argb;

inline constexpr QColor bodyText = lumo_palette::normalLabel;
inline constexpr QColor greyText = lumo_palette::secondaryText;
inline constexpr QColor link = lumo_palette::accent;
inline constexpr QColor danger = argb(0xFFFF4D4F);
inline constexpr QColor online = argb(0xFF00BE32);
inline constexpr QColor offline = argb(0xFFC0C0C0);
inline constexpr QColor selectedRow = argb(0xFFF0F5FF);
inline constexpr QColor panel = argb(0xFFF7F8FA);
inline constexpr QColor card = argb(0xFFF5F6F8);
inline constexpr QColor divider = lumo_palette::hairLine;
inline constexpr QColor pageBackground = argb(0xFFF3F4F7);

}  // namespace user_palette
