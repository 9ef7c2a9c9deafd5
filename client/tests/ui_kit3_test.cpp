/*
 * Exercises a set of table, menu, bubble and form widgets, plus their pure helper functions,
 * through Qt Test, with private slots run one after another by QTEST_MAIN. Each "_data" slot fills
 * named columns that the slot of the same name reads back with QFETCH, once per row. Debounced and
 * timed behaviour is sped up with ScopedTimings, so the QTRY waits finish well inside their
 * polling timeout. Pending calls live in the shared Debouncer singleton under string tags, and
 * cleanup cancels the keyless tags after every test so nothing fires into the next one. Widgets
 * that need real geometry or hover events are hosted in the small Window helper and shown before
 * use.
 */
#include "commons/state/debouncer.h"
#include "commons/timings.h"
#include "commons/widgets/data_table_sort.h"
#include "commons/widgets/lumo_bubble_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_desktop_menu.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_scroller_button.h"
#include "commons/widgets/lumo_switch.h"
#include "commons/widgets/lumo_tondo_menu_bar.h"
#include "screen/commons/check_box_default_overlay.h"
#include "screen/commons/linear_gradient_button.h"
#include "screen/commons/number_widget.h"
#include "screen/commons/tab_buttons.h"
#include "ui_kit3_fakes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

using Opt = std::optional<bool>;
// Lets std::optional<bool> travel inside QVariant, which the Opt data columns and the QSignalSpy
// reads through value<Opt>() both need.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Delivers a synthetic enter event straight to the widget, so menus see the pointer arrive without
// moving the real cursor; the point (1, 1) only has to lie inside the widget.
void sendEnter(QWidget* w) {
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &e);
}
// The matching leave event carries no position, so a plain QEvent of type Leave is enough.
void sendLeave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}
// Builds a hover event at (2, 2) with (1, 1) as the earlier position, and sends it synchronously
// so the handler has run before the next test line.
void sendHover(QWidget* w, QEvent::Type type) {
    QHoverEvent e(type, QPointF(2, 2), QPointF(2, 2), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &e);
}
void hoverMove(QWidget* w) {
    sendHover(w, QEvent::HoverMove);
}
void hoverLeave(QWidget* w) {
    sendHover(w, QEvent::HoverLeave);
}

// What a user's edit of a line edit does: new text, then textEdited.
void userEdit(QLineEdit* field, const QString& text) {
    // setText alone does not emit textEdited, so the signal is emitted by hand after the text is
    // in place; handlers that read field->text() then already see the new value.
    field->setText(text);
    emit field->textEdited(text);
}

// grab() renders the widget off screen, so pixel checks work on widgets that were only resized and
// never shown; p is in widget coordinates.
QColor pixelAt(QWidget* w, QPoint p) {
    return w->grab().toImage().pixelColor(p);
}

// A test host window: root owns the layout, and through it every widget added, so all of them are
// destroyed with the Window at the end of the test.
struct Window {
    QWidget root;
    QVBoxLayout* layout;
    // The 40 px margins keep added widgets away from the window edge, so popups placed relative to
    // them stay inside the 800x600 area.
    Window() : layout(new QVBoxLayout(&root)) {
        root.resize(800, 600);
        layout->setContentsMargins(40, 40, 40, 40);
    }
    // Must be called after all widgets are added: the trailing stretch pushes them to the top at
    // their size hints, and waiting for exposure makes geometry and mapTo results final before the
    // test measures them.
    void show() {
        layout->addStretch(1);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
    }
};

}  // namespace

// Test cases grouped by widget; QTest runs the private slots in declaration order and calls
// cleanup after each one.
class UiKit3Test : public QObject {
    Q_OBJECT

  private slots:
    void sortComparison_data();
    void sortComparison();
    void sortOrderOfMixedColumn();

    void pagerDerivedValues_data();
    void pagerDerivedValues();
    void pagerElidesPageNumbers_data();
    void pagerElidesPageNumbers();
    void pagerShowsCountAndButtons();
    void pagerHiddenWhileDetached();
    void pagerGoToPage_data();
    void pagerGoToPage();
    void pagerRowsPerPageChoice();
    void pagerPageButtonMovesTable();

    void popupOpensAndClosesOnCrossing();
    void popupStaysOpenWhenPointerReachesList();
    void popupMenusWithoutKeyShareTags();
    void popupListSizeAndPress();

    void contextEntryLook_data();
    void contextEntryLook();
    void contextContainerAndSeparator();
    void contextMenuEntriesAndDeferred();

    void menuBarPlacement_data();
    void menuBarPlacement();
    void menuBarHoverOpensOnceAndPressCloses();
    void menuBarReturnToTopEntryClosesThenReopens();
    void menuBarNestedPopupClosesWhenPointerMovesOn();
    void menuBarTopEntryWithoutChildren();
    void menuBarRemovalClosesPopups();

    void bubbleArrowPoints_data();
    void bubbleArrowPoints();
    void noticeBubbleLeavesArrowBaseOpen();

    void checkboxPressOrder_data();
    void checkboxPressOrder();
    void checkboxMixedShowsMinus();
    void switchReportsOppositeOfOwnerValue_data();
    void switchReportsOppositeOfOwnerValue();
    void scrollerButtonFollowsOffset();

    void numberWidget_data();
    void numberWidget();
    void numberWidgetRebuild();
    void tabsReportTapsAndShowSelection();
    void gradientButtonDisabled();
    void checkBoxOverlay_data();
    void checkBoxOverlay();

    // Menus without a key and the pager use these fixed tags, and the Debouncer is shared
    // process-wide, so a call still pending when one test ends is cancelled here rather than
    // firing during the next test.
    void cleanup() {
        for (const QString& tag :
             {QStringLiteral("navigateToPagenull"), QStringLiteral("popup-menu-null-show"),
              QStringLiteral("popup-menu-null-hide")})
            Debouncer::instance().cancel(tag);
    }
};

// ---- table sorting ----

