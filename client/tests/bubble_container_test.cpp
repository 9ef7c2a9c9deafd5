/*
 * Checks the bubble painters and the bubble container through their public results: arrow corner
 * points, body rectangles and outline paths for several arrow positions, which part of the notice
 * outline stays unstroked, the text inset and height of a hint, and how a hint of several lines
 * lays out its text. The geometry tests call the painters directly with a size and need no window.
 * The layout test shows a real container, waits until it is exposed and reads the pixels of its
 * label, so it needs a display. Each test builds its own objects.
 */
#include "commons/widgets/lumo_bubble_container.h"

#include <QLabel>
#include <QPainterPathStroker>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>

class BubbleContainerTest : public QObject {
    Q_OBJECT

  private slots:
    void bubbleArrowPoints_data();
    void bubbleArrowPoints();
    void noticeBubbleLeavesArrowBaseOpen();
    void hintTextIsJustified();
};

void BubbleContainerTest::bubbleArrowPoints_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<qreal>("offset");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("base1");
    QTest::addColumn<QPointF>("tip");
    QTest::addColumn<QPointF>("base2");
    QTest::addColumn<QRectF>("body");
    // With the arrow at the left middle of a 300 by 32 bubble, the tip sits on the left edge at
    // half the height (y 16), the base points are 8 above and below it at x 6, and the body starts
    // at x 6, leaving 300 - 6 = 294 for its width.
    QTest::newRow("leftCenter") << int(BubbleArrowPosition::leftCenter) << 0.0 << QSizeF(300, 32)
                                << QPointF(6, 24) << QPointF(0, 16) << QPointF(6, 8) << QRectF(6, 0, 294, 32);
    // On the top edge the offset moves the arrow: with 20 the tip is at x 34 and the bases at 26
    // and 42, still 8 either side, while the body drops to y 6 and loses that much height, 70 - 6
    // = 64.
    QTest::newRow("topLeft offset 20")
        << int(BubbleArrowPosition::topLeft) << 20.0 << QSizeF(420, 70) << QPointF(26, 6) << QPointF(34, 0)
        << QPointF(42, 6) << QRectF(0, 6, 420, 64);
    // Centred on top, the tip lands at half the width, 100 / 2 = 50, with the bases 8 either side.
    QTest::newRow("topCenter") << int(BubbleArrowPosition::topCenter) << 0.0 << QSizeF(100, 40)
                               << QPointF(42, 6) << QPointF(50, 0) << QPointF(58, 6) << QRectF(0, 6, 100, 34);
    // At the right bottom the tip stays on the right edge at x 100, not beyond the size, and the
    // lower base point is at 48 - 6 = 42 with the tip 8 above it.
    QTest::newRow("rightBottom keeps tip inside")
        << int(BubbleArrowPosition::rightBottom) << 0.0 << QSizeF(100, 48) << QPointF(94, 26)
        << QPointF(100, 34) << QPointF(94, 42) << QRectF(0, 0, 94, 48);
}

void BubbleContainerTest::bubbleArrowPoints() {
    QFETCH(int, position);
    QFETCH(qreal, offset);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, base1);
    QFETCH(QPointF, tip);
    QFETCH(QPointF, base2);
    QFETCH(QRectF, body);
    BubblePainter painter;
    // The position travels through the data table as an int and is cast back to the enum here.
    painter.arrowPosition = BubbleArrowPosition(position);
    painter.arrowOffset = offset;
    const auto points = painter.arrowPoints(size);
    QCOMPARE(points[0], base1);
    QCOMPARE(points[1], tip);
    QCOMPARE(points[2], base2);
    QCOMPARE(painter.body(size), body);

    // The outline passes base, tip, base one after another.
    const QPainterPath path = painter.path(size);
    bool found = false;
    // Looks for the three arrow points as consecutive path elements; i + 2 keeps the look-ahead
    // inside the element list, and the loop stops at the first match.
    for (int i = 0; i + 2 < path.elementCount() && !found; ++i)
        found = QPointF(path.elementAt(i)) == base1 && QPointF(path.elementAt(i + 1)) == tip &&
                QPointF(path.elementAt(i + 2)) == base2;
    QVERIFY(found);
    // Either containment passes, so the outline may reach past the nominal size or stay inside it,
    // but one rectangle must hold the other.
    QVERIFY(path.boundingRect().contains(QRectF(QPointF(0, 0), size)) ||
            QRectF(QPointF(0, 0), size).contains(path.boundingRect()));
}

