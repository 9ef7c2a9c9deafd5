/*
 * Renders an SVG resource into a pixmap at the logical size times the device pixel ratio,
 * optionally recolours it, and keeps the result in QPixmapCache under a key built from every
 * input.
 */
#include "commons/widgets/lumo_svg.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace lumo_svg {

QPixmap render(const QString& resource, QSize size, qreal devicePixelRatio, std::optional<QColor> tint) {
    const QString key = QStringLiteral("lumo_svg:%1:%2x%3@%4:%5")
                            .arg(resource)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio)
                            .arg(tint ? tint->name(QColor::HexArgb) : QString());
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;

    // The image is in physical pixels: a 16x16 icon at ratio 2 gives a 32x32 image.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QSvgRenderer renderer(resource);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), image.size()));
        if (tint) {
            // SourceIn keeps each pixel's alpha and replaces its colour with the tint.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), *tint);
        }
    }
    // With the ratio set, the pixmap draws at its logical size.
    image.setDevicePixelRatio(devicePixelRatio);
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace lumo_svg