void UiKit3Test::sortComparison_data() {
    // Each row compares left with right in the given direction; expected is only the sign of the
    // result.
    QTest::addColumn<QVariant>("left");
    QTest::addColumn<QVariant>("right");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<int>("expected");
    // A default QVariant is invalid; the first row shows it counts as equal to an empty string, so
    // both are "absent".
    const QVariant absent;
    QTest::newRow("both absent") << absent << QVariant(QString()) << true << 0;
    // The text " NULL ", blanks included, also compares equal to an absent value.
    QTest::newRow("null text is absent") << QVariant(QStringLiteral(" NULL ")) << absent << true << 0;
    // Ascending puts absent values after present ones (1), and descending flips the sign (-1), so
    // the direction inverts the whole result.
    QTest::newRow("absent after present ascending") << absent << QVariant(1) << true << 1;
    QTest::newRow("absent before present descending") << absent << QVariant(1) << false << -1;
    QTest::newRow("blank text is absent")
        << QVariant(QStringLiteral("  ")) << QVariant(QStringLiteral("a")) << true << 1;
    // Texts that parse as numbers compare numerically: "9" against 10 gives -1, where a text
    // comparison of "9" and "10" would give 1.
    QTest::newRow("numeric texts as numbers") << QVariant(QStringLiteral("9")) << QVariant(10) << true << -1;
    QTest::newRow("numeric texts descending")
        << QVariant(QStringLiteral("9")) << QVariant(QStringLiteral("10")) << false << 1;
    // Decimal text is parsed too: 2.5 is greater than 2, so the result is 1.
    QTest::newRow("decimal text") << QVariant(QStringLiteral("2.5")) << QVariant(2) << true << 1;
    QTest::newRow("equal numbers") << QVariant(QStringLiteral("7")) << QVariant(7.0) << true << 0;
    // A date with a blank between date and time and one with a "T" both parse: 2024-03-01 is later
    // than 2024-02-29, giving 1.
    QTest::newRow("iso date with a blank") << QVariant(QStringLiteral("2024-03-01 08:00:00"))
                                           << QVariant(QStringLiteral("2024-02-29T23:59:59")) << true << 1;
    // A date text is compared with a QDateTime value: 08:00 comes before 09:00 on the same day,
    // giving -1.
    QTest::newRow("date text against QDateTime")
        << QVariant(QStringLiteral("2024-03-01 08:00:00"))
        << QVariant(QDateTime(QDate(2024, 3, 1), QTime(9, 0))) << true << -1;
    // Dates rank after plain numbers, so the date text against 10 gives 1.
    QTest::newRow("date after plain numbers")
        << QVariant(QStringLiteral("2024-03-01 08:00:00")) << QVariant(10) << true << 1;
    // 2 ms is 2000 µs, more than 1500 µs, so durations compare by length across units, giving 1.
    QTest::newRow("durations") << QVariant::fromValue(std::chrono::milliseconds(2))
                               << QVariant::fromValue(std::chrono::microseconds(1500)) << true << 1;
    QTest::newRow("texts by code units")
        << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abd")) << true << -1;
    // "B" (U+0042) sorts before "a" (U+0061), so text comparison is by code unit and upper case
    // comes first.
    QTest::newRow("upper case first")
        << QVariant(QStringLiteral("B")) << QVariant(QStringLiteral("a")) << true << -1;
    // A text against a number falls back to comparing texts: "abc" against "5" gives 1 because '5'
    // precedes 'a'.
    QTest::newRow("text against number as texts")
        << QVariant(QStringLiteral("abc")) << QVariant(5) << true << 1;
    QTest::newRow("text against number descending")
        << QVariant(QStringLiteral("abc")) << QVariant(5) << false << -1;
}

void UiKit3Test::sortComparison() {
    QFETCH(QVariant, left);
    QFETCH(QVariant, right);
    QFETCH(bool, ascending);
    QFETCH(int, expected);
    const int got = data_table_sort::compareTableSortValues(left, right, ascending);
    // (got > 0) - (got < 0) maps any int to -1, 0 or 1, so only the sign is checked, not its size.
    QCOMPARE((got > 0) - (got < 0), expected);
    // Swapping the arguments must negate the sign; this antisymmetry is what makes the function
    // usable as a sort order.
    const int back = data_table_sort::compareTableSortValues(right, left, ascending);
    QCOMPARE((back > 0) - (back < 0), -expected);
}

// Trace ascending: "9" reads as 9, which is below 10; the date ranks after the numbers; "" and the
// invalid value are both absent and equal, so they come last in input order. Descending reverses
// the ranks, but the two absent values still keep input order.
void UiKit3Test::sortOrderOfMixedColumn() {
    const QList<QVariant> column = {QVariant(10), QVariant(QStringLiteral("9")), QVariant(QStringLiteral("")),
                                    QVariant(), QVariant(QStringLiteral("2023-05-06 07:08:09"))};
    auto sorted = [&](bool ascending) {
        // Each call copies the column, so the two directions sort the same input.
        QList<QVariant> rows = column;
        // std::stable_sort needs a less-than predicate, so the three-way result is turned into "<
        // 0". Stability matters because equal values keep their input order, which is why ""
        // precedes "<absent>" in both expected lists.
        std::stable_sort(rows.begin(), rows.end(), [&](const QVariant& a, const QVariant& b) {
            return data_table_sort::compareTableSortValues(a, b, ascending) < 0;
        });
        QStringList texts;
        // An invalid QVariant would print as an empty string, the same as "", so it is given its
        // own marker to keep the two apart.
        for (const QVariant& v : rows) texts << (v.isValid() ? v.toString() : QStringLiteral("<absent>"));
        return texts;
    };
    QCOMPARE(sorted(true), (QStringList{"9", "10", "2023-05-06 07:08:09", "", "<absent>"}));
    QCOMPARE(sorted(false), (QStringList{"", "<absent>", "2023-05-06 07:08:09", "10", "9"}));
}

// ---- pager ----

void UiKit3Test::pagerDerivedValues_data() {
    // Each row chains the helpers: pageCount feeds currentPage and pageButtonCount, and the button
    // count feeds pageButtonsWidth. The widths follow 38 per button less 6, for example 7 × 38 − 6
    // = 260.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("width");
    // With no rows there is still one page; 3 buttons give a width of 3 × 38 − 6 = 108.
    QTest::newRow("no rows") << 0 << 20 << 0 << 1 << 0 << 3 << 108;
    // 95 rows at 20 per page round up to 5 pages; first row 40 / 20 is page 2; 5 pages give 5 + 2
    // = 7 buttons.
    QTest::newRow("95 at 20") << 95 << 20 << 40 << 5 << 2 << 7 << 260;
    // 50 pages would give 52 buttons, but the count is capped at 9; first row 490 is the last
    // page, 49.
    QTest::newRow("500 at 10") << 500 << 10 << 490 << 50 << 49 << 9 << 336;
    QTest::newRow("exact pages") << 100 << 20 << 80 << 5 << 4 << 7 << 260;
    // First row 60 would be page 3 of only 2, and the current page falls back to 0 rather than to
    // the last page.
    QTest::newRow("first row past the end") << 40 << 20 << 60 << 2 << 0 << 4 << 146;
    // A page size of 0 behaves like 1: 3 rows make 3 pages, and first row 2 is page 2.
    QTest::newRow("page size 0 counts as 1") << 3 << 0 << 2 << 3 << 2 << 5 << 184;
    // A negative size also yields 3 pages, and first row 0 maps to page 0.
    QTest::newRow("negative page size") << 3 << -5 << 0 << 3 << 0 << 5 << 184;
}

void UiKit3Test::pagerDerivedValues() {
    QFETCH(int, rows);
    QFETCH(int, pageSize);
    QFETCH(int, firstRow);
    QFETCH(int, pages);
    QFETCH(int, current);
    QFETCH(int, buttons);
    QFETCH(int, width);
    QCOMPARE(data_table_pager::pageCount(rows, pageSize), pages);
    QCOMPARE(data_table_pager::currentPage(firstRow, pageSize, pages), current);
    QCOMPARE(data_table_pager::pageButtonCount(pages), buttons);
    QCOMPARE(data_table_pager::pageButtonsWidth(buttons), width);
}

// Entries are 0-based page indexes, and -1 marks an elided gap.
void UiKit3Test::pagerElidesPageNumbers_data() {
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("all fit") << 5 << 2 << QList<int>{0, 1, 2, 3, 4};
    // 50 pages give 9 buttons and 9 − 2 = 7 slots; near the start the first five pages are shown,
    // then a gap and the last page.
    QTest::newRow("near start") << 50 << 1 << QList<int>{0, 1, 2, 3, 4, -1, 49};
    // In the middle, the current page is flanked by its neighbours, with a gap on each side
    // between them and the first and last pages.
    QTest::newRow("middle") << 50 << 20 << QList<int>{0, -1, 19, 20, 21, -1, 49};
    QTest::newRow("near end") << 50 << 47 << QList<int>{0, -1, 45, 46, 47, 48, 49};
    // 8 pages would give 10 buttons, capped at 9, so there are 7 slots; page 4 sits near the end,
    // giving 0, a gap, then 3 to 7.
    QTest::newRow("eight pages at 4") << 8 << 4 << QList<int>{0, -1, 3, 4, 5, 6, 7};
}