void BubbleContainerTest::noticeBubbleLeavesArrowBaseOpen() {
    const QSizeF size(332, 60);
    // The notice arrow sits at the middle of the 332 width: tip at x 166 on the top edge, bases 5
    // to either side at y 5.
    const QPainterPath arrow = NoticeBubblePainter::arrowPath(size);
    QCOMPARE(QPointF(arrow.elementAt(0)), QPointF(161, 5));
    QCOMPARE(QPointF(arrow.elementAt(1)), QPointF(166, 0));
    QCOMPARE(QPointF(arrow.elementAt(2)), QPointF(171, 5));
    QPainterPathStroker stroker;
    stroker.setWidth(1);
    const QPainterPath stroke = stroker.createStroke(NoticeBubblePainter::outlinePath(size));
    // A stroke 1 wide around the outline leaves the point between the arrow's bases unpainted, so
    // the body's top edge breaks there; elsewhere the top edge at y 5 and both side edges at half
    // the height are painted.
    QVERIFY(!stroke.contains(QPointF(166, 5)));
    QVERIFY(stroke.contains(QPointF(100, 5)));
    QVERIFY(stroke.contains(QPointF(0, 30)));
    QVERIFY(stroke.contains(QPointF(332, 30)));

    LumoBubbleContainer hint(
        QStringLiteral("提示开关开启时会显示近期快到期的云机剩余时间，关闭则是不显示。"),
        LumoBubbleOptions{std::nullopt, 32, BubbleArrowPosition::leftCenter, 0, {}, {8, 0, 8, 0}});
    // The left inset of 14 equals the 8 left margin in the options plus the 6 the left arrow takes
    // in the leftCenter row above; the right inset stays at the margin's 8.
    QCOMPARE(hint.textInset(), QMargins(14, 0, 8, 0));
    // The container keeps the height of 32 given in the options.
    QCOMPARE(hint.height(), 32);
}

namespace {

// Left and right ends of the ink of each text line drawn in the hint's colour, top to bottom.
QList<QPair<int, int>> inkLines(const QImage& image) {
    QList<QPair<int, int>> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        // left starts past the last column and right before the first, so a row with no matching
        // pixel leaves right at -1.
        int left = image.width(), right = -1;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 0xC0 && c.blue() < 0x80) {  // dark brown text, not the pale fill or border
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        // A row without ink closes any open line, so the blank gap between text lines splits them
        // into separate entries.
        if (right < 0) {
            inLine = false;
            continue;
        }
        // The first inked row of a line opens an entry; later rows widen it to the union of their
        // ends, so a glyph that reaches further on one row still counts.
        if (!inLine) lines.append({left, right});
        lines.last() = {std::min(lines.last().first, left), std::max(lines.last().second, right)};
        inLine = true;
    }
    return lines;
}

}  // namespace

void BubbleContainerTest::hintTextIsJustified() {
    // Runs of wide words mixed with runs of single letters give lines of very different natural
    // length, so text that was not justified would show ragged right ends.
    LumoBubbleContainer hint(
        QStringLiteral("wide wide wide i i i i i i i i i i i i wide wide wide wide wide wide i i i i i "
                       "i i i wide wide end"),
        LumoBubbleOptions{240.0, 70, BubbleArrowPosition::topLeft, 20, {}, {8, 8, 8, 8}});
    hint.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hint));
    const QRect block = hint.label()->geometry();
    const QList<QPair<int, int>> lines = inkLines(hint.label()->grab().toImage());
    // At least three lines are needed so that two or more non-final lines get checked; the failure
    // message prints the count found.
    QVERIFY2(lines.size() >= 3, qPrintable(QString::number(lines.size())));
    // Every line but the last runs across the whole block; the last one keeps its natural length.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // A few pixels of slack at each end are allowed, 2 at the left and 3 at the right of the
        // label's width.
        QVERIFY2(lines[i].first <= 2,
                 qPrintable(QStringLiteral("line %1 starts at %2").arg(i).arg(lines[i].first)));
        QVERIFY2(
            lines[i].second >= block.width() - 3,
            qPrintable(
                QStringLiteral("line %1 ends at %2 of %3").arg(i).arg(lines[i].second).arg(block.width())));
    }
    // The last line must end at least 20 pixels short of the block width, which shows it was not
    // stretched.
    QVERIFY(lines.last().second < block.width() - 20);

    // A hint of one short line stands in the middle of the bubble.
    LumoBubbleContainer shortHint(QStringLiteral("short"), LumoBubbleOptions{240.0, 32});
    shortHint.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shortHint));
    const QRect text = shortHint.label()->geometry();
    const QRect inside = shortHint.rect().marginsRemoved(shortHint.textInset());
    // The gap left of the label and the gap right of it, both measured inside the text inset, may
    // differ by at most one pixel, leaving room for an odd leftover when centring.
    QVERIFY(std::abs((text.left() - inside.left()) - (inside.right() - text.right())) <= 1);
}

QTEST_MAIN(BubbleContainerTest)
#include "bubble_container_test.moc"
