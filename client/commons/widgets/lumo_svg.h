#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>

namespace lumo_svg {

// Renders an icon of the resources at the given logical size and device pixel ratio; with a tint the
// tint replaces the icon's own colours and keeps its shape and transparency. Results are cached.
QPixmap render(const QString& resource, QSize size, qreal devicePixelRatio,
               std::optional<QColor> tint = std::nullopt);

}  // namespace lumo_svg
