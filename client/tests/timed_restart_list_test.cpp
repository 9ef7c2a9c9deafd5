/*
 * Drives the timed-restart dialog's list page through a DeviceState bench, whose server serves
 * schedules from its "restarts" area, records each request and can be scripted to refuse, delay or
 * drop an answer. init builds a fresh bench for each test and cleanup tears it down, so no
 * schedule, selection or recorded request carries over between tests. openList waits until the
 * first list fetch has answered and the table is ready, then clears the recorded requests and
 * shown messages, so later counts cover only what the test itself triggers. The helpers read cells
 * and row ids, and click checkboxes, operation buttons and headers at their on-screen positions,
 * as a user would.
 */
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "screen/timed_restarts/device_restart_clocking.h"
#include "screen/timed_restarts/device_restart_clocking_list.h"
#include "screen/timed_restarts/devices_restart_clock_detail_dialog.h"
#include "screen/timed_restarts/restartclock_delete_confirmation_dialog.h"
#include "screen/timed_restarts/restartclock_reset_confirmation_dialog.h"
#include "support/picker_dialog_harness.h"
#include "support/screenshot.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::clickWhereShown;
using namespace picker_dialog_harness;
using namespace Qt::StringLiterals;

// Registers ScriptedAnswer and Json as metatypes so that QTest::addColumn and QFETCH can carry
// them as data-driven test columns.
Q_DECLARE_METATYPE(ScriptedAnswer)
Q_DECLARE_METATYPE(Json)

namespace {

// Each path is the key under which the server records requests (for sent and lastQuery) and takes
// scripted answers (for script).
const std::string kListPath = "/api/userProduct/custom/restart/list/v2";
const std::string kChangePath = "/api/userProduct/update/custom/restart";
const std::string kDeletePath = "/api/userProduct/delete/custom/macro";
const std::string kPhonesPath = "/api/userProduct/custom/restart/userProductList";
const std::string kSyncPath = "/api/userProduct/rewShiftList";

// Builds one schedule record, with the same defaults each time, that serveSchedules can put on the
// server; batchNumber follows the id, so schedule("8001") gets "R8001".
Json schedule(const std::string& id, Json changes = Json::object()) {
    Json s{{"id", id},
           {"userId", "10001"},
           {"status", 1},
           {"restartDate", "2024-07-01T06:00:00.000+08:00"},
           {"createDate", "2024-06-20 10:00:00"},
           {"updateDate", nullptr},
           {"batchNumber", "R" + id},
           {"count", 1},
           {"totalNum", 10},
           {"circulateNum", 1},
           {"deviceNum", 1},
           {"hourDate", 1},
           {"minuteDate", 0},
           {"secondDate", 0},
           {"userProductIds", {"100001"}}};
    // update overwrites only the top-level keys that changes holds, so {{"deviceNum", 12}} changes
    // that one field, and a userProductIds array is replaced as a whole.
    s.update(changes);
    return s;
}

}  // namespace