void UiKit3Test::pagerElidesPageNumbers() {
    QFETCH(int, pages);
    QFETCH(int, current);
    QFETCH(QList<int>, shown);
    // Two button places are subtracted from the count before the page numbers are laid out, so the
    // slot count matches what the paginator draws between its outer places.
    const QList<int> got =
        data_table_pager::visiblePages(pages, current, data_table_pager::pageButtonCount(pages) - 2);
    QCOMPARE(got, shown);
    // Whatever is elided, the current page must stay visible.
    QVERIFY(got.contains(current));
}

void UiKit3Test::pagerShowsCountAndButtons() {
    FakePaginator table(95, 20);
    // The pager takes the table, the page-size choices and an optional extra label; 20 per page
    // over 95 rows gives 5 pages, so 7 buttons.
    LumoDataTablePager pager(&table, {10, 20, 50, 100, 200}, new QLabel(QStringLiteral("提示")));
    QCOMPARE(pager.countLabel()->text(), QStringLiteral("共95条数据"));
    QCOMPARE(pager.pageSizeBox()->currentText(), QStringLiteral("20条/页"));
    QCOMPARE(pager.pageSizeBox()->count(), 5);
    QCOMPARE(pager.paginator()->pageCount(), 5);
    // The paginator is 24 px wider than the button row: 7 buttons are 260 px, plus 24.
    QCOMPARE(pager.paginator()->width(), 260 + 24);
    QCOMPARE(pager.pageBox()->placeholderText(), QStringLiteral("页码"));

    FakePaginator empty(0, 10);
    LumoDataTablePager emptyPager(&empty, {10, 20});
    QCOMPARE(emptyPager.countLabel()->text(), QStringLiteral("共0条数据"));
    // Zero rows still give one page and 3 buttons, so 108 + 24.
    QCOMPARE(emptyPager.paginator()->width(), 108 + 24);
}

void UiKit3Test::pagerHiddenWhileDetached() {
    // A table built with false as its third argument, and later a null table, leave the count and
    // buttons hidden even after show().
    FakePaginator table(95, 20, false);
    LumoDataTablePager pager(&table, {10, 20});
    pager.show();
    QVERIFY(!pager.countLabel()->isVisible());
    QVERIFY(!pager.paginator()->isVisible());

    LumoDataTablePager orphan(nullptr, {10, 20});
    orphan.show();
    QVERIFY(!orphan.paginator()->isVisible());
}

void UiKit3Test::pagerGoToPage_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QList<int>>("moves");
    // Typed page numbers count from 1, so page "3" moves the table to first row (3 − 1) × 20 = 40.
    QTest::newRow("third page") << QStringList{"3"} << QList<int>{40};
    // Edits in quick succession are debounced under one tag, and only the last, page 4, runs: row
    // 60.
    QTest::newRow("only the last of quick edits") << QStringList{"3", "4"} << QList<int>{60};
    // With 5 pages, 6 is out of range and 0 is below page 1, so neither moves the table.
    QTest::newRow("past the last page") << QStringList{"6"} << QList<int>{};
    QTest::newRow("zero") << QStringList{"0"} << QList<int>{};
    // Page "1" is the page already shown, so no move is made.
    QTest::newRow("the page shown") << QStringList{"1"} << QList<int>{};
    // The out-of-range "9" does not cancel the "2" still pending, so the table still moves to row
    // 20.
    QTest::newRow("out of range keeps earlier") << QStringList{"2", "9"} << QList<int>{20};
}

void UiKit3Test::pagerGoToPage() {
    QFETCH(QStringList, typed);
    QFETCH(QList<int>, moves);
    // Shortens the pager's timing to 20 for this test, so the debounced navigation runs within the
    // QTRY wait.
    ScopedTimings<DataTablePagerTimings> fast({20});
    FakePaginator table(95, 20);
    LumoDataTablePager pager(&table, {10, 20, 50});
    // Plain setText is used here rather than userEdit, so the pager reacts to text changes; each
    // edit reschedules the same pending call.
    for (const QString& text : typed) pager.pageBox()->setText(text);
    // The test waits until the pager's debounced call has run before reading the recorded moves.
    QTRY_VERIFY(!Debouncer::instance().isPending(QStringLiteral("navigateToPagenull")));
    QCOMPARE(table.moves, moves);
    if (!moves.isEmpty()) {
        // Both the paginator and the pager must now show the reached page, for example 60 / 20 =
        // 3.
        QCOMPARE(pager.paginator()->currentPage(), moves.last() / 20);
        QCOMPARE(pager.currentPage(), moves.last() / 20);
    }
}

void UiKit3Test::pagerRowsPerPageChoice() {
    FakePaginator table(95, 20);
    LumoDataTablePager pager(&table, {10, 20, 50, 100, 200});
    QCOMPARE(pager.paginator()->pageCount(), 5);
    const int fifty = pager.pageSizeBox()->findText(QStringLiteral("50条/页"));
    QVERIFY(fifty >= 0);
    // Emitting activated mimics a user choice; setting the index from code would not emit it.
    emit pager.pageSizeBox()->activated(fifty);
    QCOMPARE(table.rowsPerPageChanges, QList<int>{50});
    QCOMPARE(pager.pageSize(), 50);
    // 95 rows at 50 per page make 2 pages, so 2 + 2 = 4 buttons, plus the 24 px extra width.
    QCOMPARE(pager.paginator()->pageCount(), 2);
    QCOMPARE(pager.paginator()->width(), data_table_pager::pageButtonsWidth(4) + 24);

    emit pager.pageSizeBox()->activated(fifty);  // same size again: the table is left alone
    QCOMPARE(table.rowsPerPageChanges, QList<int>{50});
}

void UiKit3Test::pagerPageButtonMovesTable() {
    FakePaginator table(95, 20);
    LumoDataTablePager pager(&table, {10, 20});
    pager.show();
    // Places 0 to 6 of the 7-button row are addressed through placeRect, so clicks land on their
    // centres, whatever the layout.
    LumoNumberPaginator* paginator = pager.paginator();
    QTest::mouseClick(paginator, Qt::LeftButton, {}, paginator->placeRect(3).center());  // page "3"
    // Page "3" is the third page, so the table moves to first row (3 − 1) × 20 = 40.
    QCOMPARE(table.moves, QList<int>{40});
    QTest::mouseClick(paginator, Qt::LeftButton, {}, paginator->placeRect(6).center());  // next
    // "Next" from row 40 advances one page, to row 60.
    QCOMPARE(table.moves, (QList<int>{40, 60}));
    QTest::mouseClick(paginator, Qt::LeftButton, {}, paginator->placeRect(4).center());  // the page shown
    // Place 4 now holds page "4", the one just reached, so clicking it adds no move.
    QCOMPARE(table.moves, (QList<int>{40, 60}));
}

// ---- popup menu ----

