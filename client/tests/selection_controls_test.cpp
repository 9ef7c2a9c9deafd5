/*
 * Tests three selection widgets by driving them with real mouse clicks and reading back their
 * values, signals and painted pixels. The check box is cycled through its values and sampled for
 * its mixed-state mark. The switch only reports the value it was asked to take, while the value
 * itself stays with its owner. The scroll-back button is followed as a scroll bar's offset
 * changes, and is then clicked to scroll back to the top. Each test builds its widgets on the
 * stack, so no state is carried from one test to the next.
 */
#include "commons/timings.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_scroller_button.h"
#include "commons/widgets/lumo_switch.h"
#include "support/kit_events.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using Opt = std::optional<bool>;
// Registering the optional bool lets it serve as a QTest column and lets QSignalSpy arguments be
// read back through value<Opt>().
Q_DECLARE_METATYPE(std::optional<bool>)

using namespace kit_events;

class SelectionControlsTest : public QObject {
    Q_OBJECT

  private slots:
    void checkboxPressOrder_data();
    void checkboxPressOrder();
    void checkboxMixedShowsMinus();
    void switchReportsOppositeOfOwnerValue_data();
    void switchReportsOppositeOfOwnerValue();
    void scrollerButtonFollowsOffset();
};

void SelectionControlsTest::checkboxPressOrder_data() {
    QTest::addColumn<Opt>("initial");
    QTest::addColumn<Opt>("first");
    QTest::addColumn<Opt>("second");
    // Each row gives the value after one press and after a second press: a mixed box ticks first,
    // so the three starts run mixed to true to false, false to true to false, and true to false to
    // true.
    QTest::newRow("mixed") << Opt() << Opt(true) << Opt(false);
    QTest::newRow("unchecked") << Opt(false) << Opt(true) << Opt(false);
    QTest::newRow("checked") << Opt(true) << Opt(false) << Opt(true);
}

void SelectionControlsTest::checkboxPressOrder() {
    QFETCH(Opt, initial);
    QFETCH(Opt, first);
    QFETCH(Opt, second);
    LumoCheckbox box(initial, QStringLiteral("记住密码"), true);
    QSignalSpy spy(&box, &LumoCheckbox::changed);
    box.show();
    // The first press lands three pixels inside the right edge, away from the box, so the label
    // counts as a press too; the second press uses the default widget centre.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 3, box.height() / 2));  // on the label
    QCOMPARE(box.value(), first);
    QTest::mouseClick(&box, Qt::LeftButton);
    QCOMPARE(box.value(), second);
    // Exactly one changed signal per press, each carrying the value the box has just taken, in
    // press order.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).value<Opt>(), first);
    QCOMPARE(spy.at(1).at(0).value<Opt>(), second);
}

void SelectionControlsTest::checkboxMixedShowsMinus() {
    LumoCheckbox mixed(std::nullopt, QStringLiteral("自动登录"), true);
    LumoCheckbox unchecked(false, QStringLiteral("自动登录"));
    LumoCheckbox checked(true, QStringLiteral("自动登录"));
    // Each box is given its size hint so it paints at its natural size before boxRect() and
    // pixelAt() are read.
    for (auto* b : {&mixed, &unchecked, &checked}) b->resize(b->sizeHint());
    const QPoint c = mixed.boxRect().center();
    const QRgb accent = 0xFF266EFE;
    QCOMPARE(pixelAt(&mixed, c).rgba(), 0xFFFFFFFFu);                     // the minus
    // Five pixels below the centre lies past the minus stroke, so the mixed box shows its fill
    // there rather than the mark.
    QCOMPARE(pixelAt(&mixed, c + QPoint(0, 5)).rgba(), accent);           // blue box around it
    QCOMPARE(pixelAt(&unchecked, c + QPoint(0, 5)).rgba(), 0xFFFFFFFFu);  // white, no mark
    // For the ticked box the sample sits six pixels above the centre, off the tick, where the
    // accent fill shows.
    QCOMPARE(pixelAt(&checked, c + QPoint(0, -6)).rgba(), accent);
}

