/*
 * Names the colours of the user pages, most of them aliases of shared lumo_palette colours and two
 * given directly as ARGB values through argb; all are constexpr, so they can be used in other
 * constant definitions.
 */
#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the account's pages and dialogs.
namespace user_palette {

using lumo_palette::argb;

inline constexpr QColor bodyText = lumo_palette::normalLabel;
inline constexpr QColor greyText = lumo_palette::secondaryText;
inline constexpr QColor link = lumo_palette::accent;
inline constexpr QColor danger = lumo_palette::urgentRed;
inline constexpr QColor online = lumo_palette::noticeSuccess;
inline constexpr QColor offline = argb(0xFFC0C0C0);
inline constexpr QColor selectedRow = argb(0xFFF0F5FF);
inline constexpr QColor panel = lumo_palette::panelGround;
inline constexpr QColor card = lumo_palette::noteGround;
inline constexpr QColor divider = lumo_palette::hairLine;
inline constexpr QColor pageBackground = lumo_palette::pageGround;

}  // namespace user_palette
