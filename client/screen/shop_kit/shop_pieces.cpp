/*
 * Helpers shared by the shop selectors. One connects the four purchase and renewal holders to a
 * rebuild callback. Another clears a widget's children and layout before it is refilled. A third
 * builds a rectangle path with its own radius at each corner. The helpers share no state;
 * dropChildren is the step a rebuild runs before it adds new widgets.
 */
#include "screen/shop_kit/shop_pieces.h"

#include "commons/state/state_container.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_bulk_renew_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_renew_notifier.h"

#include <QLayout>
#include <QWidget>

namespace shop_pieces {

void observeShop(QObject* context, StateContainer& container, std::function<void()> rebuild) {
    // Each holder gets its own connection, so a change in any one of them calls rebuild. With
    // context as the receiver, Qt drops these connections when context is destroyed.
    for (NotifierBase* holder : std::initializer_list<NotifierBase*>{
             &container.get<DevicePurchaseNotifier>(), &container.get<DeviceBulkPurchaseNotifier>(),
             &container.get<DeviceRenewNotifier>(), &container.get<DeviceBulkRenewNotifier>()})
        QObject::connect(holder, &NotifierBase::changed, context, rebuild);
}

namespace {

void emptyLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Nested layouts are emptied first. Deleting the item frees only the layout item; the
        // widgets are handled by dropChildren.
        if (QLayout* inner = item->layout()) emptyLayout(inner);
        delete item;
    }
}

}  // namespace

void dropChildren(QWidget* parent) {
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Unparenting at once removes the child from later findChildren lookups. deleteLater waits
        // for the event loop, so a child still inside a slot is not freed under it.
        child->setParent(nullptr);
        child->deleteLater();
    }
    if (parent->layout()) emptyLayout(parent->layout());
}

// The path runs clockwise from the top edge. A positive radius adds a quarter arc in a square
// twice its size; a zero radius leaves a sharp corner. With r = (0,0,100,50) and topRight 8, the
// top edge ends at x 92, and the arc fills x 84..100, y 0..16, sweeping from 90° to 0°.
QPainterPath roundedPath(const QRectF& r, Corners c) {
    QPainterPath path;
    path.moveTo(r.left() + c.topLeft, r.top());
    path.lineTo(r.right() - c.topRight, r.top());
    if (c.topRight > 0)
        path.arcTo(QRectF(r.right() - 2 * c.topRight, r.top(), 2 * c.topRight, 2 * c.topRight), 90, -90);
    path.lineTo(r.right(), r.bottom() - c.bottomRight);
    if (c.bottomRight > 0)
        path.arcTo(QRectF(r.right() - 2 * c.bottomRight, r.bottom() - 2 * c.bottomRight, 2 * c.bottomRight,
                          2 * c.bottomRight),
                   0, -90);
    path.lineTo(r.left() + c.bottomLeft, r.bottom());
    if (c.bottomLeft > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * c.bottomLeft, 2 * c.bottomLeft, 2 * c.bottomLeft), 270,
                   -90);
    path.lineTo(r.left(), r.top() + c.topLeft);
    if (c.topLeft > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * c.topLeft, 2 * c.topLeft), 180, -90);
    path.closeSubpath();
    return path;
}

}  // namespace shop_pieces
