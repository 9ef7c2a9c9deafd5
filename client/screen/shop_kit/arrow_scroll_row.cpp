/*
 * Builds a sideways-scrolling row with no visible scroll bar and two arrow buttons laid over its
 * edges. The scroll area holds an inner row widget whose layout sizes it to its items, so the
 * horizontal bar's maximum is how far the row overflows the viewport. The bar's valueChanged and
 * rangeChanged signals drive evaluateArrows, which shows each arrow only when content lies beyond
 * that side. Resizes move the arrows. An arrow click animates the bar's value by half the viewport
 * width, and a newer click stops the running slide before starting its own.
 */
#include "screen/shop_kit/arrow_scroll_row.h"

#include "commons/widgets/lumo_svg.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// Side of each arrow in pixels; also used to centre the arrows vertically and to inset the right
// one from the edge.
constexpr int kArrowSize = 24;

// A button that only paints its SVG resource, rendered at the button's size and device pixel ratio
// on every paint.
class ArrowButton : public QAbstractButton {
  public:
    ArrowButton(QString resource, QWidget* parent) : QAbstractButton(parent), resource_(std::move(resource)) {
        setFixedSize(kArrowSize, kArrowSize);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(rect(), lumo_svg::render(resource_, size(), devicePixelRatioF()));
    }

  private:
    QString resource_;
};

}  // namespace

ArrowScrollRow::ArrowScrollRow(int height, int spacing, QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    // The arrows are children of this widget rather than of the scroll area, so they float over
    // the viewport instead of scrolling with the items.
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps its own width instead of being squeezed to the viewport, which is what lets it
    // overflow and scroll.
    area_->setWidgetResizable(false);
    area_->viewport()->setAutoFillBackground(false);
    area_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    row_ = new QWidget;
    layout_ = new QHBoxLayout(row_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
    // SetFixedSize makes the row follow its items' size hints, so the bar's maximum is the row
    // width minus the viewport width.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    area_->setWidget(row_);
    // The scroll area makes its widget fill its background, which also makes it count as opaque: then
    // nothing behind the row is painted and the gaps between the items keep whatever was on screen
    // before. The row shows the page through its gaps instead.
    row_->setAutoFillBackground(false);

    left_ = new ArrowButton(QStringLiteral(":/svg/spu_left_icon.svg"), this);
    right_ = new ArrowButton(QStringLiteral(":/svg/spu_right_icon.svg"), this);
    left_->setObjectName(QStringLiteral("scrollLeft"));
    right_->setObjectName(QStringLiteral("scrollRight"));
    left_->hide();
    right_->hide();
    // A click moves half the visible width, e.g. 300 px for a 600 px viewport.
    connect(left_, &QAbstractButton::clicked, this, [this] { slideBy(-area_->viewport()->width() / 2); });
    connect(right_, &QAbstractButton::clicked, this, [this] { slideBy(area_->viewport()->width() / 2); });

    QScrollBar* bar = area_->horizontalScrollBar();
    // Scrolling changes the value; new items or a new width change the range. Either can change
    // which arrows are needed.
    connect(bar, &QScrollBar::valueChanged, this, &ArrowScrollRow::evaluateArrows);
    connect(bar, &QScrollBar::rangeChanged, this, &ArrowScrollRow::evaluateArrows);
}

void ArrowScrollRow::setItems(const QList<QWidget*>& items) {
    QScrollBar* bar = area_->horizontalScrollBar();
    // Kept before the old items go, then restored after the new row is sized; setValue clamps it,
    // so a kept 500 with a new maximum of 200 lands at 200.
    const int kept = bar->value();
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once so it vanishes now, while deleteLater defers its destruction to the
            // event loop.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (QWidget* item : items) layout_->addWidget(item);
    // Resizes the row now so the bar's range is already updated when the kept position is
    // restored.
    row_->adjustSize();
    bar->setValue(kept);
    evaluateArrows();
}

QList<QWidget*> ArrowScrollRow::items() const {
    QList<QWidget*> found;
    for (int i = 0; i < layout_->count(); ++i)
        if (QWidget* widget = layout_->itemAt(i)->widget()) found << widget;
    return found;
}

int ArrowScrollRow::scrollPosition() const {
    return area_->horizontalScrollBar()->value();
}

int ArrowScrollRow::maxScrollExtent() const {
    return area_->horizontalScrollBar()->maximum();
}

void ArrowScrollRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scroll area covers the whole widget; the arrows are placed again because the right one's
    // position depends on the width.
    area_->setGeometry(rect());
    placeArrows();
    evaluateArrows();
}

void ArrowScrollRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the first frame the row knows its real width.
    QTimer::singleShot(0, this, &ArrowScrollRow::evaluateArrows);
}

void ArrowScrollRow::evaluateArrows() {
    // When the row fits in the viewport the maximum is 0, so both arrows stay hidden.
    showLeft_ = scrollPosition() > 0;
    showRight_ = scrollPosition() < maxScrollExtent();
    left_->setVisible(showLeft_);
    right_->setVisible(showRight_);
    // Raising keeps the arrows stacked above the scroll area.
    left_->raise();
    right_->raise();
}

void ArrowScrollRow::placeArrows() {
    // Centres the arrows vertically, e.g. (136 - 24) / 2 = 56 for an SPU row.
    const int y = (height() - kArrowSize) / 2;
    left_->move(0, y);
    right_->move(width() - kArrowSize, y);
}

void ArrowScrollRow::slideBy(int delta) {
    QScrollBar* bar = area_->horizontalScrollBar();
    // slide_ is a QPointer, so it is null once the previous animation has stopped and deleted
    // itself.
    if (slide_) slide_->stop();
    auto* slide = new QPropertyAnimation(bar, "value", this);
    slide->setDuration(slideMs);
    slide->setEasingCurve(QEasingCurve::InOutCubic);
    // Starting from the current value lets a click in the middle of a slide continue from where
    // that slide was stopped.
    slide->setStartValue(bar->value());
    // The target is clamped to the bar's range, e.g. value 100 with delta -300 ends at 0.
    slide->setEndValue(qBound(0, bar->value() + delta, bar->maximum()));
    slide_ = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}