// The schedule list of the timed-restart dialog, its change and delete dialogs and the phones of a
// schedule, against the service stand-in.
class TimedRestartListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Set by openList, or directly in a test that opens the dialog itself; cleanup sets it back to
    // null so that no test sees a page from an earlier bench.
    DeviceRestartClockingList* page_ = nullptr;

    DeviceState& b() { return *bench_; }
    RecordTableView* view() { return page_->tableView(); }
    RecordTableModel* model() { return view()->model(); }
    RestartEventDataSource* source() { return page_->dataSource(); }

    // Replaces the whole "restarts" area, so the next fetch returns exactly these schedules and
    // none of the bench's defaults.
    void serveSchedules(const QList<Json>& schedules) {
        b().server.state().withArea("restarts", [&](Json& area) {
            area = Json::array();
            for (const Json& s : schedules) area.push_back(s);
        });
    }
    // The dialog on its list page, once the list has been fetched.
    DeviceRestartClockingList* openList() {
        // The second argument picks the dialog page; 1 is the list, as toolbarEntriesOpenTheirPage
        // shows.
        HiDefend::spawn(DeviceRestart::show(*b().container, 1));
        DeviceRestart* dialog = shownDialog<DeviceRestart>(*b().window);
        page_ = qobject_cast<DeviceRestartClockingList*>(dialog->page());
        // QVERIFY and QTRY_* leave their function with a bare return on failure, which compiles
        // only in a void function, so the checks sit in a void lambda while openList still returns
        // the page.
        [&] {
            QVERIFY(page_);
            // Waits for exactly one list request: opening the page fetches the list once.
            QTRY_COMPARE(sent(b(), kListPath).size(), 1u);
            QTRY_VERIFY(!b().loadingShown());
            QTRY_COMPARE(view()->controller()->phase(), RecordTableController::Phase::ready);
        }();
        // Forgets the opening fetch and its messages, so that a later sent(b(), kListPath).size()
        // of 1 counts only a refetch the test caused.
        b().server.recorder().clear();
        b().shown.clear();
        return page_;
    }
    // Finds the column by its key rather than by position, and returns the text shown in that row
    // of the current page.
    QString cell(int row, const QString& key) {
        return model()->index(row, model()->columnOf(key)).data().toString();
    }
    // The data source's key for the row, used as the schedule id in delete and change bodies.
    QString idAt(int row) { return source()->rowKeyAt(row); }
    // Gives an empty QString when no loading widget is visible, so a QTRY_COMPARE keeps polling
    // until the overlay appears.
    QString loadingText() {
        const auto shown = test_support::visible<LumoLoadingWidget>(*b().window);
        return shown.isEmpty() ? QString() : shown.first()->text();
    }
    void clickRowBox(int row) {
        QTableView* table = view()->table();
        // Column 0 holds the row's checkbox; the click goes to the cell's centre in viewport
        // coordinates, and QVERIFY fails the test if clickWhereShown reports that the click could
        // not be made.
        QVERIFY(clickWhereShown(table->viewport(), table->visualRect(model()->index(row, 0)).center()));
    }
    // button is the position inside the operation cell: 0 opens the change dialog and 1 the delete
    // dialog, as openReset and rowDeleteUnticksItsRow use them.
    void clickRowButton(int row, int button) {
        const QModelIndex index = model()->index(row, model()->columnOf(u"operation"_s));
        QVERIFY(test_support::clickCellButton(*view(), index, button));
    }
    void clickHeader(RecordTableView* table, int section) {
        QHeaderView* header = table->table()->horizontalHeader();
        // Clicks 10 px inside the section's left edge at half the header's height;
        // sectionViewportPosition follows the current column widths and scrolling.
        QVERIFY(clickWhereShown(header->viewport(),
                                QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2)));
    }
    template <class W>
    W* shown() {
        // value(0) gives a null pointer when no W is visible, so callers can test the result
        // directly.
        return test_support::visible<W>(*b().window).value(0);
    }
    template <class W>
    W* waitFor() {
        W* found = nullptr;
        // The assignment inside QTRY_VERIFY keeps the last widget found; if the wait times out the
        // test fails and found stays null.
        [&] { QTRY_VERIFY((found = shown<W>())); }();
        return found;
    }
    // The change dialog of a row, once its fields have taken their first (empty) texts.
    RestartClockResetConfirmationDialog* openReset(int row) {
        clickRowButton(row, 0);
        auto* dialog = waitFor<RestartClockResetConfirmationDialog>();
        // Lets the dialog set its fields' first texts before the caller types, so the caller's
        // input is not overwritten afterwards.
        QCoreApplication::processEvents();
        return dialog;
    }
    std::map<std::string, std::string> lastQuery(const std::string& path) {
        std::map<std::string, std::string> out;
        const auto requests = sent(b(), path);
        // With no request on that path the map is empty, and indexing it with [] gives "", so a
        // QCOMPARE fails rather than crashes.
        if (requests.empty()) return out;
        // A query item without a value is recorded as an empty string.
        for (const auto& item : requests.back().query) out[item.key] = item.value.value_or("");
        return out;
    }

  private slots:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void init() {
        // The reset's limits are derived without the service.
        if (test_client::currentTestIsOneOf({"resetRoutineLimits"}))
            b().setUpWithoutService();
        else
            b().setUp();
        // A fixed window size keeps the cell and header rectangles, and the saved pictures, the
        // same from run to run.
        b().window->resize(1300, 800);
    }
    void cleanup() {
        page_ = nullptr;
        b().tearDown();
    }
    void cleanupTestCase() { bench_.reset(); }

    // 230 schedules on the service: one request for 200 of them; paging and page sizes ask nothing more,
    // and a new page size shows the first page.
    void atMostTwoHundredFetchedOnce() {
        // Together with the bench's five default schedules this gives 230, more than the 200 one
        // request asks for.
        b().server.state().addManySchedules(225);
        HiDefend::spawn(DeviceRestart::show(*b().container, 1));
        page_ = qobject_cast<DeviceRestartClockingList*>(shownDialog<DeviceRestart>(*b().window)->page());
        // Only 200 rows arrive, because the list request asks for page 1 with pageSize 200.
        QTRY_COMPARE(source()->rows().size(), 200);
        QCOMPARE(lastQuery(kListPath)["pageNum"], "1");
        QCOMPARE(lastQuery(kListPath)["pageSize"], "200");
        QCOMPARE(view()->controller()->rowCount(), 200);
        // The controller holds all 200 rows, while the model shows only one page of 10.
        QCOMPARE(model()->rowCount(), 10);
        // Page indexes start at zero: page 2 starts at row 2 × 10 = 20, and the number column
        // shows 1-based row numbers, so it reads 21.
        view()->pager()->paginator()->navigateToPage(2);
        QTRY_COMPARE(view()->controller()->firstRowIndex(), 20);
        QCOMPARE(cell(0, u"index"_s), u"21"_s);
        QComboBox* sizes = view()->pager()->pageSizeBox();
        sizes->setFocus();
        // Two steps down the page-size box land on 50 here; a new page size goes back to the first
        // page.
        QTest::keyClick(sizes, Qt::Key_Down);
        QTest::keyClick(sizes, Qt::Key_Down);
        QTRY_COMPARE(view()->controller()->rowsPerPage(), 50);
        QCOMPARE(view()->controller()->firstRowIndex(), 0);
        QTRY_COMPARE(model()->rowCount(), 50);
        // Paging and the new page size worked on the 200 rows already fetched, so no new list
        // request was sent.
        QCOMPARE(sent(b(), kListPath).size(), 1u);
    }

    // What a schedule's cells show.
    void cellsOfASchedule_data() {
        QTest::addColumn<Json>("changes");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // A service time in the T, milliseconds and zone form is shown with a space instead of the
        // T and without milliseconds and zone; a 10-character date is shown as it comes.
        QTest::newRow("service time") << Json{{"restartDate", "2024-05-01T08:30:00.000+08:00"}}
                                      << u"restartDate"_s << u"2024-05-01 08:30:00"_s;
        QTest::newRow("10 characters")
            << Json{{"restartDate", "2024-05-01"}} << u"restartDate"_s << u"2024-05-01"_s;
        // 50 hours, 5 minutes and 0 seconds are shown as 2 days (48 h), 2 hours, 5 minutes and 0
        // seconds.
        QTest::newRow("interval") << Json{{"hourDate", 50}, {"minuteDate", 5}, {"secondDate", 0}}
                                  << u"restartInterval"_s << u"2天2时5分0秒"_s;
        // circulateNum over totalNum: 3 of 10 cycles reads "3次/共10次".
        QTest::newRow("cycles") << Json{{"circulateNum", 3}, {"totalNum", 10}} << u"circulateNum"_s
                                << u"3次/共10次"_s;
        QTest::newRow("phones") << Json{{"deviceNum", 12}} << u"deviceNum"_s << u"12台"_s;
        // A null Json means "no change"; cellsOfASchedule turns it into an empty object so the
        // default schedule is served unchanged.
        QTest::newRow("number") << Json() << u"index"_s << u"1"_s;
    }
    void cellsOfASchedule() {
        QFETCH(Json, changes);
        QFETCH(QString, key);
        QFETCH(QString, text);
        serveSchedules({schedule("8001", changes.is_null() ? Json::object() : changes)});
        openList();
        QCOMPARE(cell(0, key), text);
    }

    // Two ticks enable "批量删除"; a confirmed batch delete sends both ids, empties the selection and greys
    // the button again.
    void batchDeleteEmptiesTheSelection() {
        openList();
        LumoTextButton* batch = page_->batchDeleteButton();
        // The batch button stays disabled until at least one row is ticked.
        QVERIFY(!batch->isEnabled());
        clickRowBox(0);
        clickRowBox(1);
        QCOMPARE(page_->selectedCount(), 2);
        QVERIFY(batch->isEnabled());
        QCOMPARE(batch->type(), ButtonType::danger);
        // The ids are read before the delete, because the refetched list has different rows at
        // those positions.
        const QStringList ids{idAt(0), idAt(1)};
        QVERIFY(clickWhereShown(batch));
        auto* dialog = waitFor<RestartClockDeleteConfirmationDialog>();
        QCOMPARE(dialog->options().title, u"确认批量删除"_s);
        QVERIFY(clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(!shown<RestartClockDeleteConfirmationDialog>());
        // The bench's five schedules minus the two deleted leave 3 rows after the refetch.
        QTRY_COMPARE(source()->rows().size(), 3);
        // The body carries both ids in the order the rows were ticked.
        QCOMPARE(*sent(b(), kDeletePath).front().json,
                 (Json{{"ids", Json::array({ids[0].toStdString(), ids[1].toStdString()})}}));
        QCOMPARE(page_->selectedCount(), 0);
        QVERIFY(!batch->isEnabled());
        QTRY_VERIFY(!b().loadingShown());
    }

    // A row's own "删除" unticks only that row.
    void rowDeleteUnticksItsRow() {
        openList();
        // Ticks three rows, so the check below can show that the delete unticks only the deleted
        // one.
        for (int row : {0, 1, 2}) clickRowBox(row);
        const QString gone = idAt(1);
        clickRowButton(1, 1);
        auto* dialog = waitFor<RestartClockDeleteConfirmationDialog>();
        QCOMPARE(dialog->options().title, u"确认删除"_s);
        QCOMPARE(dialog->messageLabel()->text(),
                 u"删除定时任务后，对应云手机会停用定时重启，确认要删除吗？"_s);
        QVERIFY(clickWhereShown(dialog->confirmButton()));
        // One of the five schedules is gone after the refetch.
        QTRY_COMPARE(source()->rows().size(), 4);
        QCOMPARE(*sent(b(), kDeletePath).front().json, (Json{{"ids", Json::array({gone.toStdString()})}}));
        // Of the three ticked rows, the two that were not deleted stay ticked.
        QCOMPARE(page_->selectedCount(), 2);
        QVERIFY(!source()->isSelected(gone));
    }

    // The header box ticks every fetched schedule, not only the shown page.
    void headerBoxCoversEveryFetchedRow() {
        // 40 plus the five defaults make 45 schedules, more than the 10 on the shown page.
        b().server.state().addManySchedules(40);
        openList();
        clickHeader(view(), 0);
        // One header click ticks all 45 fetched rows, and a second click unticks them all.
        QCOMPARE(page_->selectedCount(), 45);
        clickHeader(view(), 0);
        QCOMPARE(page_->selectedCount(), 0);
    }

    // A refused delete says so, and the dialog closes and the list is fetched again all the same.
    void failedDeleteStillFetchesAgain() {
        openList();
        // Scripts a refusal envelope with code 500 and a message for the next delete request.
        b().server.script(kDeletePath, ScriptedAnswer::envelope(500, "任务执行中"));
        clickRowButton(0, 1);
        QVERIFY(clickWhereShown(waitFor<RestartClockDeleteConfirmationDialog>()->confirmButton()));
        QTRY_VERIFY(!shown<RestartClockDeleteConfirmationDialog>());
        // The list is fetched again even though the delete failed.
        QTRY_COMPARE(sent(b(), kListPath).size(), 1u);
        QTRY_VERIFY(!b().loadingShown());
        // The toast puts the service's message after the fixed prefix and ": ".
        QCOMPARE(shownOf(b(), u"toast"_s), QStringList{u"删除重启记录操作失败: 任务执行中"_s});
        // Nothing was deleted, so all five rows remain.
        QCOMPARE(source()->rows().size(), 5);
    }

    // A failed fetch keeps the rows, says why, and leaves no overlay.
    void failedFetchKeepsTheRows_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << ScriptedAnswer::envelope(500, "服务繁忙")
                                 << u"查询定时重启记录失败: 服务繁忙"_s;
        // With an empty message the toast is the prefix alone, without the ": ".
        QTest::newRow("refused without message")
            << ScriptedAnswer::envelope(500, "") << u"查询定时重启记录失败"_s;
    }
    void failedFetchKeepsTheRows() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, toast);
        openList();
        b().server.script(kListPath, answer);
        // Refreshes the list directly, so the scripted refusal answers this fetch and not the
        // opening one.
        HiDefend::spawn(source()->refresh());
        QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{toast});
        QTRY_VERIFY(!b().loadingShown());
        QCOMPARE(model()->rowCount(), 5);
        // The table stays ready and its checkboxes still work after the failure.
        QCOMPARE(view()->controller()->phase(), RecordTableController::Phase::ready);
        clickRowBox(0);
        QCOMPARE(page_->selectedCount(), 1);
    }

    // A refusal whose message runs to megabytes: the toast shows its first lines and "…".
    void aHugeRefusalShowsItsStart() {
        // The bench's toasts go after 30 ms; this one stays to be looked at.
        const ScopedTimings<LumoDialogTimings> lasting(
            {.toastMs = 60000, .noticeMs = 30, .dialogOpenMs = 0, .fadeMs = 0});
        openList();
        std::string message;
        while (message.size() < (5u << 20)) message += "服务繁忙，请稍后再试。";
        b().server.script(kListPath, ScriptedAnswer::envelope(500, message));
        HiDefend::spawn(source()->refresh());
        LumoToastWidget* toast = nullptr;
        // Megabytes take a while to arrive and parse on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT((toast = test_support::visible<LumoToastWidget>(*b().window).value(0)),
                                 60000);
        // shownText gives the toast's text as it is laid out in lines, so the first and last shown
        // lines can be checked.
        const QStringList lines = toast->shownText().lines;
        QVERIFY(lines.size() > 1);
        QVERIFY2(lines.first().startsWith(u"查询定时重启记录失败: 服务繁忙，请稍后再试。"_s),
                 qPrintable(lines.first()));
        // U+2026 is the horizontal ellipsis, which ends the shortened text.
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        // The text kept for the toast is below 5000 characters, even though the message runs to
        // megabytes.
        QVERIFY(toast->text().size() < 5000);
        QTRY_VERIFY(!b().loadingShown());
        QCOMPARE(model()->rowCount(), 5);
    }

    // A service that never answers the phone list: the overlay over the whole window goes once nothing has
    // come for the transport's limit, which no request is without, the failure shows, and the dialog takes
    // clicks again.
    void aSilentServiceLetsGoOfTheWindow() {
        // The default receive limit must be positive and at most 30 s.
        const int limitMs = TransportTimings{}.receiveTimeoutMs;
        QVERIFY2(limitMs > 0 && limitMs <= 30000, qPrintable(QString::number(limitMs)));
        // A 1000 ms receive limit makes the wait below short; the timings change only within this
        // scope.
        const ScopedTimings<TransportTimings> shortened({.connectTimeoutMs = 0, .receiveTimeoutMs = 1000});
        // The sync answer is held back for 2 minutes, well beyond the 1 s receive limit.
        b().server.script(kSyncPath, ScriptedAnswer::delayed(std::chrono::minutes(2)));
        HiDefend::spawn(DeviceRestart::show(*b().container, 1));
        QTRY_COMPARE(loadingText(), u"同步云机数据..."_s);
        QTRY_COMPARE(shownOf(b(), u"notice"_s), QStringList{u"获取云机数据失败"_s});
        QTRY_VERIFY(!b().loadingShown());
        DeviceRestart* dialog = shownDialog<DeviceRestart>(*b().window);
        // Whatever widget is under the dialog's centre must be the dialog or one of its children,
        // so no overlay is left on top to catch clicks.
        QWidget* under = QApplication::widgetAt(dialog->mapToGlobal(dialog->rect().center()));
        QVERIFY(under && (under == dialog || dialog->isAncestorOf(under)));
        // The failed sync is not retried.
        QCOMPARE(sent(b(), kSyncPath).size(), 1u);
    }

    // A phone list with a value of the wrong kind: the toast says so in the user's words, and the reader's
    // detail, which names keys and kinds, goes to the log only.
    void aWronglyKindedPhoneListIsToldInWords() {
        // Puts a number where the first phone's name is expected as a string.
        b().server.state().withArea("devices", [](Json& phones) { phones[0]["name"] = 1714000000; });
        HiDefend::spawn(DeviceRestart::show(*b().container, 1));
        QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{u"云机数据同步失败: 响应数据格式错误"_s});
        // The toast has no Latin letters, so no key names or kinds leak into it.
        QVERIFY(!shownOf(b(), u"toast"_s).first().contains(QRegularExpression(u"[A-Za-z]"_s)));
        // The reader's detail names the path of the bad value, and it appears in the log.
        QVERIFY(test_client::Service::logText().contains(u"data[0].name"_s));
        QTRY_VERIFY(!b().loadingShown());
    }

    // The change dialog's checks, with the fields as a user fills them; nothing is sent.
    void resetRefusals_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("refusal");
        // With every field empty, the cycles check refuses first.
        QTest::newRow("all empty") << QStringList{u""_s, u""_s, u""_s, u""_s} << u"重启次数需大于0"_s;
        // 2 minutes with 5 cycles passes the cycles check and falls below the 3-minute floor.
        QTest::newRow("2 min, 5 cycles")
            << QStringList{u""_s, u"2"_s, u""_s, u"5"_s} << u"重启时间间隔不能小于3分钟"_s;
    }
    void resetRefusals() {
        QFETCH(QStringList, values);
        QFETCH(QString, refusal);
        openList();
        auto* dialog = openReset(0);
        // The change dialog's fields start empty, unlike the settings page's 0 / 3 / 0.
        QCOMPARE(dialog->hoursField()->text(), QString());
        const QList<LumoTextField*> fields{dialog->hoursField(), dialog->minutesField(),
                                           dialog->secondsField(), dialog->cyclesField()};
        for (int i = 0; i < fields.size(); ++i) typeInto(fields[i], values[i]);
        QVERIFY(clickWhereShown(dialog->confirmButton()));
        QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{refusal});
        QCOMPARE(sent(b(), kChangePath).size(), 0u);
        // A refused check leaves the dialog open and sends nothing.
        QVERIFY(shown<RestartClockResetConfirmationDialog>());
    }

    // The routine's own limits, which the capped fields never reach, and its order.
    void resetRoutineLimits_data() {
        QTest::addColumn<QList<qint64>>("values");  // hours, minutes, seconds, cycles
        QTest::addColumn<QString>("refusal");
        QTest::newRow("72 h") << QList<qint64>{72, 0, 0, 0} << u"小时的设置不能超过72小时"_s;
        // Both minutes and seconds are 60 here, and the minutes refusal wins, which shows the
        // order: hours, minutes, seconds, cycles, then the 3-minute floor.
        QTest::newRow("60 min") << QList<qint64>{0, 60, 60, 0} << u"分钟的设置不能超过60分钟"_s;
        QTest::newRow("60 s") << QList<qint64>{0, 1, 60, 0} << u"秒的设置不能大于60秒"_s;
        // 71:59:59 passes the time checks, so the 0 cycles are what is refused.
        QTest::newRow("no cycles") << QList<qint64>{71, 59, 59, 0} << u"重启次数需大于0"_s;
        // 2 min 59 s is 179 s, below the 180 s floor; 3 min (180 s) passes.
        QTest::newRow("2 min 59 s") << QList<qint64>{0, 2, 59, 1} << u"重启时间间隔不能小于3分钟"_s;
        QTest::newRow("3 min") << QList<qint64>{0, 3, 0, 1} << QString();
        QTest::newRow("1 h") << QList<qint64>{1, 0, 0, 99} << QString();
    }
    void resetRoutineLimits() {
        QFETCH(QList<qint64>, values);
        QFETCH(QString, refusal);
        const auto got =
            RestartClockResetConfirmationDialog::refusalOf(values[0], values[1], values[2], values[3]);
        // refusalOf returns nullopt when it accepts, and value_or turns that into the empty
        // QString that the accepted rows expect.
        QCOMPARE(got.value_or(QString()), refusal);
    }

    // An accepted change closes the dialog and leaves no overlay; the list fetched again shows the change.
    void acceptedChangeRefetches() {
        openList();
        const QString id = idAt(0);
        auto* dialog = openReset(0);
        // The seconds field is left empty, and the body sends it as 0.
        typeInto(dialog->hoursField(), u"50"_s);
        typeInto(dialog->minutesField(), u"5"_s);
        typeInto(dialog->cyclesField(), u"8"_s);
        QVERIFY(clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(!shown<RestartClockResetConfirmationDialog>());
        // The body keys come in this fixed order, with the row's id first.
        QCOMPARE(QString::fromStdString(sent(b(), kChangePath).front().body),
                 uR"({"id":"%1","hour":50,"minute":5,"second":0,"circulateNum":8})"_s.arg(id));
        QCOMPARE(shownOf(b(), u"loading"_s).value(0), u"重设定时重启中..."_s);
        // The refetched row shows the new 50 h 5 min as 2 days 2 h 5 min 0 s.
        QTRY_COMPARE(cell(0, u"restartInterval"_s), u"2天2时5分0秒"_s);
        // An accepted change refetches the list exactly once.
        QCOMPARE(sent(b(), kListPath).size(), 1u);
        QVERIFY(!b().loadingShown());
    }

    // A refused change keeps the dialog open with its values.
    void refusedChangeKeepsTheDialog_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("toast");
        // The message is trimmed of spaces at both ends and follows a full-width "：".
        QTest::newRow("refused") << ScriptedAnswer::envelope(500, " 任务已结束  ")
                                 << u"设置失败：任务已结束"_s;
        QTest::newRow("refused without message") << ScriptedAnswer::envelope(500, "") << u"设置失败"_s;
    }
    void refusedChangeKeepsTheDialog() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, toast);
        openList();
        auto* dialog = openReset(0);
        typeInto(dialog->minutesField(), u"10"_s);
        typeInto(dialog->cyclesField(), u"2"_s);
        b().server.script(kChangePath, answer);
        QVERIFY(clickWhereShown(dialog->confirmButton()));
        QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{toast});
        QTRY_VERIFY(!b().loadingShown());
        // The same dialog object is still shown, with the typed minutes kept.
        QCOMPARE(shown<RestartClockResetConfirmationDialog>(), dialog);
        QCOMPARE(dialog->minutesField()->text(), u"10"_s);
        // A refused change does not refetch the list.
        QCOMPARE(sent(b(), kListPath).size(), 0u);
    }

    // The row dialogs close on a click outside them.
    void rowDialogsCloseOnAClickOutside_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("重新设置") << 0;
        QTest::newRow("删除") << 1;
    }
    void rowDialogsCloseOnAClickOutside() {
        QFETCH(int, button);
        openList();
        clickRowButton(0, button);
        QTRY_VERIFY(LumoDialog::isAnyOpen() && (shown<RestartClockResetConfirmationDialog>() ||
                                                shown<RestartClockDeleteConfirmationDialog>()));
        // (5, 5) is the window's top-left corner, outside the row dialog.
        test_support::clickAt(*b().window, QPoint(5, 5));
        QTRY_VERIFY(!shown<RestartClockResetConfirmationDialog>() &&
                    !shown<RestartClockDeleteConfirmationDialog>());
        // Only the row dialog closes; the timed-restart dialog under it stays.
        QVERIFY(shown<DeviceRestart>());
    }

    // The phones of a schedule: the first page of 10, sorting the page without a request, the next page
    // in the service's order with neutral marks, an icon only where the address is not blank.
    void phonesOfASchedule() {
        QStringList phones;
        // Builds the ids 100041 to 100052, twelve phones for one schedule.
        for (int i = 1; i <= 12; ++i) phones << u"1000%1"_s.arg(40 + i);
        Json ids = Json::array();
        for (const QString& p : phones) ids.push_back(p.toStdString());
        serveSchedules({schedule("8001", {{"deviceNum", 12}, {"userProductIds", ids}})});
        openList();
        QTableView* table = view()->table();
        // Clicking a schedule's phone-count cell opens the dialog that lists that schedule's
        // phones.
        QVERIFY(clickWhereShown(
            table->viewport(),
            table->visualRect(model()->index(0, model()->columnOf(u"deviceNum"_s))).center()));
        auto* dialog = waitFor<DevicesRestartClockDetailDialog>();
        RecordTableView* detail = dialog->tableView();
        QTRY_COMPARE(detail->controller()->phase(), RecordTableController::Phase::ready);
        QCOMPARE(dialog->options().title, u"重启云手机列表"_s);
        // macroId carries the schedule's id, and the first request asks for page 1 with 10 phones.
        QCOMPARE(lastQuery(kPhonesPath)["macroId"], "8001");
        QCOMPARE(lastQuery(kPhonesPath)["pageNum"], "1");
        QCOMPARE(lastQuery(kPhonesPath)["pageSize"], "10");
        RecordTableModel* rows = detail->model();
        const auto column = [&](const QString& key) {
            QStringList out;
            for (int r = 0; r < rows->rowCount(); ++r)
                out << rows->index(r, rows->columnOf(key)).data().toString();
            return out;
        };
        QCOMPARE(column(u"upCode"_s).first(), u"BDY100041"_s);
        QCOMPARE(column(u"upName"_s).first(), u"百度云-041"_s);
        const int name = rows->columnOf(u"upName"_s);
        // The first phone's icon may arrive later, so the check waits; the second phone has no
        // decoration.
        QTRY_VERIFY(!rows->index(0, name).data(Qt::DecorationRole).value<QPixmap>().isNull());
        QVERIFY(rows->index(1, name).data(Qt::DecorationRole).isNull());

        // Keeps the served order so that it can be sorted locally and compared.
        const QStringList served = column(u"upName"_s);
        QStringList ascending = served;
        std::sort(ascending.begin(), ascending.end());
        clickHeader(detail, name);
        QTRY_COMPARE(column(u"upName"_s), ascending);
        // A second click on the same header reverses the order.
        clickHeader(detail, name);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QTRY_COMPARE(column(u"upName"_s), descending);
        const int code = rows->columnOf(u"upCode"_s);
        clickHeader(detail, code);
        // Sorting by code ascending gives the same order as names ascending for these phones, and
        // the code column shows the ascending mark.
        QTRY_COMPARE(column(u"upName"_s), ascending);
        QCOMPARE(rows->sortPicture(code), record_table::sortAscPicture);
        // All three sorts worked on the fetched page, without a new phone request.
        QCOMPARE(sent(b(), kPhonesPath).size(), 1u);

        // Index 1 is the second page, requested as pageNum 2; it holds the remaining two phones,
        // 100051 and 100052.
        detail->pager()->paginator()->navigateToPage(1);
        QTRY_COMPARE(lastQuery(kPhonesPath)["pageNum"], "2");
        QTRY_COMPARE(column(u"upCode"_s), (QStringList{u"BDY100051"_s, u"BDY100052"_s}));
        // A new page comes in the service's order, with every sort mark back to none.
        QCOMPARE(rows->sortPicture(name), record_table::sortNonePicture);
        QCOMPARE(rows->sortPicture(code), record_table::sortNonePicture);
        test_support::clickAt(*b().window, QPoint(5, 5));
        QTRY_VERIFY(!shown<DevicesRestartClockDetailDialog>());
    }

    // Pictures of the demo account's schedules, one ticked, and of the change dialog over them.
    void picturesOfTheList() {
        openList();
        clickRowBox(1);
        // Saves a picture of the list with row 1 ticked.
        QVERIFY(test_support::keepPicture(*b().window, u"timed_restart_list.png"_s));
        auto* dialog = openReset(0);
        typeInto(dialog->hoursField(), u"2"_s);
        QVERIFY(test_support::keepPicture(*b().window, u"timed_restart_reset.png"_s));
    }
};

// Generates main(), which builds the application and runs every private slot of the test class as
// a test.
QTEST_MAIN(TimedRestartListTest)
#include "timed_restart_list_test.moc"
