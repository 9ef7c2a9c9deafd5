/*
 * Applies lumo_sheet style strings to real widgets and reads back what they set. For text, that is
 * a label's text colour and, when given, its pixel size. For box, it is a ground, an optional
 * outline and rounded corners on the selected widget, leaving a label inside untouched.
 */
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_palette.h"

#include <QLabel>
#include <QTest>

// The shared style sheet shapes, on real widgets: what they paint and what they leave to the widgets inside.
class LumoSheetTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void text_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("px");
        QTest::newRow("colour only") << lumo_palette::normalLabel << 0;
        QTest::newRow("colour and size") << lumo_palette::secondaryText << 12;
        QTest::newRow("translucent") << lumo_palette::shadow << 13;
    }
    void text() {
        QFETCH(QColor, colour);
        QFETCH(int, px);
        QLabel label(QStringLiteral("文字"));
        // The size before styling is kept so the colour-only row can check the font size is left
        // as it was.
        const int defaultPx = QFontInfo(label.font()).pixelSize();
        label.setStyleSheet(px > 0 ? lumo_sheet::text(colour, px) : lumo_sheet::text(colour));
        // A style sheet takes effect when the widget is polished, so palette and font are read
        // only afterwards.
        label.ensurePolished();

        QCOMPARE(label.palette().color(QPalette::WindowText), colour);
        QCOMPARE(QFontInfo(label.font()).pixelSize(), px > 0 ? px : defaultPx);
    }

    // A box is grounded and outlined as asked, rounded at its corners; the label inside gets neither ground
    // nor outline of its own.
    void box_data() {
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("border");
        QTest::newRow("ground") << lumo_palette::highlight << QColor();
        QTest::newRow("ground and outline")
            << lumo_palette::noticeBubbleFill << lumo_palette::noticeBubbleOutline;
    }
    void box() {
        QFETCH(QColor, ground);
        QFETCH(QColor, border);
        QWidget host;
        host.resize(80, 40);
        QWidget box(&host);
        box.setObjectName(QStringLiteral("shape"));
        // A plain QWidget paints no style-sheet background without this attribute.
        box.setAttribute(Qt::WA_StyledBackground);
        box.resize(host.size());
        QLabel inside(&box);
        inside.setGeometry(20, 10, 40, 20);
        const QString selector = QStringLiteral("#shape");
        box.setStyleSheet(border.isValid() ? lumo_sheet::box(selector, ground, 8, border)
                                           : lumo_sheet::box(selector, ground, 8));

        // The label covers x 20 to 59 and y 10 to 29, so (20,20) and (40,10) fall on it. (40,0) is
        // the box's top edge, showing the outline when one is set. (10,20) is box ground beside
        // the label. (0,0) is cut away by the 8 px corner.
        const QImage picture = host.grab().toImage();
        QCOMPARE(picture.pixelColor(40, 0), border.isValid() ? border : ground);
        QCOMPARE(picture.pixelColor(10, 20), ground);
        QVERIFY(picture.pixelColor(0, 0) != ground);
        QCOMPARE(picture.pixelColor(20, 20), ground);
        QCOMPARE(picture.pixelColor(40, 10), ground);
    }
};

QTEST_MAIN(LumoSheetTest)
#include "lumo_sheet_test.moc"
