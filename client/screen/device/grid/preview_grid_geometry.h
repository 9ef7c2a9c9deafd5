#pragma once

#include <QList>
#include <QRectF>

// The arithmetic of the device page's preview grid: how many columns fit, how big a tile is and
// which tile indices lie in a part of the grid. The grid paints, hit-tests, schedules previews and
// applies the rubber band with this one rule, so an index computed here is the tile drawn there.
// Content coordinates start at the first tile with the grid unscrolled; viewport coordinates at the
// top-left corner of the visible grid.
struct PreviewGridLayout {
    int columnCount = 1;
    double tileWidth = 0;
    double tileHeight = 0;
    double rowSpacing = 8;
    double columnSpacing = 8;

    double crossAxisStride() const { return tileWidth + columnSpacing; }
    double mainAxisStride() const { return tileHeight + rowSpacing; }

    // Tile `index`'s box in content coordinates.
    QRectF tileRect(int index) const;
    // Rows of `count` tiles, and their height without the gap below the last row.
    int rowCount(int count) const;
    double contentHeight(int count) const;

    // Every index whose row (tile plus the gap below it) touches [offset, offset + height].
    QList<int> indicesInViewport(int count, double offset, double viewportHeight) const;
    // Indices whose tiles the rectangle overlaps (open bounds: gaps and touching edges select
    // nothing), in row-major order.
    QList<int> indicesOverlappingContentRect(const QRectF& rect, int count) const;
    QList<int> indicesOverlappingViewportRect(const QRectF& rect, int count, double offset) const;

    bool operator==(const PreviewGridLayout&) const = default;
};

struct PreviewGridGeometry {
    double maxTileWidth = 0;
    double tileAspectRatio = 1;  // width / height
    double rowSpacing = 8;
    double columnSpacing = 8;

    // The name row under a tile's picture; it does not follow the zoom.
    static constexpr double nameRowHeight = 26;

    static PreviewGridGeometry forZoom(double zoom, bool landscape);
    PreviewGridLayout layoutFor(double gridWidth) const;

    bool operator==(const PreviewGridGeometry&) const = default;
};
