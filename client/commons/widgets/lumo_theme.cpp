#include "commons/widgets/lumo_theme.h"

#include "commons/widgets/lumo_palette.h"

#include <QApplication>

namespace lumo_theme {

namespace {

QString css(const QColor& c) {
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

}  // namespace

QFont font(int pixelSize, bool bold) {
    QFont f(lumo_palette::fontFamily);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QString styleSheet() {
    using namespace lumo_palette;
    const QString ticked = css(accent), unticked = css(idle), hover = css(highlight);
    return QStringLiteral(
               "QCheckBox::indicator { width: 14px; height: 14px; background: white;"
               " border: 1px solid %1; border-radius: %3px; }"
               "QCheckBox::indicator:checked { background: %2; border-color: %2;"
               " image: url(:/icons/check_tick.svg); }"
               "QRadioButton::indicator { width: 14px; height: 14px; background: white;"
               " border: 1px solid %1; border-radius: 8px; }"
               "QRadioButton::indicator:checked { border: 4px solid %2; width: 8px; height: 8px;"
               " border-radius: 8px; }"
               "QToolButton { background: transparent; border: none; padding: 0px; border-radius: %4px; }"
               "QToolButton:hover, QToolButton:pressed { background: %5; }"
               "QPushButton { background: transparent; border: none; border-radius: %6px;"
               " padding: %8px %7px; }"
               "QPushButton:hover, QPushButton:pressed { background: %5; }")
        .arg(unticked, ticked)
        .arg(checkBoxRadius)
        .arg(iconButtonRadius)
        .arg(hover)
        .arg(raisedButtonRadius)
        .arg(raisedButtonPaddingX)
        .arg(raisedButtonPaddingY);
}

void apply(QApplication& app) {
    app.setFont(font(lumo_palette::defaultTextPx));
    app.setStyleSheet(styleSheet());
}

}  // namespace lumo_theme
