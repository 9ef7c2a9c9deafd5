/*
 * Maps each role colour of the renewal page and its phone picker onto an entry of the shared
 * lumo_palette; only tagGround gets its own ARGB value here.
 */
#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the renewal page and its phone picker.
namespace renew_palette {

using lumo_palette::argb;

inline constexpr QColor text = lumo_palette::normalLabel;
inline constexpr QColor greyText = lumo_palette::secondaryText;
inline constexpr QColor frame = lumo_palette::hairLine;
// This is the one colour defined locally instead of being borrowed from lumo_palette.
inline constexpr QColor tagGround = argb(0xFFF0F1F5);
inline constexpr QColor tagText = lumo_palette::subtleText;
inline constexpr QColor timeGreen = lumo_palette::successGreen;
// timeRed, hint and gift all resolve to lumo_palette::amountRed, so changing that entry changes
// all three.
inline constexpr QColor timeRed = lumo_palette::amountRed;
// granted and dialogTitle both resolve to warmOrange.
inline constexpr QColor granted = lumo_palette::warmOrange;
inline constexpr QColor blockedSquare = lumo_palette::idle;
inline constexpr QColor link = lumo_palette::accent;
inline constexpr QColor hint = lumo_palette::amountRed;
// chipFrom and chipTo both come from lumo_palette: the accent colour and the bulk badge's starting
// colour.
inline constexpr QColor chipFrom = lumo_palette::accent;
inline constexpr QColor chipTo = lumo_palette::bulkBadgeFrom;
inline constexpr QColor amount = lumo_palette::priceOrange;
inline constexpr QColor gift = lumo_palette::amountRed;
inline constexpr QColor backdrop = lumo_palette::backdrop;  // black at 30 %
inline constexpr QColor bubble = lumo_palette::white;
inline constexpr QColor toggleGround = lumo_palette::panelGround;
inline constexpr QColor dialogTitle = lumo_palette::warmOrange;

}  // namespace renew_palette
