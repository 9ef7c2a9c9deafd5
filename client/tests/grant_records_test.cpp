/*
 * Tests the grant records page and its add-time and end-grant dialogs through a DeviceState bench
 * whose server serves a "grants" area and records every request. Each test seeds grants with
 * serveGrants and opens the page on a record kind with openPage, which waits for the table
 * controller to reach ready. It then acts by clicking and typing, and checks the last records
 * query, the model's cells, button states and the bodies of recorded requests. init sets up the
 * bench without the service only for endWordings, and cleanup deletes the page before its data
 * source and then tears the bench down.
 */
#include "commons/state/debouncer.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "screen/grants/auth_time_confirmation_dialogs.h"
#include "screen/grants/devices_auth_records.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

// Path of the list requests that recordRequests and lastQuery read; the other endpoints are named
// inline where they are scripted or checked.
const std::string kRecordsPath = "/api/userProduct/authorizeRecordV2PC";
// grant() puts these two ids on either side of a grant, swapping them when the grant is received.
const char* const kDemoId = "10001";
const char* const kPartnerId = "10002";

// Seconds precision, so any duration the page derives from these fields works on whole seconds.
std::string timeText(const QDateTime& at) {
    return at.toString(u"yyyy-MM-dd HH:mm:ss"_s).toStdString();
}

// A current grant made by the demo account, or received when `received`.
Json grant(int n, bool received = false, const QDateTime& created = QDateTime::currentDateTime().addDays(-1),
           const QDateTime& ends = QDateTime::currentDateTime().addDays(3)) {
    // The id is 6000 + n, so grant(1) is "6001" as addTimeInput's body expects, and productName
    // ends in n, so grant(6) gives "云手机-6". authEndTime is always 30 days past the moment of the
    // call, whatever `created` and `ends` are; durationsAndMasks expects such a row's endDuration
    // to start with "29天".
    return Json{{"createTime", timeText(created)},
                {"updateTime", timeText(created)},
                {"id", std::to_string(6000 + n)},
                {"authId", received ? kPartnerId : kDemoId},
                {"authMobile", received ? "13900139000" : "13800138000"},
                {"authedId", received ? kDemoId : kPartnerId},
                {"authedMobile", received ? "13800138000" : "13900139000"},
                {"endTime", timeText(ends)},
                {"repayTime", nullptr},
                {"authEndTime", timeText(QDateTime::currentDateTime().addDays(30))},
                {"hour", 24},
                {"productId", std::to_string(100001 + n)},
                {"status", 1},
                {"productName", "云手机-" + std::to_string(n)},
                {"productType", "ARM-8核"}};
}

// Clicks the widget's centre in its own coordinates. A null widget fails the check, and the
// QVERIFY returns only from this helper.
void click(QWidget* widget) {
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

// Saves the whole window as an image under the path test_support gives for `name`; an empty grab
// or a failed save fails the check.
void keepPicture(QWidget& window, const QString& name) {
    const QImage picture = window.grab().toImage();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(test_support::screenshotPath(name)));
}

}  // namespace