namespace {
// Builds a menu anchored on a 28x28 tool button, with one label per entry; each entry's callback
// appends its index to pressed when a list is given. Passing no key makes the menu use the shared
// keyless tags.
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
// Short timings keep the show and hide delays far below the QTRY polling timeout; the crossing
// test leaves after half of debounceMs.
const PopupMenuTimings kFastPopup{40, 120, 120, 40};
}  // namespace

void UiKit3Test::popupOpensAndClosesOnCrossing() {
    ScopedTimings<PopupMenuTimings> fast(kFastPopup);
    Window w;
    auto* menu = sortMenu(3, QStringLiteral("crossing"));
    w.layout->addWidget(menu);
    w.show();
    // Each show or hide is seen as one shownChanged signal, with the new state as its argument.
    QSignalSpy shown(menu, &LumoPopupMenu::shownChanged);
    sendEnter(menu);
    // The pointer leaves halfway through the show's quiet time, as a quick crossing does.
    QTimer::singleShot(kFastPopup.debounceMs / 2, menu, [menu] {
        sendLeave(menu);
        QVERIFY(
            Debouncer::instance().isPending(menu->showTag()));  // the hide tag differs: the show stays due
    });
    // The show fires at its due time and the later leave schedules a hide, so exactly two signals
    // arrive: true, then false.
    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).at(0).toBool(), true);
    QCOMPARE(shown.at(1).at(0).toBool(), false);
    QVERIFY(!menu->isShowing());
}

void UiKit3Test::popupStaysOpenWhenPointerReachesList() {
    ScopedTimings<PopupMenuTimings> fast(kFastPopup);
    Window w;
    auto* menu = sortMenu(3, QStringLiteral("reach"));
    w.layout->addWidget(menu);
    w.show();
    sendEnter(menu);
    QTRY_VERIFY(menu->isShowing());
    // Once open, the popup's top edge sits 8 px above the anchor's bottom edge, in window
    // coordinates.
    QCOMPARE(menu->popup()->geometry().top() + 8, menu->mapTo(&w.root, QPoint(0, menu->height())).y());
    sendLeave(menu);
    // Moving from the anchor onto the list: once both tags have drained and no checks are pending,
    // the menu must still be open, so the hide caused by the leave did not close it.
    sendEnter(menu->popup());
    QTRY_VERIFY(!Debouncer::instance().isPending(menu->showTag()) &&
                !Debouncer::instance().isPending(menu->hideTag()));
    QTRY_COMPARE(menu->pendingChecks(), 0);
    QVERIFY(menu->isShowing());

    // Leaving the list itself, with the anchor not entered again, closes the menu.
    sendLeave(menu->popup());
    QTRY_VERIFY(!menu->isShowing());
}

void UiKit3Test::popupMenusWithoutKeyShareTags() {
    ScopedTimings<PopupMenuTimings> fast(kFastPopup);
    Window w;
    auto* first = sortMenu(2, std::nullopt);
    auto* second = sortMenu(2, std::nullopt);
    w.layout->addWidget(first);
    w.layout->addWidget(second);
    w.show();
    // Without a key, every menu derives the same tag strings, so all keyless menus share one
    // pending show and one pending hide.
    QCOMPARE(first->showTag(), QStringLiteral("popup-menu-null-show"));
    QCOMPARE(second->hideTag(), QStringLiteral("popup-menu-null-hide"));
    sendEnter(first);
    // Because the tag is shared, the second menu's pending show replaces the first's in the
    // Debouncer.
    sendEnter(second);  // replaces the first menu's pending show
    QTRY_VERIFY(second->isShowing());
    QTRY_VERIFY(!Debouncer::instance().isPending(first->showTag()));
    // The test waits for pending checks to drain before asserting the first menu stayed closed, so
    // a late check cannot still open it.
    QTRY_COMPARE(first->pendingChecks(), 0);
    QVERIFY(!first->isShowing());
}

void UiKit3Test::popupListSizeAndPress() {
    ScopedTimings<PopupMenuTimings> fast(kFastPopup);
    Window w;
    QList<int> pressed;
    auto* menu = sortMenu(8, QStringLiteral("eight"), &pressed);
    w.layout->addWidget(menu);
    w.show();
    // Opens the list directly, without an enter event.
    menu->_showMenu(0);
    QTRY_VERIFY(menu->isShowing());
    // Eight entries give a 120 x 272 list, 34 px per entry.
    QCOMPARE(menu->listRect().size(), QSize(120, 272));
    QCOMPARE(menu->entryButtons().size(), 8);
    // The first entry starts highlighted; setHighlightedIndex moves the single highlight, clearing
    // the previous one.
    QVERIFY(menu->entryButtons().at(0)->isHighlighted());
    menu->setHighlightedIndex(5);
    QVERIFY(!menu->entryButtons().at(0)->isHighlighted());
    QVERIFY(menu->entryButtons().at(5)->isHighlighted());

    // Without this enter, the pointer would count as outside the list and a hide would already be
    // scheduled.
    sendEnter(menu->popup());  // the pointer stays over the list
    QTest::mouseClick(menu->entryButtons().at(2), Qt::LeftButton);
    // Pressing entry 2 runs only its own callback, and the menu then closes.
    QCOMPARE(pressed, QList<int>{2});
    QTRY_VERIFY(!menu->isShowing());
}

// ---- context menus ----

void UiKit3Test::contextEntryLook_data() {
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("fill");
    // The same blue at 30 % alpha is the fill for a selected entry whose submenu holds the focus.
    QColor blue = QColor::fromRgba(0xFF2196F3);
    blue.setAlphaF(0.3);
    // Rows cover idle, selected with focus, selected while the submenu has focus, and disabled;
    // only the selected rows get a fill.
    QTest::newRow("idle") << false << false << true << QColor::fromRgba(0xFF333333)
                          << QColor(Qt::transparent);
    QTest::newRow("selected, focused")
        << false << true << true << QColor(Qt::black) << QColor::fromRgba(0xFFF4F3F8);
    QTest::newRow("selected, submenu has focus")
        << false << true << false << QColor::fromRgba(0xFF333333) << blue;
    QTest::newRow("disabled") << true << false << true << QColor::fromRgba(0xFF9E9E9E)
                              << QColor(Qt::transparent);
}

void UiKit3Test::contextEntryLook() {
    QFETCH(bool, disabled);
    QFETCH(bool, selected);
    QFETCH(bool, focused);
    QFETCH(QColor, text);
    QFETCH(QColor, fill);
    // The state is built from four bools, and the second is false in every row.
    const LumoMenuEntryState state{disabled, false, selected, focused};
    QCOMPARE(LumoDesktopMenuWidgetBuilder::entryTextColor(state), text);
    // Comparing rgba() values checks the alpha of the fill, and only the packed value is compared.
    QCOMPARE(LumoDesktopMenuWidgetBuilder::entryFill(state).rgba(), fill.rgba());
}

