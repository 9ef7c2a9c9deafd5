/*
 * Checks the TondoMenuBar widget in two ways: placePopup and popupGeometry as pure arithmetic over
 * a 1000 by 600 layer, then hover, click, nested-popup, removal and drag behaviour on a shown
 * window. Each interaction test installs kFastBar through ScopedTimings for its duration, so the
 * menu's delays last milliseconds. Open popups are observed through each top widget's
 * openPopupKeys, popupOf and hoveredKeys, and leaf actions through a tap counter, which separates
 * a real pick from a press that only opens, closes or scrolls.
 */
#include "commons/timings.h"
#include "commons/widgets/lumo_tondo_menu_bar.h"
#include "support/kit_events.h"

#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace kit_events;

class TondoMenuBarTest : public QObject {
    Q_OBJECT

  private slots:
    void menuBarPlacement_data();
    void menuBarPlacement();
    void menuBarHoverOpensOnceAndPressCloses();
    void menuBarReturnToTopEntryClosesThenReopens();
    void menuBarNestedPopupClosesWhenPointerMovesOn();
    void menuBarClickOnAnEntryWithChildrenOpensThem();
    void menuBarTopEntryWithoutChildren();
    void menuBarRemovalClosesPopups();
    void menuBarDragsSideways();
};

void TondoMenuBarTest::menuBarPlacement_data() {
    QTest::addColumn<bool>("top");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("children");
    QTest::addColumn<QVariantList>("expected");  // left, top, right, bottom (invalid = unset)
    const QSizeF layer(1000, 600);
    Q_UNUSED(layer);
    const QVariant unset;
    // A top entry's popup starts one pixel above the entry's bottom edge: 50 + 32 - 1 = 81; at x
    // 900 it is set flush right, and with 13 children rather than 5 it gets bottom 0 instead of a
    // top.
    QTest::newRow("top entry below itself")
        << true << QPointF(100, 50) << QSizeF(92, 32) << 5 << QVariantList{100.0, 81.0, unset, unset};
    QTest::newRow("top entry near right edge flush right")
        << true << QPointF(900, 50) << QSizeF(92, 32) << 5 << QVariantList{unset, 81.0, 0.0, unset};
    QTest::newRow("top entry with many children flush bottom")
        << true << QPointF(100, 50) << QSizeF(92, 32) << 13 << QVariantList{100.0, unset, unset, 0.0};
    // A nested popup to the right starts 15 past the entry: 100 + 150 + 15 = 265, with top 89 for
    // an entry at y 100; at x 700 it opens leftwards with right 300, the layer's 1000 less the
    // entry's 700.
    QTest::newRow("nested to the right")
        << false << QPointF(100, 100) << QSizeF(150, 36) << 20 << QVariantList{265.0, 89.0, unset, unset};
    QTest::newRow("nested to the left")
        << false << QPointF(700, 100) << QSizeF(150, 36) << 2 << QVariantList{unset, 89.0, 300.0, unset};
    // When a 900 or 990 wide entry leaves no room on either side, the popup goes below with top
    // 129, and its left is 10 for x 0 but 0 for x 20.
    QTest::newRow("nested below, no room either side")
        << false << QPointF(0, 100) << QSizeF(900, 36) << 2 << QVariantList{10.0, 129.0, unset, unset};
    QTest::newRow("nested below, left edge past 15")
        << false << QPointF(20, 100) << QSizeF(990, 36) << 2 << QVariantList{0.0, 129.0, unset, unset};
}

void TondoMenuBarTest::menuBarPlacement() {
    QFETCH(bool, top);
    QFETCH(QPointF, position);
    QFETCH(QSizeF, size);
    QFETCH(int, children);
    QFETCH(QVariantList, expected);
    const TondoPopupPlacement at = tondo_menu::placePopup(top, position, size, QSizeF(1000, 600), children);
    // Maps an invalid QVariant to nullopt, so an unset side must come back as an empty optional,
    // not as 0.
    auto opt = [](const QVariant& v) {
        return v.isValid() ? std::optional<qreal>(v.toDouble()) : std::nullopt;
    };
    QCOMPARE(at.left, opt(expected[0]));
    QCOMPARE(at.top, opt(expected[1]));
    QCOMPARE(at.right, opt(expected[2]));
    QCOMPARE(at.bottom, opt(expected[3]));

    // These two geometry checks ignore the row's data and repeat for every row: right 0 puts a
    // 120-wide request at x 850 with width 150, so its right edge meets 1000.
    const QRect flushRight =
        tondo_menu::popupGeometry({std::nullopt, 81.0, 0.0, std::nullopt}, QSize(120, 200), QSize(1000, 600));
    QCOMPARE(flushRight, QRect(850, 81, 150, 200));
    // A 900-tall request is cut to the layer's 600 and, with bottom 0, starts at y 0 while its
    // left of 100 is kept.
    const QRect flushBottom = tondo_menu::popupGeometry({100.0, std::nullopt, std::nullopt, 0.0},
                                                        QSize(200, 900), QSize(1000, 600));
    QCOMPARE(flushBottom, QRect(100, 0, 200, 600));
}

