/*
 * Renders an SVG resource into a transparent pixmap of the requested logical size and pixel ratio.
 * Each result is kept in a process-wide hash keyed by path, size, tint and ratio.
 */
#include "commons/svg_icon.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

QPixmap svgPixmap(const QString& resourcePath, QSize size, std::optional<QColor> currentColor, qreal dpr) {
    static QHash<QString, QPixmap> cache;
    // The tint's ARGB name and the ratio are part of the key, e.g. "icon|16x16|#ff112233|2", so
    // the same icon at another size, colour or scale gets its own entry.
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(resourcePath)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(currentColor ? currentColor->name(QColor::HexArgb) : QString())
                            .arg(dpr);
    if (auto it = cache.constFind(key); it != cache.cend()) return *it;

    QFile file(resourcePath);
    // An unreadable file yields empty data, so the renderer is invalid and a blank transparent
    // pixmap is cached and returned.
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (currentColor) svg.replace("currentColor", currentColor->name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // The backing store is size times ratio, e.g. 16x16 at 2.0 gives 32x32 device pixels, while
    // drawing uses the logical rect.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    cache.insert(key, pixmap);
    return pixmap;
}
