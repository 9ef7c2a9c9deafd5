/*
 * Draws speech-bubble shapes and shows wrapped text inside one. `bubble_arrow` maps each arrow
 * position to a side and to a place along that side. BubblePainter derives the body rectangle, the
 * arrow triangle and the rounded outline from these and from its sizes. NoticeBubblePainter draws
 * a bubble of fixed proportions with a centred top arrow. LumoBubbleContainer fixes its size from
 * its options, lays its label out inside margins plus an inset widened on the arrow's side, and
 * paints BubblePainter in the area left inside the margins.
 */
#include "commons/widgets/lumo_bubble_container.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_theme.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

namespace bubble_arrow {

Side sideOf(BubbleArrowPosition position) {
    switch (position) {
        case BubbleArrowPosition::topLeft:
        case BubbleArrowPosition::topCenter:
        case BubbleArrowPosition::topRight:
            return Side::top;
        case BubbleArrowPosition::rightTop:
        case BubbleArrowPosition::rightCenter:
        case BubbleArrowPosition::rightBottom:
            return Side::right;
        case BubbleArrowPosition::bottomLeft:
        case BubbleArrowPosition::bottomCenter:
        case BubbleArrowPosition::bottomRight:
            return Side::bottom;
        // Every position not listed above, the left ones among them, maps to the left side.
        default:
            return Side::left;
    }
}

Place placeOf(BubbleArrowPosition position) {
    switch (position) {
        case BubbleArrowPosition::topLeft:
        case BubbleArrowPosition::rightTop:
        case BubbleArrowPosition::bottomLeft:
        case BubbleArrowPosition::leftTop:
            return Place::start;
        case BubbleArrowPosition::topCenter:
        case BubbleArrowPosition::rightCenter:
        case BubbleArrowPosition::bottomCenter:
        case BubbleArrowPosition::leftCenter:
            return Place::center;
        // topRight, rightBottom, bottomRight and every position not listed above map to the end.
        default:
            return Place::end;
    }
}

// Only left and top arrows move the body's origin; right and bottom arrows shrink its far edge in
// `body` instead.
int horizontalShift(BubbleArrowPosition position) {
    return sideOf(position) == Side::left ? 1 : 0;
}
int verticalShift(BubbleArrowPosition position) {
    return sideOf(position) == Side::top ? 1 : 0;
}

}  // namespace bubble_arrow

using bubble_arrow::Place;
using bubble_arrow::Side;

