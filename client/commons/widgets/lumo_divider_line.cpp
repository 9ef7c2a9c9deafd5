/*
 * Paints a thin divider widget. The options fix its thickness, optional length, margin, axis and
 * colour; applyPolicy turns them into a size policy, and sizeHint and lineRect turn them into
 * sizes. Each setter builds a LinePainter before and after its change, so a repaint is scheduled
 * only when the axis or colour really changes. paintEvent hands lineRect to LinePainter::paint.
 */
#include "commons/widgets/lumo_divider_line.h"

#include "commons/widgets/lumo_palette.h"

#include <QPainter>

#include <cmath>

void LinePainter::paint(QPainter& painter, const QRect& area) const {
    // The stroke is as thick as the area; a widget cannot paint outside itself, so the line fills
    // the area instead of straddling its edge. Filled without anti-aliasing to keep thin lines crisp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(area, color);
}

LumoDividerLine::LumoDividerLine(Options options, QWidget* parent) : QWidget(parent), options_(options) {
    applyPolicy();
}

void LumoDividerLine::setColor(const QColor& color) {
    const LinePainter old{options_.vertical, options_.color};
    options_.color = color;
    if (LinePainter{options_.vertical, options_.color}.shouldRepaint(old)) update();
}

void LumoDividerLine::setVertical(bool vertical) {
    const LinePainter old{options_.vertical, options_.color};
    options_.vertical = vertical;
    applyPolicy();
    if (LinePainter{options_.vertical, options_.color}.shouldRepaint(old)) update();
}

// The thickness axis is always Fixed. The length axis is Fixed with a set length and Expanding
// without one. updateGeometry makes the layout ask for the new hint.
void LumoDividerLine::applyPolicy() {
    const bool fixedLength = options_.length.has_value();
    const auto along = fixedLength ? QSizePolicy::Fixed : QSizePolicy::Expanding;
    if (options_.vertical) {
        setSizePolicy(QSizePolicy::Fixed, along);
    } else {
        setSizePolicy(along, QSizePolicy::Fixed);
    }
    updateGeometry();
}

QSize LumoDividerLine::sizeHint() const {
    // Thickness is rounded up and kept at least 1, so 0.6 becomes 1 and 1.5 becomes 2. The margin
    // is then added on both sides.
    const int thick = std::max(1, int(std::ceil(options_.thickness)));
    const int length = options_.length.value_or(0);
    const QSize line = options_.vertical ? QSize(thick, length) : QSize(length, thick);
    return line.grownBy(options_.margin);
}

// The line sits at the top-left of the area inside the margin, so a set length shorter than that
// area is not centred.
QRect LumoDividerLine::lineRect() const {
    const QRect inner = rect().marginsRemoved(options_.margin);
    const int thick = std::max(1, int(std::ceil(options_.thickness)));
    if (options_.vertical) {
        return QRect(inner.left(), inner.top(), thick, options_.length.value_or(inner.height()));
    }
    return QRect(inner.left(), inner.top(), options_.length.value_or(inner.width()), thick);
}

void LumoDividerLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    LinePainter{options_.vertical, options_.color}.paint(painter, lineRect());
}
