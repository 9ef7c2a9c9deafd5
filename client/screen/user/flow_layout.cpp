/*
 * Lays items out in rows inside the layout's rectangle: arrange walks the items once, wrapping to
 * a new row when the next one would pass the right edge, and either places them (from setGeometry)
 * or only measures the height they need (from heightForWidth).
 */
#include "screen/user/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent), horizontal_(horizontalSpacing), vertical_(verticalSpacing) {
    // With zero margins the whole rectangle is used unless a caller sets margins later.
    setContentsMargins(0, 0, 0, 0);
}

// takeAt hands over ownership, so every item left is deleted here; takeAt returns null once the
// list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_ << item;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

// The size of the largest single item plus margins, so the layout can shrink to one item per row.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->widget() && item->widget()->isHidden()) continue;
        const QSize size = item->sizeHint();
        // The x > area.x() test keeps the first item of each row in place even when it is wider
        // than the area; otherwise such an item would wrap forever into empty rows.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + vertical_;
            rowHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + horizontal_;
        rowHeight = std::max(rowHeight, size.height());
    }
    // The height used from the rectangle's top, with both margins included; e.g. width 100, two
    // 60×20 items, spacings 10 and 8 give y 28 for the second row and a height of 48.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}
