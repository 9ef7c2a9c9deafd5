/*
 * Renders each kind of pay-type tile in a test window and compares grabbed images before and after
 * setSelected. It then presses and releases the mouse on a built-in tile and counts how often its
 * callback runs. Each _data slot feeds rows that the matching test reads through QFETCH.
 */
#include "screen/shop_kit/pay_type_items.h"
#include "support/kit_events.h"

#include <QTest>

// The pay-type tiles: a chosen tile reads as chosen at a glance, and only a completed tap chooses.
class PayTypeItemsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void selectionShowsAndGoesAgain_data() {
        QTest::addColumn<bool>("builtIn");
        QTest::newRow("built-in") << true;
        QTest::newRow("service") << false;
    }
    void selectionShowsAndGoesAgain() {
        QFETCH(bool, builtIn);
        kit_events::Window window;
        // Both kinds are handled through PayTypeTile, so the same setSelected and grab calls cover
        // either one. The window's layout takes the tile as its child.
        PayTypeTile* tile = builtIn ? static_cast<PayTypeTile*>(new PayTypeItem(PayType::wxPay, false, {}))
                                    : new PayTypeItemNet(std::nullopt, false, {});
        window.layout->addWidget(tile);
        window.show();

        const QImage idle = tile->grab().toImage();
        tile->setSelected(true);
        const QImage chosen = tile->grab().toImage();
        QVERIFY(chosen != idle);
        // The whole outline changes, not a detail somewhere inside.
        const QPoint edges[] = {
            {tile->width() / 2, 0}, {0, tile->height() / 2}, {tile->width() / 2, tile->height() - 1}};
        // Points are in logical coordinates, and multiplying by devicePixelRatio maps them to
        // image pixels. On a ratio-2 screen, the top-centre point (50, 0) of a 100-wide tile is
        // read at (100, 0).
        for (const QPoint& p : edges)
            QVERIFY(chosen.pixelColor(p * chosen.devicePixelRatio()) !=
                    idle.pixelColor(p * idle.devicePixelRatio()));
        tile->setSelected(false);
        // Deselecting must restore the idle image exactly, pixel for pixel.
        QCOMPARE(tile->grab().toImage(), idle);
    }

    void onlyACompletedTapChooses_data() {
        QTest::addColumn<QPoint>("releasedAt");  // relative to the tile's centre
        QTest::addColumn<int>("taps");
        QTest::newRow("released on the tile") << QPoint(0, 0) << 1;
        // The release lands 100 pixels below the centre, which this row expects to be off the
        // tile, so the counter must stay at 0.
        QTest::newRow("dragged off before release") << QPoint(0, 100) << 0;
    }
    void onlyACompletedTapChooses() {
        QFETCH(QPoint, releasedAt);
        QFETCH(int, taps);
        kit_events::Window window;
        int tapped = 0;
        auto* tile = new PayTypeItem(PayType::aliPay, false, [&] { ++tapped; });
        window.layout->addWidget(tile);
        window.show();
        const QPoint centre = tile->rect().center();
        QTest::mousePress(tile, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(tile, Qt::LeftButton, {}, centre + releasedAt);
        QCOMPARE(tapped, taps);
    }
};

QTEST_MAIN(PayTypeItemsTest)
#include "pay_type_items_test.moc"
