/*
 * Checks screen-ratio scaling against a fake primary screen whose size the tests set through
 * g_screen. DesktopResize measures that screen, derives width and height ratios against 1920x1080,
 * rescales the application font and, after a delay, tells listeners through
 * signal_desktopRatioChanged. setWidgetProperty stores a widget's design rect and font as propRect
 * and propFont and applies them scaled. ResizeHelper later rescales a whole widget tree from those
 * stored values. The expected numbers show that each scaled value is truncated, not rounded, and
 * is recomputed from the stored design values, so going back to a ratio of 1.0 restores the design
 * exactly.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "modules/resizeHelper/desktop_resize.h"
#include "modules/resizeHelper/resize_helper.h"
#include "prompt_dialog.h"

namespace {

// Size reported by the screen source installed in initTestCase. Tests change it before they
// construct a DesktopResize or call its slot, because the ratios are read from it at that moment.
QSize g_screen(1920, 1080);

// Puts the shared ratio service on a screen of this size, as a resolution change would.
void switchScreen(const QSize& size) {
    // Changing the size alone does nothing; the shared instance only measures the screen again
    // when its slot runs, here with screen index 0.
    g_screen = size;
    DesktopResize::instance()->slot_desktopSizeChanged(0);
}

}  // namespace

class ScalingTest : public QObject {
    Q_OBJECT

  private:
    // Application font as it was before any test. cleanup puts it back, because DesktopResize
    // changes the font for the whole application.
    QFont originalFont;

  private slots:
    void initTestCase() {
        // From here on, every measurement in this test reads g_screen instead of the real screen.
        DesktopResize::setScreenGeometrySource([] { return QRect(QPoint(0, 0), g_screen); });
        originalFont = QApplication::font();
    }
    void cleanup() { QApplication::setFont(originalFont); }

    // Ratios are the screen size over 1920x1080: 1366/1920 = 0.7114583 and 768/1080 = 0.7111111.
    // The font expectations truncate: 12 x 0.711 = 8.5 gives 8, and 13 x 1.3333 = 17.3 gives 17.
    // The 1920x1200 row counts as the design size and keeps 12 px, although its height ratio is
    // 1.1111.
    void ratiosAndApplicationFont_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("wRatio");
        QTest::addColumn<double>("hRatio");
        QTest::addColumn<bool>("designSize");
        QTest::addColumn<int>("fontBefore");
        QTest::addColumn<int>("fontAfter");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 1.0 << 1.0 << true << 12 << 12;
        QTest::newRow("1366x768") << QSize(1366, 768) << 0.7114583 << 0.7111111 << false << 12 << 8;
        QTest::newRow("1920x1200") << QSize(1920, 1200) << 1.0 << 1.1111111 << true << 12 << 12;
        QTest::newRow("2560x1440") << QSize(2560, 1440) << 1.3333333 << 1.3333333 << false << 13 << 17;
    }
    void ratiosAndApplicationFont() {
        QFETCH(QSize, screen);
        QFETCH(double, wRatio);
        QFETCH(double, hRatio);
        QFETCH(bool, designSize);
        QFETCH(int, fontBefore);
        QFETCH(int, fontAfter);
        // The starting pixel size is set before construction, because the new instance scales
        // whatever the application font holds at that point.
        QFont font = QApplication::font();
        font.setPixelSize(fontBefore);
        QApplication::setFont(font);
        g_screen = screen;
        // A local instance measures g_screen when it is constructed; the shared instance takes no
        // part here.
        DesktopResize resize;
        QVERIFY(qAbs(resize.getWRatio() - wRatio) < 1e-6);
        QVERIFY(qAbs(resize.getHRatio() - hRatio) < 1e-6);
        QCOMPARE(resize.isDesignSize(), designSize);
        QCOMPARE(QApplication::font().pixelSize(), fontAfter);
    }

    // The font is scaled from the stored original, so returning to 1920x1080 gives 12 again, not 8
    // / 0.711.
    void changeAndBackEmitsTwiceAndRestoresTheFont() {
        QFont font = QApplication::font();
        font.setPixelSize(12);
        QApplication::setFont(font);
        g_screen = QSize(1920, 1080);
        DesktopResize resize;
        QSignalSpy spy(&resize, &DesktopResize::signal_desktopRatioChanged);
        g_screen = QSize(1366, 768);
        resize.slot_desktopSizeChanged(1);  // a secondary screen: the primary is measured all the same
        QCOMPARE(QApplication::font().pixelSize(), 8);
        QVERIFY(spy.isEmpty());  // the windows hear of it only after the delay
        g_screen = QSize(1920, 1080);
        resize.slot_desktopSizeChanged(0);
        // One delayed emission per change, two in all. The second carries the ratios 1.0 and 1.0.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 2000);
        QCOMPARE(spy.at(1).at(0).toDouble(), 1.0);
        QCOMPARE(spy.at(1).at(1).toDouble(), 1.0);
        QCOMPARE(QApplication::font().pixelSize(), 12);
    }

    // instance() hands out a single object, created without a parent.
    void instanceIsCreatedOnce() {
        DesktopResize* first = DesktopResize::instance();
        QCOMPARE(DesktopResize::instance(), first);
        QVERIFY(!first->parent());
    }

    // Worked values at 1366x768: x 782 x 0.7114583 = 556.4 gives 556, y 356 x 0.7111 = 253.2 gives
    // 253, and the size becomes 270x149. A 14 px font gives 9.96, truncated to 9. At 2560x1440 a
    // 14 px font gives 18.67, truncated to 18. At 1920x1200 only y and height grow (356 to 395,
    // 210 to 233), and the font stays 16.
    void setWidgetPropertyScalesByTruncation_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("design");
        QTest::addColumn<int>("designFont");
        QTest::addColumn<QRect>("scaledRect");
        QTest::addColumn<int>("scaledFont");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(782, 356, 380, 210) << 16
                                   << QRect(782, 356, 380, 210) << 16;
        QTest::newRow("1366x768 16px")
            << QSize(1366, 768) << QRect(782, 356, 380, 210) << 16 << QRect(556, 253, 270, 149) << 11;
        QTest::newRow("1366x768 14px")
            << QSize(1366, 768) << QRect(0, 78, 380, 20) << 14 << QRect(0, 55, 270, 14) << 9;
        QTest::newRow("2560x1440") << QSize(2560, 1440) << QRect(0, 0, 700, 460) << 14
                                   << QRect(0, 0, 933, 613) << 18;
        QTest::newRow("1920x1200") << QSize(1920, 1200) << QRect(782, 356, 380, 210) << 16
                                   << QRect(782, 395, 380, 233) << 16;
    }
    void setWidgetPropertyScalesByTruncation() {
        QFETCH(QSize, screen);
        QFETCH(QRect, design);
        QFETCH(int, designFont);
        QFETCH(QRect, scaledRect);
        QFETCH(int, scaledFont);
        switchScreen(screen);
        QWidget window;
        QLabel* label = new QLabel(&window);
        // An icon size of (-1, -1) leaves icon sizes alone, as plainIcon shows in the next test.
        setWidgetProperty(label, design, designFont, QSize(-1, -1));
        QCOMPARE(label->geometry(), scaledRect);
        QCOMPARE(label->font().pixelSize(), scaledFont);
        // The properties keep the design values, not the scaled ones, so any later rescaling
        // starts from them.
        QCOMPARE(label->property("propRect").toRect(), design);
        QCOMPARE(label->property("propFont").toInt(), designFont);
    }

    void resizeWidgetsGoesBackToTheDesignExactly() {
        switchScreen(QSize(1920, 1080));
        QWidget window;
        setWidgetProperty(&window, QRect(100, 100, 400, 300), 16, QSize(-1, -1));
        auto* button = new QPushButton(&window);
        setWidgetProperty(button, QRect(10, 20, 100, 40), 14, QSize(24, 24));
        auto* plainIcon = new QPushButton(&window);
        setWidgetProperty(plainIcon, QRect(10, 80, 100, 40), 14, QSize(-1, -1));
        plainIcon->setIconSize(QSize(16, 16));
        auto* bigMinimum = new QLabel(&window);
        // The minimum equals the design size. Halving therefore has to lower the minimum as well,
        // or the label could not shrink to 150x100.
        bigMinimum->setMinimumSize(300, 200);
        setWidgetProperty(bigMinimum, QRect(0, 0, 300, 200), 12, QSize(-1, -1));
        auto* noFont = new QLabel(&window);
        // This label has a propRect but no propFont, and the helper leaves its geometry of
        // (7,7,70,70) untouched.
        noFont->setProperty("propRect", QRect(5, 5, 50, 50));
        noFont->setGeometry(7, 7, 70, 70);
        // The helper is created on the window after every child has been set up.
        auto* helper = new ResizeHelper(&window);

        // At half scale (10,20,100,40) becomes (5,10,50,20), the icon goes from 24 to 12, the font
        // from 14 to 7, and the window from 400x300 to 200x150.
        helper->resizeWidgets(0.5, 0.5);
        QCOMPARE(button->geometry(), QRect(5, 10, 50, 20));
        QCOMPARE(button->iconSize(), QSize(12, 12));
        QCOMPARE(button->font().pixelSize(), 7);
        QCOMPARE(plainIcon->iconSize(), QSize(16, 16));
        QCOMPARE(bigMinimum->size(), QSize(150, 100));
        QCOMPARE(bigMinimum->minimumSize(), QSize(150, 100));
        QCOMPARE(noFont->geometry(), QRect(7, 7, 70, 70));
        QCOMPARE(window.size(), QSize(200, 150));

        // Back at 1.0 the stored design returns exactly; nothing is derived from the halved
        // values.
        helper->resizeWidgets(1.0, 1.0);
        QCOMPARE(button->geometry(), QRect(10, 20, 100, 40));
        QCOMPARE(button->iconSize(), QSize(24, 24));
        QCOMPARE(button->font().pixelSize(), 14);
        QCOMPARE(bigMinimum->size(), QSize(300, 200));
        QCOMPARE(window.size(), QSize(400, 300));
    }

    void layoutsScaleFromTheirFirstValues() {
        switchScreen(QSize(1920, 1080));
        QWidget window;
        setWidgetProperty(&window, QRect(0, 0, 400, 300), 16, QSize(-1, -1));
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(9, 9, 9, 9);
        layout->setSpacing(6);
        auto* inner = new QHBoxLayout;
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        layout->addLayout(inner);
        ResizeHelper helper(&window);

        // Margin 9 x 0.5 = 4.5 truncates to 4, and spacing 6 gives 3.
        helper.resizeWidgets(0.5, 0.5);
        QCOMPARE(layout->contentsMargins(), QMargins(4, 4, 4, 4));
        QCOMPARE(layout->spacing(), 3);
        helper.resizeWidgets(1.0, 1.0);
        // Back at 1.0 the margins are 9 again, not 4 x 2 = 8. The layout values seen first are
        // therefore the base for every later ratio.
        QCOMPARE(layout->contentsMargins(), QMargins(9, 9, 9, 9));
        QCOMPARE(layout->spacing(), 6);
        helper.resizeWidgets(0.5, 0.5);
        QCOMPARE(layout->contentsMargins(), QMargins(4, 4, 4, 4));
        // Zero margins and zero spacing stay zero at any ratio.
        QCOMPARE(inner->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(inner->spacing(), 0);
    }

    // Scaling a frameless, translucent window must not show a hidden window or hide a shown one.
    // Its position scales too, from (100,50) to (50,25).
    void translucentWindowKeepsItsVisibility() {
        switchScreen(QSize(1920, 1080));
        for (const bool visible : {true, false}) {
            QWidget window;
            window.setAttribute(Qt::WA_TranslucentBackground);
            window.setWindowFlags(Qt::FramelessWindowHint);
            setWidgetProperty(&window, QRect(100, 50, 400, 300), 16, QSize(-1, -1));
            window.setVisible(visible);
            ResizeHelper helper(&window);
            helper.resizeWidgets(0.5, 0.5);
            QCOMPARE(window.isVisible(), visible);
            QCOMPARE(window.size(), QSize(200, 150));
            QCOMPARE(window.pos(), QPoint(50, 25));
            QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        }
    }

    void promptDialogReturnsToItsDesignPlaceAfterARatioChange() {
        switchScreen(QSize(1920, 1080));
        PromptDialog dialog;
        // At 1920x1080 the dialog opens at its design geometry of (782,356,380,210).
        QCOMPARE(dialog.geometry(), QRect(782, 356, 380, 210));
        auto* title = dialog.findChild<QLabel*>(QStringLiteral("labelTitle"));
        QCOMPARE(title->geometry(), QRect(1, 1, 378, 40));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->text(),
                 QStringLiteral("确定"));
        QCOMPARE(title->text(), QStringLiteral("提示"));
        QCOMPARE(dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
        dialog.move(10, 10);  // as if the user had dragged it

        // The dialog follows the shared instance, whose signal arrives after a delay, so the test
        // waits up to two seconds for it.
        QSignalSpy spy(DesktopResize::instance(), &DesktopResize::signal_desktopRatioChanged);
        switchScreen(QSize(1366, 768));
        QVERIFY(spy.wait(2000));
        // The dragged dialog goes back to its design place scaled for 1366x768, the same
        // (556,253,270,149) as the worked row above, so the move is not kept.
        QCOMPARE(dialog.geometry(), QRect(556, 253, 270, 149));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelText"))->geometry(), QRect(0, 55, 270, 14));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->geometry(),
                 QRect(106, 102, 62, 22));
    }
};

QTEST_MAIN(ScalingTest)
#include "scaling_test.moc"