void UiKit3Test::contextContainerAndSeparator() {
    const auto look2 = LumoDesktopMenuWidgetBuilder::containerLook(2);
    // Argument 2 gives a 6.5 px outer radius and a 0.5 px frame; argument 1 gives a 7 px radius.
    QCOMPARE(look2.outerRadius, 6.5);
    QCOMPARE(look2.frameWidth, 0.5);
    QCOMPARE(LumoDesktopMenuWidgetBuilder::containerLook(1).outerRadius, 7.0);
    QCOMPARE(LumoDesktopMenuWidgetBuilder::separatorMargins(false), QMargins(10, 5, 10, 6));
    // Passing true shifts the separator's left margin from 10 to 32 px; the other margins stay the
    // same.
    QCOMPARE(LumoDesktopMenuWidgetBuilder::separatorMargins(true), QMargins(32, 5, 10, 6));
    const auto& theme = LumoDesktopMenuTheme::themeForBrightness(LumoBrightness::dark);
    // The dark theme's outer fill is black at alpha 0x33.
    QCOMPARE(theme.outerFill.rgba(), 0x33000000u);
    QCOMPARE(theme.separatorColor.rgba(), 0xFFE0E0E0u);

    // A deferred entry shows a spinner and no label until its content arrives.
    const auto deferred = LumoDesktopMenuWidgetBuilder::entryParts(LumoContextMenuEntry::deferred({}), false);
    QVERIFY(deferred.spinner);
    QVERIFY(deferred.label.isEmpty());
    // A submenu built with true as the second argument gets a chevron and a check slot, and no
    // spinner.
    const auto sub = LumoDesktopMenuWidgetBuilder::entryParts(
        LumoContextMenuEntry::submenu(QStringLiteral("分组"),
                                      {LumoContextMenuEntry::action(QStringLiteral("a"), {})}),
        true);
    QVERIFY(sub.chevron && sub.checkSlot && !sub.spinner);
    QCOMPARE(sub.label, QStringLiteral("分组"));
}

void UiKit3Test::contextMenuEntriesAndDeferred() {
    int restarted = 0;
    // The loader is a QCoro coroutine that yields two action entries for the deferred submenu.
    auto loader = []() -> QCoro::Task<QList<LumoContextMenuEntry>> {
        co_return QList<LumoContextMenuEntry>{LumoContextMenuEntry::action(QStringLiteral("应用A"), {}),
                                              LumoContextMenuEntry::action(QStringLiteral("应用B"), {})};
    };
    // The width passed to the builder sets a floor on the menu's maximum width, which is checked
    // below.
    const LumoDesktopMenuWidgetBuilder builder(450);
    std::unique_ptr<QMenu> menu(builder.buildMenu({
        LumoContextMenuEntry::action(QStringLiteral("重启"), [&] { ++restarted; }),
        LumoContextMenuEntry::action(QStringLiteral("恢复出厂"), {}, true),
        LumoContextMenuEntry::separator(),
        LumoContextMenuEntry::submenu(QStringLiteral("应用"), {LumoContextMenuEntry::deferred(loader)}),
    }));
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions[0]->text(), QStringLiteral("重启"));
    QVERIFY(!actions[1]->isEnabled());
    QVERIFY(actions[2]->isSeparator());
    QMenu* sub = actions[3]->menu();
    QVERIFY(sub);
    // trigger() runs the action's callback directly, without opening the menu.
    actions[0]->trigger();
    QCOMPARE(restarted, 1);
    QVERIFY(menu->maximumWidth() >= 450);

    // The submenu fills only once the loader's result has been handled, so the test polls until
    // both entries replace the placeholder.
    QTRY_COMPARE(sub->actions().size(), 2);
    QCOMPARE(sub->actions().at(0)->text(), QStringLiteral("应用A"));
    // Loaded entries become plain QActions and not QWidgetActions.
    QVERIFY(!qobject_cast<QWidgetAction*>(sub->actions().at(1)));
}

// ---- menu bar ----

void UiKit3Test::menuBarPlacement_data() {
    QTest::addColumn<bool>("top");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("children");
    // Each expected edge is either a number or an invalid QVariant for an edge left unset.
    QTest::addColumn<QVariantList>("expected");  // left, top, right, bottom (invalid = unset)
    // The layer size here is unused; the test passes 1000 x 600 directly.
    const QSizeF layer(1000, 600);
    Q_UNUSED(layer);
    const QVariant unset;
    QTest::newRow("top entry below itself")
        << true << QPointF(100, 50) << QSizeF(92, 32) << 5 << QVariantList{100.0, 81.0, unset, unset};
    QTest::newRow("top entry near right edge flush right")
        << true << QPointF(900, 50) << QSizeF(92, 32) << 5 << QVariantList{unset, 81.0, 0.0, unset};
    QTest::newRow("top entry with many children flush bottom")
        << true << QPointF(100, 50) << QSizeF(92, 32) << 13 << QVariantList{100.0, unset, unset, 0.0};
    QTest::newRow("nested to the right")
        << false << QPointF(100, 100) << QSizeF(150, 36) << 20 << QVariantList{265.0, 89.0, unset, unset};
    QTest::newRow("nested to the left")
        << false << QPointF(700, 100) << QSizeF(150, 36) << 2 << QVariantList{unset, 89.0, 300.0, unset};
    QTest::newRow("nested below, no room either side")
        << false << QPointF(0, 100) << QSizeF(900, 36) << 2 << QVariantList{10.0, 129.0, unset, unset};
    QTest::newRow("nested below, left edge past 15")
        << false << QPointF(20, 100) << QSizeF(990, 36) << 2 << QVariantList{0.0, 129.0, unset, unset};
}

void UiKit3Test::menuBarPlacement() {
    QFETCH(bool, top);
    QFETCH(QPointF, position);
    QFETCH(QSizeF, size);
    QFETCH(int, children);
    QFETCH(QVariantList, expected);
    // placePopup returns optional edges; only the edges that are set anchor the popup.
    const TondoPopupPlacement at = tondo_menu::placePopup(top, position, size, QSizeF(1000, 600), children);
    auto opt = [](const QVariant& v) {
        return v.isValid() ? std::optional<qreal>(v.toDouble()) : std::nullopt;
    };
    QCOMPARE(at.left, opt(expected[0]));
    QCOMPARE(at.top, opt(expected[1]));
    QCOMPARE(at.right, opt(expected[2]));
    QCOMPARE(at.bottom, opt(expected[3]));

    // Right edge 0 on a 1000 px layer: the 120 px request ends up 150 px wide at x 850, flush with
    // the right edge.
    const QRect flushRight =
        tondo_menu::popupGeometry({std::nullopt, 81.0, 0.0, std::nullopt}, QSize(120, 200), QSize(1000, 600));
    QCOMPARE(flushRight, QRect(850, 81, 150, 200));
    // A list 900 px tall with bottom 0 is cut to the 600 px layer height and starts at y 0.
    const QRect flushBottom = tondo_menu::popupGeometry({100.0, std::nullopt, std::nullopt, 0.0},
                                                        QSize(200, 900), QSize(1000, 600));
    QCOMPARE(flushBottom, QRect(100, 0, 200, 600));
}

namespace {
// A two-level menu tree: the top entry holds a leaf and a nested entry with its own leaf, and both
// leaves count into taps. The lambdas capture this, so the helper has to stay where it was built.
struct ToolbarMenu {
    int taps = 0;
    TondoMenuItemPtr leaf, deepLeaf, nested, top;
    TondoMenuBar* bar = nullptr;
    explicit ToolbarMenu(Window& w) {
        leaf = TondoMenuItem::create(QStringLiteral("批量重启"), {}, {}, [this] { ++taps; });
        deepLeaf = TondoMenuItem::create(QStringLiteral("横屏"), {}, {}, [this] { ++taps; });
        nested = TondoMenuItem::create(QStringLiteral("屏幕方向"), {}, {deepLeaf});
        top = TondoMenuItem::create(QStringLiteral("批量管理"), {}, {leaf, nested});
        // Width 92 and hover mode; adding the bar to the layout parents it to the window root.
        bar = new TondoMenuBar({top}, 92, TondoMenuBarMode::hover);
        w.layout->addWidget(bar);
    }
    // The bar has a single top item, so its first menu widget is the one under test.
    TondoMenuWidget* widget() const { return bar->menuWidgets().at(0); }
};
// The second value, 30, is the hover-open delay that the first menu-bar test relies on.
const TondoMenuTimings kFastBar{5, 30};
}  // namespace

