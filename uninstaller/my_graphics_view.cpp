/*
 * Shows a frameless, transparent view the size of the primary screen, holding the Widget panel in
 * its own scene and scaling that scene from the design screen to the real one. The constructor
 * applies the full design-to-screen scale once and records the screen size it used. A later
 * desktop resize applies only the ratio of the new size to that recorded size, because scale()
 * multiplies the current transform. The panel's signal_Point moves the whole window by the offset
 * it reports.
 */
#include "my_graphics_view.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGraphicsScene>

#include "modules/resizeHelper/desktop_resize.h"
#include "widget.h"

MyGraphicsView::MyGraphicsView(QWidget* parent) : QGraphicsView(parent) {
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(QApplication::desktop(), SIGNAL(resized(int)), this, SLOT(slot_desktopSizeChanged(int)));
    const QRect screen = DesktopResize::primaryScreenGeometry();
    const int width = screen.width();
    const int height = screen.height();

    // addWidget wraps the panel in a proxy item, so the scene draws it and passes it input.
    panel = new Widget(nullptr);
    scene = new QGraphicsScene(nullptr);
    scene->addWidget(panel);
    setScene(scene);
    setStyleSheet(QStringLiteral("background: transparent;border:0px"));
    // The panel's pictures are drawn for the design screen; smooth them when the view scales them.
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);

    // Across and down scale independently, so the panel covers the same share of any screen.
    scale(width / double(DesktopResize::kDesignWidth), height / double(DesktopResize::kDesignHeight));
    setFixedSize(width, height);
    setAlignment(Qt::AlignCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Recorded so that slot_desktopSizeChanged can scale by the ratio to this size.
    appliedWidth = width;
    appliedHeight = height;

    connect(panel, &Widget::signal_Point, this, &MyGraphicsView::slot_Point);
    show();
}

void MyGraphicsView::slot_desktopSizeChanged(int) {
    const QRect screen = DesktopResize::primaryScreenGeometry();
    // An empty geometry or a missing earlier size would give a zero or infinite factor, so nothing
    // changes.
    if (screen.isEmpty() || appliedWidth <= 0 || appliedHeight <= 0) return;
    // The fields are double, so this divides as floating point. With design width 1920 and screen
    // 1280, the first scale is 0.667; a change to 2560 then multiplies it by 2560/1280 = 2, giving
    // 1.333 = 2560/1920.
    scale(screen.width() / appliedWidth, screen.height() / appliedHeight);
    setFixedSize(screen.size());
    appliedWidth = screen.width();
    appliedHeight = screen.height();
}

void MyGraphicsView::slot_Point(QPoint point) {
    // The point is an offset and not a position: the window moves by it.
    move(pos() + point);
}
