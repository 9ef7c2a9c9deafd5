/*
 * Checks the preview grid's geometry: PreviewGridGeometry::forZoom gives the largest tile and
 * 8-pixel spacings for a zoom and orientation, and layoutFor turns an available width into a
 * PreviewGridLayout with a column count and tile size. The layout then answers which indices lie
 * in a scrolled viewport band or overlap a rectangle, in viewport or content coordinates.
 * threeColumns supplies a small fixed layout whose tile positions the row and rectangle cases are
 * worked out from. Tiles keep the aspect ratio of the full tile, which includes an unscaled
 * 26-pixel name row.
 */
#include "screen/device/grid/preview_grid_geometry.h"

#include <QTest>

namespace {

// Each zoom is paired with both orientations in tilesAtEveryZoom_data, giving eighteen rows.
const QList<double> kZooms{1.5, 1.2, 1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4};

// Three columns, tiles 100 x 200 (strides 108 and 208).
PreviewGridLayout threeColumns() {
    const PreviewGridGeometry geometry{.maxTileWidth = 100, .tileAspectRatio = 0.5};
    // 316 is more than two strides (216) and less than three (324), so three columns, each (316 -
    // 2 * 8) / 3 = 100 wide and 200 high at aspect 0.5.
    const PreviewGridLayout layout = geometry.layoutFor(3 * 108 - 8);
    return layout;
}

}  // namespace

class DeviceGridGeometryTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void tilesAtEveryZoom_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("landscape");
        for (double zoom : kZooms) {
            for (bool landscape : {false, true}) {
                QTest::addRow("%s at %.1f", landscape ? "landscape" : "portrait", zoom) << zoom << landscape;
            }
        }
    }
    // k full-size tiles fit exactly k x (largest width + gap); a pixel more makes room for one more
    // column of narrower tiles; the name row keeps its 26 at every zoom.
    void tilesAtEveryZoom() {
        QFETCH(double, zoom);
        QFETCH(bool, landscape);
        const PreviewGridGeometry geometry = PreviewGridGeometry::forZoom(zoom, landscape);
        // The tile width scales with zoom but the 26-pixel name row does not; at zoom 0.5 portrait
        // the full tile is 112 x 226.
        const double fullWidth = (landscape ? 400 : 224) * zoom;
        const double fullHeight = (landscape ? 224 : 400) * zoom + 26;
        QCOMPARE(geometry.maxTileWidth, fullWidth);
        QCOMPARE(geometry.rowSpacing, 8.0);
        QCOMPARE(geometry.columnSpacing, 8.0);
        for (int k = 1; k <= 6; ++k) {
            // k tiles and k - 1 gaps fill k * (w + 8), so each tile gets w + 8 / k; at zoom 1
            // portrait with k = 2, (464 - 8) / 2 = 228.
            const double exact = k * (fullWidth + 8);
            const PreviewGridLayout fits = geometry.layoutFor(exact);
            QCOMPARE(fits.columnCount, k);
            // The one gap fewer than columns is shared out among the tiles.
            QCOMPARE(fits.tileWidth, fullWidth + 8.0 / k);
            QVERIFY(qAbs(fits.tileWidth / fits.tileHeight - fullWidth / fullHeight) < 1e-9);
            // One pixel past k strides already gives k + 1 columns, which shrinks the tiles below
            // the full width.
            const PreviewGridLayout more = geometry.layoutFor(exact + 1);
            QCOMPARE(more.columnCount, k + 1);
            QVERIFY(more.tileWidth <= fullWidth);
            QCOMPARE(more.tileWidth * (k + 1) + 8 * k, exact + 1);  // the width is shared out, no rounding
            QCOMPARE(more.crossAxisStride(), more.tileWidth + 8);
            QCOMPARE(more.mainAxisStride(), more.tileHeight + 8);
        }
        // A width of exactly one full tile, with no gap, gives a single column at full size.
        const PreviewGridLayout full = geometry.layoutFor(fullWidth);
        QCOMPARE(full.columnCount, 1);
        QCOMPARE(full.tileWidth, fullWidth);
        QVERIFY(qAbs(full.tileHeight - fullHeight) < 1e-9);
    }

    void columns_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("tileWidth");
        QTest::addColumn<double>("tileHeight");
        // Zoom 1, portrait: largest tile 224 x 426.
        QTest::newRow("width 0") << 0.0 << 1 << 0.0 << 0.0;
        QTest::newRow("negative width") << -50.0 << 1 << 0.0 << 0.0;
        QTest::newRow("not a number") << qQNaN() << 1 << 0.0 << 0.0;
        QTest::newRow("narrower than a tile") << 100.0 << 1 << 100.0 << 100.0 * 426 / 224;
        QTest::newRow("one tile and its gap") << 232.0 << 1 << 232.0 << 232.0 * 426 / 224;
        // 233 is past one stride of 232, so two columns of (233 - 8) / 2 = 112.5.
        QTest::newRow("a pixel more") << 233.0 << 2 << 112.5 << 112.5 * 426 / 224;
        // Four strides (928) fit in 1000 but five (1160) do not, so five columns of (1000 - 4 * 8)
        // / 5 = 193.6.
        QTest::newRow("1000 wide") << 1000.0 << 5 << 193.6 << 193.6 * 426 / 224;
    }
    void columns() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, tileWidth);
        QFETCH(double, tileHeight);
        const PreviewGridLayout layout = PreviewGridGeometry::forZoom(1.0, false).layoutFor(width);
        QCOMPARE(layout.columnCount, columns);
        QVERIFY(qAbs(layout.tileWidth - tileWidth) < 1e-9);
        QVERIFY(qAbs(layout.tileHeight - tileHeight) < 1e-9);
    }

    void visibleRows_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("height");
        QTest::addColumn<QList<int>>("indices");
        // Rows start at 0, 208 and 416.
        QTest::newRow("one and a half rows") << 7 << 0.0 << 312.0 << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("only the third row") << 7 << 416.0 << 200.0 << QList<int>{6};
        // A row whose top lies exactly on the viewport's bottom edge is still returned here.
        QTest::newRow("a row starting at the bottom edge")
            << 7 << 0.0 << 208.0 << QList<int>{0, 1, 2, 3, 4, 5};
        // A band lying wholly in the gap from 200 to 207 returns the row above it.
        QTest::newRow("the gap above a row") << 7 << 200.0 << 7.0 << QList<int>{0, 1, 2};
        QTest::newRow("no phones") << 0 << 0.0 << 500.0 << QList<int>{};
        QTest::newRow("no height") << 7 << 0.0 << 0.0 << QList<int>{};
        QTest::newRow("negative offset") << 7 << -100.0 << 150.0 << QList<int>{0, 1, 2};
        QTest::newRow("beyond the content") << 7 << 5000.0 << 300.0 << QList<int>{};
        // With seven phones the third row holds only index 6.
        QTest::newRow("taller than the content") << 7 << 0.0 << 5000.0 << QList<int>{0, 1, 2, 3, 4, 5, 6};
    }
    void visibleRows() {
        QFETCH(int, count);
        QFETCH(double, offset);
        QFETCH(double, height);
        QFETCH(QList<int>, indices);
        QCOMPARE(threeColumns().indicesInViewport(count, offset, height), indices);
    }

    void rectangles_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QList<int>>("indices");
        // Tiles: x from 0, 108, 216 (100 wide); y from 0, 208, 416 (200 high).
        QTest::newRow("middle of tile 0 to middle of tile 4")
            << QRectF(QPointF(50, 100), QPointF(158, 308)) << 9 << 0.0 << QList<int>{0, 1, 3, 4};
        QTest::newRow("dragged backwards")
            << QRectF(QPointF(158, 308), QPointF(50, 100)).normalized() << 9 << 0.0 << QList<int>{0, 1, 3, 4};
        QTest::newRow("inside the gap between two tiles")
            << QRectF(QPointF(101, 10), QPointF(107, 150)) << 9 << 0.0 << QList<int>{};
        QTest::newRow("one pixel into the next tile")
            << QRectF(QPointF(101, 10), QPointF(109, 150)) << 9 << 0.0 << QList<int>{1};
        // Touching tile 0's right edge at 100 and tile 1's left edge at 108 selects neither.
        QTest::newRow("touching a tile's edge")
            << QRectF(QPointF(100, 10), QPointF(108, 150)) << 9 << 0.0 << QList<int>{};
        // Row 2 holds only index 6 (x 0 to 100), so the empty slots to its right select nothing.
        QTest::newRow("below the last tile of a partly filled row")
            << QRectF(QPointF(120, 420), QPointF(320, 600)) << 7 << 0.0 << QList<int>{};
        QTest::newRow("the whole grid")
            << QRectF(-20, -20, 1000, 1000) << 7 << 0.0 << QList<int>{0, 1, 2, 3, 4, 5, 6};
        QTest::newRow("right of the last column")
            << QRectF(QPointF(330, 10), QPointF(400, 50)) << 9 << 0.0 << QList<int>{};
        QTest::newRow("a line has no area")
            << QRectF(QPointF(10, 10), QPointF(10, 300)) << 9 << 0.0 << QList<int>{};
        QTest::newRow("no phones") << QRectF(0, 0, 300, 300) << 0 << 0.0 << QList<int>{};
        QTest::newRow("in the viewport, scrolled a row down")
            << QRectF(QPointF(50, 100), QPointF(158, 308)) << 9 << 208.0 << QList<int>{3, 4, 6, 7};
    }
    void rectangles() {
        QFETCH(QRectF, rect);
        QFETCH(int, count);
        QFETCH(double, offset);
        QFETCH(QList<int>, indices);
        const PreviewGridLayout layout = threeColumns();
        QCOMPARE(layout.indicesOverlappingViewportRect(rect, count, offset), indices);
        // At offset 0 viewport and content coordinates coincide, so both queries must agree.
        if (offset == 0) QCOMPARE(layout.indicesOverlappingContentRect(rect, count), indices);
    }

    // Every index the hit-test gives is the tile whose box holds the point.
    void tilesAndHitsAgree() {
        // At zoom 0.7 landscape the largest tile is 280 wide (stride 288); 1234.5 lies between
        // four and five strides, so five columns.
        const PreviewGridLayout layout = PreviewGridGeometry::forZoom(0.7, true).layoutFor(1234.5);
        for (int i = 0; i < 40; ++i) {
            const QRectF box = layout.tileRect(i);
            // A half-pixel square at each tile's centre must hit that tile and no other.
            QCOMPARE(layout.indicesOverlappingContentRect(QRectF(box.center(), QSizeF(0.5, 0.5)), 40),
                     QList<int>{i});
        }
        // Eight rows of five tiles: the last row's trailing 8-pixel gap is left out of the content
        // height.
        QCOMPARE(layout.contentHeight(40), layout.rowCount(40) * layout.mainAxisStride() - 8);
    }
};

QTEST_GUILESS_MAIN(DeviceGridGeometryTest)
#include "device_grid_geometry_test.moc"
