/*
 * A frameless, translucent, always-on-top 700x460 panel that carries the first screen.
 * slot_desktopRatioChanged places it centred on the primary screen. Left-button drags emit the
 * position the window should move to.
 */
#include "widget.h"

#include <QMouseEvent>

#include "modules/resizeHelper/desktop_resize.h"
#include "modules/resizeHelper/resize_helper.h"
#include "ui_widget.h"
#include "uninstall_widget.h"

Widget::Widget(QWidget* parent) : QWidget(parent), ui(new Ui::Widget) {
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    const QRect screen = DesktopResize::primaryScreenGeometry();
    centreX = (screen.width() - 700) / 2;
    // For example, a 1920x1080 screen gives centreX 610 and centreY 310.
    centreY = (screen.height() - 460) / 2;
    uninstallWidget = new UninstallWidget(this);
}

Widget::~Widget() {
    delete ui;
}

void Widget::slot_desktopRatioChanged(qreal, qreal) {
    // Both the panel and the first screen get the same 700x460 size.
    setWidgetProperty(this, QRect(centreX, centreY, 700, 460), 16, QSize(-1, -1));
    setWidgetProperty(uninstallWidget, QRect(0, 0, 700, 460), 16, QSize(-1, -1));
}

void Widget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed = true;
        lastGlobalPos = event->globalPos();
    }
    QWidget::mousePressEvent(event);
}

void Widget::mouseMoveEvent(QMouseEvent* event) {
    if (pressed) {
        const QPoint current = event->globalPos();
        // The new position is the current one plus the cursor's movement since the last event. The
        // receiver moves the window, and lastGlobalPos is updated so each step counts only once.
        Q_EMIT signal_Point(pos() + (current - lastGlobalPos));
        lastGlobalPos = current;
    }
    QWidget::mouseMoveEvent(event);
}

void Widget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed = false;
    QWidget::mouseReleaseEvent(event);
}