void SelectionControlsTest::switchReportsOppositeOfOwnerValue_data() {
    QTest::addColumn<Opt>("value");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<bool>("thumbRight");
    // A click reports the negation of value_or(false), so an absent value reports true like off;
    // the thumb sits right only for on.
    QTest::newRow("absent") << Opt() << true << false;
    QTest::newRow("off") << Opt(false) << true << false;
    QTest::newRow("on") << Opt(true) << false << true;
}

void SelectionControlsTest::switchReportsOppositeOfOwnerValue() {
    QFETCH(Opt, value);
    QFETCH(bool, reported);
    QFETCH(bool, thumbRight);
    LumoSwitch sw(value, QStringLiteral("同步操作"));
    sw.resize(sw.sizeHint());
    QSignalSpy spy(&sw, &LumoSwitch::changed);
    QTest::mouseClick(&sw, Qt::LeftButton);
    // One click gives one signal but leaves value() untouched, as the next checks show.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), reported);
    QCOMPARE(sw.value(), value);  // the owner decides
    QCOMPARE(sw.trackRect().size(), QSizeF(32, 16));
    QCOMPARE(sw.thumbRect().size(), QSizeF(14, 14));
    // The thumb counts as right when its right edge passes the track's centre line.
    QCOMPARE(sw.thumbRect().right() > sw.trackRect().center().x(), thumbRight);
    // The sample point is one pixel below the track's top, 8 pixels from its centre on the side
    // away from the thumb; with a 32-wide track that is a quarter of the way in, on the track and
    // clear of the thumb.
    const QPoint trackEdge = QPoint(int(sw.trackRect().center().x()), int(sw.trackRect().top()) + 1) +
                             QPoint(thumbRight ? -8 : 8, 0);
    // The switch shares its on and off colours with the check box: the fill of a ticked box, the
    // outline of an unticked one.
    LumoCheckbox ticked(true, QStringLiteral("a")), unticked(false, QStringLiteral("b"));
    for (auto* b : {&ticked, &unticked}) b->resize(b->sizeHint());
    // The on colour is read from the ticked box's fill six pixels above its centre, and the off
    // colour from the left edge of the unticked box's outline.
    const QColor on = pixelAt(&ticked, ticked.boxRect().center() + QPoint(0, -6));
    const QColor off = pixelAt(&unticked, QPoint(unticked.boxRect().left(), unticked.boxRect().center().y()));
    QCOMPARE(pixelAt(&sw, trackEdge), thumbRight ? on : off);
    // Setting the opposite of value_or(false) must move the thumb across; for the absent row this
    // sets true.
    sw.setValue(!value.value_or(false));
    QCOMPARE(sw.thumbRect().right() > sw.trackRect().center().x(), !thumbRight);
}

void SelectionControlsTest::scrollerButtonFollowsOffset() {
    // The scroll-back timing is replaced with 30 for this test's scope and restored when fast
    // goes.
    ScopedTimings<ScrollerButtonTimings> fast({30});
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    LumoScrollerButton button(&bar, QStringLiteral("↑↑ 回到顶部 ↑↑"));
    QVERIFY(!button.isShown());
    // The steps show a threshold with memory: the button appears once the offset passes 20, stays
    // at exactly 20 on the way down, goes at 19, and does not come back at 20 on the way up.
    const QList<std::pair<int, bool>> steps = {{21, true}, {20, true}, {19, false}, {20, false}, {500, true}};
    for (const auto& [offset, shown] : steps) {
        bar.setValue(offset);
        QCOMPARE(button.isShown(), shown);
        // Both checks are made so the button's own shown state and the widget's visibility agree
        // at every step.
        QCOMPARE(button.isHidden(), !shown);
    }
    QTest::mouseClick(&button, Qt::LeftButton);
    // The scroll back is animated, so QTRY polls until the offset reaches 0; only then is the
    // button expected hidden.
    QTRY_COMPARE(bar.value(), 0);
    QVERIFY(!button.isShown());
}

QTEST_MAIN(SelectionControlsTest)
#include "selection_controls_test.moc"
