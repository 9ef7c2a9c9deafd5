#pragma once

#include <QColor>

// The uninstaller's colours: its windows and the pictures drawn for them at build time.
namespace uninstaller_palette {

inline constexpr QColor white(0xFF, 0xFF, 0xFF);
inline constexpr QColor frame(0xD8, 0xD8, 0xD8);  // outlines of the prompt and the panels
inline constexpr QColor roundLabel(0x31, 0xAC, 0xFF);

// Pictures.
inline constexpr QColor blue(0x2B, 0x7B, 0xFF);
inline constexpr QColor blueLight(0x5F, 0xA4, 0xFF);
inline constexpr QColor ink(0x1F, 0x23, 0x29);
inline constexpr QColor grey(0x8A, 0x90, 0x99);
inline constexpr QColor tileLight(0xE6, 0xF0, 0xFF);
inline constexpr QColor panelLight(0xE8, 0xF1, 0xFF);
inline constexpr QColor badgeFrom(0xFF, 0xB5, 0x47);
inline constexpr QColor badgeTo(0xFF, 0x8A, 0x00);
inline constexpr QColor boxOutline(0xB8, 0xBF, 0xC9);
inline constexpr QColor faintWhite(0xFF, 0xFF, 0xFF, 0x28);

// Only in the style sheets of resources/qss, which cannot name these: scripts/check-colours holds them to the
// values spelt here.
inline constexpr QColor titleGround(0xF2, 0xF4, 0xF7);
inline constexpr QColor text(0x33, 0x33, 0x33);
inline constexpr QColor blueHover(0x4D, 0x90, 0xFF);
inline constexpr QColor bluePressed(0x1F, 0x66, 0xDB);
inline constexpr QColor outlineHover(0xEE, 0xF4, 0xFF);
inline constexpr QColor closeHover(0xE3, 0xE6, 0xEB);
inline constexpr QColor closeHoverOnPicture(0xFF, 0xFF, 0xFF, 0x3C);
inline constexpr QColor progressTrack(0xE4, 0xEA, 0xF3);
inline constexpr QColor progressText(0x5C, 0x63, 0x70);

}  // namespace uninstaller_palette
