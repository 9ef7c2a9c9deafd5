#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// Colours and measures shared by the pager, the menus and the small selection controls.
namespace lumo_controls {

inline constexpr QRgb kAccent = 0xFF266EFE;     // checked, switched on, selected
inline constexpr QRgb kIdle = 0xFFDEDEDE;       // unchecked, switched off
inline constexpr QRgb kHighlight = 0xFFF4F3F8;  // pointer hover, highlighted entries
inline constexpr QRgb kText = 0xFF333333;
inline constexpr QRgb kControlBorder = 0xFFD8D8D8;
inline constexpr QRgb kArrowGrey = 0xFF999999;

inline const QString& fontFamily() {
    static const QString family = QStringLiteral("Noto Sans CJK SC");
    return family;
}

inline QFont font(int pixelSize, bool bold = false) {
    QFont f(fontFamily());
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

inline QColor color(QRgb argb) { return QColor::fromRgba(argb); }

}  // namespace lumo_controls
