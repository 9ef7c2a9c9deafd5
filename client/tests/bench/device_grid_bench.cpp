// Two runs over 2,000 phones.
//
// The device page as a user has it: the service stand-in with 2,000 more phones, all of them ticked,
// the real preview area in a 1600 x 900 window with the in-process host stand-in rendering frames for
// every preview it plays. The run scrolls from the top to the bottom and back as a wheel would, and
// reports the resident memory after the first screen, its peak and its value at the end, beside the
// process's memory before the page was built (the plain baseline), and how many ordered queries the
// preview area ran per scroll.
//
// The preview grid alone while it scrolls with about 200 tiles on screen, each receiving generated
// frames a few times a second: paint time per frame of the grid (p50, p99), frames delivered against
// frames and tiles drawn. Phones that leave the visible set have their textures released, as the
// client's scheduler does. The same run times a plain widget drawing the same number of pre-scaled
// images in a loop, as the floor to compare with.
//
// Prints figures, asserts nothing.
#include "commons/memory_release.h"
#include "commons/native/texture_frame_source.h"
#include "provider/device_manager_notifier.h"
#include "screen/device/devices_control.h"
#include "screen/device/grid/preview_grid_view.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kPhones = 2000;
constexpr int kSteps = 1200;
constexpr int kWidth = 2000;
constexpr int kHeight = 1700;

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QImage frameFor(int phone, int tick) {
    QImage image(180, 320, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((phone * 37 + tick * 11) % 360, 120, 200));
    QPainter painter(&image);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(tick));
    return image;
}

struct Percentiles {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

Percentiles percentiles(QList<qint64> ns) {
    std::sort(ns.begin(), ns.end());
    const auto at = [&](double q) { return ns.at(qsizetype(q * double(ns.size() - 1))) / 1e6; };
    return {at(0.5), at(0.99), at(1.0)};
}

// What the least code would do: the visible tiles' images, already at tile size, drawn in a loop.
class PlainGrid : public QWidget {
  public:
    PlainGrid(const PreviewGridLayout& layout, int tiles) : layout_(layout) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        const QSize size(int(layout.tileWidth), int(layout.tileHeight - PreviewGridGeometry::nameRowHeight));
        for (int i = 0; i < tiles; ++i)
            images_ << frameFor(i, 0).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    double offset = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        const QList<int> shown = layout_.indicesInViewport(kPhones, offset, height());
        for (int i = 0; i < shown.size() && i < images_.size(); ++i) {
            const QRectF box = layout_.tileRect(shown[i]).translated(0, -offset);
            painter.drawImage(box.topLeft(), images_[i]);
        }
    }

  private:
    PreviewGridLayout layout_;
    QList<QImage> images_;
};

