#pragma once

#include "commons/widgets/lumo_palette.h"

// Colours and sizes of the shop's selectors.
namespace shop_palette {

using lumo_palette::argb;

inline constexpr QColor pageGround = lumo_palette::highlight;       // behind the sub-pages
inline constexpr QColor tabStrip = lumo_palette::greyGround;        // supplier tabs not selected
inline constexpr QColor tabBlue = lumo_palette::tabSelected;        // the selected supplier's label and bar
inline constexpr QColor tabIdleText = lumo_palette::secondaryText;  // other suppliers' labels
inline constexpr QColor spuDefault = lumo_palette::accent;          // an SPU card without a readable colour
inline constexpr QColor chosenGround = lumo_palette::chosenGround;  // a selected category or ladder
inline constexpr QColor itemBorder = lumo_palette::choiceBorder;
inline constexpr QColor noteGround = lumo_palette::greyGround;
inline constexpr QColor noteText = lumo_palette::strongText;
inline constexpr QColor link = lumo_palette::accent;
inline constexpr QColor ladderPrice = lumo_palette::vividOrange;
inline constexpr QColor skuPrice = lumo_palette::priceOrange;
inline constexpr QColor struckChosen = lumo_palette::secondaryText;
inline constexpr QColor struckIdle = lumo_palette::controlBorder;
inline constexpr QColor hintChosen = lumo_palette::accent;
inline constexpr QColor hintIdle = argb(0xFF71789D);
inline constexpr QColor badgeWarmFrom = argb(0xFFFF713D);
inline constexpr QColor badgeWarmTo = argb(0xFFFD3F74);
inline constexpr QColor badgeBulkFrom = lumo_palette::bulkBadgeFrom;
inline constexpr QColor badgeBulkTo = lumo_palette::bulkBadgeTo;
inline constexpr QColor addOnFrom = argb(0xFFFFF1EE);
inline constexpr QColor addOnTo = argb(0xFFFFFAF8);
inline constexpr QColor addOnBorder = argb(0xFFFFD3C8);
inline constexpr QColor addOnPrice = lumo_palette::priceOrange;
inline constexpr QColor addOnTag = lumo_palette::amountOrange;
inline constexpr QColor greyNote = lumo_palette::secondaryText;
inline constexpr QColor tipsMessage = lumo_palette::normalLabel;  // the stock-shortage dialog's message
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