// The grant records page and its two dialogs against the service stand-in.
class GrantRecordsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // The page keeps a raw pointer to this source, so cleanup deletes page_ first and only then
    // resets source_.
    std::unique_ptr<DevicesAuthRecordsDataSource> source_;
    // Parented to the bench window but deleted explicitly in cleanup, so each test starts without
    // a leftover page.
    DevicesAuthRecords* page_ = nullptr;

    DeviceState& b() { return *bench_; }

    // Replaces the whole area rather than appending, so each test sees only its own grants, in the
    // order given.
    void serveGrants(const QList<Json>& grants) {
        b().server.state().withArea("grants", [&](Json& area) {
            area = Json::array();
            for (const Json& g : grants) area.push_back(g);
        });
    }

    // The page on a kind, shown in the window and loaded.
    DevicesAuthRecords* openPage(int recordType = 1) {
        // A record type of 1 gives current grants and -1 ended ones, as the query checks in
        // queryOfEachTable show.
        source_ = std::make_unique<DevicesAuthRecordsDataSource>(recordType);
        page_ = new DevicesAuthRecords(*b().container, source_.get(), b().window.get());
        // Inset 20 px on each side of the 1400×800 window set in init.
        page_->setGeometry(b().window->rect().adjusted(20, 20, -20, -20));
        page_->show();
        // QTRY_COMPARE returns on failure and cannot return from a function that gives back a
        // pointer, so it runs inside a void lambda; on a timeout the failure is recorded and page_
        // is still returned.
        [&] {
            QTRY_COMPARE(page_->tableView()->controller()->phase(), RecordTableController::Phase::ready);
        }();
        return page_;
    }

    RecordTableModel* model() { return page_->tableView()->model(); }
    // Looks the column up by key. A key with no column gives an invalid index, whose data converts
    // to an empty string.
    QString cell(int row, const QString& key) {
        return model()->index(row, model()->columnOf(key)).data().toString();
    }
    std::vector<standin::Request> recordRequests() { return b().server.recorder().requests(kRecordsPath); }
    // operator[] yields "" both when there has been no request and when the key was not sent, so
    // the two cases cannot be told apart here.
    std::string queryValue(const std::string& key) { return lastQuery()[key]; }
    // Reads only the newest request on kRecordsPath. A key sent without a value maps to "", and a
    // repeated key keeps its last value.
    std::map<std::string, std::string> lastQuery() {
        std::map<std::string, std::string> out;
        const auto requests = recordRequests();
        if (requests.empty()) return out;
        for (const auto& item : requests.back().query) out[item.key] = item.value.value_or("");
        return out;
    }
    // Clicks the centre of the row's first cell in viewport coordinates, which is the tick box on
    // current grants.
    void clickRowBox(int row) {
        QTableView* table = page_->tableView()->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(model()->index(row, 0)).center());
    }
    // `button` indexes the buttons in the operation cell: these tests open the add-time dialog
    // with 0 and the end-grant confirmation with 1.
    void clickRowButton(int row, int button) {
        const QModelIndex index = model()->index(row, model()->columnOf(u"operation"_s));
        QVERIFY(test_support::clickCellButton(*page_->tableView(), index, button));
    }
    // Returns the first visible widget of type W in the window, or null when there is none,
    // because value(0) on an empty list gives the default.
    template <class W>
    W* shown() {
        return test_support::visible<W>(*b().window).value(0);
    }

  private slots:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    // endWordings only calls the static wordingOf, so it needs no served data.
    void init() {
        // The confirmation's wordings are derived without the service.
        if (test_client::currentTestIsOneOf({"endWordings"}))
            b().setUpWithoutService();
        else
            b().setUp();
        b().window->resize(1400, 800);
    }
    // Deleting the page before the source is reset keeps the page from ever holding a dangling
    // pointer to it.
    void cleanup() {
        delete page_;
        page_ = nullptr;
        source_.reset();
        b().tearDown();
    }
    void cleanupTestCase() { bench_.reset(); }

    // Expected query per table: a record type of 1 or -1 becomes status "1" or "-1", and the made
    // or received direction (authType 0 or 1) becomes type "1" or "2".
    void queryOfEachTable_data() {
        QTest::addColumn<int>("recordType");
        QTest::addColumn<int>("authType");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::newRow("current, made") << 1 << 0 << u"1"_s << u"1"_s;
        QTest::newRow("current, received") << 1 << 1 << u"2"_s << u"1"_s;
        QTest::newRow("ended, made") << -1 << 0 << u"1"_s << u"-1"_s;
        QTest::newRow("ended, received") << -1 << 1 << u"2"_s << u"-1"_s;
    }
    void queryOfEachTable() {
        QFETCH(int, recordType);
        QFETCH(int, authType);
        QFETCH(QString, type);
        QFETCH(QString, status);
        serveGrants({grant(1)});
        openPage(recordType);
        // Switching to the received tab reloads, so the test waits for both the source's direction
        // and the ready phase before reading the newest query.
        if (authType == 1) {
            click(page_->directionTab(1));
            QTRY_COMPARE(source_->authType(), 1);
            QTRY_COMPARE(page_->tableView()->controller()->phase(), RecordTableController::Phase::ready);
        }
        auto query = lastQuery();
        QCOMPARE(QString::fromStdString(query["type"]), type);
        QCOMPARE(QString::fromStdString(query["status"]), status);
        // Pages are numbered from 1 in the query and default to 10 rows; sortType is always "3"
        // here.
        QCOMPARE(query["sortType"], "3");
        QCOMPARE(query["pageNum"], "1");
        QCOMPARE(query["pageSize"], "10");
        // Check boxes and row actions only on current grants.
        QCOMPARE(model()->hasCheckColumn(), recordType == 1);
        QCOMPARE(model()->columnOf(u"operation"_s) >= 0, recordType == 1);
        QCOMPARE(page_->allButton()->isVisible(), recordType == 1);
    }

    // Page 3 of 20 asks for it; a change of direction or search, or of kind, starts again from page 1, and
    // the pager follows.
    void pagingAndStartingOver() {
        // 65 made grants and 3 received ones, so a page of 20 has full pages to move between and
        // the received side has exactly 3 rows.
        QList<Json> grants;
        for (int i = 0; i < 65; ++i) grants << grant(i);
        for (int i = 0; i < 3; ++i) grants << grant(100 + i, true);
        serveGrants(grants);
        openPage();
        QComboBox* sizes = page_->tableView()->pager()->pageSizeBox();
        sizes->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only on user interaction, so the
        // test emits it to make the pager apply 20 rows.
        Q_EMIT sizes->activated(1);
        QTRY_COMPARE(queryValue("pageSize"), "20");
        // The paginator counts from 0, so index 2 asks for pageNum "3", which covers rows 41 to 60
        // of the 65, giving 20 rows.
        page_->tableView()->pager()->paginator()->navigateToPage(2);
        QTRY_COMPARE(queryValue("pageNum"), "3");
        QTRY_COMPARE(model()->rowCount(), 20);

        // Changing direction must reset to the first page: the query carries pageNum "1" and the
        // pager shows index 0.
        click(page_->directionTab(1));
        QTRY_COMPARE(queryValue("type"), "2");
        QCOMPARE(queryValue("pageNum"), "1");
        QTRY_COMPARE(page_->tableView()->pager()->currentPage(), 0);
        QTRY_COMPARE(model()->rowCount(), 3);

        click(page_->directionTab(0));
        QTRY_COMPARE(model()->rowCount(), 20);
        page_->tableView()->pager()->paginator()->navigateToPage(1);
        QTRY_COMPARE(queryValue("pageNum"), "2");
        // The typed keyword reaches the query only after the debounce, and it too restarts from
        // pageNum "1".
        QTest::keyClicks(page_->searchField()->editor(), u"10006"_s);
        QTRY_COMPARE(queryValue("filterKey"), "10006");
        QCOMPARE(queryValue("pageNum"), "1");
        QTRY_COMPARE(page_->tableView()->pager()->currentPage(), 0);

        page_->tableView()->pager()->paginator()->navigateToPage(0);
        // Switching to ended grants sends status "-1" and starts again from page 1.
        source_->refresh(-1);
        QTRY_COMPARE(queryValue("status"), "-1");
        QCOMPARE(queryValue("pageNum"), "1");
    }

    void typingBurstSendsOneRequest() {
        serveGrants({grant(1), grant(2)});
        openPage();
        const auto before = recordRequests().size();
        QTest::keyClicks(page_->searchField()->editor(), u"13900"_s);
        // Five keystrokes must produce exactly one request once the debounce fires.
        QTRY_COMPARE(recordRequests().size(), before + 1);
        // Waits until nothing is pending under the page's filter tag, then counts again, so a late
        // second request would fail the test.
        QTRY_VERIFY(!Debouncer::instance().isPending(DevicesAuthRecords::filterTag));
        QCOMPARE(recordRequests().size(), before + 1);
        QCOMPARE(queryValue("filterKey"), "13900");
        QCOMPARE(page_->searchField()->editor()->placeholderText(), u"请输入被授权账号或云手机名称"_s);
    }

    void durationsAndMasks() {
        const QDateTime start = QDateTime::currentDateTime().addDays(-10);
        const QDateTime now = QDateTime::currentDateTime();
        // Worked durations: 3 days 5 hours shows "3天5小时", exactly 2 days shows "2天" without hours,
        // and 90 minutes shows "1小时30分".
        Json longOne = grant(1, false, start, start.addDays(3).addSecs(5 * 3600));
        Json twoDays = grant(2, false, start, start.addDays(2));
        Json ninety = grant(3, false, start, start.addSecs(90 * 60));
        // Ends 40 min 30 s from now; the expected "0小时40分" drops the seconds.
        Json forty = grant(4, false, now.addSecs(-60), now.addSecs(40 * 60 + 30));
        // Ended 5 minutes ago, so what is left shows as "0小时".
        Json past = grant(5, false, start, now.addSecs(-5 * 60));
        Json broken = grant(6);
        // An unparsable end time leaves both duration cells empty, while other cells such as the
        // name still fill.
        broken["endTime"] = "not a time";
        // Masking: "13900139000" keeps its first 3 and last 4 digits as "139****9000", "abc"
        // becomes "***" and "abcde" becomes "abc**".
        twoDays["authedMobile"] = "abc";
        ninety["authedMobile"] = "abcde";
        serveGrants({longOne, twoDays, ninety, forty, past, broken});
        openPage();
        QTRY_COMPARE(model()->rowCount(), 6);
        // The service lists the newest first.
        QCOMPARE(cell(5, u"authDuration"_s), u"3天5小时"_s);
        QCOMPARE(cell(4, u"authDuration"_s), u"2天"_s);
        QCOMPARE(cell(3, u"authDuration"_s), u"1小时30分"_s);
        QCOMPARE(cell(2, u"authEndDuration"_s), u"0小时40分"_s);
        QCOMPARE(cell(1, u"authEndDuration"_s), u"0小时"_s);
        QCOMPARE(cell(0, u"authDuration"_s), QString());
        QCOMPARE(cell(0, u"authEndDuration"_s), QString());
        QCOMPARE(cell(0, u"productName"_s), u"云手机-6"_s);
        QCOMPARE(cell(5, u"endDuration"_s).left(3), u"29天"_s);
        QCOMPARE(cell(5, u"authedMobile"_s), u"139****9000"_s);
        QCOMPARE(cell(4, u"authedMobile"_s), u"***"_s);
        QCOMPARE(cell(3, u"authedMobile"_s), u"abc**"_s);
    }

    void withoutTotalTheAllButtonIsOff() {
        serveGrants({grant(1)});
        // This answer carries the rows but no total field, and with it the all button stays
        // disabled.
        b().server.script(
            kRecordsPath,
            ScriptedAnswer::json(Json{{"code", 200}, {"msg", "ok"}, {"data", Json::array({grant(1)})}}));
        openPage();
        QCOMPARE(model()->rowCount(), 1);
        QVERIFY(!page_->allButton()->isEnabled());
        QVERIFY(!page_->batchButton()->isEnabled());
        // Ticking a row enables the batch button even without a total.
        clickRowBox(0);
        QVERIFY(page_->batchButton()->isEnabled());
        // After the reload the test expects the all button enabled, with its label for grants
        // made.
        page_->tableView()->controller()->reload();
        QTRY_VERIFY(page_->allButton()->isEnabled());
        QCOMPARE(page_->allButton()->text(), u"全部取消授权"_s);
    }

    void failedLoadKeepsRowsTotalAndTicks() {
        QList<Json> grants;
        // 12 grants at 10 per page: page 1 holds 10 rows and page 2 holds 2.
        for (int i = 0; i < 12; ++i) grants << grant(i);
        serveGrants(grants);
        openPage();
        clickRowBox(0);
        clickRowBox(2);
        // The next list request fails with code 500 so that the move to page 2 shows the error
        // view.
        b().server.script(kRecordsPath, ScriptedAnswer::envelope(500, "busy"));
        page_->tableView()->pager()->paginator()->navigateToPage(1);
        QTRY_VERIFY(page_->tableView()->errorView()->isVisible());
        // The failure keeps the last total, the 10 loaded rows and both ticks.
        QCOMPARE(source_->total(), 12);
        QCOMPARE(source_->data().size(), 10);
        QCOMPARE(source_->selectedCount(), 2);
        click(page_->tableView()->retryButton());
        // The retry asks for pageNum "2" again and gets the remaining 2 of the 12 rows.
        QTRY_COMPARE(model()->rowCount(), 2);
        QCOMPARE(queryValue("pageNum"), "2");
    }

    // A row's "取消授权" and the batch button end grants through the confirmation; on true the ticks go and
    // the page reloads, and the phones were reloaded before the dialog closed.
    void endingGrants() {
        // Ids 6001 to 6003, listed newest first, so ticking rows 0 and 1 selects 6003 and 6002 in
        // that order.
        serveGrants({grant(1), grant(2), grant(3)});
        openPage();
        clickRowBox(0);
        clickRowBox(1);
        click(page_->batchButton());
        ClearAuthTimeConfirmationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shown<ClearAuthTimeConfirmationDialog>()));
        QCOMPARE(dialog->messageLabel()->text(),
                 u"批量取消授权后，被授权者将无法继续使用对应云手机，请谨慎操作，确认批量取消授权吗？"_s);
        // Clearing the recorder makes index 0 below the batch request sent by the confirm button.
        b().server.recorder().clear();
        click(dialog->confirmButton());
        QTRY_VERIFY(!shown<ClearAuthTimeConfirmationDialog>());
        QTRY_COMPARE(model()->rowCount(), 1);
        QCOMPARE(source_->selectedCount(), 0);
        const auto order = b().server.recorder().requests();
        QCOMPARE(order.at(0).path, "/api/userProduct/cancelAuthorizeBatch");
        QCOMPARE(*order.at(0).json, (Json{{"authIds", Json::array({"6003", "6002"})}}));
        // Index of the first request on a path, or the request count when there is none, so the
        // second check also proves that a records request was sent.
        const auto at = [&](const std::string& path) {
            return std::find_if(order.begin(), order.end(), [&](const auto& r) { return r.path == path; }) -
                   order.begin();
        };
        // The phones list must be reloaded before the records list.
        QVERIFY(at("/api/userProduct/rewShiftList") < at(kRecordsPath));
        QVERIFY(at(kRecordsPath) < qsizetype(order.size()));

        // The last grant, 6001, is ended from its row's second button, which shows the
        // single-grant wording.
        clickRowButton(0, 1);
        QTRY_VERIFY((dialog = shown<ClearAuthTimeConfirmationDialog>()));
        QCOMPARE(dialog->messageLabel()->text(),
                 u"取消授权后，被授权者将无法继续使用该云手机，请谨慎操作，确认取消授权吗？"_s);
        click(dialog->confirmButton());
        QTRY_COMPARE(model()->rowCount(), 0);
        QTRY_VERIFY(page_->tableView()->emptyView()->isVisible());
        QVERIFY(!page_->allButton()->isEnabled());
    }

    void endWordings_data() {
        QTest::addColumn<int>("authType");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("ids");
        QTest::addColumn<QString>("title");
        // Mode 0 gives the single title for one id and the batch title for two, mode 1 gives the
        // batch title even for one id, and mode 2 with no ids gives the all title; the received
        // direction uses its own return wordings.
        QTest::newRow("made, one") << 0 << 0 << 1 << u"确认取消授权"_s;
        QTest::newRow("made, two in mode 0") << 0 << 0 << 2 << u"确认批量取消授权"_s;
        QTest::newRow("made, mode 1") << 0 << 1 << 1 << u"确认批量取消授权"_s;
        QTest::newRow("made, all") << 0 << 2 << 0 << u"确认全部取消授权"_s;
        QTest::newRow("received, one") << 1 << 0 << 1 << u"确认归还云手机"_s;
        QTest::newRow("received, two") << 1 << 0 << 2 << u"确认批量归还云手机"_s;
        QTest::newRow("received, all") << 1 << 2 << 0 << u"确认归还全部云手机"_s;
    }
    void endWordings() {
        QFETCH(int, authType);
        QFETCH(int, mode);
        QFETCH(int, ids);
        QFETCH(QString, title);
        QCOMPARE(ClearAuthTimeConfirmationDialog::wordingOf(authType, mode, ids).title, title);
    }

    // "全部归还" sends only the direction; a refusal keeps the dialog open with its toast.
    void endAllAndRefusal() {
        // Two received grants, so the all button on the received tab must carry its return label.
        serveGrants({grant(1, true), grant(2, true)});
        openPage();
        click(page_->directionTab(1));
        QTRY_COMPARE(model()->rowCount(), 2);
        QCOMPARE(page_->allButton()->text(), u"全部归还"_s);
        // The first cancelAll request is refused with code 500; its message must show as a toast
        // while the dialog stays open.
        b().server.script("/api/userProduct/cancelAll", ScriptedAnswer::envelope(500, "稍后再试"));
        click(page_->allButton());
        ClearAuthTimeConfirmationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shown<ClearAuthTimeConfirmationDialog>()));
        click(dialog->confirmButton());
        QTRY_VERIFY(b().shown.contains(u"toast 稍后再试"_s));
        QVERIFY(shown<ClearAuthTimeConfirmationDialog>());
        // The retry from the same dialog succeeds, and its body carries only the direction, type 2
        // for received.
        b().server.recorder().clear();
        click(dialog->confirmButton());
        QTRY_VERIFY(!shown<ClearAuthTimeConfirmationDialog>());
        QCOMPARE(*b().server.recorder().requests("/api/userProduct/cancelAll").at(0).json,
                 (Json{{"type", 2}}));
        QTRY_COMPARE(model()->rowCount(), 0);
    }

    void addTimeInput_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("hours");
        // Signed whole numbers other than 0 are accepted, so "-3" gives -3 hours; 0, letters and a
        // lone point leave the button disabled and hours() at 0.
        QTest::newRow("five") << u"5"_s << true << 5;
        QTest::newRow("minus three") << u"-3"_s << true << -3;
        QTest::newRow("zero") << u"0"_s << false << 0;
        QTest::newRow("letters") << u"ab"_s << false << 0;
        QTest::newRow("point") << u"."_s << false << 0;
    }
    void addTimeInput() {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        QFETCH(int, hours);
        serveGrants({grant(1)});
        openPage();
        clickRowButton(0, 0);
        AddAuthTimeConfirmationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shown<AddAuthTimeConfirmationDialog>()));
        QCoreApplication::processEvents();  // the field takes its initial text once shown
        // The dialog opens with its confirm button disabled until hours are typed.
        QVERIFY(!dialog->confirmButton()->isEnabled());
        QTest::keyClicks(dialog->hoursField()->editor(), typed);
        QCOMPARE(dialog->confirmButton()->isEnabled(), enabled);
        QCOMPARE(dialog->hours(), hours);
        if (!enabled) return;
        b().server.recorder().clear();
        b().server.script("/api/userProduct/authorizeTime", ScriptedAnswer::envelope(200, "ok"));
        click(dialog->confirmButton());
        QTRY_VERIFY(!shown<AddAuthTimeConfirmationDialog>());
        // The body is an array with one entry: the row's id "6001" and the typed hours.
        QCOMPARE(*b().server.recorder().requests("/api/userProduct/authorizeTime").at(0).json,
                 (Json::array({Json{{"authId", "6001"}, {"time", hours}}})));
        // An added time does not reload the phones; the page reloads.
        QTRY_COMPARE(recordRequests().size(), 1u);
        QCOMPARE(b().server.recorder().count("/api/userProduct/rewShiftList"), 0u);
    }

    // The values of the dialog: what the row had, and "0小时" for nothing left; a refusal keeps the
    // dialog and its input.
    void addTimeValuesAndRefusal() {
        Json ending = grant(1, false, QDateTime::currentDateTime().addDays(-2),
                            QDateTime::currentDateTime().addSecs(-300));
        ending["authEndTime"] = ending["endTime"];
        serveGrants({ending});
        openPage();
        clickRowButton(0, 0);
        AddAuthTimeConfirmationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shown<AddAuthTimeConfirmationDialog>()));
        QCoreApplication::processEvents();  // the field takes its initial text once shown
        QCOMPARE(dialog->values().value(1), u"0小时"_s);
        QCOMPARE(dialog->values().value(2), u"0小时"_s);
        QTest::keyClicks(dialog->hoursField()->editor(), u"7"_s);
        // The refusal must leave the same dialog instance shown, the typed "7" in place and
        // confirm still enabled.
        b().server.script("/api/userProduct/authorizeTime", ScriptedAnswer::envelope(500, "可追加时长不足"));
        click(dialog->confirmButton());
        QTRY_VERIFY(b().shown.contains(u"toast 可追加时长不足"_s));
        // Also requires the loading overlay to be gone after the refusal.
        QTRY_VERIFY(!b().loadingShown());
        QCOMPARE(shown<AddAuthTimeConfirmationDialog>(), dialog);
        QCOMPARE(dialog->hoursField()->text(), u"7"_s);
        QVERIFY(dialog->confirmButton()->isEnabled());
    }

    // Pictures of the demo account's grants for a person to judge: the current ones with a tick, the
    // add-time dialog, the history.
    void screenshots() {
        // Serves nothing itself and uses the bench's own grants, so it needs at least one row.
        openPage();
        QVERIFY(model()->rowCount() > 0);
        clickRowBox(1);
        keepPicture(*b().window, u"grant_records_current.png"_s);
        clickRowButton(0, 0);
        QTRY_VERIFY(shown<AddAuthTimeConfirmationDialog>());
        QCoreApplication::processEvents();
        QTest::keyClicks(shown<AddAuthTimeConfirmationDialog>()->hoursField()->editor(), u"12"_s);
        keepPicture(*b().window, u"grant_records_add_time.png"_s);
        click(shown<AddAuthTimeConfirmationDialog>()->cancelButton());
        QTRY_VERIFY(!shown<AddAuthTimeConfirmationDialog>());
        // Switches to ended grants for the third picture and waits for that load to finish.
        source_->refresh(-1);
        QTRY_COMPARE(page_->tableView()->controller()->phase(), RecordTableController::Phase::ready);
        QTRY_VERIFY(model()->rowCount() > 0);
        keepPicture(*b().window, u"grant_records_history.png"_s);
    }
};

QTEST_MAIN(GrantRecordsTest)
#include "grant_records_test.moc"
