#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the keep-alive dialog and its editor.
namespace daemon_palette {

using lumo_palette::argb;

inline constexpr QColor link = lumo_palette::accent;             // "场景说明", "添加类型", "编辑"
inline constexpr QColor removeAction = lumo_palette::danger;     // "删除"
inline constexpr QColor configError = lumo_palette::fieldError;  // a kind whose settings have the wrong shape
inline constexpr QColor tableHeader = argb(0xFFF7F8FA);
inline constexpr QColor tableLine = lumo_palette::hairLine;
inline constexpr QColor text = lumo_palette::normalLabel;
inline constexpr QColor secondaryText = argb(0xFF666666);
// Run logs: the cards, their grey labels and the result of a phone by its status.
inline constexpr QColor cardBorder = lumo_palette::normalBorder;
inline constexpr QColor cardLabel = lumo_palette::secondaryText;
inline constexpr QColor succeeded = argb(0xFF00B42A);
inline constexpr QColor failed = argb(0xFFFF2929);
inline constexpr QColor otherStatus = lumo_palette::accent;

}  // namespace daemon_palette
