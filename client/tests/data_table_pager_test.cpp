/*
 * Tests the data table pager in two ways: the pure helpers in data_table_pager that turn row
 * counts, page sizes and first rows into page counts, button counts, widths and elided page lists,
 * and the LumoDataTablePager widget driven through a FakePaginator that records the moves and
 * rows-per-page changes asked of it. Navigation typed into the page box goes through the shared
 * Debouncer, so the tests shorten the pager's timings, wait until no navigation is pending, and
 * cancel it in cleanup. Typed page numbers are one-based while moves are first-row offsets: typing
 * "3" at 20 rows per page moves to row 40.
 */
#include "commons/state/debouncer.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_text_field.h"
#include "support/fake_paginator.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Replaces the box's text key by key, as a user typing over a selection does.
void typeInto(LumoTextField* field, const QString& text) {
    // Selecting everything first makes keyClicks replace the old text instead of appending to it,
    // so each call leaves only the given text after the box's own filtering.
    field->editor()->selectAll();
    QTest::keyClicks(field->editor(), text);
}

}  // namespace

class DataTablePagerTest : public QObject {
    Q_OBJECT

  private slots:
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
    void pagerPageBoxTakesWholePageNumbers_data();
    void pagerPageBoxTakesWholePageNumbers();

    // Cancels the pager's pending debounced navigation so that a move scheduled by one test cannot
    // fire during the next; the Debouncer is a singleton shared by every test.
    void cleanup() { Debouncer::instance().cancel(QStringLiteral("navigateToPagenull")); }
};

void DataTablePagerTest::pagerDerivedValues_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("width");
    // An empty table still counts as one page, with current page 0 and 3 buttons; across these
    // rows the buttons are the page count plus 2, up to 9, and each button adds 38 to the width (3
    // gives 108, 9 gives 336).
    QTest::newRow("no rows") << 0 << 20 << 0 << 1 << 0 << 3 << 108;
    // 95 rows at 20 per page round up to 5 pages, and first row 40 divided by 20 gives page 2.
    QTest::newRow("95 at 20") << 95 << 20 << 40 << 5 << 2 << 7 << 260;
    QTest::newRow("500 at 10") << 500 << 10 << 490 << 50 << 49 << 9 << 336;
    QTest::newRow("exact pages") << 100 << 20 << 80 << 5 << 4 << 7 << 260;
    // A first row beyond the last page (60 with only 2 pages) falls back to page 0 rather than to
    // the last page.
    QTest::newRow("first row past the end") << 40 << 20 << 60 << 2 << 0 << 4 << 146;
    // A page size of 0 is treated as 1, so 3 rows make 3 pages and first row 2 is page 2; a
    // negative size gives the same 3 pages.
    QTest::newRow("page size 0 counts as 1") << 3 << 0 << 2 << 3 << 2 << 5 << 184;
    QTest::newRow("negative page size") << 3 << -5 << 0 << 3 << 0 << 5 << 184;
}

