/*
 * Draws the square tick box of the tree header and group titles, with three looks: an outline for
 * false, a filled square with a tick for true, a filled square with a dash for nullopt, and a flat
 * disabledBox fill while inert.
 */
#include "screen/device/left/list_tick_box.h"

#include "commons/widgets/lumo_palette.h"
#include "screen/commons/device_palette.h"

#include <QPainter>
#include <QPainterPath>

ListTickBox::ListTickBox(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(18, 18);
    setCursor(Qt::PointingHandCursor);
}

void ListTickBox::setValue(std::optional<bool> value) {
    if (value == value_) return;
    value_ = value;
    update();
}

void ListTickBox::setInert(bool inert) {
    if (inert == inert_) return;
    inert_ = inert;
    setEnabled(!inert);
    update();
}

std::optional<bool> ListTickBox::valueFor(qsizetype chosen, qsizetype total) {
    // Zero is checked before total, so an empty list, 0 of 0, reads as false; 3 of 5 gives
    // nullopt.
    if (chosen == 0) return false;
    if (chosen == total) return true;
    return std::nullopt;
}

void ListTickBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel outline on whole pixels inside the 18-pixel widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (inert_) {
        painter.fillRect(rect(), device_palette::disabledBox);
        return;
    }
    QPainterPath path;
    path.addRoundedRect(box, 3, 3);
    if (value_ == false) {
        painter.setPen(QPen(lumo_palette::checkBoxOutline, 1));
        painter.drawPath(path);
        return;
    }
    painter.fillPath(path, lumo_palette::accent);
    painter.setPen(QPen(lumo_palette::white, 2));
    if (value_ == true)
        painter.drawPolyline(QPolygonF{QPointF(4, 9), QPointF(8, 13), QPointF(14, 5)});
    else
        painter.drawLine(QPointF(5, 9), QPointF(13, 9));
}
