#include "screen/device/grid/preview_grid_view.h"
#include "commons/native/texture_frame_source.h"
#include "support/stream_entries.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QColor kNoFrame(0xFF2B2F36);

// Left half one colour, right half another, so a tile shows whether the whole frame was fitted.
QImage twoTone(const QColor& left, const QColor& right) {
    QImage image(180, 320, QImage::Format_RGB32);
    image.fill(right);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x) image.setPixelColor(x, y, left);
    return image;
}

}  // namespace

// What the grid's tiles show of the frames the host renders: the newest frame fitted to the tile,
// through new frames, zoom changes, scrolling and released textures.
class PreviewGridViewTest : public QObject {
    Q_OBJECT

    static constexpr int kPhones = 60;
    static constexpr qint64 kTextureBase = 7'300'000;  // clear of every other test's textures
    std::unique_ptr<PreviewGridView> grid_;

    TextureFrameSource& frames() { return TextureFrameSource::instance(); }

    QImage shot() { return grid_->viewport()->grab().toImage(); }

    // The picture part of tile `index` as it is on screen, below the header strip over its top.
    QRect picture(int index) {
        const QRectF box = grid_->currentLayout().tileRect(index).translated(0, -grid_->scrollOffset());
        return QRectF(box.left(), box.top(), box.width(), box.height() - PreviewGridGeometry::nameRowHeight)
            .toAlignedRect()
            .adjusted(2, 30, -2, -2);
    }

    void compareTile(int index, const QColor& left, const QColor& right) {
        const QImage image = shot();
        const QRect r = picture(index);
        QCOMPARE(image.pixelColor(r.left(), r.center().y()), left);
        QCOMPARE(image.pixelColor(r.left() + r.width() / 4, r.top()), left);
        QCOMPARE(image.pixelColor(r.right(), r.center().y()), right);
        QCOMPARE(image.pixelColor(r.right() - r.width() / 4, r.bottom()), right);
    }

    // A shown grid of `phones` playing phones, phone i on texture `textures` + i.
    void showGrid(int phones, qint64 textures, QSize size, double zoom) {
        grid_ = std::make_unique<PreviewGridView>();
        grid_->resize(size);
        grid_->setGeometryRule(PreviewGridGeometry::forZoom(zoom, false));
        QList<Device> devices;
        QHash<QString, QVariantMap> streams;
        for (int i = 0; i < phones; ++i) {
            const QString id = QString::number(500 + i);
            devices << Device{.id = id, .name = u"云机 %1"_s.arg(i)};
            streams.insert(id, {{u"state"_s, 2}, {u"textureId"_s, textures + i}});
        }
        grid_->setDevices(devices);
        grid_->setStreamEntries(test_support::streamEntries(streams));
        grid_->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    }

  private slots:
    void init() { showGrid(kPhones, kTextureBase, QSize(900, 600), 1.0); }

    void cleanup() {
        grid_.reset();
        for (int i = 0; i < kPhones; ++i) frames().releaseTexture(kTextureBase + i);
    }

