/*
 * Tests LumoDialogBox, LumoTextButton, LumoDividerLine and LumoRotatingSvg inside a shown host
 * window registered with LumoDialog. init gives each test a fresh 900×620 host with zero open and
 * fade times, and cleanup clears the host before deleting it. Boxes open through LumoDialog::show
 * via openBox, which spawns the show task and grabs the box from the builder. Painted colours are
 * checked by rendering widgets onto white and comparing against an alpha blend computed by the
 * helpers.
 */
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/async/hi_defend.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_divider_line.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QtTest>

namespace {

// Blends a possibly translucent colour over an opaque one, channel by channel; half-transparent
// blue (0x26, 0x6E, 0xFE, alpha 0x80) over white comes to about (146, 182, 254).
QColor over(QColor top, QColor below) {
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                            top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

// Allows 2 per channel, so rounding in painting and in over() does not fail a comparison.
bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

// Only DrawChildren is passed, not the window background, so translucent fills show over the white
// fill just as over() predicts.
QImage renderOnWhite(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

}  // namespace

class LumoDialogBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> host_;
    // Holds the timings for one test; reset in cleanup after the host.
    std::unique_ptr<ScopedTimings<LumoDialogTimings>> timings_;

    // The builder stores the box when show() constructs it; box is non-null on return only if show
    // runs the builder before first suspending, which callers check with QVERIFY(box).
    LumoDialogBox* openBox(LumoDialogBox::Options options, const QString& tag) {
        LumoDialogBox* box = nullptr;
        HiDefend::spawn(LumoDialog::show(
            [&] {
                box = new LumoDialogBox(std::move(options), new QLabel(QStringLiteral("正文")));
                return box;
            },
            tag));
        return box;
    }

  private slots:
    void init() {
        timings_ = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 30, .noticeMs = 30, .dialogOpenMs = 0, .fadeMs = 0});
        host_ = std::make_unique<QWidget>();
        host_->resize(900, 620);
        host_->show();
        QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
        LumoDialog::setHost(host_.get());
    }

    void cleanup() {
        // Clearing the host first ends any dialog still open before the widget it sits on is
        // deleted.
        LumoDialog::setHost(nullptr);
        host_.reset();
        timings_.reset();
    }

    void frameClampedToWindow_data() {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("expected");
        // Sizes are capped at the window minus 80 in width and minus 40 in height: 1000 wide in a
        // 900 window becomes 820, 600 high in a 620 window becomes 580, and a box that fits keeps
        // its size.
        QTest::newRow("1000 wide in a 900 window") << QSize(1000, 600) << QSize(900, 900) << QSize(820, 600);
        QTest::newRow("600 high in a 620 window") << QSize(380, 600) << QSize(900, 620) << QSize(380, 580);
        QTest::newRow("fits") << QSize(380, 225) << QSize(900, 620) << QSize(380, 225);
    }

    void frameClampedToWindow() {
        QFETCH(QSize, wanted);
        QFETCH(QSize, window);
        QFETCH(QSize, expected);
        host_->resize(window);
        LumoDialogBox* box =
            openBox({.title = QStringLiteral("确认重启"), .width = wanted.width(), .height = wanted.height()},
                    QStringLiteral("deviceRestartConfirmationDialog"));
        QVERIFY(box);
        // Sizing may settle after layout events, hence the polling; the box must then be centred
        // in the host.
        QTRY_COMPARE(box->size(), expected);
        QCOMPARE(box->mapTo(host_.get(), box->rect().center()), QRect(QPoint(), window).center());

        // The frame follows the window.
        host_->resize(1600, 900);
        // At 1600×900 the cap is 1520×860, so every wanted size fits and is restored in full;
        // shrinking back clamps again.
        QTRY_COMPARE(box->size(), wanted.boundedTo(QSize(1520, 860)));
        host_->resize(window);
        QTRY_COMPARE(box->size(), expected);
    }

    void headerRules() {
        bool closed = false;
        // A header height of 0 hides both the title and the close cross, even when onClose is
        // given.
        LumoDialogBox noHeader(
            {.title = QStringLiteral("标题"), .headerHeight = 0, .onClose = [&] { closed = true; }});
        QVERIFY(noHeader.shownTitle().isEmpty());
        QVERIFY(!noHeader.closeButton());

        LumoDialogBox longTitle(
            {.title = QStringLiteral("您选择了多台云手机批量重启预计3分钟重启过程中云手机内应用运行会中断"),
             .width = 260,
             .height = 200});
        // A long title is elided with a trailing ellipsis so it stays narrower than the 260-pixel
        // box.
        longTitle.resize(260, 200);
        QVERIFY(longTitle.shownTitle().endsWith(QChar(0x2026)));
        QVERIFY(QFontMetrics(longTitle.font()).horizontalAdvance(longTitle.shownTitle()) < 260);
    }

    void closeCross() {
        // Without onClose the cross does nothing.
        LumoDialogBox* silent = openBox({.title = QStringLiteral("提示")}, QStringLiteral("silentDialog"));
        QTRY_VERIFY(silent->closeButton()->isVisible());
        // The cross sits 10 pixels in from the top and right edges; for a full-width rect,
        // topRight().x() is width - 1, minus the 10-pixel margin.
        QCOMPARE(silent->closeButton()->geometry().topRight(), QPoint(silent->width() - 1 - 10, 10));
        QTest::mouseClick(silent->closeButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(silent->isVisible());

        // With onClose dismissing its tag, the opener gets no result.
        std::optional<std::optional<QVariant>> result;
        // The outer optional is set once show completes; the inner one stays empty when the dialog
        // ends without a result.
        HiDefend::spawn([](std::optional<std::optional<QVariant>>& out) -> QCoro::Task<> {
            out = co_await LumoDialog::show(
                [] {
                    return new LumoDialogBox({.title = QStringLiteral("提示"), .onClose = [] {
                                                  LumoDialog::dismiss(QStringLiteral("closingDialog"));
                                              }});
                },
                QStringLiteral("closingDialog"));
        }(result));
        LumoDialogBox* closing = nullptr;
        // value(1) yields null while fewer than two boxes exist under the host, so the poll also
        // waits for the second box to be created.
        QTRY_VERIFY((closing = host_->findChildren<LumoDialogBox*>().value(1)) && closing->isVisible());
        QTest::mouseClick(closing->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());
        // Dismissing one tag leaves the other dialog open.
        QVERIFY(silent->isVisible());
    }

    void buttonColours_data() {
        QTest::addColumn<ButtonType>("type");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("label");
        // Disabled primary and danger buttons use their idle colour at alpha 0x80; a disabled
        // normal button greys its fill and label but keeps its border.
        const QColor blue(0x26, 0x6E, 0xFE), halfBlue(0x26, 0x6E, 0xFE, 0x80), red(0xFF, 0x72, 0x72),
            halfRed(0xFF, 0x72, 0x72, 0x80), grey(0xE6, 0xE6, 0xE6);
        QTest::newRow("primary idle")
            << ButtonType::primary << false << false << blue << blue << QColor(Qt::white);
        QTest::newRow("primary hover") << ButtonType::primary << true << false << QColor(0x00, 0x4C, 0xE3)
                                       << QColor(0x00, 0x4C, 0xE3) << QColor(Qt::white);
        QTest::newRow("primary disabled, hovered")
            << ButtonType::primary << true << true << halfBlue << halfBlue << QColor(Qt::white);
        QTest::newRow("normal idle") << ButtonType::normal << false << false << QColor(Qt::white) << grey
                                     << QColor(0x33, 0x33, 0x33);
        QTest::newRow("normal hover")
            << ButtonType::normal << true << false << QColor(Qt::white) << grey << blue;
        QTest::newRow("normal disabled, hovered")
            << ButtonType::normal << true << true << QColor(0xF5, 0xF5, 0xF5) << grey
            << QColor(0x99, 0x99, 0x99);
        QTest::newRow("danger idle") << ButtonType::danger << false << false << QColor(0xFF, 0xE3, 0xE3)
                                     << red << red;
        QTest::newRow("danger hover")
            << ButtonType::danger << true << false << red << red << QColor(Qt::white);
        QTest::newRow("danger disabled")
            << ButtonType::danger << false << true << halfRed << halfRed << QColor(Qt::white);
    }

    void buttonColours() {
        QFETCH(ButtonType, type);
        QFETCH(bool, hover);
        QFETCH(bool, disabled);
        QFETCH(QColor, fill);
        QFETCH(QColor, border);
        QFETCH(QColor, label);

        // Parks the pointer at the host corner so the new button does not start out hovered.
        QTest::mouseMove(host_.get(), QPoint(10, 10));
        auto* button = new LumoTextButton(QStringLiteral("确认"), type, host_.get());
        button->setGeometry(100, 100, 88, 32);
        button->show();
        QVERIFY(!button->isHovering());
        if (hover) {
            QTest::mouseMove(button, button->rect().center());
            QTRY_VERIFY(button->isHovering());
        }
        // Enabling is set after hovering, so the disabled rows check that disabling overrides an
        // existing hover.
        button->setEnabled(!disabled);
        const LumoTextButton::Colors colors = button->currentColors();
        // Comparing rgba() includes alpha, which the half-transparent rows depend on.
        QCOMPARE(colors.fill.rgba(), fill.rgba());
        QCOMPARE(colors.border.rgba(), border.rgba());
        QCOMPARE(colors.label.rgba(), label.rgba());
        // The pixel at (10, 16) lies inside the 88×32 button, and a translucent fill is expected
        // there as its blend over white.
        QVERIFY2(near(renderOnWhite(*button).pixelColor(10, 16), over(fill, Qt::white)),
                 "the fill as painted");
    }

    // A normal button's label turns accent blue under the pointer and returns to dark grey when it
    // leaves; these changes arrive with mouse events, hence the polling.
    void normalButtonLabelFollowsThePointer() {
        QTest::mouseMove(host_.get(), QPoint(10, 10));
        auto* button = new LumoTextButton(QStringLiteral("取消"), ButtonType::normal, host_.get());
        button->setGeometry(100, 100, 88, 32);
        button->show();
        QCOMPARE(button->currentColors().label, QColor(0x33, 0x33, 0x33));
        QTest::mouseMove(button, button->rect().center());
        QTRY_COMPARE(button->currentColors().label, QColor(0x26, 0x6E, 0xFE));
        QTest::mouseMove(host_.get(), QPoint(10, 10));
        QTRY_COMPARE(button->currentColors().label, QColor(0x33, 0x33, 0x33));
    }

    // With both callbacks set, a click runs only the synchronous one; a disabled button runs
    // neither.
    void buttonPresses() {
        int taps = 0, asyncTaps = 0;
        auto* both = new LumoTextButton(QStringLiteral("确定"), ButtonType::primary, host_.get());
        both->setOnTap([&] { ++taps; });
        both->setOnTapAsync([&]() -> QCoro::Task<> {
            ++asyncTaps;
            co_return;
        });
        both->setGeometry(0, 0, 88, 32);
        both->show();
        QTest::mouseClick(both, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(asyncTaps, 0);

        both->setEnabled(false);
        QTest::mouseClick(both, Qt::LeftButton);
        QCOMPARE(taps, 1);

        // Two quick presses start the asynchronous tap twice, the first still running.
        int started = 0;
        auto* async = new LumoTextButton(QStringLiteral("登录"), ButtonType::primary, host_.get());
        async->setOnTapAsync([&]() -> QCoro::Task<> {
            ++started;
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        });
        async->setGeometry(0, 40, 88, 32);
        async->show();
        // Both clicks land before the 20 ms sleep ends, so started counts coroutine starts, not
        // completions.
        QTest::mouseClick(async, Qt::LeftButton);
        QTest::mouseClick(async, Qt::LeftButton);
        QCOMPARE(started, 2);
        QCOMPARE(async->height(), 40);
    }

    void verticalDivider() {
        LumoDividerLine line({.length = 14, .vertical = true});
        QCOMPARE(line.sizeHint(), QSize(1, 14));
        line.resize(5, 20);
        // The line is drawn from the top-left corner at its set length and 1 pixel wide, whatever
        // the widget's size: (0, 13) is line-coloured, while (0, 14) and (1, 0) stay white.
        QCOMPARE(line.lineRect(), QRect(0, 0, 1, 14));
        const QImage image = renderOnWhite(line);
        QCOMPARE(image.pixelColor(0, 13), QColor(0xF4, 0xF3, 0xF8));
        QCOMPARE(image.pixelColor(0, 14), QColor(Qt::white));
        QCOMPARE(image.pixelColor(1, 0), QColor(Qt::white));
    }

    // The spinner is fixed at 58×58 and turns only while shown; hiding it stops the turning.
    void rotatingIconTurnsOnlyOnScreen() {
        auto* icon = new LumoRotatingSvg(host_.get());
        QCOMPARE(icon->size(), QSize(58, 58));
        icon->show();
        QVERIFY(icon->isTurning());
        icon->hide();
        QVERIFY(!icon->isTurning());
    }
};

QTEST_MAIN(LumoDialogBoxTest)
#include "lumo_dialog_box_test.moc"
