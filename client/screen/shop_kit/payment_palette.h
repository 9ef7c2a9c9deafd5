/*
 * Names the colours of the cashier page, the expiry cards and the pay-type tiles by their role on
 * screen, so those screens refer to roles rather than to the shared lumo palette directly. Most
 * roles are aliases of lumo_palette colours. The expiry card top, the bubble and the bubble text
 * are given as their own ARGB values through argb.
 */
#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the cashier page and the expiry cards.
namespace payment_palette {

using lumo_palette::argb;

inline constexpr QColor pageBackground = lumo_palette::pageGround;
inline constexpr QColor amountBox = lumo_palette::panelGround;
inline constexpr QColor amountRed = lumo_palette::amountRed;
inline constexpr QColor timeBlue = lumo_palette::accent;
inline constexpr QColor text = lumo_palette::normalLabel;
inline constexpr QColor subtleText = lumo_palette::subtleText;
inline constexpr QColor frame = lumo_palette::normalBorder;
inline constexpr QColor qrDark = lumo_palette::black;
inline constexpr QColor expireCardTop = argb(0xFFFFEADB);
inline constexpr QColor expireCardBottom = lumo_palette::softGround;
inline constexpr QColor expireBox = lumo_palette::white;
inline constexpr QColor expireBubble = argb(0xFFFFF3E0);
inline constexpr QColor expireBubbleText = argb(0xFF8A5A00);
// The pay-type cards.
inline constexpr QColor payTypeBorder = lumo_palette::choiceBorder;
inline constexpr QColor payTypeChosen = lumo_palette::chosenGround;

}  // namespace payment_palette
