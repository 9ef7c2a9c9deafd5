#pragma once

#include <QPainterPath>
#include <QRectF>

#include <functional>

class QObject;
class QWidget;
class StateContainer;

// Small helpers shared by the shop's selectors.
namespace shop_pieces {

// Calls `rebuild` whenever the sub-page or any of the four shop holders changes, while `context` lives.
void observeShop(QObject* context, StateContainer& container, std::function<void()> rebuild);

// Takes the direct children of `parent` off the screen at once (so lookups see only what comes next)
// and empties its layout; the widgets are deleted later.
void dropChildren(QWidget* parent);

struct Corners {
    qreal topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
};

// A rectangle with its own radius at each corner.
QPainterPath roundedPath(const QRectF& rect, Corners corners);

}  // namespace shop_pieces