void UiKit3Test::menuBarHoverOpensOnceAndPressCloses() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    ToolbarMenu menu(w);
    w.show();
    TondoMenuWidget* top = menu.widget();
    hoverMove(top);
    QVERIFY(top->openPopupKeys().isEmpty());  // 30 ms later, not at once
    QTRY_VERIFY(top->popupOf(menu.top.get()));
    // The popup top plus its shadow margin lies at the entry's top − 1 + 32, matching the 81 = 50
    // + 32 − 1 rule from the placement table.
    QCOMPARE(top->popupOf(menu.top.get())->geometry().top() + TondoPopup::kShadowMargin,
             top->mapTo(&w.root, QPoint(0, 0)).y() - 1 + 32);
    hoverMove(top);
    // Hovering again and asking for the same submenu must not open a second popup.
    top->showSubMenu(menu.top.get());
    QCOMPARE(top->openPopupKeys().size(), 1);

    TondoPopup* popup = top->popupOf(menu.top.get());
    hoverMove(popup);
    // Hover inside the popup keeps the top entry's key in the hovered set, which keeps the popup
    // open.
    QVERIFY(top->hoveredKeys().contains(menu.top->key()));
    QTest::mouseClick(popup->entryBox(0), Qt::LeftButton);
    QCOMPARE(menu.taps, 1);
    // Pressing a leaf runs its callback once, then closes every open popup.
    QTRY_VERIFY(top->openPopupKeys().isEmpty());
}

void UiKit3Test::menuBarReturnToTopEntryClosesThenReopens() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    ToolbarMenu menu(w);
    w.show();
    TondoMenuWidget* top = menu.widget();
    // Unlike hover, openMenu shows the popup synchronously.
    top->openMenu();  // a press opens at once
    QVERIFY(top->popupOf(menu.top.get()));
    TondoPopup* popup = top->popupOf(menu.top.get());
    hoverMove(popup);
    hoverLeave(popup);
    // Leaving the popup and coming back to the top entry closes the popup; a further hover then
    // reopens it after the delay.
    hoverMove(top);
    QTRY_VERIFY(top->openPopupKeys().isEmpty());
    hoverMove(top);
    QTRY_COMPARE(top->openPopupKeys().size(), 1);
}

void UiKit3Test::menuBarNestedPopupClosesWhenPointerMovesOn() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    ToolbarMenu menu(w);
    w.show();
    TondoMenuWidget* top = menu.widget();
    top->openMenu();
    TondoPopup* popup = top->popupOf(menu.top.get());
    QVERIFY(popup);
    hoverMove(popup);
    QWidget* nestedBox = popup->entryBox(1);
    // Hovering entry 1, the nested entry, opens its popup; both keys then count as hovered.
    hoverMove(nestedBox);
    QTRY_VERIFY(top->popupOf(menu.nested.get()));
    QCOMPARE(top->hoveredKeys(), (QSet<QString>{menu.top->key(), menu.nested->key()}));
    const QRect nestedGeometry = top->popupOf(menu.nested.get())->geometry();
    // The nested popup starts 15 px past the entry's right edge, the same 15 as in 265 = 100 + 150
    // + 15.
    QCOMPARE(nestedGeometry.left() + TondoPopup::kShadowMargin,
             nestedBox->mapTo(&w.root, QPoint(0, 0)).x() + nestedBox->width() + 15);

    hoverLeave(nestedBox);
    // Leaving the nested entry for the plain one beside it closes the nested popup, while the top
    // popup stays open.
    hoverMove(popup);  // onto the plain entry beside it
    QTRY_VERIFY(!top->popupOf(menu.nested.get()));
    QVERIFY(top->popupOf(menu.top.get()));
}

void UiKit3Test::menuBarTopEntryWithoutChildren() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    int taps = 0;
    auto item = TondoMenuItem::create(QStringLiteral("竖屏"), {}, {}, [&] { ++taps; });
    // Built with two arguments, so the bar uses its default mode.
    auto* bar = new TondoMenuBar({item}, 66);
    w.layout->addWidget(bar);
    w.show();
    TondoMenuWidget* top = bar->menuWidgets().at(0);
    hoverMove(top);
    // An entry without children takes no hovered state and opens no popup, even when asked to; a
    // click runs its callback.
    QVERIFY(top->hoveredKeys().isEmpty());
    QTest::mouseClick(top, Qt::LeftButton);
    QCOMPARE(taps, 1);
    top->showSubMenu(item.get());
    QVERIFY(top->openPopupKeys().isEmpty());
}

void UiKit3Test::menuBarRemovalClosesPopups() {
    ScopedTimings<TondoMenuTimings> fast(kFastBar);
    Window w;
    ToolbarMenu menu(w);
    w.show();
    menu.widget()->openMenu();
    // QPointer clears itself when the popup is destroyed, so deleting the bar must destroy its
    // popups synchronously for the next check to pass.
    QPointer<TondoPopup> popup = menu.widget()->popupOf(menu.top.get());
    QVERIFY(popup);
    delete menu.bar;
    QVERIFY(!popup);
}

// ---- bubbles ----

void UiKit3Test::bubbleArrowPoints_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<qreal>("offset");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("base1");
    QTest::addColumn<QPointF>("tip");
    QTest::addColumn<QPointF>("base2");
    QTest::addColumn<QRectF>("body");
    // The arrow is 6 px deep with a 16 px base centred on its tip, and the body gives up 6 px on
    // the arrow's side: a left-centre arrow on 300 x 32 has its tip at y 16 and a body from x 6.
    QTest::newRow("leftCenter") << int(BubbleArrowPosition::leftCenter) << 0.0 << QSizeF(300, 32)
                                << QPointF(6, 24) << QPointF(0, 16) << QPointF(6, 8) << QRectF(6, 0, 294, 32);
    QTest::newRow("topLeft offset 20")
        << int(BubbleArrowPosition::topLeft) << 20.0 << QSizeF(420, 70) << QPointF(26, 6) << QPointF(34, 0)
        << QPointF(42, 6) << QRectF(0, 6, 420, 64);
    QTest::newRow("topCenter") << int(BubbleArrowPosition::topCenter) << 0.0 << QSizeF(100, 40)
                               << QPointF(42, 6) << QPointF(50, 0) << QPointF(58, 6) << QRectF(0, 6, 100, 34);
    QTest::newRow("rightBottom keeps tip inside")
        << int(BubbleArrowPosition::rightBottom) << 0.0 << QSizeF(100, 48) << QPointF(94, 26)
        << QPointF(100, 34) << QPointF(94, 42) << QRectF(0, 0, 94, 48);
}

