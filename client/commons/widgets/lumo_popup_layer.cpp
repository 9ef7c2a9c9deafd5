#include "commons/widgets/lumo_popup_layer.h"

#include "commons/widgets/lumo_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

LumoPopupLayer::LumoPopupLayer(QWidget* owner, std::function<void()> close)
    : QObject(owner), owner_(owner), close_(std::move(close)) {}

LumoPopupLayer::~LumoPopupLayer() {
    release();
}

QWidget* LumoPopupLayer::layerFor(const QWidget* anchor) {
    if (!anchor) return nullptr;
    if (QWidget* entry = LumoDialog::entryOf(anchor)) return entry;
    return anchor->window();
}

void LumoPopupLayer::show(QWidget* popup, QRect geometry) {
    QWidget* layer = layerFor(owner_);
    if (!popup || !layer) return;
    if (popup->parentWidget() != layer) popup->setParent(layer);
    // A press on the list's margin must not reach the dialog's mask behind it, which may close the dialog.
    popup->setAttribute(Qt::WA_NoMousePropagation);
    QRect placed(owner_->mapTo(layer, geometry.topLeft()), geometry.size());
    placed.moveLeft(std::clamp(placed.left(), 0, std::max(0, layer->width() - placed.width())));
    popup->setGeometry(placed);
    popup->show();
    popup->raise();
    popup_ = popup;
    if (!watching_) {
        qApp->installEventFilter(this);
        watching_ = true;
    }
}

void LumoPopupLayer::release() {
    if (!watching_) return;
    qApp->removeEventFilter(this);
    watching_ = false;
}

bool LumoPopupLayer::outside(const QPointF& global) const {
    const QPoint at = global.toPoint();
    const auto holds = [at](const QWidget* w) {
        return w && w->isVisible() && w->rect().contains(w->mapFromGlobal(at));
    };
    return !holds(popup_) && !holds(owner_);
}

bool LumoPopupLayer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    // Input comes to the window first and then to its widget; the widget's copy is the one judged.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!watching_ || !widget || !popup_ || !popup_->isVisible()) return QObject::eventFilter(watched, event);
    if (type == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && widget->window() == popup_->window()) {
            close_();
            return true;
        }
    } else if (outside(static_cast<QMouseEvent*>(event)->globalPosition())) {
        // Judged by where the pointer is, not by the receiver: a press travels on to the parents of the
        // widget that ignored it. The press still reaches what it hit.
        close_();
    }
    return QObject::eventFilter(watched, event);
}
