/*
 * Paints a fixed-size rounded button whose face is a left-to-right gradient between two palette
 * colours, with a soft shadow drawn only while it is enabled, and a one-pixel rule in the
 * hair-line colour. gradientColors picks the colour pair from the enabled state and paintEvent
 * reads it on each paint, so one flag drives both the shadow and the colours.
 */
#include "screen/commons/linear_gradient_button.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_theme.h"

#include <QLinearGradient>
#include <QPainter>

LinearGradientButton::LinearGradientButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    // The shadow (spread 1, one pixel down) lies outside the 182 × 40 box.
    setFixedSize(182 + 2, 40 + 2);
    setCursor(Qt::PointingHandCursor);
    setFont(lumo_theme::font(14, true));
}

QPair<QColor, QColor> LinearGradientButton::gradientColors() const {
    if (isEnabled()) return {lumo_palette::submitFrom, lumo_palette::submitTo};
    return {lumo_palette::submitDisabledFrom, lumo_palette::submitDisabledTo};
}

void LinearGradientButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The face starts at x 1, so the shadow, one pixel wider on each side, still fits inside the
    // 184-wide widget.
    const QRectF box(1, 0, 182, 40);
    p.setPen(Qt::NoPen);
    if (isEnabled()) {
        p.setBrush(lumo_palette::submitShadow);
        // The adjusted box runs x 0–184 and y 0–42 with radius 21, so it shows as a one-pixel rim
        // at the sides and a two-pixel rim below the face.
        p.drawRoundedRect(box.adjusted(-1, 0, 1, 2), 21, 21);
    }
    const auto [from, to] = gradientColors();
    QLinearGradient gradient(box.topLeft(), box.topRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.setBrush(gradient);
    p.drawRoundedRect(box, 20, 20);
    p.setPen(lumo_palette::white);
    p.drawText(box, Qt::AlignCenter, text());
}

Line::Line(QWidget* parent) : QWidget(parent) {
    // One pixel tall with an expanding horizontal policy, so a layout stretches it across its full
    // width.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Line::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), lumo_palette::hairLine);
}
