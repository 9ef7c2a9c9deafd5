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

}  // namespace uninstaller_palette
