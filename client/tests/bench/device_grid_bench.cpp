// The preview grid while it scrolls over 2,000 phones with about 200 tiles on screen, each receiving
// generated frames a few times a second: paint time per frame of the grid (p50, p99), frames
// delivered against tiles drawn, and the process's resident memory. Prints figures, asserts nothing.
#include "commons/native/texture_frame_source.h"
#include "screen/device/preview_grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    constexpr int phones = 2000;
    PreviewGridView grid;
    grid.resize(2000, 1700);
    grid.setGeometryRule(PreviewGridGeometry::forZoom(0.4, false));
    QList<Device> devices;
    QHash<QString, QVariantMap> streams;
    for (int i = 0; i < phones; ++i) {
        const QString id = QString::number(100000 + i);
        devices << Device{.id = id, .name = QStringLiteral("云机 %1").arg(i)};
        streams.insert(id, {{QStringLiteral("state"), 2}, {QStringLiteral("textureId"), i}});
    }
    grid.setDevices(devices);
    grid.setStreamEntries(streams);
    grid.show();
    QCoreApplication::processEvents();

    TextureFrameSource& frames = TextureFrameSource::instance();
    QList<qint64> paintNs;
    quint64 delivered = 0;
    int tick = 0;
    const PreviewGridLayout layout = grid.currentLayout();
    const double stride = layout.mainAxisStride();
    // One step is one 60 Hz frame: scroll a little, deliver the frames due (4 per second per visible
    // tile), then paint what the grid marked dirty.
    for (int step = 0; step < 1200; ++step, ++tick) {
        grid.setScrollOffset(std::fmod(step * stride / 12.0, layout.contentHeight(phones) - 1700));
        if (step % 15 == 0) {
            for (int index : layout.indicesInViewport(phones, grid.scrollOffset(), 1700)) {
                frames.publishFrame(index, frameFor(index, tick));
                ++delivered;
            }
        }
        const quint64 before = grid.paintedTiles();
        QElapsedTimer timer;
        timer.start();
        grid.viewport()->repaint();
        paintNs << timer.nsecsElapsed();
        Q_UNUSED(before);
    }
    std::sort(paintNs.begin(), paintNs.end());
    const auto at = [&](double q) { return paintNs.at(qsizetype(q * (paintNs.size() - 1))) / 1e6; };
    std::printf("grid %dx%d, %d columns, %d phones, about %lld tiles visible\n", grid.viewport()->width(),
                grid.viewport()->height(), layout.columnCount, phones,
                static_cast<long long>(layout.indicesInViewport(phones, 0, 1700).size()));
    std::printf("paint per frame: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", at(0.5), at(0.99), at(1.0));
    std::printf("frames delivered %llu, tiles drawn %llu\n", static_cast<unsigned long long>(delivered),
                static_cast<unsigned long long>(grid.paintedTiles()));
    std::printf("resident memory %.1f MB\n", residentKb() / 1024.0);
    return 0;
}
