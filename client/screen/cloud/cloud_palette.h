/*
 * Named colours for the cloud-disk screens. Most alias lumo_palette entries, and a few hold their
 * own ARGB values.
 */
#pragma once

#include "commons/widgets/lumo_palette.h"

#include <QColor>
#include <QString>

// The cloud-disk page, the cloud-file picker and the upload progress dialog.
namespace cloud_palette {

using lumo_palette::argb;

inline constexpr QColor pageGround = lumo_palette::softGround;
inline constexpr QColor heading = lumo_palette::normalLabel;
inline constexpr QColor nameText = lumo_palette::normalLabel;
inline constexpr QColor greyText = lumo_palette::secondaryText;
inline constexpr QColor tabText = lumo_palette::subtleText;
inline constexpr QColor accent = lumo_palette::accent;
inline constexpr QColor divider = lumo_palette::hairLine;
inline constexpr QColor rowLine = argb(0xFFF0F0F0);
inline constexpr QColor selectedTile = argb(0xFFEAF1FF);
inline constexpr QColor cancelRed = lumo_palette::urgentRed;
inline constexpr QColor barTrack = argb(0xFFE9ECF2);

// "#rrggbb" for style sheets.
inline QString css(const QColor& colour) {
    return colour.name();
}

}  // namespace cloud_palette
