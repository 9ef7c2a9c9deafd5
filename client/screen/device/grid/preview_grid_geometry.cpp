/*
 * Turns a zoom and orientation into a tile-size rule, and that rule plus a grid width into a
 * layout of columns, tile size and spacing. PreviewGridLayout answers every positional question
 * from those numbers alone: where tile i sits in row-major order, how many rows there are and how
 * tall the content is, and which indices fall in a scrolled band or under a rectangle.
 */
#include "screen/device/grid/preview_grid_geometry.h"

#include <algorithm>
#include <cmath>

PreviewGridGeometry PreviewGridGeometry::forZoom(double zoom, bool landscape) {
    const double width = (landscape ? 400.0 : 224.0) * zoom;
    // The name row is added after scaling, so portrait at zoom 1 is 224 by 426, a ratio near
    // 0.526.
    const double height = (landscape ? 224.0 : 400.0) * zoom + nameRowHeight;
    return {.maxTileWidth = width, .tileAspectRatio = width / height};
}

PreviewGridLayout PreviewGridGeometry::layoutFor(double gridWidth) const {
    const double w = std::isnan(gridWidth) ? 0.0 : std::max(0.0, gridWidth);
    // Rounding up fits one more column than full-width tiles would, so tiles shrink. Width 1000,
    // maxTileWidth 224 and spacing 8 give ceil(4.31) = 5 columns and tiles 193.6 wide.
    const double fitted = std::ceil(w / (maxTileWidth + columnSpacing));
    // Zero width, or a 0/0 quotient, still yields one column.
    const int columns = (std::isnan(fitted) || fitted < 1) ? 1 : int(fitted);
    const double usable = std::max(0.0, w - columnSpacing * (columns - 1));
    PreviewGridLayout layout;
    layout.columnCount = columns;
    layout.tileWidth = usable / columns;
    layout.tileHeight = tileAspectRatio > 0 ? layout.tileWidth / tileAspectRatio : 0.0;
    layout.rowSpacing = rowSpacing;
    layout.columnSpacing = columnSpacing;
    return layout;
}

QRectF PreviewGridLayout::tileRect(int index) const {
    const int row = index / columnCount;
    const int column = index % columnCount;
    return {column * crossAxisStride(), row * mainAxisStride(), tileWidth, tileHeight};
}

int PreviewGridLayout::rowCount(int count) const {
    return count <= 0 ? 0 : (count + columnCount - 1) / columnCount;
}

double PreviewGridLayout::contentHeight(int count) const {
    return std::max(0.0, rowCount(count) * mainAxisStride() - rowSpacing);
}

QList<int> PreviewGridLayout::indicesInViewport(int count, double offset, double viewportHeight) const {
    const double stride = mainAxisStride();
    if (count < 1 || !(viewportHeight > 0) || !(stride > 0)) return {};
    // Stride 376, offset 500 and height 600 cover rows 1 and 2, so 5 columns give indices 5 to 14,
    // capped at count.
    const double first = std::max(0.0, std::floor(offset / stride));
    const double last = std::max(first, std::floor((offset + viewportHeight) / stride));
    // Rows far beyond the content must not overflow the index arithmetic.
    const double rows = double(rowCount(count));
    const int begin = int(std::min<double>(count, columnCount * std::min(first, rows)));
    const int end = int(std::min<double>(count, columnCount * std::min(last + 1, rows)));
    QList<int> out;
    out.reserve(std::max(0, end - begin));
    for (int i = begin; i < end; ++i) out << i;
    return out;
}

QList<int> PreviewGridLayout::indicesOverlappingContentRect(const QRectF& rect, int count) const {
    const double left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    if (count <= 0 || !(right - left > 0) || !(bottom - top > 0)) return {};
    const double mainStride = mainAxisStride(), crossStride = crossAxisStride();
    if (!(mainStride > 0) || !(crossStride > 0)) return {};
    const double rows = double(rowCount(count));
    const int r0 = int(std::min(rows, std::max(0.0, std::floor(top / mainStride))));
    // A rectangle below the content sets r0 to rows, which makes r1 smaller, so no row runs. A c0
    // equal to columnCount does the same for columns.
    const int r1 = int(std::min(rows - 1, std::max(double(r0), std::floor(bottom / mainStride))));
    const int c0 = int(std::min<double>(columnCount, std::max(0.0, std::floor(left / crossStride))));
    const int c1 =
        int(std::min<double>(columnCount - 1, std::max(double(c0), std::floor(right / crossStride))));
    QList<int> out;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const int i = r * columnCount + c;
            // Only the last row is partial, so the rest of that row is past count too.
            if (i >= count) break;
            const double x = c * crossStride, y = r * mainStride;
            if (left < x + tileWidth && right > x && top < y + tileHeight && bottom > y) out << i;
        }
    }
    return out;
}

QList<int> PreviewGridLayout::indicesOverlappingViewportRect(const QRectF& rect, int count,
                                                             double offset) const {
    return indicesOverlappingContentRect(rect.translated(0, offset), count);
}