// Lets the page work for `ms` of wall time, as it would between two wheel turns.
void runFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void pageRun() {
    const long baselineKb = residentKb();
    test_client::DeviceState bench;
    bench.setUp();
    bench.server.state().addManyPhones(kPhones);
    bench.host->setTimings({.answerMs = 0, .connectMs = 300, .frameIntervalMs = 250});
    bench.window->resize(1600, 900);
    test_support::runTask(bench.devices().syncDevicesData());
    const QList<Device> all = bench.cachedOn(bench.state().supplierCode);
    QElapsedTimer ticking;
    ticking.start();
    test_support::runTask(bench.devices().selectDevices(all, true));
    const double tickedMs = ticking.nsecsElapsed() / 1e6;

    auto* page = new DevicesControl(*bench.container, bench.window.get());
    page->resize(bench.window->size());
    page->show();
    PreviewGridView* grid = page->grid();
    if (!QTest::qWaitFor([&] { return page->orderedDevices().size() == all.size(); }, 60000))
        std::printf("the grid did not show every phone\n");
    runFor(3000);
    const long firstKb = residentKb();
    long peakKb = firstKb;

    auto& manager = bench.container->get<DeviceManagerNotifier>();
    const quint64 queriesBefore = page->orderedQueries();
    const double stride = grid->currentLayout().mainAxisStride();
    const double bottom =
        std::max(0.0, grid->currentLayout().contentHeight(int(all.size())) - grid->gridSize().height());
    // A wheel turn of half a row every 60 ms, with a rest of a second every four rows so that the
    // previews on screen get to play.
    int scrolls = 0;
    bool pictured = false;
    QElapsedTimer scrolling;
    scrolling.start();
    for (int pass = 0; pass < 2; ++pass) {
        const bool down = pass == 0;
        double offset = down ? 0 : bottom;
        while (down ? offset < bottom : offset > 0) {
            offset = std::clamp(offset + (down ? stride / 2 : -stride / 2), 0.0, bottom);
            grid->setScrollOffset(offset);
            ++scrolls;
            runFor(scrolls % 8 == 0 ? 1000 : 60);
            // The host stand-in records every call and event for tests; the real host keeps none.
            bench.host->clearCalls();
            bench.host->clearSentEvents();
            peakKb = std::max(peakKb, residentKb());
            if (down && !pictured && offset >= bottom / 2) {
                pictured = true;
                // Halfway down, once every tile on screen plays: a picture to look at.
                const auto allPlaying = [&] {
                    for (int index : grid->currentLayout().indicesInViewport(
                             int(page->orderedDevices().size()), grid->scrollOffset(),
                             grid->gridSize().height())) {
                        const StreamEntry entry =
                            manager.state().tokensCacheMap.value(*page->orderedDevices().at(index).id);
                        if (entry.state != 2) return false;
                    }
                    return true;
                };
                const bool playing = QTest::qWaitFor(allPlaying, 15000);
                runFor(600);
                test_support::keepPicture(*bench.window, QStringLiteral("device_page_2000_middle.png"));
                std::printf(
                    "  picture halfway down: %s, every tile on screen playing: %s\n",
                    qPrintable(test_support::screenshotPath(QStringLiteral("device_page_2000_middle.png"))),
                    playing ? "yes" : "no");
            }
        }
    }
    const double scrollSeconds = scrolling.nsecsElapsed() / 1e9;
    const quint64 queries = page->orderedQueries() - queriesBefore;
    runFor(3000);
    const long finalKb = residentKb();
    peakKb = std::max(peakKb, finalKb);
    const qsizetype playing = manager.state().previewPlayingDeviceIds.size();
    const qint64 stoppedBytes = TextureFrameSource::instance().stoppedBytes();
    const int columns = grid->currentLayout().columnCount;
    delete page;

    std::printf("page over %lld phones, %d columns, 1600 x 900 window (ticking them all took %.0f ms)\n",
                static_cast<long long>(all.size()), columns, tickedMs);
    std::printf("  scrolled top to bottom and back in %d wheel turns over %.1f s\n", scrolls, scrollSeconds);
    std::printf(
        "  resident memory: plain baseline %.1f MB, after the first screen %.1f MB, peak %.1f MB, "
        "final %.1f MB (%+.1f %% of the first screen)\n",
        baselineKb / 1024.0, firstKb / 1024.0, peakKb / 1024.0, finalKb / 1024.0,
        100.0 * (finalKb - firstKb) / firstKb);
    std::printf(
        "  ordered queries while scrolling: %llu (%.3f per wheel turn); previews playing at the end %lld; "
        "stopped frames kept %.1f MB\n",
        static_cast<unsigned long long>(queries), double(queries) / scrolls, static_cast<long long>(playing),
        stoppedBytes / 1048576.0);
    bench.tearDown();
}

}  // namespace

