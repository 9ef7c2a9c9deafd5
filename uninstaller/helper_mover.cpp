/*
 * Lets a widget be dragged by filtering its own mouse events. A left press in the title band
 * starts a drag, each move shifts the widget by the cursor's global change, and release ends it
 * and reports whether it moved. The filter is the target's QObject child, so both go together.
 * When enabled, a double-click in the band toggles the maximised state, and Escape presses are
 * swallowed.
 */
#include "helper_mover.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

HelperMover::HelperMover(QWidget* target_, int titleHeight_, bool maximiseOnDoubleClick_)
    : QObject(target_),
      target(target_),
      titleHeight(titleHeight_),
      maximiseOnDoubleClick(maximiseOnDoubleClick_) {
    if (target) target->installEventFilter(this);
}

bool HelperMover::inTitleBand(const QPoint& localPos) const {
    // Zero or less makes the whole widget a handle; with 30, only y from 0 to 29 qualifies.
    return titleHeight <= 0 || localPos.y() < titleHeight;
}

bool HelperMover::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && inTitleBand(mouse->pos()) && !target->isMaximized()) {
                dragging = true;
                moved = false;
                lastGlobalPos = mouse->globalPos();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Holding any other button with the left one stops the motion until only the left
            // remains.
            if (!dragging || mouse->buttons() != Qt::LeftButton) break;
            const QPoint delta = mouse->globalPos() - lastGlobalPos;
            // Storing the new position makes each move apply only its own increment.
            lastGlobalPos = mouse->globalPos();
            QPoint topLeft = target->pos() + delta;
            const QScreen* screen = QGuiApplication::primaryScreen();
            if (screen) {
                const QRect area = screen->availableGeometry();
                // The right and bottom edges stay inside the primary screen's available area: a
                // 1920-wide area and a 400-wide widget allow x up to 1520.
                topLeft.setX(qMin(topLeft.x(), area.right() + 1 - target->width()));
                topLeft.setY(qMin(topLeft.y(), area.bottom() + 1 - target->height()));
            }
            // Applied last, so the top-left edge wins when the widget is larger than the area.
            topLeft.setX(qMax(0, topLeft.x()));
            topLeft.setY(qMax(0, topLeft.y()));
            if (topLeft != target->pos()) {
                target->move(topLeft);
                // Set only on a real change, so a press and release without motion reports false.
                moved = true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (!dragging) break;
            dragging = false;
            if (QWidget* parent = target->parentWidget()) {
                QRect rect = target->geometry();
                const QRect bounds = parent->rect();
                // qMax keeps the upper bound at the left when the widget is wider than its parent,
                // so it then sits at the left edge.
                rect.moveLeft(qBound(bounds.left(), rect.left(),
                                     qMax(bounds.left(), bounds.right() + 1 - rect.width())));
                rect.moveTop(qBound(bounds.top(), rect.top(),
                                    qMax(bounds.top(), bounds.bottom() + 1 - rect.height())));
                target->move(rect.topLeft());
            }
            Q_EMIT sig_Clicked(moved);
            break;
        }
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (maximiseOnDoubleClick && inTitleBand(mouse->pos())) {
                target->isMaximized() ? target->showNormal() : target->showMaximized();
            }
            break;
        }
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