void DataTablePagerTest::pagerDerivedValues() {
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

void DataTablePagerTest::pagerElidesPageNumbers_data() {
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("shown");
    // In the expected lists -1 marks an ellipsis slot; every list keeps the first and the last
    // page and contains the current page.
    QTest::newRow("all fit") << 5 << 2 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("near start") << 50 << 1 << QList<int>{0, 1, 2, 3, 4, -1, 49};
    // With 7 slots, 50 pages and page 20 the list is the first page, an ellipsis, the current page
    // with one neighbour on each side, an ellipsis and the last page.
    QTest::newRow("middle") << 50 << 20 << QList<int>{0, -1, 19, 20, 21, -1, 49};
    QTest::newRow("near end") << 50 << 47 << QList<int>{0, -1, 45, 46, 47, 48, 49};
    // Eight pages already exceed the 7 slots, so page 4 gets a leading ellipsis and the tail runs
    // from 3 to 7.
    QTest::newRow("eight pages at 4") << 8 << 4 << QList<int>{0, -1, 3, 4, 5, 6, 7};
}

void DataTablePagerTest::pagerElidesPageNumbers() {
    QFETCH(int, pages);
    QFETCH(int, current);
    QFETCH(QList<int>, shown);
    const QList<int> got =
        data_table_pager::visiblePages(pages, current, data_table_pager::pageButtonCount(pages) - 2);
    QCOMPARE(got, shown);
    QVERIFY(got.contains(current));
}

void DataTablePagerTest::pagerShowsCountAndButtons() {
    FakePaginator table(95, 20);
    LumoDataTablePager pager(&table, {10, 20, 50, 100, 200}, new QLabel(QStringLiteral("提示")));
    QCOMPARE(pager.countLabel()->text(), QStringLiteral("共95条数据"));
    QCOMPARE(pager.pageSizeBox()->currentText(), QStringLiteral("20条/页"));
    QCOMPARE(pager.pageSizeBox()->count(), 5);
    QCOMPARE(pager.paginator()->pageCount(), 5);
    // The paginator is 24 wider than its buttons: 7 buttons for 5 pages give 260, plus 24.
    QCOMPARE(pager.paginator()->width(), 260 + 24);

    FakePaginator empty(0, 10);
    LumoDataTablePager emptyPager(&empty, {10, 20});
    QCOMPARE(emptyPager.countLabel()->text(), QStringLiteral("共0条数据"));
    QCOMPARE(emptyPager.paginator()->width(), 108 + 24);
}

void DataTablePagerTest::pagerHiddenWhileDetached() {
    // With false as the third FakePaginator argument the pager keeps its count label and paginator
    // hidden even after show(); a null table hides the paginator too.
    FakePaginator table(95, 20, false);
    LumoDataTablePager pager(&table, {10, 20});
    pager.show();
    QVERIFY(!pager.countLabel()->isVisible());
    QVERIFY(!pager.paginator()->isVisible());

    LumoDataTablePager orphan(nullptr, {10, 20});
    orphan.show();
    QVERIFY(!orphan.paginator()->isVisible());
}

void DataTablePagerTest::pagerGoToPage_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QList<int>>("moves");
    QTest::newRow("third page") << QStringList{"3"} << QList<int>{40};
    // Typing "3" and then "4" in quick succession yields only the move for page 4 (row 60),
    // because the later request replaces the pending one.
    QTest::newRow("only the last of quick edits") << QStringList{"3", "4"} << QList<int>{60};
    QTest::newRow("past the last page") << QStringList{"6"} << QList<int>{};
    QTest::newRow("zero") << QStringList{"0"} << QList<int>{};
    // Page 1 is the page already shown (first row 0), so no move is requested.
    QTest::newRow("the page shown") << QStringList{"1"} << QList<int>{};
    // A later out-of-range entry ("9" of 5 pages) does not replace the pending move for page 2, so
    // row 20 is still reached.
    QTest::newRow("out of range keeps earlier") << QStringList{"2", "9"} << QList<int>{20};
}

void DataTablePagerTest::pagerGoToPage() {
    QFETCH(QStringList, typed);
    QFETCH(QList<int>, moves);
    // Shortens the pager's timings only while fast exists, so the debounced navigation fires
    // quickly.
    ScopedTimings<DataTablePagerTimings> fast({20});
    FakePaginator table(95, 20);
    LumoDataTablePager pager(&table, {10, 20, 50});
    for (const QString& text : typed) typeInto(pager.pageBox(), text);
    // Waits until no navigation is pending before the recorded moves are read.
    QTRY_VERIFY(!Debouncer::instance().isPending(QStringLiteral("navigateToPagenull")));
    QCOMPARE(table.moves, moves);
    if (!moves.isEmpty()) {
        // Dividing the last first row by the page size of 20 gives the zero-based page that both
        // the paginator and the pager must now report.
        QCOMPARE(pager.paginator()->currentPage(), moves.last() / 20);
        QCOMPARE(pager.currentPage(), moves.last() / 20);
    }
}

