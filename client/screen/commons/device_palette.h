#pragma once

#include "commons/widgets/lumo_palette.h"
#include "provider/phone_status_palette.h"

// The colours of the phone page: the left list, the toolbar, the banners, the preview grid and the
// phone pickers that share the list's look.
namespace device_palette {

using lumo_palette::argb;
using lumo_palette::css;

inline constexpr QColor text = lumo_palette::normalLabel;
inline constexpr QColor greyText = lumo_palette::secondaryText;   // hints, remaining time, group counts
inline constexpr QColor emptyCount = argb(0xFFC5C5C5);            // a group or line without phones
inline constexpr QColor accent = lumo_palette::accent;            // selected tabs, keywords, hovered tools
inline constexpr QColor hover = lumo_palette::highlight;          // hovered or marked rows
inline constexpr QColor urgent = phone_status_palette::stateBad;  // time running out
inline constexpr QColor pickerUrgent = lumo_palette::urgentRed;   // time running out, in the pickers
inline constexpr QColor paneLine = argb(0xFFE5E8EE);              // between the list and the previews
inline constexpr QColor tabStrip = lumo_palette::titleBarBackground;
inline constexpr QColor tabButtonIdle = lumo_palette::greyGround;  // the picker's line buttons
inline constexpr QColor disabledBox = argb(0xFFE5E5E5);

// The expiry banner over the list.
inline constexpr QColor expireFill = argb(0xFFFFEDED);
inline constexpr QColor expireBreakdownFill = argb(0xFFFFF8E6);
inline constexpr QColor expireBreakdownBorder = argb(0xFFFFC069);

// The announcement strip.
inline constexpr QColor announcementFill = argb(0xFFFFF4E5);
inline constexpr QColor announcementTitle = lumo_palette::brightOrange;
inline constexpr QColor announcementIcon = argb(0xFF664422);

// The banner carousel's page dots.
inline constexpr QColor dotCurrent = lumo_palette::white;
inline constexpr QColor dotOther = argb(0x6EFFFFFF);

// Preview tiles.
inline constexpr QColor pictureGround = argb(0xFF2B2F36);  // a tile without a frame yet
inline constexpr QColor drawnPictureGround =
    argb(0xFFE8F3FF);                                    // behind the maintenance and switching pictures
inline constexpr QColor phoneScreen = argb(0xFFD6E6FF);  // the screen of the drawn phone and the gear's hub
inline constexpr QColor phoneBody = lumo_palette::white;
inline constexpr QColor maintenance = phone_status_palette::maintenance;
inline constexpr QColor nameBar = argb(0xFFF2F4F7);
inline constexpr QColor headerShade = argb(0x99000000);  // under the tile header's texts
// The header's check box, chip and rings, and the expiry strip's text.
inline constexpr QColor onTile = lumo_palette::white;
inline constexpr QColor expiryFrom = argb(0xFFFF6A56);
inline constexpr QColor expiryTo = argb(0xF0FA2562);

}  // namespace device_palette
