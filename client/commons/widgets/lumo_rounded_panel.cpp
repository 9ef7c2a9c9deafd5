/*
 * Paints the whole widget as one antialiased rounded rectangle in the given colour, with no
 * outline; children draw over it.
 */
#include "commons/widgets/lumo_rounded_panel.h"

#include <QPainter>

LumoRoundedPanel::LumoRoundedPanel(QColor color, qreal radius, QWidget* parent)
    : QWidget(parent), color_(color), radius_(radius) {}

void LumoRoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawRoundedRect(rect(), radius_, radius_);
}
