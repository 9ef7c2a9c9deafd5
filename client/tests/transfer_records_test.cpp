/*
 * Drives the transfer records page and the phone list of one transfer against the scripted service
 * held by DeviceState, checking both what the tables show and which queries they send. Each test
 * either fills the service's "transfers" area or scripts an answer, opens the page, waits for the
 * table controller to reach its ready phase, and then reads cells through the model by column key.
 * Query checks read only the newest recorded request for the list or detail path. The page is
 * built on a raw pointer into source_, so cleanup deletes the page before it resets the source and
 * tears the bench down.
 */
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "screen/commons/record_phones_dialog.h"
#include "screen/transfers/devices_transfer_records.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

// Path of the paged list request; requests() and lastQuery() filter the recorder by it.
const std::string kRecordsPath = "/api/userProduct/shift/page";
// Path of the paged phone list of one transfer; its query names the transfer by cloudShiftId.
const std::string kDetailPath = "/api/userProduct/shift/detail/page";

// Builds one transfer as the service returns it. shiftNo is "ZY" plus the id, which the tests
// compare against, and cloudCount is the size of the phones list, so transfer("8001", ...,
// phones(12)) has shiftNo "ZY8001" and a count of 12.
Json transfer(const std::string& id, const std::string& mobile, const std::string& at, Json phones) {
    return Json{{"id", id},
                {"shiftNo", "ZY" + id},
                {"userId", "10001"},
                {"shiftUserId", "10002"},
                {"cloudCount", phones.size()},
                {"upIds", ""},
                {"createTime", at},
                {"shiftMobile", mobile},
                {"phones", std::move(phones)}};
}

// Phones of a transfer, the first with the icon the stand-in serves, the second with a blank one.
Json phones(int count) {
    // Numbering starts at 1, so phones(12) yields ids 190001 to 190012, names ending 101 to 112
    // and codes C1 to C12; odd numbers get the icon path, even ones a two-space blank.
    Json list = Json::array();
    for (int i = 1; i <= count; ++i) {
        list.push_back(Json{{"id", std::to_string(190000 + i)},
                            {"upName", "转出-" + std::to_string(100 + i)},
                            {"upIcon", i % 2 == 1 ? "/icons/transfer_phone.svg" : "  "},
                            {"upCode", "C" + std::to_string(i)}});
    }
    return list;
}

// Clicks 10 pixels inside the left edge of the section, at half the header height.
// sectionViewportPosition is measured in viewport coordinates, which is why the click goes to the
// header's viewport rather than the header widget.
void clickHeader(RecordTableView* view, int section) {
    QHeaderView* header = view->table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
}

}  // namespace

