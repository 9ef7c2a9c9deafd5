/*
 * Builds the client's font and the style sheet for stock controls, then installs both on the
 * application. font() is the base that plainLabel and apply use. styleSheet() fills one template
 * with palette colours and sizes, and apply() sets the application font and that sheet together.
 */
#include "commons/widgets/lumo_theme.h"

#include "commons/widgets/lumo_palette.h"

#include <QApplication>
#include <QLabel>

namespace lumo_theme {

QFont font(int pixelSize, bool bold) {
    // Only family, pixel size and weight are set here; every other font property keeps the QFont
    // default.
    QFont f(lumo_palette::fontFamily);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QLabel* plainLabel(const QString& text, QWidget* parent, int px, bool bold, QColor colour) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(px, bold));
    // Colour goes through the palette rather than a style sheet, so only the text colour changes
    // and the label keeps the rest of its inherited look.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QString styleSheet() {
    using namespace lumo_palette;
    // QString::arg always fills the lowest-numbered placeholders still left, so the chain below
    // assigns them in order: %1 outline, %2 ticked, %3 check radius, %4 icon radius, %5 hover, %6
    // button radius, %7 padding X, %8 padding Y, %9 white, %10 translucent, %11 idle. In "padding:
    // %8px %7px" the vertical value therefore comes first.
    const QString ticked = css(accent), translucent = css(translucentAccent), hover = css(highlight);
    // Check boxes follow the client's check-box colour rule: a ticked box is filled in the accent, in
    // the translucent accent while under the pointer or focused; an unticked box keeps its outline.
    return QStringLiteral(
               "QCheckBox::indicator { width: 14px; height: 14px; background: %9;"
               " border: 1px solid %1; border-radius: %3px; }"
               "QCheckBox::indicator:checked { background: %2; border-color: %2;"
               " image: url(:/icons/check_tick.svg); }"
               "QCheckBox::indicator:checked:focus, QCheckBox::indicator:checked:hover { background: %10;"
               " border-color: %10; }"
               "QRadioButton::indicator { width: 14px; height: 14px; background: %9;"
               " border: 1px solid %11; border-radius: 8px; }"
               "QRadioButton::indicator:checked { border: 4px solid %2; width: 8px; height: 8px;"
               " border-radius: 8px; }"
               "QToolButton { background: transparent; border: none; padding: 0px; border-radius: %4px; }"
               "QToolButton:hover, QToolButton:pressed { background: %5; }"
               "QPushButton { background: transparent; border: none; border-radius: %6px;"
               " padding: %8px %7px; }"
               "QPushButton:hover, QPushButton:pressed { background: %5; }")
        .arg(css(checkBoxOutline), ticked)
        .arg(checkBoxRadius)
        .arg(iconButtonRadius)
        .arg(hover)
        .arg(raisedButtonRadius)
        .arg(raisedButtonPaddingX)
        .arg(raisedButtonPaddingY)
        .arg(css(white), translucent, css(idle));
}

void apply(QApplication& app) {
    // The application font uses lumo_palette::defaultTextPx rather than the 14 px default of
    // font().
    app.setFont(font(lumo_palette::defaultTextPx));
    app.setStyleSheet(styleSheet());
}

}  // namespace lumo_theme