QRectF BubblePainter::body(QSizeF size) const {
    const Side side = bubble_arrow::sideOf(arrowPosition);
    // Example: with arrowHeight 6 on a 100×40 area, a top arrow gives a body from (0,6) to
    // (100,40), and a right arrow gives one from (0,0) to (94,40).
    const qreal left = arrowHeight * bubble_arrow::horizontalShift(arrowPosition);
    const qreal top = arrowHeight * bubble_arrow::verticalShift(arrowPosition);
    // On the right and bottom the body gives up the arrow's height too, so the tip stays inside the box.
    const qreal right = size.width() - (side == Side::right ? arrowHeight : 0);
    const qreal bottom = size.height() - (side == Side::bottom ? arrowHeight : 0);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

std::array<QPointF, 3> BubblePainter::arrowPoints(QSizeF size) const {
    const QRectF b = body(size);
    // W and H are the whole area, not the body, so a centred arrow is centred on the whole area.
    const qreal W = size.width(), H = size.height(), r = cornerRadius, o = arrowOffset, a = arrowWidth;
    const Side side = bubble_arrow::sideOf(arrowPosition);
    const Place place = bubble_arrow::placeOf(arrowPosition);
    qreal from = 0;
    switch (side) {
        case Side::top:
            // Start and end leave room for the corner radius plus the offset. With r 4, o 10, a 12
            // and W 100, a top arrow starts at x 14 for start, 44 for center and 74 for end.
            from = place == Place::start    ? b.left() + r + o
                   : place == Place::center ? (W - a) / 2
                                            : W - r - o - a;
            // On each side the three points follow the direction in which `path` walks that edge:
            // left to right on top, top to bottom on the right, right to left on the bottom and
            // bottom to top on the left.
            return {QPointF(from, b.top()), QPointF(from + a / 2, b.top() - arrowHeight),
                    QPointF(from + a, b.top())};
        case Side::right:
            from = place == Place::start    ? b.top() + r + o
                   : place == Place::center ? (H - a) / 2
                                            : H - r - o - a;
            return {QPointF(b.right(), from), QPointF(b.right() + arrowHeight, from + a / 2),
                    QPointF(b.right(), from + a)};
        case Side::bottom:
            from = place == Place::start ? r + o : place == Place::center ? (W - a) / 2 : W - r - o - a;
            return {QPointF(from + a, b.bottom()), QPointF(from + a / 2, b.bottom() + arrowHeight),
                    QPointF(from, b.bottom())};
        case Side::left:
            from = place == Place::start ? r + o : place == Place::center ? (H - a) / 2 : H - r - o - a;
            return {QPointF(b.left(), from + a), QPointF(b.left() - arrowHeight, from + a / 2),
                    QPointF(b.left(), from)};
    }
    // This line runs only if the side matches no case; the three points are then all at the
    // origin.
    return {};
}

QPainterPath BubblePainter::path(QSizeF size) const {
    const QRectF b = body(size);
    // The outline starts on the left edge below the top-left corner and walks the top, right,
    // bottom and left edges in turn. Each corner is a quadratic curve whose control point is the
    // body's corner.
    const qreal L = b.left(), T = b.top(), R = b.right(), B = b.bottom(), r = cornerRadius;
    const Side side = bubble_arrow::sideOf(arrowPosition);
    const auto arrow = arrowPoints(size);
    auto insertArrow = [&](QPainterPath& path, Side edge) {
        // Only the edge on the arrow's side receives the arrow's points; every other call adds
        // nothing.
        if (edge != side) return;
        for (const QPointF& point : arrow) path.lineTo(point);
    };
    QPainterPath path;
    path.moveTo(L, T + r);
    path.quadTo(L, T, L + r, T);
    insertArrow(path, Side::top);
    path.lineTo(R - r, T);
    path.quadTo(R, T, R, T + r);
    insertArrow(path, Side::right);
    path.lineTo(R, B - r);
    path.quadTo(R, B, R - r, B);
    insertArrow(path, Side::bottom);
    path.lineTo(L + r, B);
    path.quadTo(L, B, L, B - r);
    insertArrow(path, Side::left);
    // Closing the path draws the left edge back up to the start, so the arrow points of a left
    // arrow, added just before, sit on that closing edge.
    path.closeSubpath();
    return path;
}

void BubblePainter::paint(QPainter* p, QSizeF size) const {
    const QPainterPath outline = path(size);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The fill comes before the stroke, so the border is drawn on top; save and restore keep the
    // caller's render hints.
    p->fillPath(outline, fillColor);
    p->strokePath(outline, QPen(borderColor, borderWidth));
    p->restore();
}

QPainterPath NoticeBubblePainter::bodyPath(QSizeF size) {
    QPainterPath path;
    // The body starts 5 px down, leaving room for the 5 px tall arrow, and has corners of radius
    // 8.
    path.addRoundedRect(QRectF(0, 5, size.width(), size.height() - 5), 8, 8);
    return path;
}

QPainterPath NoticeBubblePainter::arrowPath(QSizeF size) {
    const qreal mid = size.width() / 2;
    QPainterPath path;
    // The arrow is 10 px wide with its tip at the top centre and its base on the body's top edge,
    // where the two fills meet.
    path.moveTo(mid - 5, 5);
    path.lineTo(mid, 0);
    path.lineTo(mid + 5, 5);
    path.closeSubpath();
    return path;
}

QPainterPath NoticeBubblePainter::outlinePath(QSizeF size) {
    const qreal W = size.width(), H = size.height(), mid = W / 2;
    QPainterPath path;
    // Around the body from the left edge, leaving out the top edge under the arrow's base.
    path.moveTo(0, 13);
    path.lineTo(0, H - 8);
    // Qt measures angles counter-clockwise from three o'clock, so a 90° sweep from 180 runs from
    // (0, H-8) down to (8, H). That start point is where the line before it ended.
    path.arcTo(QRectF(0, H - 16, 16, 16), 180, 90);
    path.lineTo(W - 8, H);
    path.arcTo(QRectF(W - 16, H - 16, 16, 16), 270, 90);
    path.lineTo(W, 13);
    path.arcTo(QRectF(W - 16, 5, 16, 16), 0, 90);
    path.lineTo(mid + 5, 5);
    path.moveTo(mid - 5, 5);
    path.lineTo(mid, 0);
    path.lineTo(mid + 5, 5);
    path.moveTo(mid - 5, 5);
    path.lineTo(8, 5);
    path.arcTo(QRectF(0, 5, 16, 16), 90, 90);
    return path;
}

void NoticeBubblePainter::paint(QPainter* p, QSizeF size) const {
    const QColor fill = lumo_palette::noticeBubbleFill;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(bodyPath(size), fill);
    p->fillPath(arrowPath(size), fill);
    p->strokePath(outlinePath(size), QPen(lumo_palette::noticeBubbleOutline, 1));
    p->restore();
}

LumoBubbleContainer::LumoBubbleContainer(const QString& text, LumoBubbleOptions options, QWidget* parent)
    : QWidget(parent), options_(options) {
    // Only the arrow's position and offset come from the options; every other painter setting
    // keeps its default.
    painter_.arrowPosition = options_.arrowPosition;
    painter_.arrowOffset = options_.arrowOffset;
    label_ = new QLabel(text, this);
    label_->setWordWrap(true);
    // Justified lines in a block as wide as its widest line; the block is centred in the bubble.
    label_->setAlignment(Qt::AlignJustify | Qt::AlignVCenter);
    label_->setFont(lumo_theme::font(12));
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, lumo_palette::bubbleText);
    label_->setPalette(pal);
    // With a width the whole size is fixed. For example, a 200×40 content size with margins of 8
    // gives 216×56. Without a width only the height is fixed and the width is left to the layout.
    if (options_.width)
        setFixedSize(int(*options_.width) + options_.margin.left() + options_.margin.right(),
                     int(options_.height) + options_.margin.top() + options_.margin.bottom());
    else
        setFixedHeight(int(options_.height) + options_.margin.top() + options_.margin.bottom());
}

