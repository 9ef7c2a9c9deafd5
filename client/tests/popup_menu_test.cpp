/*
 * Drives a LumoPopupMenu with synthetic enter and leave events and direct calls under shortened
 * timings. It checks that show and hide run through the shared Debouncer under tags of their own,
 * that a quick crossing opens and then closes, and that reaching the list keeps the menu open. It
 * also checks that menus without a key share one pair of tags, and the list's size, highlighting
 * and press handling.
 */
#include "commons/state/debouncer.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "support/kit_events.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace kit_events;

class PopupMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void popupOpensAndClosesOnCrossing();
    void popupStaysOpenWhenPointerReachesList();
    void popupMenusWithoutKeyShareTags();
    void popupListSizeAndPress();

    // Only the shared key-less tags are cancelled, so a pending show or hide left by one test
    // cannot fire in the next; keyed menus use a different key in each test.
    void cleanup() {
        for (const QString& tag :
             {QStringLiteral("popup-menu-null-show"), QStringLiteral("popup-menu-null-hide")})
            Debouncer::instance().cancel(tag);
    }
};

namespace {
// Each entry's callback appends its own index to `pressed` when a list is given, so a test can
// tell which entry was pressed.
LumoPopupMenu* sortMenu(int entries, std::optional<QString> key, QList<int>* pressed = nullptr) {
    QList<LumoMenuItem> items;
    for (int i = 0; i < entries; ++i)
        items << LumoMenuItem{new QLabel(QStringLiteral("排序%1").arg(i)), true, [pressed, i] {
                                  if (pressed) *pressed << i;
                              }};
    auto* anchor = new QToolButton;
    anchor->setFixedSize(28, 28);
    return new LumoPopupMenu(anchor, items, 0, key);
}
const PopupMenuTimings kFastPopup{40, 120, 120, 40};
}  // namespace

void PopupMenuTest::popupOpensAndClosesOnCrossing() {
    ScopedTimings<PopupMenuTimings> fast(kFastPopup);
    Window w;
    auto* menu = sortMenu(3, QStringLiteral("crossing"));
    w.layout->addWidget(menu);
    w.show();
    QSignalSpy shown(menu, &LumoPopupMenu::shownChanged);
    sendEnter(menu);
    // The pointer leaves halfway through the show's quiet time, as a quick crossing does.
    QTimer::singleShot(kFastPopup.debounceMs / 2, menu, [menu] {
        sendLeave(menu);
        QVERIFY(
            Debouncer::instance().isPending(menu->showTag()));  // the hide tag differs: the show stays due
    });
    // Exactly two changes, first true and then false: the pending show still fired after the
    // leave, and the hide followed it.
    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).at(0).toBool(), true);
    QCOMPARE(shown.at(1).at(0).toBool(), false);
    QVERIFY(!menu->isShowing());
}

void PopupMenuTest::popupStaysOpenWhenPointerReachesList() {
    ScopedTimings<PopupMenuTimings> fast(kFastPopup);
    Window w;
    auto* menu = sortMenu(3, QStringLiteral("reach"));
    w.layout->addWidget(menu);
    w.show();
    sendEnter(menu);
    QTRY_VERIFY(menu->isShowing());
    // The popup's top lies 8 pixels above the anchor's bottom edge in window coordinates, so the
    // two overlap.
    QCOMPARE(menu->popup()->geometry().top() + 8, menu->mapTo(&w.root, QPoint(0, menu->height())).y());
    sendLeave(menu);
    sendEnter(menu->popup());
    // Waiting for both tags and all pending checks to drain means the menu is only judged open
    // once a hide would already have run.
    QTRY_VERIFY(!Debouncer::instance().isPending(menu->showTag()) &&
                !Debouncer::instance().isPending(menu->hideTag()));
    QTRY_COMPARE(menu->pendingChecks(), 0);
    QVERIFY(menu->isShowing());

    sendLeave(menu->popup());
    QTRY_VERIFY(!menu->isShowing());
}

void PopupMenuTest::popupMenusWithoutKeyShareTags() {
    ScopedTimings<PopupMenuTimings> fast(kFastPopup);
    Window w;
    auto* first = sortMenu(2, std::nullopt);
    auto* second = sortMenu(2, std::nullopt);
    w.layout->addWidget(first);
    w.layout->addWidget(second);
    w.show();
    QCOMPARE(first->showTag(), QStringLiteral("popup-menu-null-show"));
    QCOMPARE(second->hideTag(), QStringLiteral("popup-menu-null-hide"));
    sendEnter(first);
    // Both menus share the same show tag, so the second enter takes over the first menu's pending
    // show.
    sendEnter(second);  // replaces the first menu's pending show
    QTRY_VERIFY(second->isShowing());
    QTRY_VERIFY(!Debouncer::instance().isPending(first->showTag()));
    QTRY_COMPARE(first->pendingChecks(), 0);
    QVERIFY(!first->isShowing());
}

void PopupMenuTest::popupListSizeAndPress() {
    ScopedTimings<PopupMenuTimings> fast(kFastPopup);
    Window w;
    QList<int> pressed;
    auto* menu = sortMenu(8, QStringLiteral("eight"), &pressed);
    w.layout->addWidget(menu);
    w.show();
    // Opens the menu directly, without waiting for an enter to be debounced.
    menu->_showMenu(0);
    QTRY_VERIFY(menu->isShowing());
    QCOMPARE(menu->listRect().size(), QSize(120, 272));
    QCOMPARE(menu->entryButtons().size(), 8);
    QVERIFY(menu->entryButtons().at(0)->isHighlighted());
    menu->setHighlightedIndex(5);
    QVERIFY(!menu->entryButtons().at(0)->isHighlighted());
    QVERIFY(menu->entryButtons().at(5)->isHighlighted());

    // Without this enter, leaving the anchor could hide the menu before the click, so the close
    // checked afterwards could not be credited to the press.
    sendEnter(menu->popup());  // the pointer stays over the list
    QTest::mouseClick(menu->entryButtons().at(2), Qt::LeftButton);
    QCOMPARE(pressed, QList<int>{2});
    QTRY_VERIFY(!menu->isShowing());
}

QTEST_MAIN(PopupMenuTest)
#include "popup_menu_test.moc"