// The transfer records page and the phones of one transfer against the service stand-in.
class TransferRecordsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    std::unique_ptr<DevicesTransferRecordsDataSource> source_;
    DevicesTransferRecords* page_ = nullptr;

    DeviceState& b() { return *bench_; }

    // Replaces the whole area instead of appending, so the page sees exactly the given transfers;
    // an empty list leaves an empty array.
    void serveTransfers(const QList<Json>& transfers) {
        b().server.state().withArea("transfers", [&](Json& area) {
            area = Json::array();
            for (const Json& t : transfers) area.push_back(t);
        });
    }

    // Builds a fresh data source and page on each call, with the page parented to the test window
    // and inset by 20 pixels on every side. QTRY_COMPARE returns from its enclosing function when
    // it fails, and a bare return does not compile in a function that returns a pointer, so the
    // wait runs inside a void lambda.
    RecordTableView* openPage() {
        source_ = std::make_unique<DevicesTransferRecordsDataSource>();
        page_ = new DevicesTransferRecords(source_.get(), b().window.get());
        page_->setGeometry(b().window->rect().adjusted(20, 20, -20, -20));
        page_->show();
        RecordTableView* view = page_->tableView();
        [&] { QTRY_COMPARE(view->controller()->phase(), RecordTableController::Phase::ready); }();
        return view;
    }

    // Finds the column by key, so tests do not depend on column order, and returns the display
    // text of the cell.
    static QString cell(RecordTableView* view, int row, const QString& key) {
        return view->model()->index(row, view->model()->columnOf(key)).data().toString();
    }
    // Collects the display text of one column over the rows the model holds, which is the current
    // page only.
    static QStringList column(RecordTableView* view, const QString& key) {
        QStringList out;
        for (int row = 0; row < view->model()->rowCount(); ++row) out << cell(view, row, key);
        return out;
    }
    // Counts every request to the path recorded since the bench was last set up.
    std::size_t requests(const std::string& path) { return b().server.recorder().requests(path).size(); }
    // Keys sent without a value map to empty strings. When nothing was sent the map is empty, so
    // operator[] on it yields "" for any key.
    std::map<std::string, std::string> lastQuery(const std::string& path) {
        std::map<std::string, std::string> out;
        const auto sent = b().server.recorder().requests(path);
        if (sent.empty()) return out;
        for (const auto& item : sent.back().query) out[item.key] = item.value.value_or("");
        return out;
    }

    // The detail dialog of the record in `row`, opened by a click on its count and loaded.
    RecordPhonesDialog* openDetail(RecordTableView* view, int row) {
        // Clicking the center of the count cell's visual rect is what opens the detail dialog.
        const QModelIndex count = view->model()->index(row, view->model()->columnOf(u"cloudCount"_s));
        QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {},
                          view->table()->visualRect(count).center());
        RecordPhonesDialog* dialog = nullptr;
        // The void lambda serves the same purpose as in openPage. value(0) is null while no dialog
        // is visible, so the first wait keeps polling until one appears; the second then waits for
        // the dialog's own table to load.
        [&] {
            QTRY_VERIFY((dialog = test_support::visible<RecordPhonesDialog>(*b().window).value(0)));
            QTRY_COMPARE(dialog->tableView()->controller()->phase(), RecordTableController::Phase::ready);
        }();
        return dialog;
    }

  private slots:
    // One bench serves the whole case; setUp and tearDown reset it around each test.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void init() {
        b().setUp();
        // Fixed window size; pages are then inset from its rect.
        b().window->resize(1300, 800);
    }
    // The page holds a raw pointer to source_, so it must go first. page_ is nulled so that a
    // later cleanup without a page deletes a null pointer, which does nothing.
    void cleanup() {
        delete page_;
        page_ = nullptr;
        source_.reset();
        b().tearDown();
    }
    void cleanupTestCase() { bench_.reset(); }

    // The demo account's 25 transfers at 10 a page: the third page asks for it and shows the last 5.
    void pagesOfTheDemoRecords() {
        // The first load asks for page 1 with 10 rows, sort type 3 and an empty filter.
        RecordTableView* view = openPage();
        auto query = lastQuery(kRecordsPath);
        QCOMPARE(query["filterKey"], "");
        QCOMPARE(query["pageNum"], "1");
        QCOMPARE(query["pageSize"], "10");
        QCOMPARE(query["sortType"], "3");
        // The model holds only the current page's 10 rows, while the controller reports the total
        // of 25.
        QCOMPARE(view->model()->rowCount(), 10);
        QCOMPARE(view->controller()->rowCount(), 25);
        // navigateToPage takes a zero-based index, so 2 is the third page and is sent as pageNum
        // "3"; 25 rows at 10 a page leave 5 on it.
        view->pager()->paginator()->navigateToPage(2);
        QTRY_COMPARE(lastQuery(kRecordsPath)["pageNum"], "3");
        QTRY_COMPARE(view->model()->rowCount(), 5);
        // Newest first: the oldest transfer ends the last page.
        QCOMPARE(cell(view, 4, u"shiftNo"_s).right(4), u"7001"_s);
        // The count is shown with a unit suffix, not as a bare number.
        QCOMPARE(cell(view, 4, u"cloudCount"_s), u"1台"_s);
        // The mobile number is masked, keeping only its first three and last four digits.
        QCOMPARE(cell(view, 4, u"shiftMobile"_s), u"139****9000"_s);
    }

    // Pictures of the demo account's records and of the phones of its newest transfer.
    void picturesOfTheDemoRecords() {
        RecordTableView* view = openPage();
        // Saves an image of the window under the given name; the detail dialog is then opened from
        // the first, newest row.
        QVERIFY(test_support::keepPicture(*b().window, u"transfer_records.png"_s));
        openDetail(view, 0);
        QVERIFY(test_support::keepPicture(*b().window, u"transfer_record_phones.png"_s));
    }

    // A header sorts the loaded page by the raw values, ascending then descending, without a request; the
    // account shows masked but sorts by what it hides, the time by its date.
    void headerTapsSortThePage_data() {
        // In the account row, 1231111999 and 1232222000 mask to "123****999" and "123****000".
        // Ascending raw digits put ...1111999 first, which is the reverse of the order of the
        // masked text, so this row tells the two apart.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("ascending");
        QTest::newRow("account") << u"shiftMobile"_s << QStringList{u"123****999"_s, u"123****000"_s};
        QTest::newRow("time") << u"createTime"_s
                              << QStringList{u"2024-03-09 08:00:00"_s, u"2024-11-01 08:00:00"_s};
    }
    void headerTapsSortThePage() {
        QFETCH(QString, key);
        QFETCH(QStringList, ascending);
        // Served oldest first, so the page shows them newest first.
        serveTransfers({transfer("8001", "1232222000", "2024-03-09 08:00:00", phones(1)),
                        transfer("8002", "1231111999", "2024-11-01 08:00:00", phones(1))});
        RecordTableView* view = openPage();
        // The newer transfer, ZY8002, comes first although it was served second.
        QCOMPARE(column(view, u"shiftNo"_s), (QStringList{u"ZY8002"_s, u"ZY8001"_s}));
        // Snapshot of the request count; the final check proves that neither click fetched again.
        const std::size_t asked = requests(kRecordsPath);
        clickHeader(view, view->model()->columnOf(key));
        QTRY_COMPARE(column(view, key), ascending);
        // After the first click, the clicked column's sort indicator is the ascending picture.
        QCOMPARE(view->model()->sortPicture(view->model()->columnOf(key)), record_table::sortAscPicture);
        // A second click on the same header flips to descending; the expected list is reversed in
        // place to match.
        clickHeader(view, view->model()->columnOf(key));
        std::reverse(ascending.begin(), ascending.end());
        QTRY_COMPARE(column(view, key), ascending);
        QCOMPARE(requests(kRecordsPath), asked);
    }

    // The running number counts the rows of each answer: it restarts on page 2 and after a sort; a phone
    // with an icon shows it before its name, one with a blank address none.
    void detailNumbersEachAnswer() {
        // A single transfer with 12 phones, so the detail list spans two pages of 10.
        serveTransfers({transfer("8001", "13900139000", "2024-03-09 08:00:00", phones(12))});
        RecordTableView* view = openPage();
        RecordPhonesDialog* dialog = openDetail(view, 0);
        RecordTableView* detail = dialog->tableView();
        QCOMPARE(lastQuery(kDetailPath)["cloudShiftId"], "8001");
        QCOMPARE(lastQuery(kDetailPath)["pageNum"], "1");
        QCOMPARE(dialog->options().title, u"转移云手机列表"_s);
        // The running number starts at 1 on the first page.
        QCOMPARE(column(detail, RecordPhonesDialog::sequenceKey).mid(0, 3),
                 (QStringList{u"1"_s, u"2"_s, u"3"_s}));
        QCOMPARE(cell(detail, 0, u"upName"_s), u"转出-101"_s);
        QCOMPARE(cell(detail, 0, u"upCode"_s), u"C1"_s);
        const int name = detail->model()->columnOf(u"upName"_s);
        // The icon arrives asynchronously, hence the wait; once there, it is scaled to 20 pixels
        // high.
        QTRY_VERIFY(!detail->model()->index(0, name).data(Qt::DecorationRole).value<QPixmap>().isNull());
        QCOMPARE(detail->model()->index(0, name).data(Qt::DecorationRole).value<QPixmap>().height(), 20);
        // The second phone's blank icon address gives no decoration at all, not an empty picture.
        QVERIFY(detail->model()->index(1, name).data(Qt::DecorationRole).isNull());

        // Index 1 is the second page, sent as pageNum "2"; 12 phones at 10 a page leave C11 and
        // C12.
        detail->pager()->paginator()->navigateToPage(1);
        QTRY_COMPARE(lastQuery(kDetailPath)["pageNum"], "2");
        QTRY_COMPARE(column(detail, u"upCode"_s), (QStringList{u"C11"_s, u"C12"_s}));
        // Numbering restarts at 1 on page 2 instead of continuing from 11.
        QCOMPARE(column(detail, RecordPhonesDialog::sequenceKey), (QStringList{u"1"_s, u"2"_s}));
        // Two clicks on the name column sort ascending, then descending, so the name ending 112
        // comes before the one ending 111.
        clickHeader(detail, name);
        clickHeader(detail, name);
        QTRY_COMPARE(column(detail, u"upCode"_s), (QStringList{u"C12"_s, u"C11"_s}));
        // After the sort the numbers still read 1 and 2, following row position rather than the
        // phone.
        QCOMPARE(column(detail, RecordPhonesDialog::sequenceKey), (QStringList{u"1"_s, u"2"_s}));
        // The number does not sort.
        QCOMPARE(detail->model()->sortPicture(0), QString());
    }

    // An answer without rows shows the empty view, a refused one the error view, and the retry loads again.
    void emptyAndErrorViews_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("no data") << false;
        QTest::newRow("code 500") << true;
    }
    void emptyAndErrorViews() {
        QFETCH(bool, refused);
        // A refused load answers with code 500 and a message; an empty one is a 200 envelope with
        // no data field at all.
        b().server.script(kRecordsPath, refused ? ScriptedAnswer::envelope(500, "服务繁忙")
                                                : ScriptedAnswer::json(Json{{"code", 200}, {"msg", "ok"}}));
        // The page is built by hand because openPage would wait for the ready phase; here the test
        // waits for the empty or error view instead.
        source_ = std::make_unique<DevicesTransferRecordsDataSource>();
        page_ = new DevicesTransferRecords(source_.get(), b().window.get());
        page_->setGeometry(b().window->rect().adjusted(20, 20, -20, -20));
        page_->show();
        RecordTableView* view = page_->tableView();
        // Waits until either view shows, then checks that it is the one the row expects.
        QTRY_VERIFY(view->emptyView()->isVisible() || view->errorView()->isVisible());
        QCOMPARE(view->errorView()->isVisible(), refused);
        QCOMPARE(view->emptyView()->isVisible(), !refused);
        if (!refused) return;
        // The scripted answer serves only the first load, so the retry gets the default records,
        // 10 of them on the first page.
        QTest::mouseClick(view->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(view->model()->rowCount(), 10);
        QVERIFY(!view->errorView()->isVisible());
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TransferRecordsTest)
#include "transfer_records_test.moc"
