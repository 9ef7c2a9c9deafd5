/*
 * Exercises the paged record table stack against a source that answers from memory. FakeSource
 * answers each fetch with a slice of its rows and records the (firstRow, count) asked; it can fail
 * the next fetch once or hold fetches on a Gate until the test opens it. Table wires source,
 * controller (page size 10), model (four columns, cells from cellOf) and view under one window,
 * shows it and starts the first load. The tests drive paging, ticks, local sorting, retry, emptied
 * pages, stale answers and cell buttons, and check local paging and record caching on a
 * MemoryRecordSource.
 */
#include "commons/widgets/record_table.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_text_button.h"

#include <QCoro/QCoroSignal>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A page fetch that waits until the test lets it answer.
class Gate : public QObject {
    Q_OBJECT
  public:
    // Emitting opened resumes the fetch coroutine waiting on this gate.
    void open() { Q_EMIT opened(); }
  Q_SIGNALS:
    void opened();
};

// Rows "r0" … "r<n-1>" with a name and a number; every fetch is recorded and, unless told to hold,
// answered at once.
class FakeSource : public RecordTableSource {
    Q_OBJECT
  public:
    // Row i has id "r<i>", name "n<i>" and n = i; for example 3 rows give r0..r2.
    explicit FakeSource(int rows) {
        for (int i = 0; i < rows; ++i)
            all << Json{{"id", "r" + std::to_string(i)}, {"name", "n" + std::to_string(i)}, {"n", i}};
    }
    QList<Json> all;
    // A fetch is recorded before any hold or failure, so held and failed fetches are counted too.
    QList<std::pair<int, int>> fetches;
    bool failNext = false;
    bool hold = false;
    // Gates are owned by the source through their parent; gates[k] belongs to the k-th held fetch.
    QList<Gate*> gates;

  protected:
    // The total is always the whole list, and mid() clamps at its end: with 35 rows, fetch (30,
    // 10) returns the 5 rows r30..r34.
    QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) override {
        fetches << std::pair{firstRow, count};
        // The flag is taken and reset before any hold, so the failure belongs to this fetch even
        // if another starts while it waits.
        const bool fail = std::exchange(failNext, false);
        if (hold) {
            auto* gate = new Gate;
            gate->setParent(this);
            gates << gate;
            co_await qCoro(gate, &Gate::opened);
        }
        // A held fetch that should fail throws only after its gate opens.
        if (fail) throw std::runtime_error("refused");
        co_return RecordTablePage{int(all.size()), all.mid(firstRow, count)};
    }
};

// Four columns; only the operation column is marked unsortable. With a check column the tick box
// takes index 0 in the view.
QList<TableColumnConfig> columns() {
    TableColumnConfig action{u"operation"_s, u"操作"_s};
    action.sortable = false;
    return {{u"name"_s, u"名称"_s}, {u"n"_s, u"序号"_s}, {u"link"_s, u"链接"_s}, action};
}

RecordCell cellOf(const Json& row, const TableColumnConfig& column) {
    // Every link cell shows the same text with its third field true; a click on it triggers the
    // action "link", as cellActionsByMouse expects.
    if (column.key == u"link") return {u"查看"_s, std::nullopt, true};
    // The operation cell carries two buttons whose action keys are "a" and "b".
    if (column.key == u"operation")
        return {{},
                std::nullopt,
                false,
                {{u"甲"_s, u":/svg/auth_sort_init.svg"_s, {}, u"a"_s},
                 {u"乙"_s, u":/svg/auth_sort_init.svg"_s, {}, u"b"_s}}};
    // Any other column shows the row's value at the column key as text.
    return {record_table::textOf(row, column.key)};
}

// A row as a record of its name and number; counts how often a row is read.
struct NamedRow {
    QString name;
    std::optional<qint64> n;
    // Counts every read through fields(); tests reset it before counting.
    static inline int reads = 0;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        ++reads;
        io.text("name", r.name);
        io.integer("n", r.n);
    }
};

struct Table {
    FakeSource* source;
    RecordTableController* controller;
    RecordTableModel* model;
    // The window is the Qt parent of source, controller, model and view, so releasing it deletes
    // them; the raw pointers own nothing.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    RecordTableView* view;