void DataTablePagerTest::pagerRowsPerPageChoice() {
    FakePaginator table(95, 20);
    LumoDataTablePager pager(&table, {10, 20, 50, 100, 200});
    QCOMPARE(pager.paginator()->pageCount(), 5);
    const int fifty = pager.pageSizeBox()->findText(QStringLiteral("50条/页"));
    QVERIFY(fifty >= 0);
    Q_EMIT pager.pageSizeBox()->activated(fifty);
    QCOMPARE(table.rowsPerPageChanges, QList<int>{50});
    QCOMPARE(pager.pageSize(), 50);
    // At 50 per page, 95 rows make 2 pages, and so 4 buttons for the width.
    QCOMPARE(pager.paginator()->pageCount(), 2);
    QCOMPARE(pager.paginator()->width(), data_table_pager::pageButtonsWidth(4) + 24);

    Q_EMIT pager.pageSizeBox()->activated(fifty);  // same size again: the table is left alone
    QCOMPARE(table.rowsPerPageChanges, QList<int>{50});
}

void DataTablePagerTest::pagerPageButtonMovesTable() {
    FakePaginator table(95, 20);
    LumoDataTablePager pager(&table, {10, 20});
    pager.show();
    LumoNumberPaginator* paginator = pager.paginator();
    // With 5 pages, places 1 to 5 are the pages and place 6 is "next": place 3 moves to row 40,
    // "next" then moves from page 3 to row 60, and place 4 is then the page already shown.
    QTest::mouseClick(paginator, Qt::LeftButton, {}, paginator->placeRect(3).center());  // page "3"
    QCOMPARE(table.moves, QList<int>{40});
    QTest::mouseClick(paginator, Qt::LeftButton, {}, paginator->placeRect(6).center());  // next
    QCOMPARE(table.moves, (QList<int>{40, 60}));
    QTest::mouseClick(paginator, Qt::LeftButton, {}, paginator->placeRect(4).center());  // the page shown
    QCOMPARE(table.moves, (QList<int>{40, 60}));
}

void DataTablePagerTest::pagerPageBoxTakesWholePageNumbers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<int>>("moves");
    // The box keeps only digits and drops leading zeros, so "007" becomes 7 and moves to row (7 −
    // 1) × 20 = 120 of the 15 pages of 300 rows.
    QTest::newRow("leading zeros dropped") << "007"
                                           << "7" << QList<int>{120};
    QTest::newRow("no sign") << "-3"
                             << "3" << QList<int>{40};
    // Dropping the point joins the digits, so "1.2" becomes 12 and moves to row 220.
    QTest::newRow("no decimal point") << "1.2"
                                      << "12" << QList<int>{220};
    QTest::newRow("letters dropped") << "x4y"
                                     << "4" << QList<int>{60};
    // A lone "0" is stripped to nothing, so no navigation is scheduled.
    QTest::newRow("zero alone stays empty") << "0"
                                            << "" << QList<int>{};
}

void DataTablePagerTest::pagerPageBoxTakesWholePageNumbers() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QList<int>, moves);
    ScopedTimings<DataTablePagerTimings> fast({20});
    FakePaginator table(300, 20);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pager = new LumoDataTablePager(&table, {10, 20, 50});
    layout->addWidget(pager);
    window.show();
    // The box's fixed size and placeholder are checked only after the window is shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    NumericLumoTextField* box = pager->pageBox();
    QCOMPARE(box->box()->size(), QSize(60, 28));
    QCOMPARE(box->editor()->placeholderText(), QStringLiteral("页码"));
    typeInto(box, typed);
    QCOMPARE(box->text(), shown);
    QTRY_VERIFY(!Debouncer::instance().isPending(QStringLiteral("navigateToPagenull")));
    QCOMPARE(table.moves, moves);
    // Numbers out of range are ignored silently: the box never shows an error line.
    QVERIFY(!box->errorLabel()->isVisible());
    QVERIFY(box->isValid());
}

QTEST_MAIN(DataTablePagerTest)
#include "data_table_pager_test.moc"
