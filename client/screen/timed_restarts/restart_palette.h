#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the timed-restart dialog, its schedule list and their dialogs.
namespace restart_palette {

inline constexpr QColor text = lumo_palette::normalLabel;
inline constexpr QColor hint = lumo_palette::secondaryText;   // the list's hint line
inline constexpr QColor noteFill = lumo_palette::noteGround;  // the instructions box
inline constexpr QColor noteText = lumo_palette::subtleText;
inline constexpr QColor count = lumo_palette::accent;   // cycles done, phone count, "重新设置"
inline constexpr QColor remove = lumo_palette::danger;  // "删除"

}  // namespace restart_palette
