#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>

// Renders one of our SVG assets at a size, optionally tinting strokes and fills drawn in
// "currentColor". Results are cached: the same icon is painted for many rows and tiles.
QPixmap svgPixmap(const QString& resourcePath, QSize size, std::optional<QColor> currentColor = std::nullopt,
                  qreal devicePixelRatio = 1.0);