    explicit Table(int rows, bool checkColumn = false) {
        source = new FakeSource(rows);
        source->setParent(window.get());
        controller = new RecordTableController(source, 10, window.get());
        model = new RecordTableModel(controller, columns(), cellOf, checkColumn, window.get());
        // The pager offers page sizes 10, 20 and 50; the controller starts at 10.
        view = new RecordTableView(model, {.pageSizes = {10, 20, 50}}, window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(view);
        window->resize(900, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The first load starts only once the window is exposed; tests then wait with QTRY for the
        // rows.
        controller->reload();
    }

    QStringList shown(const QString& key = u"name"_s) const {
        QStringList out;
        // Reads the controller's current rows, so a local sort shows in the result.
        for (const Json& row : controller->rows()) out << record_table::textOf(row, key);
        return out;
    }
    void tapHeading(int section) {
        QHeaderView* header = view->table()->horizontalHeader();
        // Clicks 10 px into the section at half the header's height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    }
    void clickCell(int row, int column, QPoint offset = {}) {
        QTableView* table = view->table();
        const QRect place = table->visualRect(model->index(row, column));
        // The offset moves the click away from the cell's centre.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, place.center() + offset);
    }
};

}  // namespace

// The paged record table over a source that answers in memory: paging, sorting, ticks, the empty and
// error views, and which answer wins.
class RecordTableTest : public QObject {
    Q_OBJECT

  private slots:
    void pageNumbers_data() {
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pageNum");
        // Page numbers are 1-based: 40 / 20 + 1 = 3, and 45 / 20 + 1 = 3 too, because the division
        // truncates.
        QTest::newRow("first page") << 0 << 10 << 1;
        QTest::newRow("third of twenty") << 40 << 20 << 3;
        QTest::newRow("inside a page") << 45 << 20 << 3;
        QTest::newRow("second of fifty") << 50 << 50 << 2;
    }
    void pageNumbers() {
        QFETCH(int, firstRow);
        QFETCH(int, count);
        QFETCH(int, pageNum);
        QCOMPARE(record_table::pageNumber(firstRow, count), pageNum);
    }

    void pagesAndPager() {
        Table t(35);
        QTRY_COMPARE(t.shown().size(), 10);
        // 35 rows at 10 a page gives 4 pages; index 3 is zero-based, so it is the last page, fetch
        // (30, 10), with 5 rows.
        QCOMPARE(t.view->pager()->pageCount(), 4);
        t.view->pager()->paginator()->navigateToPage(3);
        QTRY_COMPARE(t.shown(), (QStringList{u"n30"_s, u"n31"_s, u"n32"_s, u"n33"_s, u"n34"_s}));
        QCOMPARE(t.source->fetches.back(), (std::pair{30, 10}));
        QCOMPARE(t.view->pager()->currentPage(), 3);
    }

    // Ticks are held by row key: they survive a page move and a reload, and the header box ticks the
    // shown page.
    void ticksSurvivePaging() {
        Table t(25, true);
        QTRY_COMPARE(t.shown().size(), 10);
        // Column 0 is the tick box here; rows 1 and 3 tick keys r1 and r3.
        t.clickCell(1, 0);
        t.clickCell(3, 0);
        QCOMPARE(t.source->selectedKeys(), (QStringList{u"r1"_s, u"r3"_s}));
        t.view->pager()->paginator()->navigateToPage(1);
        QTRY_COMPARE(t.shown().value(0), u"n10"_s);
        QCOMPARE(t.model->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        // On the second page (r10..r19) the header box ticks all ten shown rows: 2 + 10 = 12, and
        // the page shows fully ticked.
        t.tapHeading(0);
        QCOMPARE(t.source->selectedCount(), 12);
        QCOMPARE(t.model->headerCheckState(), Qt::Checked);
        t.view->pager()->paginator()->navigateToPage(0);
        QTRY_COMPARE(t.shown().value(0), u"n0"_s);
        QCOMPARE(t.model->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        // Back on the first page only r1 and r3 are ticked, so the header box shows partly ticked.
        QCOMPARE(t.model->headerCheckState(), Qt::PartiallyChecked);
        // From partly ticked the header ticks the whole page: 12 + 8 = 20. The next tap unticks
        // the page, leaving r10..r19.
        t.tapHeading(0);
        QCOMPARE(t.source->selectedCount(), 20);
        t.tapHeading(0);
        QCOMPARE(t.source->selectedKeys().size(), 10);
        QVERIFY(!t.source->isSelected(u"r1"_s));
    }

    void headingSortsWithoutAsking() {
        Table t(12);
        QTRY_COMPARE(t.shown().size(), 10);
        // Sorting must ask no fetch, so the fetch count is noted first.
        const auto fetched = t.source->fetches.size();
        // Taps on column 1 cycle ascending, descending and unsorted. The descending sort starts 9,
        // 8, 7: only the ten shown rows are sorted, never r10 or r11.
        t.tapHeading(1);
        QCOMPARE(t.shown(u"n"_s).mid(0, 3), (QStringList{u"0"_s, u"1"_s, u"2"_s}));
        QCOMPARE(t.model->sortPicture(1), record_table::sortAscPicture);
        t.tapHeading(1);
        QCOMPARE(t.shown(u"n"_s).mid(0, 3), (QStringList{u"9"_s, u"8"_s, u"7"_s}));
        QCOMPARE(t.model->sortPicture(1), record_table::sortDescPicture);
        t.tapHeading(1);
        QCOMPARE(t.shown(u"n"_s).mid(0, 3), (QStringList{u"0"_s, u"1"_s, u"2"_s}));
        QCOMPARE(t.model->sortPicture(0), record_table::sortNonePicture);
        // An unsortable column has no sort picture, and a tap on it leaves the order as it was.
        QCOMPARE(t.model->sortPicture(3), QString());  // the actions do not sort
        t.tapHeading(3);
        QCOMPARE(t.shown(u"n"_s).mid(0, 3), (QStringList{u"0"_s, u"1"_s, u"2"_s}));
        QCOMPARE(t.source->fetches.size(), fetched);

        // A page change drops the sort and shows the service's order.
        t.tapHeading(1);
        t.tapHeading(1);
        t.view->pager()->paginator()->navigateToPage(1);
        QTRY_COMPARE(t.shown(), (QStringList{u"n10"_s, u"n11"_s}));
        QCOMPARE(t.model->sortPicture(1), record_table::sortNonePicture);
        QVERIFY(!t.source->sortColumn());
    }

    void retryReloadsTheSamePage() {
        Table t(30);
        QTRY_COMPARE(t.shown().size(), 10);
        // Page index 2 asks rows 20..29, and that fetch fails.
        t.source->failNext = true;
        t.view->pager()->paginator()->navigateToPage(2);
        QTRY_VERIFY(t.view->errorView()->isVisible());
        QVERIFY(!t.view->emptyView()->isVisible());
        QCOMPARE(t.model->rowCount(), 0);
        // Model rows are cleared while the total of 30 stays.
        QCOMPARE(t.source->total(), 30);  // the failed load kept what was there
        // Retry asks the same slice again, (20, 10).
        QTest::mouseClick(t.view->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(t.shown().value(0), u"n20"_s);
        QCOMPARE(t.source->fetches.back(), (std::pair{20, 10}));
        QVERIFY(!t.view->errorView()->isVisible());
    }

    // Rows removed behind the table: a load that leaves the shown page past the last row goes back to
    // page 1; no rows at all show the empty view.
    void emptiedLastPageReturnsToFirst() {
        Table t(25);
        QTRY_COMPARE(t.shown().size(), 10);
        t.view->pager()->paginator()->navigateToPage(2);
        // Page index 2 of 25 rows holds r20..r24.
        QTRY_COMPARE(t.shown().size(), 5);
        // With 18 rows left, first row 20 lies past the last row 17, so the load returns to row 0
        // and page index 0.
        t.source->all = t.source->all.mid(0, 18);
        t.controller->reload();
        QTRY_COMPARE(t.shown().value(0), u"n0"_s);
        QCOMPARE(t.controller->firstRowIndex(), 0);
        QCOMPARE(t.view->pager()->currentPage(), 0);
        t.source->all.clear();
        t.controller->reload();
        QTRY_VERIFY(t.view->emptyView()->isVisible());
    }

    void olderAnswerArrivingLastIsDropped() {
        Table t(40);
        QTRY_COMPARE(t.shown().size(), 10);
        // Both navigations now wait on gates: gates[0] holds page 1, gates[1] holds page 2.
        t.source->hold = true;
        t.view->pager()->paginator()->navigateToPage(1);
        t.view->pager()->paginator()->navigateToPage(2);
        QTRY_COMPARE(t.source->gates.size(), 2);
        QVERIFY(t.view->spinner()->isVisible());
        // The newer fetch is answered first and shows r20.
        t.source->gates[1]->open();
        QTRY_COMPARE(t.shown().value(0), u"n20"_s);
        t.source->gates[0]->open();
        // Lets the late answer be handled before the check; it must leave page 2 and hide the
        // spinner.
        QCoreApplication::processEvents();
        QCOMPARE(t.shown().value(0), u"n20"_s);
        QVERIFY(!t.view->spinner()->isVisible());
    }

    void cellActionsByMouse() {
        Table t(3);
        QTRY_COMPARE(t.shown().size(), 3);
        QList<std::pair<QString, QString>> actions;
        connect(t.model, &RecordTableModel::actionTriggered, t.window.get(),
                [&](const Json& row, const QString& action) {
                    actions.append({record_table::textOf(row, u"id"_s), action});
                });
        // Row 1, column 3 is the operation cell; buttonRects gives one rect per button.
        const QList<QRect> places = t.view->buttonRects(t.model->index(1, 3));
        QCOMPARE(places.size(), 2);
        // Buttons are clicked "b" then "a", and actions are recorded in click order.
        QTest::mouseClick(t.view->table()->viewport(), Qt::LeftButton, {}, places[1].center());
        QTest::mouseClick(t.view->table()->viewport(), Qt::LeftButton, {}, places[0].center());
        // Column 2 is the link column, so row 2 triggers "link" for r2.
        t.clickCell(2, 2);
        // Between the buttons nothing happens.
        QTest::mouseClick(t.view->table()->viewport(), Qt::LeftButton, {},
                          QPoint(places[0].right() + 3, places[0].center().y()));
        QCOMPARE(actions, (QList<std::pair<QString, QString>>{
                              {u"r1"_s, u"b"_s}, {u"r1"_s, u"a"_s}, {u"r2"_s, u"link"_s}}));
    }

    void memoryRowsArePagedLocally() {
        auto window = std::make_unique<QWidget>();
        // This source keeps the rows itself and pages them locally; page size is 5.
        auto* source = new MemoryRecordSource(window.get());
        auto* controller = new RecordTableController(source, 5, window.get());
        QList<Json> rows;
        for (int i = 0; i < 12; ++i) rows << Json{{"id", std::to_string(i)}};
        // setRows alone starts a load, so no reload() is called.
        source->setRows(rows);
        QTRY_COMPARE(controller->rows().size(), 5);
        QCOMPARE(controller->rowCount(), 12);
        // From row 10 only r10 and r11 remain, while rowCount and allRowKeys still cover all 12.
        controller->moveToRow(10);
        QTRY_COMPARE(controller->rows().size(), 2);
        QCOMPARE(source->allRowKeys().size(), 12);
    }

    // Cells made from records show what the row's values show as texts, whatever their kind, and each
    // row is read once per load however often its cells are asked.
    void rowsAreReadOnceAsRecords() {
        auto window = std::make_unique<QWidget>();
        auto* source = new MemoryRecordSource(window.get());
        auto* controller = new RecordTableController(source, 10, window.get());
        auto* model = new RecordTableModel(
            controller, {{u"name"_s, u"名称"_s}, {u"n"_s, u"序号"_s}},
            record_table::recordCells<NamedRow>([](const NamedRow& row, const TableColumnConfig& column) {
                // n shows only when read as an integer; the string "2", 2.5, true and a missing n
                // show "-", which the check below expects.
                if (column.key == u"n") return RecordCell{row.n ? QString::number(*row.n) : u"-"_s};
                return RecordCell{row.name};
            }),
            false, window.get());
        // Values of mixed kinds: a string, numbers, null, an empty object, a non-object row and an
        // array.
        const QList<Json> rows{Json{{"name", "甲"}, {"n", 1}},
                               Json{{"name", 12}, {"n", "2"}},
                               Json{{"name", nullptr}, {"n", 2.5}},
                               Json::object(),
                               Json(3),
                               Json{{"name", 1.5}, {"n", true}},
                               Json{{"name", Json::array({1})}}};
        QSignalSpy loads(controller, &RecordTableController::rowsChanged);
        NamedRow::reads = 0;
        source->setRows(rows);
        QTRY_COMPARE(loads.count(), 1);
        QVERIFY(controller->rows() == rows);
        // Each cell is asked twice, yet the reads must stay at one per row.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < rows.size(); ++i) {
                QCOMPARE(model->cell(i, 0).text, record_table::textOf(rows[i], u"name"_s));
                const Json n = record_table::valueOf(rows[i], u"n"_s);
                QCOMPARE(model->cell(i, 1).text,
                         n.is_number_integer() ? QString::number(n.get<qint64>()) : u"-"_s);
            }
        }
        // Seven rows, seven reads.
        QCOMPARE(NamedRow::reads, int(rows.size()));
        QCOMPARE(model->recordAt<NamedRow>(1)->name, record_table::textOf(rows[1], u"name"_s));
        // recordAt past the last row yields nothing.
        QVERIFY(!model->recordAt<NamedRow>(int(rows.size())));

        // A new load drops the cached records; only row 0 is asked again, so reads reach 7 + 1 =
        // 8.
        source->setRows(rows);
        QTRY_COMPARE(loads.count(), 2);
        QCOMPARE(model->cell(0, 0).text, record_table::textOf(rows[0], u"name"_s));
        // A load reads again only the rows asked after: a paint of a long list reads those in sight.
        QCOMPARE(NamedRow::reads, int(rows.size()) + 1);
    }
};

QTEST_MAIN(RecordTableTest)
#include "record_table_test.moc"