int main(int argc, char** argv) {
    // As the client does first thing.
    releaseLargeBlocksToTheSystem();
    QApplication app(argc, argv);
    pageRun();
    PreviewGridView grid;
    grid.resize(kWidth, kHeight);
    grid.setGeometryRule(PreviewGridGeometry::forZoom(0.4, false));
    QList<Device> devices;
    QHash<QString, StreamEntry> streams;
    for (int i = 0; i < kPhones; ++i) {
        const QString id = QString::number(100000 + i);
        devices << Device{.id = id, .name = QStringLiteral("云机 %1").arg(i)};
        streams.insert(id, StreamEntry{.state = 2, .textureId = i});
    }
    grid.setDevices(devices);
    grid.setStreamEntries(streams);
    grid.show();
    QCoreApplication::processEvents();

    TextureFrameSource& frames = TextureFrameSource::instance();
    QList<qint64> paintNs;
    QList<qint64> framePaintNs;   // the steps that repaint a screenful of new frames
    QList<qint64> scrollPaintNs;  // the steps that only scroll
    qint64 deliveryNs = 0;
    quint64 delivered = 0;
    QSet<int> visible;
    const PreviewGridLayout layout = grid.currentLayout();
    const double stride = layout.mainAxisStride();
    const double scrollRange = layout.contentHeight(kPhones) - kHeight;
    const int height = grid.viewport()->height();
    // The bar is not the grid's painting: it stays out of what is measured.
    grid.verticalScrollBar()->setUpdatesEnabled(false);
    // One step is one 60 Hz frame: scroll a little (the picture moves, the strip that comes into view
    // is marked), release the textures of phones that left the screen, deliver the frames due (4 per
    // second per visible tile), then paint what the grid marked dirty. The measured time is the scroll
    // plus that paint.
    for (int step = 0; step < kSteps; ++step) {
        QElapsedTimer scrolling;
        scrolling.start();
        grid.setScrollOffset(std::fmod(step * stride / 12.0, scrollRange));
        const qint64 scrollNs = scrolling.nsecsElapsed();
        const QList<int> shown = layout.indicesInViewport(kPhones, grid.scrollOffset(), height);
        const QSet<int> now(shown.cbegin(), shown.cend());
        for (int index : std::as_const(visible))
            if (!now.contains(index)) frames.releaseTexture(index);
        if (step % 15 == 0) {
            QList<QImage> due;
            for (int index : shown) due << frameFor(index, step);
            QElapsedTimer timer;
            timer.start();
            for (qsizetype i = 0; i < shown.size(); ++i) frames.publishFrame(shown[i], due[i]);
            deliveryNs += timer.nsecsElapsed();
            delivered += shown.size();
        }
        visible = now;
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendPostedEvents(&grid, QEvent::UpdateRequest);
        paintNs << scrollNs + timer.nsecsElapsed();
        (step % 15 == 0 ? framePaintNs : scrollPaintNs) << paintNs.last();
    }
    const Percentiles view = percentiles(paintNs);
    const long viewRss = residentKb();

    PlainGrid plain(layout, int(layout.indicesInViewport(kPhones, 0, height).size()));
    plain.resize(grid.viewport()->size());
    plain.show();
    QCoreApplication::processEvents();
    QList<qint64> plainNs;
    for (int step = 0; step < kSteps; ++step) {
        plain.offset = std::round(std::fmod(step * stride / 12.0, scrollRange));
        QElapsedTimer timer;
        timer.start();
        plain.repaint();
        plainNs << timer.nsecsElapsed();
    }
    const Percentiles floor = percentiles(plainNs);

    std::printf("grid %dx%d, %d columns, %d phones, about %lld tiles visible\n", grid.viewport()->width(),
                height, layout.columnCount, kPhones,
                static_cast<long long>(layout.indicesInViewport(kPhones, 0, height).size()));
    std::printf("grid paint per frame: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", view.p50, view.p99,
                view.max);
    const Percentiles withFrames = percentiles(framePaintNs);
    const Percentiles scrollOnly = percentiles(scrollPaintNs);
    std::printf(
        "  steps with a screenful of new frames: p50 %.3f ms, max %.3f ms; scroll only: p50 %.3f ms, "
        "p99 %.3f ms\n",
        withFrames.p50, withFrames.max, scrollOnly.p50, scrollOnly.p99);
    std::printf("plain loop per frame: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", floor.p50, floor.p99,
                floor.max);
    std::printf("grid / plain: p50 %.2fx, p99 %.2fx\n", view.p50 / floor.p50, view.p99 / floor.p99);
    std::printf(
        "frames delivered %llu (%.3f ms per delivery of a screenful), frames drawn %llu, tiles drawn "
        "%llu\n",
        static_cast<unsigned long long>(delivered), deliveryNs / 1e6 / ((kSteps + 14) / 15),
        static_cast<unsigned long long>(grid.drawnFrames()),
        static_cast<unsigned long long>(grid.paintedTiles()));
    std::printf("resident memory %.1f MB after the grid run\n", viewRss / 1024.0);
    return 0;
}