void UiKit3Test::bubbleArrowPoints() {
    QFETCH(int, position);
    QFETCH(qreal, offset);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, base1);
    QFETCH(QPointF, tip);
    QFETCH(QPointF, base2);
    QFETCH(QRectF, body);
    BubblePainter painter;
    // The painter is configured by setting its public fields directly.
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
    // Looks for the three arrow points as consecutive path elements, so the outline must run base,
    // tip, base with nothing in between.
    for (int i = 0; i + 2 < path.elementCount() && !found; ++i)
        found = QPointF(path.elementAt(i)) == base1 && QPointF(path.elementAt(i + 1)) == tip &&
                QPointF(path.elementAt(i + 2)) == base2;
    QVERIFY(found);
    // Either bounds may contain the other, which allows small deviations between the outline and
    // the widget rectangle.
    QVERIFY(path.boundingRect().contains(QRectF(QPointF(0, 0), size)) ||
            QRectF(QPointF(0, 0), size).contains(path.boundingRect()));
}

void UiKit3Test::noticeBubbleLeavesArrowBaseOpen() {
    const QSizeF size(332, 60);
    const QPainterPath arrow = NoticeBubblePainter::arrowPath(size);
    // The arrow is centred: 332 / 2 = 166 is the tip, and the base runs from 161 to 171 at y 5.
    QCOMPARE(QPointF(arrow.elementAt(0)), QPointF(161, 5));
    QCOMPARE(QPointF(arrow.elementAt(1)), QPointF(166, 0));
    QCOMPARE(QPointF(arrow.elementAt(2)), QPointF(171, 5));
    QPainterPathStroker stroker;
    stroker.setWidth(1);
    // A 1 px stroke around the outline shows which points it passes through.
    const QPainterPath stroke = stroker.createStroke(NoticeBubblePainter::outlinePath(size));
    // The middle of the arrow base is not on the stroke, so the outline leaves the base open,
    // while the body edges at y 5 and the sides at y 30 are covered.
    QVERIFY(!stroke.contains(QPointF(166, 5)));
    QVERIFY(stroke.contains(QPointF(100, 5)));
    QVERIFY(stroke.contains(QPointF(0, 30)));
    QVERIFY(stroke.contains(QPointF(332, 30)));

    LumoBubbleContainer hint(
        QStringLiteral("提示开关开启时会显示近期快到期的云机剩余时间，关闭则是不显示。"),
        LumoBubbleOptions{std::nullopt, 32, BubbleArrowPosition::leftCenter, 0, {}, {8, 0, 8, 0}});
    // With a left-centre arrow the text inset's left side is 8 + 6 = 14, the arrow depth added to
    // the given 8.
    QCOMPARE(hint.textInset(), QMargins(14, 0, 8, 0));
    QCOMPARE(hint.height(), 32);
}

// ---- selection controls ----

void UiKit3Test::checkboxPressOrder_data() {
    QTest::addColumn<Opt>("initial");
    QTest::addColumn<Opt>("first");
    QTest::addColumn<Opt>("second");
    // Each row lists the value before the clicks and after each of two clicks; a mixed box goes to
    // checked first.
    QTest::newRow("mixed") << Opt() << Opt(true) << Opt(false);
    QTest::newRow("unchecked") << Opt(false) << Opt(true) << Opt(false);
    QTest::newRow("checked") << Opt(true) << Opt(false) << Opt(true);
}

void UiKit3Test::checkboxPressOrder() {
    QFETCH(Opt, initial);
    QFETCH(Opt, first);
    QFETCH(Opt, second);
    LumoCheckbox box(initial, QStringLiteral("记住密码"), true);
    QSignalSpy spy(&box, &LumoCheckbox::changed);
    box.show();
    // The click lands 3 px from the right edge, on the label, so clicking the label toggles the
    // box too.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 3, box.height() / 2));  // on the label
    QCOMPARE(box.value(), first);
    QTest::mouseClick(&box, Qt::LeftButton);
    QCOMPARE(box.value(), second);
    // Each click emits changed exactly once, carrying the new value.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).value<Opt>(), first);
    QCOMPARE(spy.at(1).at(0).value<Opt>(), second);
}

void UiKit3Test::checkboxMixedShowsMinus() {
    LumoCheckbox mixed(std::nullopt, QStringLiteral("自动登录"), true);
    LumoCheckbox unchecked(false, QStringLiteral("自动登录"));
    LumoCheckbox checked(true, QStringLiteral("自动登录"));
    // Sizing to the size hint gives grab() a real area without showing the widgets.
    for (auto* b : {&mixed, &unchecked, &checked}) b->resize(b->sizeHint());
    const QPoint c = mixed.boxRect().center();
    const QRgb accent = 0xFF266EFE;
    QCOMPARE(pixelAt(&mixed, c).rgba(), 0xFFFFFFFFu);                     // the minus
    QCOMPARE(pixelAt(&mixed, c + QPoint(0, 5)).rgba(), accent);           // blue box around it
    QCOMPARE(pixelAt(&unchecked, c + QPoint(0, 5)).rgba(), 0xFFFFFFFFu);  // white, no mark
    // A checked box has accent-coloured pixels 6 px above the box centre.
    QCOMPARE(pixelAt(&checked, c + QPoint(0, -6)).rgba(), accent);
}

void UiKit3Test::switchReportsOppositeOfOwnerValue_data() {
    QTest::addColumn<Opt>("value");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<bool>("thumbRight");
    QTest::addColumn<QRgb>("track");
    // An absent value acts like off: a click reports true, and the thumb and track match the off
    // state.
    QTest::newRow("absent") << Opt() << true << false << QRgb(0xFFDEDEDE);
    QTest::newRow("off") << Opt(false) << true << false << QRgb(0xFFDEDEDE);
    QTest::newRow("on") << Opt(true) << false << true << QRgb(0xFF266EFE);
}

void UiKit3Test::switchReportsOppositeOfOwnerValue() {
    QFETCH(Opt, value);
    QFETCH(bool, reported);
    QFETCH(bool, thumbRight);
    QFETCH(QRgb, track);
    LumoSwitch sw(value, QStringLiteral("同步操作"));
    sw.resize(sw.sizeHint());
    QSignalSpy spy(&sw, &LumoSwitch::changed);
    QTest::mouseClick(&sw, Qt::LeftButton);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), reported);
    // Clicking only reports the opposite value; the switch keeps its value until setValue is
    // called.
    QCOMPARE(sw.value(), value);  // the owner decides
    QCOMPARE(sw.trackRect().size(), QSizeF(32, 16));
    QCOMPARE(sw.thumbRect().size(), QSizeF(14, 14));
    QCOMPARE(sw.thumbRect().right() > sw.trackRect().center().x(), thumbRight);
    // Samples the track 1 px below its top and 8 px from the centre, on the side away from the
    // thumb, so the pixel shows the track colour.
    const QPoint trackEdge = QPoint(int(sw.trackRect().center().x()), int(sw.trackRect().top()) + 1) +
                             QPoint(thumbRight ? -8 : 8, 0);
    QCOMPARE(pixelAt(&sw, trackEdge).rgba(), track);
    // value_or(false) treats absent as off, so the switch is set to on in the first two rows, and
    // the thumb must change side.
    sw.setValue(!value.value_or(false));
    QCOMPARE(sw.thumbRect().right() > sw.trackRect().center().x(), !thumbRight);
}

void UiKit3Test::scrollerButtonFollowsOffset() {
    ScopedTimings<ScrollerButtonTimings> fast({30});
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    LumoScrollerButton button(&bar, QStringLiteral("↑↑ 回到顶部 ↑↑"));
    QVERIFY(!button.isShown());
    // 21 and 20 keep it shown and 19 hides it, but 20 then stays hidden: at exactly 20 the state
    // depends on the direction of travel.
    const QList<std::pair<int, bool>> steps = {{21, true}, {20, true}, {19, false}, {20, false}, {500, true}};
    for (const auto& [offset, shown] : steps) {
        bar.setValue(offset);
        QCOMPARE(button.isShown(), shown);
        QCOMPARE(button.isHidden(), !shown);
    }
    QTest::mouseClick(&button, Qt::LeftButton);
    // The return to offset 0 takes time, so the test polls for it; at 0 the button is hidden
    // again.
    QTRY_COMPARE(bar.value(), 0);
    QVERIFY(!button.isShown());
}

