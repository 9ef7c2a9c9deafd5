#pragma once

#include "commons/widgets/lumo_palette.h"

#include <QColor>
#include <QMargins>
#include <QPainterPath>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;

// Side of the bubble the arrow stands on, then its place along that side.
enum class BubbleArrowPosition {
    topLeft,
    topCenter,
    topRight,
    rightTop,
    rightCenter,
    rightBottom,
    bottomLeft,
    bottomCenter,
    bottomRight,
    leftTop,
    leftCenter,
    leftBottom,
};

namespace bubble_arrow {
enum class Side { top, right, bottom, left };
enum class Place { start, center, end };  // Left/Top, Center, Right/Bottom
Side sideOf(BubbleArrowPosition position);
Place placeOf(BubbleArrowPosition position);
// 1 for the left side, else 0 / 1 for the top side, else 0.
int horizontalShift(BubbleArrowPosition position);
int verticalShift(BubbleArrowPosition position);
}  // namespace bubble_arrow

class BubblePainter {
  public:
    QColor borderColor = lumo_palette::bubbleBorder;
    QColor fillColor = lumo_palette::bubbleFill;
    qreal borderWidth = 1;
    qreal cornerRadius = 6;
    qreal arrowWidth = 16;
    qreal arrowHeight = 6;
    BubbleArrowPosition arrowPosition = BubbleArrowPosition::leftCenter;
    qreal arrowOffset = 0;

    // First base point, tip, second base point, in the order the outline passes them.
    std::array<QPointF, 3> arrowPoints(QSizeF size) const;
    QRectF body(QSizeF size) const;
    QPainterPath path(QSizeF size) const;
    void paint(QPainter* painter, QSizeF size) const;
};

// The fixed bubble behind the expiry hint: arrow in the middle of the top edge.
class NoticeBubblePainter {
  public:
    static QPainterPath bodyPath(QSizeF size);
    static QPainterPath arrowPath(QSizeF size);
    static QPainterPath outlinePath(QSizeF size);
    void paint(QPainter* painter, QSizeF size) const;
};

struct LumoBubbleOptions {
    std::optional<qreal> width;
    qreal height = 32;
    BubbleArrowPosition arrowPosition = BubbleArrowPosition::leftCenter;
    qreal arrowOffset = 0;
    QMargins margin;
    QMargins contentInset{8, 0, 8, 0};
};

class LumoBubbleContainer : public QWidget {
    Q_OBJECT
  public:
    LumoBubbleContainer(const QString& text, LumoBubbleOptions options, QWidget* parent = nullptr);
    const BubblePainter& painter() const { return painter_; }
    QLabel* label() const { return label_; }
    // The text's inset inside the bubble, with the arrow's allowance.
    QMargins textInset() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    LumoBubbleOptions options_;
    BubblePainter painter_;
    QLabel* label_;
};