// The text keeps off the strip that `body` gives up to the arrow, because the arrow's height is
// added to the content inset on the arrow's side.
QMargins LumoBubbleContainer::textInset() const {
    QMargins inset = options_.contentInset;
    const int extra = int(painter_.arrowHeight);
    switch (bubble_arrow::sideOf(options_.arrowPosition)) {
        case Side::left:
            inset.setLeft(inset.left() + extra);
            break;
        case Side::right:
            inset.setRight(inset.right() + extra);
            break;
        case Side::top:
            inset.setTop(inset.top() + extra);
            break;
        case Side::bottom:
            inset.setBottom(inset.bottom() + extra);
            break;
    }
    return inset;
}

void LumoBubbleContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect area = rect().marginsRemoved(options_.margin + textInset());
    // The measuring box is the area's width, at least 1, and 2^20 tall, so wrapping depends only
    // on the width; the result is as wide as the widest wrapped line.
    const QRect lines =
        QFontMetrics(label_->font())
            .boundingRect(QRect(0, 0, std::max(area.width(), 1), 1 << 20), Qt::TextWordWrap, label_->text());
    // Example: in an area 180 wide whose widest line measures 120, the block is 121 wide and
    // starts 29 px in from the area's left edge.
    const int blockWidth = std::min(area.width(), lines.width() + 1);
    // The label gets the area's full height, and its vertical centring places the lines within it.
    label_->setGeometry(area.x() + (area.width() - blockWidth) / 2, area.y(), blockWidth, area.height());
}

void LumoBubbleContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Only the margins are taken off here, because the painter leaves room for the arrow itself;
    // the translation puts the painter's origin at the area's corner.
    const QRect area = rect().marginsRemoved(options_.margin);
    p.translate(area.topLeft());
    painter_.paint(&p, QSizeF(area.size()));
}
