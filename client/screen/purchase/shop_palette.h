#pragma once

#include "commons/widgets/lumo_palette.h"

// Colours and sizes of the shop's selectors.
namespace shop_palette {

using lumo_palette::argb;

inline constexpr QColor pageGround = argb(0xFFF4F3F8);    // behind the sub-pages
inline constexpr QColor tabStrip = argb(0xFFF5F5F5);      // supplier tabs not selected
inline constexpr QColor tabBlue = argb(0xFF3B7CFF);       // the selected supplier's label and bar
inline constexpr QColor tabIdleText = argb(0xFF999999);   // other suppliers' labels
inline constexpr QColor spuDefault = argb(0xFF266EFE);    // an SPU card without a readable colour
inline constexpr QColor chosenGround = argb(0xFFEFF3FF);  // a selected category or ladder
inline constexpr QColor itemBorder = argb(0xFFDDE0EB);
inline constexpr QColor noteGround = argb(0xFFF5F5F5);
inline constexpr QColor noteText = argb(0xFF202020);
inline constexpr QColor link = argb(0xFF266EFE);
inline constexpr QColor ladderPrice = argb(0xFFFF480A);
inline constexpr QColor skuPrice = argb(0xFFFF6100);
inline constexpr QColor struckChosen = argb(0xFF999999);
inline constexpr QColor struckIdle = argb(0xFFD8D8D8);
inline constexpr QColor hintChosen = argb(0xFF266EFE);
inline constexpr QColor hintIdle = argb(0xFF71789D);
inline constexpr QColor badgeWarmFrom = argb(0xFFFF713D);
inline constexpr QColor badgeWarmTo = argb(0xFFFD3F74);
inline constexpr QColor badgeBulkFrom = argb(0xFF8D35FD);
inline constexpr QColor badgeBulkTo = argb(0xFFCD1AFE);
inline constexpr QColor addOnFrom = argb(0xFFFFF1EE);
inline constexpr QColor addOnTo = argb(0xFFFFFAF8);
inline constexpr QColor addOnBorder = argb(0xFFFFD3C8);
inline constexpr QColor addOnPrice = argb(0xFFFF6100);
inline constexpr QColor addOnTag = argb(0xFFFF5A1F);
inline constexpr QColor greyNote = argb(0xFF999999);
inline constexpr QColor tipsMessage = argb(0xFF333333);  // the stock-shortage dialog's message
inline constexpr QColor tipsNote = argb(0xFF7F8492);

inline constexpr int listGap = 12;  // between the items of every selector row
inline constexpr int spuCardWidth = 230;
inline constexpr int spuRowHeight = 136;
inline constexpr int spuBandHeight = 64;
inline constexpr int gameWidth = 44;
inline constexpr int supplierRowHeight = 44;
inline constexpr int supplierTabWidth = 134;
inline constexpr int sloganRise = 10;  // a supplier's slogan picture reaches this far above its tab
inline constexpr int featureRowHeight = 72;
inline constexpr int categoryRowHeight = 40;
inline constexpr int categoryMinWidth = 80;
inline constexpr int categoryMaxWidth = 120;
inline constexpr int categorySloganRise = 8;
inline constexpr int ladderWidth = 130;
inline constexpr int ladderHeight = 60;
inline constexpr int skuBadgeRise = 8;
inline constexpr int skuCardWidth = 116;
inline constexpr int skuRowHeight = 120;
inline constexpr int addOnWidth = 340;
inline constexpr int addOnHeight = 104;

}  // namespace shop_palette
