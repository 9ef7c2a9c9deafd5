/*
 * Builds small Qt style-sheet strings from palette colours, each colour spelt by
 * lumo_palette::css. The box and tool-button forms wrap their rules in a selector so that only the
 * named widgets take them.
 */
#include "commons/widgets/lumo_sheet.h"

#include "commons/widgets/lumo_palette.h"

namespace lumo_sheet {

using lumo_palette::css;

QString text(const QColor& colour) {
    return QStringLiteral("color: %1;").arg(css(colour));
}

QString text(const QColor& colour, int px) {
    return QStringLiteral("color: %1; font-size: %2px;").arg(css(colour)).arg(px);
}

QString fill(const QColor& colour) {
    return QStringLiteral("background: %1;").arg(css(colour));
}

QString box(const QString& selector, const QColor& ground, int radius) {
    // The strings go into one multi-argument arg call and the int into a second, which fills the
    // lowest remaining placeholder; a radius of 4 gives "border-radius: 4px".
    return QStringLiteral("%1 { background: %2; border-radius: %3px; }")
        .arg(selector, css(ground))
        .arg(radius);
}

QString box(const QString& selector, const QColor& ground, int radius, const QColor& border) {
    return QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(selector, css(ground), css(border))
        .arg(radius);
}

QString flatToolButton() {
    return QStringLiteral("QToolButton { border: none; background: transparent; }");
}

QString flatToolButton(const QColor& hover) {
    // The hover rule follows the plain rule and adds only a ground under the pointer.
    return flatToolButton() + QStringLiteral("QToolButton:hover { background: %1; }").arg(css(hover));
}

QString clearScrollArea() {
    return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
}

}  // namespace lumo_sheet
