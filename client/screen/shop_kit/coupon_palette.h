#pragma once

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"

#include <QString>

// Colours and sizes of the coupon displays.
namespace coupon_palette {

using lumo_palette::argb;

inline constexpr QColor orange = lumo_palette::priceOrange;  // amounts and validity on the shop line, scenes
inline constexpr QColor red = lumo_palette::amountRed;       // amounts of the pop-up rows
inline constexpr QColor title = lumo_palette::strongText;
inline constexpr QColor grey = lumo_palette::secondaryText;  // validity and scope lines
inline constexpr QColor chipBorder = argb(0xFFFFB38A);
inline constexpr QColor chipGround = argb(0xFFFFF7F2);
inline constexpr QColor divider = argb(0xFFFFC7A8);
inline constexpr QColor unfoldedGround = argb(0xFFFFF3EA);  // an unfolded card with its scene line
inline constexpr QColor popUpGround = argb(0xFFFF4B2B);
inline constexpr QColor popUpPanel = argb(0xFFFFF8F0);
inline constexpr QColor popUpTitle = lumo_palette::amountRed;
inline constexpr QColor popUpNote = argb(0xFFB2643C);
inline constexpr QColor popUpButtonText = argb(0xFF9A3A00);
inline constexpr QColor useButton = lumo_palette::priceOrange;
inline constexpr QColor scrollHandle = lumo_palette::comboShadow;

inline constexpr int cardRadius = 8;
inline constexpr int chipHeight = 34;
inline constexpr int selectRowHeight = 80;
inline constexpr int selectRowGap = 10;
inline constexpr int popUpRowHeight = 60;
inline constexpr int popUpRowGap = 4;
inline constexpr int pageColumnWidth = 432;
inline constexpr int pageGap = 16;
inline constexpr int pageCardHeight = 96;
inline constexpr int sceneLineHeight = 32;
inline constexpr int foldMs = 200;

// Scroll areas of the coupon dialogs: a see-through ground and a thin bar that leaves the cards their width.
inline QString thinScrollStyle() {
    return lumo_sheet::clearScrollArea() +
           QStringLiteral(
               "QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
               .arg(lumo_palette::css(scrollHandle));
}

}  // namespace coupon_palette
