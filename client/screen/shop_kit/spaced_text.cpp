/*
 * Draws plain text in one of two ways: wrapped, with a line step of the font size times
 * lineHeight, or as one unwrapped line cut off by the clip. One routine, layoutLines, places the
 * lines for counting, for height-for-width and for painting. Because of this, the measured height
 * and the drawn text agree. setSingleLine switches that routine's mode and asks the layout to
 * measure again.
 */
#include "screen/shop_kit/spaced_text.h"

#include "commons/widgets/lumo_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

SpacedText::SpacedText(const QString& text, int px, QColor colour, qreal lineHeight, QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour), lineHeight_(lineHeight) {
    setFont(lumo_theme::font(px));
    // A fixed vertical policy with height-for-width makes the layout give the widget exactly the
    // height its text needs at the width it gets.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SpacedText::setSingleLine(bool single) {
    if (single_ == single) return;
    single_ = single;
    updateGeometry();
    update();
}

qreal SpacedText::lineStep() const {
    // The step is never below the font's own height, so a small lineHeight cannot make lines
    // overlap. For example, a 14 px font with lineHeight 1.5 steps 21 px whenever the metrics
    // height is lower.
    return std::max<qreal>(QFontMetricsF(font()).height(), font().pixelSize() * lineHeight_);
}

int SpacedText::layoutLines(QTextLayout& layout, int width) const {
    QTextOption option;
    option.setWrapMode(single_ ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    layout.beginLayout();
    const QFontMetricsF metrics(font());
    const qreal step = single_ ? metrics.height() : lineStep();
    // Half of the extra room goes above each line, which centres the text within its step.
    const qreal lead = (step - metrics.height()) / 2;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // In single-line mode, the huge width keeps all the text on one line and the loop stops
        // after it. A width of zero or less is raised to 1, so wrapping never gets a non-positive
        // width.
        line.setLineWidth(single_ ? 1e6 : std::max(1, width));
        line.setPosition(QPointF(0, lines * step + lead));
        ++lines;
        if (single_) break;
    }
    layout.endLayout();
    return lines;
}

int SpacedText::lineCount() const {
    QTextLayout layout(text_);
    return layoutLines(layout, width());
}

int SpacedText::heightForWidth(int width) const {
    if (single_) return int(std::ceil(QFontMetricsF(font()).height()));
    QTextLayout layout(text_);
    // Empty text still reserves the height of one line.
    const int lines = std::max(1, layoutLines(layout, width));
    return int(std::ceil(lines * lineStep()));
}

QSize SpacedText::sizeHint() const {
    // The preferred width is the whole text on one line, so a layout with enough room shows it
    // unwrapped.
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)));
    return {width, heightForWidth(width)};
}

QSize SpacedText::minimumSizeHint() const {
    // A zero minimum lets wrapped text shrink fully, while single-line mode keeps one line's
    // height.
    return {0, single_ ? heightForWidth(0) : 0};
}

void SpacedText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The clip cuts the long single line off at the right edge.
    p.setClipRect(rect());
    p.setPen(colour_);
    QTextLayout layout(text_);
    layoutLines(layout, width());
    layout.draw(&p, QPointF(0, 0));
}
