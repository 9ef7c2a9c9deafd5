#pragma once

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "provider/phone_status_palette.h"

#include <QString>

// The colours of the phone operation dialogs.
namespace operation_palette {

using lumo_palette::argb;
using lumo_palette::css;

inline constexpr QColor accent = lumo_palette::accent;           // links, counts, the chosen tab and card
inline constexpr QColor greyText = lumo_palette::secondaryText;  // hints and counts
inline constexpr QColor tabText = lumo_palette::subtleText;
inline constexpr QColor warning = lumo_palette::danger;  // a note that the phone restarts
inline constexpr QColor chip = lumo_palette::highlight;
inline constexpr QColor divider = lumo_palette::hairLine;
inline constexpr QColor chosenFill = argb(0xFFEEF4FF);
inline constexpr QColor idleFill = lumo_palette::white;
inline constexpr QColor idleBorder = lumo_palette::normalBorder;

// Upgrade history.
inline constexpr QColor upgradeDone = lumo_palette::noticeSuccess;
inline constexpr QColor upgradeFailed = phone_status_palette::stateBad;
inline constexpr QColor upgradeRunning = lumo_palette::accent;
inline constexpr QColor upgradeUnknown = lumo_palette::mutedGrey;

// The frame of one card among several to choose from (`selector` names it in the style sheet).
inline QString choiceCardStyle(const QString& selector, bool chosen) {
    return lumo_sheet::box(selector, chosen ? chosenFill : idleFill, 4, chosen ? accent : idleBorder);
}

}  // namespace operation_palette
