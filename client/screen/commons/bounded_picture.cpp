/*
 * Refuses pictures by their byte count, then by the sides reported by the image header, and
 * decodes the image only after both checks pass.
 */
#include "screen/commons/bounded_picture.h"

#include <QBuffer>
#include <QImageReader>

QImage boundedPicture(const QByteArray& bytes, qint64 maxBytes, int maxSide) {
    if (bytes.size() > maxBytes) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // An invalid size means the reader recognised no picture format.
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide) return {};
    return reader.read();
}