namespace {
// One top entry holding a leaf and a nested entry with a deeper leaf; both leaves add to the same
// taps counter.
struct ToolbarMenu {
    int taps = 0;
    TondoMenuItemPtr leaf, deepLeaf, nested, top;
    TondoMenuBar* bar = nullptr;
    explicit ToolbarMenu(Window& w) {
        leaf = TondoMenuItem::create(QStringLiteral("批量重启"), {}, {}, [this] { ++taps; });
        deepLeaf = TondoMenuItem::create(QStringLiteral("横屏"), {}, {}, [this] { ++taps; });
        nested = TondoMenuItem::create(QStringLiteral("屏幕方向"), {}, {deepLeaf});
        top = TondoMenuItem::create(QStringLiteral("批量管理"), {}, {leaf, nested});
        // Added to the window's layout, which reparents the bar so it lives as long as the window
        // unless deleted first.
        bar = new TondoMenuBar({top}, 92, TondoMenuBarMode::hover);
        w.layout->addWidget(bar);
    }
    TondoMenuWidget* widget() const { return bar->menuWidgets().at(0); }
};
// Shortened timings for every interaction test; the hover test expects opening to wait about 30
// ms.
const TondoMenuTimings kFastBar{5, 30};
}  // namespace

void TondoMenuBarTest::menuBarHoverOpensOnceAndPressCloses() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    ToolbarMenu menu(w);
    w.show();
    TondoMenuWidget* top = menu.widget();
    hoverMove(top);
    QVERIFY(top->openPopupKeys().isEmpty());  // 30 ms later, not at once
    QTRY_VERIFY(top->popupOf(menu.top.get()));
    // The popup's top plus its shadow margin lands one pixel above the entry's bottom, the same
    // rule that gives the placement table's 81.
    QCOMPARE(top->popupOf(menu.top.get())->geometry().top() + TondoPopup::kShadowMargin,
             top->mapTo(&w.root, QPoint(0, 0)).y() - 1 + 32);
    // A second hover and a direct showSubMenu while the popup is open must not add another one.
    hoverMove(top);
    top->showSubMenu(menu.top.get());
    QCOMPARE(top->openPopupKeys().size(), 1);

    TondoPopup* popup = top->popupOf(menu.top.get());
    // Moving onto the popup keeps the top entry's key in the hovered set.
    hoverMove(popup);
    QVERIFY(top->hoveredKeys().contains(menu.top->key()));
    // Clicking the leaf runs its action once and the popups close shortly after.
    QTest::mouseClick(popup->entryBox(0), Qt::LeftButton);
    QCOMPARE(menu.taps, 1);
    QTRY_VERIFY(top->openPopupKeys().isEmpty());
}

void TondoMenuBarTest::menuBarReturnToTopEntryClosesThenReopens() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    ToolbarMenu menu(w);
    w.show();
    TondoMenuWidget* top = menu.widget();
    top->openMenu();  // a press opens at once
    QVERIFY(top->popupOf(menu.top.get()));
    TondoPopup* popup = top->popupOf(menu.top.get());
    // Leaving the popup for the top entry closes it instead of keeping it, and a further hover
    // reopens it after the open delay.
    hoverMove(popup);
    hoverLeave(popup);
    hoverMove(top);
    QTRY_VERIFY(top->openPopupKeys().isEmpty());
    hoverMove(top);
    QTRY_COMPARE(top->openPopupKeys().size(), 1);
}

void TondoMenuBarTest::menuBarNestedPopupClosesWhenPointerMovesOn() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    ToolbarMenu menu(w);
    w.show();
    TondoMenuWidget* top = menu.widget();
    top->openMenu();
    TondoPopup* popup = top->popupOf(menu.top.get());
    QVERIFY(popup);
    hoverMove(popup);
    // Index 1 is the nested entry, after the leaf at 0.
    QWidget* nestedBox = popup->entryBox(1);
    hoverMove(nestedBox);
    QTRY_VERIFY(top->popupOf(menu.nested.get()));
    // Both levels count as hovered while the pointer is on the nested entry.
    QCOMPARE(top->hoveredKeys(), (QSet<QString>{menu.top->key(), menu.nested->key()}));
    const QRect nestedGeometry = top->popupOf(menu.nested.get())->geometry();
    // With the shadow margin added back, the nested popup starts 15 past the entry box's right
    // edge, the rule behind the placement table's 265.
    QCOMPARE(nestedGeometry.left() + TondoPopup::kShadowMargin,
             nestedBox->mapTo(&w.root, QPoint(0, 0)).x() + nestedBox->width() + 15);

    // Leaving the nested entry for the rest of its popup closes only the nested popup.
    hoverLeave(nestedBox);
    hoverMove(popup);  // onto the plain entry beside it
    QTRY_VERIFY(!top->popupOf(menu.nested.get()));
    QVERIFY(top->popupOf(menu.top.get()));
}

