#include "commons/async/hi_defend.h"
#include "commons/state/debouncer.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/record_table.h"
#include "provider/daemon_plan_notifier.h"
#include "screen/keep_alive/daemon_palette.h"
#include "screen/keep_alive/daemon_plan_dialogs.h"
#include "screen/keep_alive/plan_execution_logs.h"
#include "screen/keep_alive/plan_execution_logs_data_source.h"
#include "support/daemon_plan_harness.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using CardAction = DaemonPlanExecutionLogs::CardAction;
using daemon_plan_harness::clickPage;
using namespace Qt::StringLiterals;

namespace {

const std::string kPagePath = "/api/guardPlan/getGuardPlanLogPage";
const std::string kDetailPath = "/api/guardPlan/getGuardPlanLogDetailList";
const std::string kDeletePath = "/api/guardPlan/deleteLogs";

}  // namespace

// The run logs of a keep-alive plan over the service stand-in: the paged cards, deleting one, and the
// detail panel beside them.
class DaemonPlanRunLogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Result of the show() coroutine: empty while the dialog is open, then the bool it finished
    // with. open() resets it, so a value always belongs to the latest dialog.
    std::optional<bool> closed_;

    DeviceState& b() { return *bench_; }
    DaemonPlanNotifier& plans() { return daemon_plan::daemonPlanProvider(*b().container); }
    // Number of requests to path the recorder has seen since setUp, so a comparison with 1u means
    // exactly one.
    std::size_t requests(const std::string& path) { return b().server.recorder().count(path); }
    // Query parameters of the most recent request to path, keyed by name with text values; tests
    // read entries such as pageNum with operator[].
    std::map<std::string, std::string> lastQuery(const std::string& path) {
        return daemon_plan_harness::lastQuery(b().server.recorder(), path);
    }
    QString lastBody(const std::string& path) {
        return daemon_plan_harness::lastBody(b().server.recorder(), path);
    }

    // The logs of a plan as the stand-in keeps them, changed by `change`.
    template <class Fn>
    void changeLogs(Fn&& change) {
        b().server.state().withArea("plans", [&](Json& area) { change(area["logs"]); });
    }

    // Passing waitLoaded as false lets a test inspect a dialog whose first load fails and so never
    // reaches ready.
    DaemonPlanExecutionLogs* open(const QString& planId = u"9002"_s, bool waitLoaded = true) {
        closed_.reset();
        // The coroutine lambda takes the show() task and a pointer to closed_, and writes closed_
        // once that task finishes. Spawning it lets the test keep going while the dialog is open.
        HiDefend::spawn([](QCoro::Task<bool> shown, std::optional<bool>* closed) -> QCoro::Task<> {
            *closed = co_await std::move(shown);
        }(DaemonPlanExecutionLogs::show(*b().container, planId), &closed_));
        DaemonPlanExecutionLogs* dialog = nullptr;
        // QTRY_VERIFY and QTRY_COMPARE end in a bare return on failure, which cannot compile in a
        // function that returns a pointer. The immediately called void lambda gives them a place
        // to return from.
        [&] {
            // The double parentheses make the assignment the checked expression. value(0) yields
            // nullptr while no visible dialog exists, so the macro keeps polling until one shows.
            QTRY_VERIFY((dialog = test_support::visible<DaemonPlanExecutionLogs>(*b().window).value(0)));
            if (waitLoaded)
                QTRY_COMPARE(dialog->table()->controller()->phase(), RecordTableController::Phase::ready);
        }();
        return dialog;
    }

    // row counts from the top of the current page. The click lands in viewport coordinates, which
    // is the space cardActionRect reports in.
    static void clickCard(DaemonPlanExecutionLogs* dialog, int row, CardAction action) {
        QTest::mouseClick(dialog->table()->table()->viewport(), Qt::LeftButton, {},
                          dialog->cardActionRect(row, action).center());
    }

    // Ids of the rows the controller holds for the shown page, in display order.
    static QStringList shownLogIds(DaemonPlanExecutionLogs* dialog) {
        QStringList ids;
        for (const Json& row : dialog->table()->controller()->rows())
            ids << record_table::textOf(row, u"id"_s);
        return ids;
    }

    // Returns the panel only after it exists, is visible and its spinner has gone, so the detail
    // answer has arrived and the model holds its entries.
    DaemonPlanExecutionDetails* detailsOf(DaemonPlanExecutionLogs* dialog) {
        [&] {
            QTRY_VERIFY(dialog->detailsBox() && dialog->detailsBox()->isVisible());
            QTRY_VERIFY(!dialog->detailsBox()->spinner()->isVisible());
        }();
        return dialog->detailsBox();
    }

    // Sends the keys one at a time to the field's editor, so every key passes through the
    // debouncer.
    void typeSearch(DaemonPlanExecutionDetails* details, const QString& keys) {
        QTest::keyClicks(details->searchField()->editor(), keys);
    }
    // Waits until the debouncer holds no pending action under the dialog's search tag, meaning the
    // typed keyword has been sent or dropped.
    void waitForSearch() {
        QTRY_VERIFY(!Debouncer::instance().isPending(DaemonPlanExecutionLogs::searchTag));
    }

  private Q_SLOTS:
    // One bench serves the whole test case; init and cleanup reset it around every slot.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        // Wide enough for the 600-pixel logs box, the 2-pixel gap and the 400-pixel detail panel:
        // 600 + 2 + 400 = 1002, within 1400.
        b().window->resize(1400, 900);
    }
    void cleanup() { b().tearDown(); }

    void freshDialogAsksForThePageOfFive() {
        DaemonPlanExecutionLogs* dialog = open();
        QCOMPARE(requests(kPagePath), 1u);
        auto query = lastQuery(kPagePath);
        QCOMPARE(query["planId"], "9002");
        QCOMPARE(query["pageNum"], "1");
        QCOMPARE(query["pageSize"], "5");
        QCOMPARE(dialog->table()->model()->rowCount(), 5);
        QCOMPARE(dialog->table()->controller()->rowCount(), 23);
        QCOMPARE(dialog->logsBox()->size(), QSize(600, 600));
        QVERIFY(!dialog->detailsBox());
        QCOMPARE(dialog->table()->controller()->rowsPerPage(), 5);
    }

    // A refused first page shows the notice and the error view; the retry asks for page 1 again.
    void failedFirstLoad_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("notice");
        QTest::newRow("with a message") << u"  服务繁忙 "_s << u"获取守护计划执行日志失败：服务繁忙"_s;
        QTest::newRow("without one") << u""_s << u"获取守护计划执行日志失败"_s;
    }
    void failedFirstLoad() {
        QFETCH(QString, message);
        QFETCH(QString, notice);
        // The retry below reaches ready, so this scripted refusal answers only the first request
        // to the page path.
        b().server.script(kPagePath, ScriptedAnswer::envelope(500, message.toStdString()));
        DaemonPlanExecutionLogs* dialog = open(u"9002"_s, false);
        RecordTableView* table = dialog->table();
        QTRY_VERIFY(table->errorView()->isVisible());
        QVERIFY(b().shown.contains(u"notice "_s + notice));
        // isFirstLoad stays true after the failed first load and turns false once the retried load
        // succeeds.
        QVERIFY(dialog->dataSource()->isFirstLoad());
        QVERIFY(test_support::clickWhereShown(table->retryButton()));
        QTRY_COMPARE(table->controller()->phase(), RecordTableController::Phase::ready);
        QCOMPARE(requests(kPagePath), 2u);
        QCOMPARE(lastQuery(kPagePath)["pageNum"], "1");
        QVERIFY(!dialog->dataSource()->isFirstLoad());
    }

    // At 10 per page the 23 logs fill pages of 10, 10 and 3, so page 3 shows 3 rows. clickPage
    // with 2 leads to pageNum 3, so its index counts from zero.
    void thirdPageOfTen() {
        DaemonPlanExecutionLogs* dialog = open();
        RecordTableView* table = dialog->table();
        QComboBox* sizes = table->pager()->pageSizeBox();
        QCOMPARE(sizes->currentText(), u"5条/页"_s);
        // The next size, chosen with the keyboard.
        QTest::keyClick(sizes, Qt::Key_Down);
        QCOMPARE(sizes->currentText(), u"10条/页"_s);
        QTRY_COMPARE(table->model()->rowCount(), 10);
        QCOMPARE(lastQuery(kPagePath)["pageSize"], "10");
        QVERIFY(clickPage(table->pager(), 2));
        QTRY_COMPARE(lastQuery(kPagePath)["pageNum"], "3");
        QTRY_COMPARE(table->model()->rowCount(), 3);
    }

    // Deleting the only log of the last page leaves that page empty, so the table goes back to page 1.
    void deletingTheOnlyLogOfTheLastPage() {
        // Erasing the first two of the 23 logs leaves 21, and index 20 is then the last one. At 5
        // per page, 21 = 4 × 5 + 1, so it sits alone on page 5. Its name carries markup so the
        // confirm text can be checked for plain-text display.
        changeLogs([](Json& logs) {
            logs.erase(logs.begin(), logs.begin() + 2);
            logs.at(20)["logName"] = "<b>夜间重启</b>";
        });
        DaemonPlanExecutionLogs* dialog = open();
        RecordTableView* table = dialog->table();
        QCOMPARE(table->controller()->rowCount(), 21);
        // Pager index 4 is page 5.
        QVERIFY(clickPage(table->pager(), 4));
        QTRY_COMPARE(lastQuery(kPagePath)["pageNum"], "5");
        QTRY_COMPARE(table->model()->rowCount(), 1);
        const QString id = shownLogIds(dialog).first();
        const QString name = record_table::textOf(table->controller()->rows().first(), u"logName"_s);
        clickCard(dialog, 0, CardAction::remove);
        DaemonPlanRemove* ask = nullptr;
        QTRY_VERIFY((ask = test_support::visible<DaemonPlanRemove>(*b().window).value(0)));
        QCOMPARE(name, u"<b>夜间重启</b>"_s);
        // The confirm message quotes the name with its markup characters unchanged, which
        // PlainText keeps from being rendered.
        QCOMPARE(ask->messageLabel()->text(), u"正在删除记录\""_s + name + u"\"，确认删除吗？"_s);
        QCOMPARE(ask->messageLabel()->textFormat(), Qt::PlainText);
        QVERIFY(test_support::clickWhereShown(ask->confirmButton()));
        QTRY_VERIFY(b().shown.contains(u"toast 删除成功"_s));
        // The delete body names the shown log's id as the only element of guardPlanLogIds.
        QCOMPARE(lastBody(kDeletePath), uR"({"guardPlanLogIds":[")"_s + id + uR"("]})"_s);
        // The loading notice was shown while saving and, as checked at the end, is hidden again
        // once the reload settles.
        QVERIFY(b().shown.contains(u"loading 正在保存守护计划..."_s));
        // After the delete, 20 logs remain and fill exactly 4 pages, so page 5 would be empty and
        // the table reloads page 1 with 5 rows.
        QTRY_COMPARE(lastQuery(kPagePath)["pageNum"], "1");
        QTRY_COMPARE(table->controller()->phase(), RecordTableController::Phase::ready);
        QCOMPARE(table->controller()->rowCount(), 20);
        QCOMPARE(table->model()->rowCount(), 5);
        QTRY_VERIFY(!b().loadingShown());
    }

    // Cancelling sends nothing; a refused delete shows its message and loads nothing again.
    void deleteNotDone_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("refused") << true;
    }
    void deleteNotDone() {
        QFETCH(bool, confirm);
        // The delete path refuses in both rows; the cancelled row never reaches it.
        b().server.script(kDeletePath, ScriptedAnswer::envelope(500, "日志不存在"));
        DaemonPlanExecutionLogs* dialog = open();
        clickCard(dialog, 1, CardAction::remove);
        DaemonPlanRemove* ask = nullptr;
        QTRY_VERIFY((ask = test_support::visible<DaemonPlanRemove>(*b().window).value(0)));
        QVERIFY(test_support::clickWhereShown(confirm ? ask->confirmButton() : ask->cancelButton()));
        // The confirm dialog closes after either button.
        QTRY_VERIFY(test_support::visible<DaemonPlanRemove>(*b().window).isEmpty());
        if (confirm) {
            QTRY_VERIFY(b().shown.contains(u"toast 日志不存在"_s));
            QTRY_VERIFY(!b().loadingShown());
        }
        // Runs pending events so any request a reaction would send is counted before the
        // comparisons.
        QCoreApplication::processEvents();
        QCOMPARE(requests(kDeletePath), confirm ? 1u : 0u);
        // Still a single page request: neither cancelling nor a refused delete reloads the table.
        QCOMPARE(requests(kPagePath), 1u);
        QCOMPARE(dialog->table()->model()->rowCount(), 5);
    }

    // A log without id can neither be deleted nor opened.
    void logWithoutId() {
        changeLogs([](Json& logs) { logs.front().erase("id"); });
        DaemonPlanExecutionLogs* dialog = open();
        clickCard(dialog, 0, CardAction::remove);
        clickCard(dialog, 0, CardAction::details);
        // Gives any reaction to the two clicks a chance to run before asserting that none
        // happened.
        QCoreApplication::processEvents();
        QVERIFY(test_support::visible<DaemonPlanRemove>(*b().window).isEmpty());
        QVERIFY(!dialog->detailsBox());
        QCOMPARE(requests(kDetailPath), 0u);
    }

    // What "查看明细" sends: the log, the keyword and its type, JSON null when the log has none.
    void detailRequest_data() {
        // typed picks whether the first log keeps its operationType. body is the exact detail
        // request: the log id 9123, an empty productCode since no keyword is typed, and the type,
        // or null when erased.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("body");
        QTest::newRow("keep-alive log")
            << true << uR"({"logId":"9123","productCode":"","operationType":1})"_s;
        QTest::newRow("log without type")
            << false << uR"({"logId":"9123","productCode":"","operationType":null})"_s;
    }
    void detailRequest() {
        QFETCH(bool, typed);
        QFETCH(QString, body);
        if (!typed) changeLogs([](Json& logs) { logs.front().erase("operationType"); });
        DaemonPlanExecutionLogs* dialog = open();
        clickCard(dialog, 0, CardAction::details);
        DaemonPlanExecutionDetails* details = detailsOf(dialog);
        QCOMPARE(details->shownTitle(), u"明细记录"_s);
        QCOMPARE(details->size(), QSize(400, 600));
        // The panel starts 2 pixels to the right of what QRect::right() reports for the logs box.
        QCOMPARE(details->x() - dialog->logsBox()->geometry().right(), 2);
        QCOMPARE(lastBody(kDetailPath), body);
        // The notifier keeps the id of the log whose details are open.
        QCOMPARE(plans().state().detailLogId, std::optional(u"9123"_s));
        // The same log again changes nothing, unless its type is none the state could keep.
        clickCard(dialog, 0, CardAction::details);
        QCoreApplication::processEvents();
        // With type 1 the repeated click matches the held state and sends nothing. Without a type
        // the state publishes again and the dialog asks again, making 2. QTRY_COMPARE gives that
        // second request time to arrive.
        QTRY_COMPARE(requests(kDetailPath), typed ? 1u : 2u);
    }

    // The package row only for keep-alive, the description only for a failure; colours by status.
    void detailCards() {
        DaemonPlanExecutionLogs* dialog = open();
        clickCard(dialog, 0, CardAction::details);
        DaemonPlanExecutionDetails* details = detailsOf(dialog);
        QList<QStringList> labels;
        QSet<int> statuses;
        // Each entry's lines are device, package and result, plus a description when status is 2.
        // The result line and the last line take the status colour: 1 is succeeded, 2 is failed,
        // anything else the other colour.
        for (const DaemonRunDetail& entry : details->model()->entries()) {
            const auto lines = DaemonPlanExecutionDetailsModel::linesOf(entry);
            QStringList shown;
            for (const auto& line : lines) shown << line.label;
            const int status = entry.status->get<int>();
            statuses << status;
            const QColor colour = status == 1   ? daemon_palette::succeeded
                                  : status == 2 ? daemon_palette::failed
                                                : daemon_palette::otherStatus;
            QStringList expected{u"对应设备："_s, u"包名："_s, u"执行结果："_s};
            if (status == 2) expected << u"描述："_s;
            QCOMPARE(shown, expected);
            QCOMPARE(lines.at(2).colour, colour);
            QCOMPARE(lines.back().colour, colour);
        }
        // The first log's details hold statuses 1, 2 and 3, so each colour branch above is
        // exercised.
        QCOMPARE(statuses, (QSet<int>{1, 2, 3}));

        clickCard(dialog, 1, CardAction::details);
        // Waits until the notifier holds type 2 of the second log, so the panel read next belongs
        // to that log and not to the first one.
        QTRY_COMPARE(plans().state().detailLogType, std::optional(2));
        details = detailsOf(dialog);
        // A non-empty list makes the loop below check something; none of the second log's lines is
        // a package row.
        QTRY_VERIFY(!details->model()->entries().isEmpty());
        for (const DaemonRunDetail& entry : details->model()->entries()) {
            for (const auto& line : DaemonPlanExecutionDetailsModel::linesOf(entry))
                QVERIFY(line.label != u"包名：");
        }
        // Keeps a picture of the window with the logs box and the detail panel side by side.
        QVERIFY(test_support::keepPicture(*b().window, u"daemon_plan_run_logs.png"_s));
    }

    // Three keys within the debounce make one request with the whole text; typing back to the stored
    // keyword makes none.
    void searchIsDebounced() {
        DaemonPlanExecutionLogs* dialog = open();
        clickCard(dialog, 0, CardAction::details);
        DaemonPlanExecutionDetails* details = detailsOf(dialog);
        QCOMPARE(requests(kDetailPath), 1u);
        // Three keys inside one debounce window yield one request carrying the whole text, ZEB.
        typeSearch(details, u"ZEB"_s);
        waitForSearch();
        QTRY_COMPARE(requests(kDetailPath), 2u);
        QCOMPARE(lastBody(kDetailPath), uR"({"logId":"9123","productCode":"ZEB","operationType":1})"_s);
        QCOMPARE(dialog->keyword(), u"ZEB"_s);
        // X followed by Backspace returns the text to ZEB, the keyword already sent, so no third
        // request goes out.
        typeSearch(details, u"X"_s);
        QTest::keyClick(details->searchField()->editor(), Qt::Key_Backspace);
        waitForSearch();
        QCoreApplication::processEvents();
        QCOMPARE(requests(kDetailPath), 2u);
    }

    // Closing the panel clears the keyword, so the next panel's empty field searches for nothing.
    void closingThePanelClearsTheKeyword() {
        DaemonPlanExecutionLogs* dialog = open();
        clickCard(dialog, 0, CardAction::details);
        typeSearch(detailsOf(dialog), u"ZEB100285"_s);
        waitForSearch();
        QTRY_COMPARE(dialog->keyword(), u"ZEB100285"_s);
        // Closing the panel also clears showExecutionDetails and detailLogId in the notifier.
        QVERIFY(test_support::clickWhereShown(dialog->detailsBox()->closeButton()));
        QTRY_VERIFY(!dialog->detailsBox());
        QCOMPARE(plans().state().showExecutionDetails, false);
        QCOMPARE(plans().state().detailLogId, std::nullopt);
        // Card 2 opens a new panel whose field starts empty, and its request carries an empty
        // productCode.
        clickCard(dialog, 2, CardAction::details);
        DaemonPlanExecutionDetails* details = detailsOf(dialog);
        QCOMPARE(details->searchField()->text(), QString());
        QVERIFY(lastBody(kDetailPath).contains(uR"("productCode":"")"_s));
    }

    // The answer of an earlier request that arrives after a later one is dropped.
    void onlyTheNewestDetailAnswerShows() {
        DaemonPlanExecutionLogs* dialog = open();
        // Counts each time details reach the panel.
        QSignalSpy answered(dialog, &DaemonPlanExecutionLogs::detailsShown);
        // Detail answers are held back by 1500 ms, so the second click is sent while the first
        // answer is still pending.
        b().server.script(kDetailPath, ScriptedAnswer::delayed(std::chrono::milliseconds(1500)));
        clickCard(dialog, 0, CardAction::details);
        QTRY_COMPARE(requests(kDetailPath), 1u);
        clickCard(dialog, 1, CardAction::details);
        QTRY_COMPARE(answered.count(), 1);
        // detailsAnswered counts answers received, including a dropped one. Waiting for 2 makes
        // sure the earlier answer has arrived before checking that it was not shown.
        QTRY_COMPARE(dialog->detailsAnswered(), 2);
        const QList<DaemonRunDetail> entries = dialog->detailsBox()->model()->entries();
        QVERIFY(!entries.isEmpty());
        // Every shown entry has operation type 2, so the entries belong to the second log.
        for (const DaemonRunDetail& entry : entries) QCOMPARE(entry.operationType->get<int>(), 2);
        // Still one after both answers have arrived: the earlier one emitted nothing.
        QCOMPARE(answered.count(), 1);
    }

    void closeCrossClosesWithFalse() {
        DaemonPlanExecutionLogs* dialog = open();
        clickCard(dialog, 0, CardAction::details);
        detailsOf(dialog);
        // The logs box's close cross makes show() finish with false and clears the notifier's
        // detail fields.
        QVERIFY(test_support::clickWhereShown(dialog->logsBox()->closeButton()));
        QTRY_COMPARE(closed_, std::optional(false));
        QCOMPARE(plans().state().showExecutionDetails, false);
        QCOMPARE(plans().state().detailLogId, std::nullopt);
    }
};

// QTEST_MAIN builds the application and runs the private slots. The moc include is needed because
// Q_OBJECT is declared in this source file.
QTEST_MAIN(DaemonPlanRunLogsTest)
#include "daemon_plan_run_logs_test.moc"