    void showsNewestFrameFitted_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("landscape");
        for (double zoom : {1.5, 1.0, 0.7, 0.4}) {
            QTest::addRow("portrait %g", zoom) << zoom << false;
            QTest::addRow("landscape %g", zoom) << zoom << true;
        }
    }
    void showsNewestFrameFitted() {
        QFETCH(double, zoom);
        QFETCH(bool, landscape);
        frames().publishFrame(kTextureBase + 1, twoTone(Qt::red, Qt::blue));
        compareTile(1, Qt::red, Qt::blue);
        // A zoom change after the frame arrived fits the same frame to the new tile.
        grid_->setGeometryRule(PreviewGridGeometry::forZoom(zoom, landscape));
        compareTile(1, Qt::red, Qt::blue);
        frames().publishFrame(kTextureBase + 1, twoTone(Qt::green, Qt::yellow));
        compareTile(1, Qt::green, Qt::yellow);
        // Its neighbours never had a frame.
        QCOMPARE(shot().pixelColor(picture(0).center()), kNoFrame);
    }

    // Between, beside and below the tiles the page's background shows, wherever the grid is scrolled.
    void gapsShowTheBackground_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("scrolledRows");
        for (double zoom : {1.5, 0.9, 0.4})
            for (double rows : {0.0, 1.37, 100.0})
                QTest::addRow("zoom %g, %g rows down", zoom, rows) << zoom << rows;
    }
    void gapsShowTheBackground() {
        QFETCH(double, zoom);
        QFETCH(double, scrolledRows);
        for (int i = 0; i < kPhones; ++i) frames().publishFrame(kTextureBase + i, twoTone(Qt::red, Qt::blue));
        grid_->setGeometryRule(PreviewGridGeometry::forZoom(zoom, false));
        grid_->setScrollOffset(scrolledRows * grid_->currentLayout().mainAxisStride());
        const PreviewGridLayout layout = grid_->currentLayout();
        const QColor background = grid_->palette().window().color();
        const QImage image = shot();
        const double offset = grid_->scrollOffset();
        const int height = grid_->viewport()->height();
        int checked = 0;
        for (int index : layout.indicesInViewport(kPhones, offset, height)) {
            const QRectF box = layout.tileRect(index).translated(0, -offset);
            const int rowGap = int(std::lround(box.bottom() + layout.rowSpacing / 2));
            const int columnGap = int(std::lround(box.right() + layout.columnSpacing / 2));
            const int middle = int(std::lround(box.center().y()));
            if (rowGap >= 0 && rowGap < height) {
                QCOMPARE(image.pixelColor(int(box.center().x()), rowGap), background);
                ++checked;
            }
            if (columnGap < image.width() && middle >= 0 && middle < height) {
                QCOMPARE(image.pixelColor(columnGap, middle), background);
                ++checked;
            }
        }
        const int lastBottom = int(std::ceil(layout.contentHeight(kPhones) - offset));
        if (lastBottom + 2 < height) QCOMPARE(image.pixelColor(image.width() / 2, height - 2), background);
        QVERIFY(checked > 0);
    }

    // Tiles showing a frame next to tiles without one: each picture reaches its own edges and not a
    // column further, and the gap up to the next picture (or the grid's edge) is the page's ground, also
    // after the page's ground changed.
    void picturesEndWhereTheGapsBegin_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("newGround");
        for (double zoom : {1.5, 0.9, 0.4}) {
            QTest::addRow("zoom %g", zoom) << zoom << false;
            QTest::addRow("zoom %g, new ground", zoom) << zoom << true;
        }
    }
    void picturesEndWhereTheGapsBegin() {
        QFETCH(double, zoom);
        QFETCH(bool, newGround);
        for (int i = 1; i < kPhones; i += 2)
            frames().publishFrame(kTextureBase + i, twoTone(Qt::red, Qt::blue));
        grid_->setGeometryRule(PreviewGridGeometry::forZoom(zoom, false));
        if (newGround) {
            QPalette palette = grid_->palette();
            palette.setColor(QPalette::Window, QColor(0xFF10E0A0));
            grid_->setPalette(palette);
        }
        const PreviewGridLayout layout = grid_->currentLayout();
        const QColor ground = grid_->palette().window().color();
        const QImage image = shot();
        const int height = grid_->viewport()->height();
        int checked = 0;
        for (int index : layout.indicesInViewport(kPhones, 0, height)) {
            const QRectF box = layout.tileRect(index);
            const int y = int(box.top() + (box.height() - PreviewGridGeometry::nameRowHeight) / 2);
            if (y >= height) continue;
            const bool framed = index % 2 == 1;
            const int left = int(std::lround(box.left()));
            const int right = int(std::lround(box.right()));
            const bool lastInRow = (index + 1) % layout.columnCount == 0 || index + 1 == kPhones;
            const int next = lastInRow ? image.width() : int(std::lround(layout.tileRect(index + 1).left()));
            QCOMPARE(image.pixelColor(left, y), framed ? QColor(Qt::red) : kNoFrame);
            QCOMPARE(image.pixelColor(right - 1, y), framed ? QColor(Qt::blue) : kNoFrame);
            for (int x = right; x < next; ++x) QCOMPARE(image.pixelColor(x, y), ground);
            ++checked;
        }
        QVERIFY(checked >= 2);
    }

    void releasedTextureShowsTheState() {
        frames().publishFrame(kTextureBase + 2, twoTone(Qt::red, Qt::blue));
        compareTile(2, Qt::red, Qt::blue);
        frames().releaseTexture(kTextureBase + 2);
        const QImage image = shot();
        QCOMPARE(image.pixelColor(picture(2).topLeft()), kNoFrame);
        QCOMPARE(image.pixelColor(picture(2).bottomRight()), kNoFrame);
    }

    // Frames that arrive, or change, while their tile is scrolled away are the ones shown on return.
    void scrollingAwayAndBackShowsTheNewestFrame_data() {
        QTest::addColumn<bool>("newFrameWhileAway");
        QTest::addRow("same frame") << false;
        QTest::addRow("new frame while away") << true;
    }
    void scrollingAwayAndBackShowsTheNewestFrame() {
        QFETCH(bool, newFrameWhileAway);
        frames().publishFrame(kTextureBase, twoTone(Qt::red, Qt::blue));
        compareTile(0, Qt::red, Qt::blue);
        grid_->setScrollOffset(grid_->verticalScrollBar()->maximum());
        QVERIFY(grid_->scrollOffset() > grid_->currentLayout().mainAxisStride() * 2);
        shot();
        if (newFrameWhileAway) frames().publishFrame(kTextureBase, twoTone(Qt::cyan, Qt::magenta));
        grid_->setScrollOffset(0);
        if (newFrameWhileAway)
            compareTile(0, Qt::cyan, Qt::magenta);
        else
            compareTile(0, Qt::red, Qt::blue);
    }

    // A screenful of tiles whose frames all arrived while they were scrolled away: the paint that brings
    // them back composes every one of them, and each tile shows its own frame.
    void aScreenfulOfNewFramesInOnePaint() {
        constexpr int phones = 600;
        constexpr qint64 textures = kTextureBase + 2000;
        showGrid(phones, textures, QSize(1600, 1400), 0.4);
        grid_->setScrollOffset(grid_->verticalScrollBar()->maximum());
        shot();
        const int height = grid_->viewport()->height();
        const QList<int> top = grid_->currentLayout().indicesInViewport(phones, 0, height);
        QVERIFY(top.size() > 100);
        auto colourOf = [](int i) { return QColor(QColor::fromHsv(i * 7 % 360, 200 + i % 50, 255).rgb()); };
        for (int i : top) frames().publishFrame(textures + i, twoTone(colourOf(i), colourOf(i)));
        grid_->setScrollOffset(0);
        const QImage image = shot();
        int checked = 0;
        for (int i : top) {
            const QPoint centre = picture(i).center();
            if (centre.y() >= height) continue;
            QCOMPARE(image.pixelColor(centre), colourOf(i));
            ++checked;
        }
        QVERIFY(checked > 80);
        for (int i = 0; i < phones; ++i) frames().releaseTexture(textures + i);
    }

    // One clock turns every ring: a tick repaints the tiles showing one and no other, and the clock
    // stops once no tile on screen shows a ring.
    void ringsShareOneClock() {
        QHash<QString, QVariantMap> streams;
        for (int i = 0; i < kPhones; ++i)
            streams.insert(QString::number(500 + i), {{u"state"_s, 2}, {u"textureId"_s, kTextureBase + i}});
        streams.remove(u"501"_s);
        streams[u"503"_s] = {{u"state"_s, 1}};
        grid_->setStreamEntries(test_support::streamEntries(streams));
        QTRY_VERIFY(grid_->spinnerTimer_.isActive());
        QCoreApplication::sendPostedEvents(grid_.get(), QEvent::UpdateRequest);
        QHash<QString, quint64> before;
        for (int i = 0; i < 10; ++i)
            before.insert(QString::number(500 + i), grid_->paintsById_.value(QString::number(500 + i)));
        grid_->advanceSpinners();
        QCoreApplication::sendPostedEvents(grid_.get(), QEvent::UpdateRequest);
        for (int i = 0; i < 10; ++i) {
            const QString id = QString::number(500 + i);
            if (i == 1 || i == 3)
                QVERIFY2(grid_->paintsById_.value(id) > before.value(id), qPrintable(id));
            else
                QVERIFY2(grid_->paintsById_.value(id) == before.value(id), qPrintable(id));
        }
        streams.insert(u"501"_s, {{u"state"_s, 2}, {u"textureId"_s, kTextureBase + 1}});
        streams[u"503"_s] = {{u"state"_s, -2}};
        grid_->setStreamEntries(test_support::streamEntries(streams));
        grid_->advanceSpinners();
        QVERIFY(!grid_->spinnerTimer_.isActive());
    }

    // The header strip darkens the top of the picture, the expiry strip shows in red at its bottom when
    // the phone runs out soon, and the name bar stands under it.
    void stripsOverThePicture() {
        QList<Device> devices = grid_->devices();
        const QDateTime now = QDateTime::currentDateTime();
        devices[0].now = now.toString(u"yyyy-MM-dd HH:mm:ss"_s);
        devices[0].endTime = now.addDays(6).addSecs(23 * 3600).toString(u"yyyy-MM-dd HH:mm:ss"_s);
        devices[1].now = devices[0].now;
        devices[1].endTime = now.addDays(8).toString(u"yyyy-MM-dd HH:mm:ss"_s);
        grid_->setDevices(devices);
        grid_->setTileSettings(1.0, true);
        for (int i : {0, 1}) frames().publishFrame(kTextureBase + i, twoTone(Qt::white, Qt::white));
        QCOMPARE(grid_->tileModel(0).remainingText, u"6天23小时"_s);
        const QImage image = shot();
        for (int i : {0, 1}) {
            const QRectF header = grid_->zoneRect(i, PreviewGridView::TileZone::header);
            const QColor dimmed = image.pixelColor(QPoint(int(header.right()) - 3, int(header.bottom()) - 2));
            QVERIFY2(dimmed.lightness() < 150, qPrintable(dimmed.name()));
            const QRectF name = grid_->zoneRect(i, PreviewGridView::TileZone::nameBar);
            QCOMPARE(image.pixelColor(QPoint(int(name.left()) + 2, int(name.center().y()))),
                     QColor(0xFFF2F4F7));
        }
        const QRectF strip = grid_->zoneRect(0, PreviewGridView::TileZone::expiryStrip);
        QVERIFY(!strip.isEmpty());
        const QColor red = image.pixelColor(QPoint(int(strip.right()) - 3, int(strip.bottom()) - 2));
        QVERIFY2(red.red() > 200 && red.green() < 140, qPrintable(red.name()));
        QVERIFY(grid_->zoneRect(1, PreviewGridView::TileZone::expiryStrip).isEmpty());
        const QRect bottomOfSecond = picture(1);
        QCOMPARE(image.pixelColor(bottomOfSecond.right() - 3, bottomOfSecond.bottom() - 2),
                 QColor(Qt::white));
        // Below zoom 0.6 the strip goes.
        grid_->setTileSettings(0.5, true);
        QVERIFY(grid_->zoneRect(0, PreviewGridView::TileZone::expiryStrip).isEmpty());
    }

    // Stopped textures keep half-size copies of their last frames within a fixed budget: the most
    // recently stopped stay, the oldest are let go, and a new frame takes a texture out of the budget.
    void stoppedFramesStayWithinTheirBudget() {
        const QImage frame(720, 1280, QImage::Format_RGB32);
        const qint64 copyBytes = frame.sizeInBytes() / 4;
        const int fitting = int(TextureFrameSource::stoppedBudgetBytes / copyBytes);
        const qint64 first = kTextureBase + 500;
        const int count = fitting + 5;
        const qint64 before = frames().stoppedBytes();
        QSignalSpy released(&frames(), &TextureFrameSource::textureReleased);
        for (int i = 0; i < count; ++i) frames().publishFrame(first + i, frame);
        for (int i = 0; i < count; ++i) frames().textureStopped(first + i);

        QVERIFY(frames().stoppedBytes() <= TextureFrameSource::stoppedBudgetBytes);
        QVERIFY(!frames().hasFrame(first));
        QCOMPARE(frames().latestFrame(first + count - 1).size(), frame.size() / 2);
        QVERIFY(released.size() >= count - fitting);

        frames().publishFrame(first + count - 1, frame);
        QCOMPARE(frames().latestFrame(first + count - 1).size(), frame.size());
        for (int i = 0; i < count; ++i) frames().releaseTexture(first + i);
        QCOMPARE(frames().stoppedBytes(), before);
    }
};

QTEST_MAIN(PreviewGridViewTest)
#include "preview_grid_view_test.moc"
