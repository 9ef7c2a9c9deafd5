/*
 * Gives each role on the exchange-code screens a colour taken from the shared lumo_palette, so
 * widgets name colours by role. Only three are ARGB literals here: the renewal badge pair and the
 * grey ground of the other badge.
 */
#pragma once

#include "commons/widgets/lumo_palette.h"

// Colours of the exchange-code page, its phone picker and its result dialog.
namespace exchange_palette {

using lumo_palette::argb;

inline constexpr QColor ground = lumo_palette::highlight;  // the home page behind the card, the tab bar
inline constexpr QColor card = lumo_palette::white;
inline constexpr QColor tabText = lumo_palette::normalLabel;
inline constexpr QColor tabIdleText = lumo_palette::subtleText;
inline constexpr QColor note = lumo_palette::secondaryText;  // the instructions and the captcha hint
// Also the tint of the refresh icon in the phone picker.
inline constexpr QColor blue = lumo_palette::accent;
inline constexpr QColor pickerBorder = lumo_palette::normalBorder;
inline constexpr QColor chipText = lumo_palette::accent;
inline constexpr QColor chipGround = lumo_palette::chosenGround;
inline constexpr QColor timeGrey = lumo_palette::secondaryText;
inline constexpr QColor timeRed = lumo_palette::urgentRed;
// The plain summary text of the result dialog, around the counts.
inline constexpr QColor text = lumo_palette::normalLabel;
// Result cells of successful rows, and the name and code cells of every row.
inline constexpr QColor cellText = lumo_palette::black;
inline constexpr QColor newBadgeText = lumo_palette::newBadgeText;
inline constexpr QColor newBadgeGround = lumo_palette::newBadgeGround;
inline constexpr QColor renewBadgeText = argb(0xFFFF7F7F);
inline constexpr QColor renewBadgeGround = argb(0xFFFCEFEF);
inline constexpr QColor otherBadgeText = lumo_palette::white;
inline constexpr QColor otherBadgeGround = argb(0xFFBFBFBF);
// The bold success count of the result dialog.
inline constexpr QColor success = lumo_palette::noticeSuccess;
// The failure count, and the status and reason cells of rows not marked successful.
inline constexpr QColor failure = lumo_palette::fieldError;
inline constexpr QColor headingText = lumo_palette::secondaryText;
inline constexpr QColor headingGround = lumo_palette::greyGround;

}  // namespace exchange_palette