// ---- shared screen pieces ----

void UiKit3Test::numberWidget_data() {
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("action");  // "-", "+", or text typed into the field
    QTest::addColumn<QList<int>>("reports");
    QTest::addColumn<QString>("shown");
    // Pressing minus at the minimum still reports once, with the same value; plus at 99999 does
    // the same at the top.
    QTest::newRow("minus at the minimum") << 1 << 1 << "-" << QList<int>{1} << "1";
    QTest::newRow("plus at the maximum") << 1 << 99999 << "+" << QList<int>{99999} << "99999";
    QTest::newRow("plus") << 0 << 4 << "+" << QList<int>{5} << "5";
    // Typed values are clamped into range: 123456 becomes 99999, and −3 with minimum 0 becomes 0.
    QTest::newRow("typed past the maximum") << 1 << 1 << "123456" << QList<int>{99999} << "99999";
    // An empty field falls back to the minimum and reports it.
    QTest::newRow("cleared") << 1 << 8 << "" << QList<int>{1} << "1";
    // Text that does not parse restores the last good value and reports nothing.
    QTest::newRow("letter restores") << 1 << 5 << "5a" << QList<int>{} << "5";
    QTest::newRow("negative below minimum") << 0 << 2 << "-3" << QList<int>{0} << "0";
    // Blanks are trimmed and the "0x" prefix is read as hex, so 0x10 gives 16.
    QTest::newRow("blanks and hex") << 0 << 2 << " 0x10 " << QList<int>{16} << "16";
    // A number too long to parse is treated like bad text: no report, and the old value 2 returns.
    QTest::newRow("too long to parse") << 0 << 2 << "99999999999999999999999" << QList<int>{} << "2";
}

void UiKit3Test::numberWidget() {
    QFETCH(int, minimum);
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(QList<int>, reports);
    QFETCH(QString, shown);
    NumberWidget box(start, minimum);
    QSignalSpy spy(&box, &NumberWidget::changed);
    // The action column picks a button press or a typed edit; typing goes through userEdit so
    // textEdited fires.
    if (action == QLatin1String("-"))
        QTest::mouseClick(box.minusButton(), Qt::LeftButton);
    else if (action == QLatin1String("+"))
        QTest::mouseClick(box.plusButton(), Qt::LeftButton);
    else
        userEdit(box.field(), action);
    QList<int> got;
    for (const auto& args : spy) got << args.at(0).toInt();
    QCOMPARE(got, reports);
    QCOMPARE(box.field()->text(), shown);
}

void UiKit3Test::numberWidgetRebuild() {
    NumberWidget box(3, 1);
    QSignalSpy spy(&box, &NumberWidget::changed);
    QTest::mouseClick(box.plusButton(), Qt::LeftButton);
    // setValue with the same value as the previous build is ignored, so the clicked value 4 stays.
    box.setValue(3);  // same value as the previous build: the 4 stays
    QCOMPARE(box.field()->text(), QStringLiteral("4"));
    // A new value is applied without a changed signal, so only the plus click was reported.
    box.setValue(10);
    QCOMPARE(box.field()->text(), QStringLiteral("10"));
    QCOMPARE(box.current(), 10);
    QCOMPARE(spy.size(), 1);
}

void UiKit3Test::tabsReportTapsAndShowSelection() {
    TextTabList list({"设备购买", "大客户购买", "设备续费", "兑换管理"}, 0);
    list.show();
    QSignalSpy tapped(&list, &TextTabList::tapped);
    // Tapping reports the tab's index but does not select it; the owner decides the selection.
    QTest::mouseClick(list.tabs().at(2), Qt::LeftButton);
    QCOMPARE(tapped.size(), 1);
    QCOMPARE(tapped.at(0).at(0).toInt(), 2);
    QCOMPARE(list.tabs().at(0)->background().rgba(),
             0xFF3B7CFFu);  // the owner has not moved the selection yet
    // Once the owner selects tab 2, it takes the selected colours and tab 0 goes back to the idle
    // fill.
    list.setSelectedIndex(2);
    QCOMPARE(list.tabs().at(2)->background().rgba(), 0xFF3B7CFFu);
    QCOMPARE(list.tabs().at(2)->textColor(), QColor(Qt::white));
    QCOMPARE(list.tabs().at(0)->background().rgba(), 0xFFF4F3F8u);
    QCOMPARE(list.tabs().at(1)->y() - list.tabs().at(0)->y(), 40 + 16);

    PageLeftTab tab(QStringLiteral("安全设置"), false);
    // PageLeftTab reports a press through clicked, and its colour changes only through
    // setSelected.
    QSignalSpy pressed(&tab, &QAbstractButton::clicked);
    QTest::mouseClick(&tab, Qt::LeftButton);
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(tab.background().rgba(), 0xFFF4F4F8u);
    tab.setSelected(true);
    QCOMPARE(tab.background().rgba(), 0xFF266EFEu);
    QCOMPARE(tab.size(), QSize(120, 40));
}

void UiKit3Test::gradientButtonDisabled() {
    LinearGradientButton button;
    QCOMPARE(button.text(), QStringLiteral("提交订单"));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // A disabled button drops clicks and shows the disabled gradient start colour.
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 0);
    QCOMPARE(button.gradientColors().first.rgba(), 0xFFF5A9B3u);
    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(button.gradientColors().second.rgba(), 0xFFFF744Bu);

    Line line;
    // Line must be a 1 px rule, by size hint or by maximum height.
    QCOMPARE(line.sizeHint().height() <= 1 || line.maximumHeight() == 1, true);
}

void UiKit3Test::checkBoxOverlay_data() {
    QTest::addColumn<int>("states");
    // A fill of 0 means resolve returns no colour.
    QTest::addColumn<QRgb>("fill");  // 0: none
    using O = CheckBoxDefaultOverlay;
    QTest::newRow("idle") << 0 << QRgb(0);
    QTest::newRow("checked") << int(O::selected) << QRgb(0xFF266EFE);
    // Hovered and focused states both give the accent at alpha 0xCC, while checked and pressed
    // give it at full alpha.
    QTest::newRow("checked under the pointer") << int(O::selected | O::hovered) << QRgb(0xCC266EFE);
    QTest::newRow("focused") << int(O::focused) << QRgb(0xCC266EFE);
    QTest::newRow("pressed") << int(O::pressed) << QRgb(0xFF266EFE);
}

void UiKit3Test::checkBoxOverlay() {
    QFETCH(int, states);
    QFETCH(QRgb, fill);
    // fromInt turns the int column back into the flag set that resolve takes.
    const auto got = CheckBoxDefaultOverlay().resolve(CheckBoxDefaultOverlay::States::fromInt(states));
    if (fill == 0) {
        QVERIFY(!got);
    } else {
        QVERIFY(got);
        QCOMPARE(got->rgba(), fill);
    }
}

// QTEST_MAIN creates the application object and runs every private slot; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(UiKit3Test)
#include "ui_kit3_test.moc"