void TondoMenuBarTest::menuBarClickOnAnEntryWithChildrenOpensThem() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    ToolbarMenu menu(w);
    w.show();
    TondoMenuWidget* top = menu.widget();
    top->openMenu();
    TondoPopup* popup = top->popupOf(menu.top.get());
    QVERIFY(popup);
    hoverMove(popup);
    // A click on an entry with children opens them instead of running an action.
    QTest::mouseClick(popup->entryBox(1), Qt::LeftButton);
    QTRY_VERIFY(top->popupOf(menu.nested.get()));
    QTest::qWait(60);  // past the close check a leaf's click would have run
    QVERIFY(top->popupOf(menu.top.get()));
    QVERIFY(top->popupOf(menu.nested.get()));
    QCOMPARE(menu.taps, 0);

    TondoPopup* nested = top->popupOf(menu.nested.get());
    hoverMove(nested);
    QTest::mouseClick(nested->entryBox(0), Qt::LeftButton);
    // Picking the deeper leaf counts one tap and closes both levels.
    QCOMPARE(menu.taps, 1);
    QTRY_VERIFY(top->openPopupKeys().isEmpty());
}

void TondoMenuBarTest::menuBarTopEntryWithoutChildren() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    int taps = 0;
    auto item = TondoMenuItem::create(QStringLiteral("竖屏"), {}, {}, [&] { ++taps; });
    auto* bar = new TondoMenuBar({item}, 66);
    w.layout->addWidget(bar);
    w.show();
    TondoMenuWidget* top = bar->menuWidgets().at(0);
    // A childless top entry is never marked hovered, a click runs its action at once, and
    // showSubMenu has nothing to open.
    hoverMove(top);
    QVERIFY(top->hoveredKeys().isEmpty());
    QTest::mouseClick(top, Qt::LeftButton);
    QCOMPARE(taps, 1);
    top->showSubMenu(item.get());
    QVERIFY(top->openPopupKeys().isEmpty());
}

void TondoMenuBarTest::menuBarRemovalClosesPopups() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    ToolbarMenu menu(w);
    w.show();
    menu.widget()->openMenu();
    // QPointer turns null once the popup is destroyed, which deleting the bar must cause.
    QPointer<TondoPopup> popup = menu.widget()->popupOf(menu.top.get());
    QVERIFY(popup);
    delete menu.bar;
    QVERIFY(!popup);
}

namespace {
// The pointer at a place on the screen: the widget may have moved under it since the press.
void sendMouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButtons held) {
    // The local position is computed from the global point at send time; moves carry no button of
    // their own, only the held ones.
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
}  // namespace

void TondoMenuBarTest::menuBarDragsSideways() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    int taps = 0;
    QList<TondoMenuItemPtr> items;
    for (const char* title : {"文件传输", "批量管理", "批量功能", "云机管理"})
        items << TondoMenuItem::create(QString::fromUtf8(title), {}, {}, [&] { ++taps; });
    auto* bar = new TondoMenuBar(items, 110);
    w.layout->addWidget(bar);
    w.show();
    QScrollBar* scroll = bar->findChild<QScrollArea*>()->horizontalScrollBar();
    QVERIFY(scroll->maximum() > 60);  // the entries are wider than the bar
    QCOMPARE(scroll->value(), 0);

    TondoMenuWidget* first = bar->menuWidgets().at(0);
    const QPoint start = first->mapToGlobal(first->rect().center());
    sendMouse(first, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Two moves, 25 then 60 px left of the press, leave the scroll at 60: the content moves by the
    // pointer's total travel.
    sendMouse(first, QEvent::MouseMove, start - QPoint(25, 0), Qt::LeftButton);
    sendMouse(first, QEvent::MouseMove, start - QPoint(60, 0), Qt::LeftButton);
    QCOMPARE(scroll->value(), 60);  // the entries follow the pointer
    sendMouse(first, QEvent::MouseButtonRelease, start - QPoint(60, 0), Qt::NoButton);
    QCOMPARE(taps, 0);  // a drag is no press on the entry it began on
    QVERIFY(first->openPopupKeys().isEmpty());

    // Dragging back the other way stops at the start.
    TondoMenuWidget* second = bar->menuWidgets().at(1);
    const QPoint from = second->mapToGlobal(second->rect().center());
    sendMouse(second, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Dragging right by 200 from a scroll of 60 would go below 0, so the value is held at 0.
    sendMouse(second, QEvent::MouseMove, from + QPoint(200, 0), Qt::LeftButton);
    sendMouse(second, QEvent::MouseButtonRelease, from + QPoint(200, 0), Qt::NoButton);
    QCOMPARE(scroll->value(), 0);

    // A press without movement is still a press.
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(taps, 1);
}

QTEST_MAIN(TondoMenuBarTest)
#include "tondo_menu_bar_test.moc"
