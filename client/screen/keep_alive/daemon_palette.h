#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the keep-alive dialog and its editor.
namespace daemon_palette {

inline constexpr QColor link = lumo_palette::accent;             // "场景说明", "添加类型", "编辑"
inline constexpr QColor removeAction = lumo_palette::danger;     // "删除"
inline constexpr QColor configError = lumo_palette::fieldError;  // a kind whose settings have the wrong shape
inline constexpr QColor tableHeader = lumo_palette::panelGround;
inline constexpr QColor tableLine = lumo_palette::hairLine;
inline constexpr QColor text = lumo_palette::normalLabel;
inline constexpr QColor secondaryText = lumo_palette::subtleText;
// Run logs: the cards, their grey labels and the result of a phone by its status.
inline constexpr QColor cardBorder = lumo_palette::normalBorder;
inline constexpr QColor cardLabel = lumo_palette::secondaryText;
inline constexpr QColor succeeded = lumo_palette::successGreen;
inline constexpr QColor failed = lumo_palette::noticeFailure;
inline constexpr QColor otherStatus = lumo_palette::accent;

}  // namespace daemon_palette
