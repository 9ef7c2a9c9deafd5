/*
 * Renders a LumoRoundedPanel into a transparent image. It checks that the panel colour reaches the
 * middle of every edge while each outermost corner pixel stays fully transparent, for two colour
 * and radius pairs.
 */
#include "commons/widgets/lumo_rounded_panel.h"

#include <QImage>
#include <QTest>

// Cards and drop-down lists: one colour inside, the corners cut round.
class LumoRoundedPanelTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void fillsAllButTheCorners_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("white card") << QColor(Qt::white) << qreal(8);
        QTest::newRow("grey card, smaller corners") << QColor(0xF2, 0xF4, 0xF7) << qreal(6);
    }
    void fillsAllButTheCorners() {
        QFETCH(QColor, color);
        QFETCH(qreal, radius);
        LumoRoundedPanel panel(color, radius);
        panel.resize(120, 80);
        QImage shown(panel.size(), QImage::Format_ARGB32);
        shown.fill(Qt::transparent);
        // Starting from a transparent image lets any pixel the panel leaves unpainted read back
        // with alpha zero.
        panel.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);

        const QList<QPoint> inside = {{60, 40}, {0, 40}, {119, 40}, {60, 0}, {60, 79}};
        for (const QPoint& at : inside) QCOMPARE(shown.pixelColor(at), color);
        const QList<QPoint> corners = {{0, 0}, {119, 0}, {0, 79}, {119, 79}};
        for (const QPoint& at : corners) QCOMPARE(shown.pixelColor(at).alpha(), 0);
    }
};

QTEST_MAIN(LumoRoundedPanelTest)
#include "lumo_rounded_panel_test.moc"
