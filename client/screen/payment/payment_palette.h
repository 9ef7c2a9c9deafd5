/*
 * Named colours for the cashier page, its amount box, QR frame and expiry cards, and for the
 * pay-type cards. Each is an inline constexpr built through lumo_palette::argb, so every
 * translation unit shares one definition.
 */
#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the cashier page and the expiry cards.
namespace payment_palette {

using lumo_palette::argb;

// PaymentPayCode fills its whole window with this colour, and its amount box and QR frame border
// use amountBox and frame.
inline constexpr QColor pageBackground = argb(0xFFF3F4F7);
inline constexpr QColor amountBox = argb(0xFFF7F8FA);
inline constexpr QColor amountRed = argb(0xFFFF3B30);
inline constexpr QColor timeBlue = argb(0xFF266EFE);
inline constexpr QColor text = argb(0xFF333333);
inline constexpr QColor subtleText = argb(0xFF666666);
inline constexpr QColor frame = argb(0xFFE6E6E6);
inline constexpr QColor qrDark = argb(0xFF000000);
inline constexpr QColor expireCardTop = argb(0xFFFFEADB);
inline constexpr QColor expireCardBottom = argb(0xFFF5F6FA);
inline constexpr QColor expireBox = argb(0xFFFFFFFF);
inline constexpr QColor expireBubble = argb(0xFFFFF3E0);
inline constexpr QColor expireBubbleText = argb(0xFF8A5A00);
// The pay-type cards.
inline constexpr QColor payTypeBorder = argb(0xFFDDE0EB);
inline constexpr QColor payTypeChosen = argb(0xFFEFF3FF);

}  // namespace payment_palette
