#include "screen/keep_alive/daemon_plan_records.h"
#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/daemon_plan_notifier.h"
#include "screen/commons/tab_buttons.h"
#include "screen/keep_alive/app_daemon_dialog.h"
#include "screen/keep_alive/daemon_plan_create.h"
#include "screen/keep_alive/daemon_plan_dialogs.h"
#include "screen/keep_alive/plan_execution_logs.h"
#include "screen/keep_alive/plan_execution_logs_data_source.h"
#include "support/daemon_plan_harness.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using Action = DaemonPlanRecordsView::Action;
using daemon_plan_harness::clickPage;
using daemon_plan_harness::typeInto;
using namespace Qt::StringLiterals;

namespace {

// Endpoint paths used both to script answers and to count or inspect recorded requests; if they
// differ from what the page sends, scripting has no effect and counts stay at zero.
const std::string kListPath = "/api/guardPlan/getUserGuardPlanList";
const std::string kRenamePath = "/api/guardPlan/updateGuardPlanName";
const std::string kRemovePath = "/api/guardPlan/deleteGuardPlan";
const std::string kPhonesPath = "/api/guardPlan/getGuardPlanDevicePage";

// Clicks 10 pixels to the right of the section's left edge and at half the header height, so the
// click lands inside the section rather than on a boundary; a section at viewport x 200 is clicked
// at (210, height/2). sectionViewportPosition is relative to the header viewport, which is why
// that viewport receives the click.
void clickHeader(RecordTableView* view, int section) {
    QHeaderView* header = view->table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
}

}  // namespace

// The keep-alive plan list over the service stand-in: what a row shows, its four actions, and the
// phones of a plan.
class DaemonPlanRecordsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;

    // Dereferences bench_ without a check, so these helpers are only valid between initTestCase
    // and cleanupTestCase.
    DeviceState& b() { return *bench_; }
    DaemonPlanNotifier& plans() { return daemon_plan::daemonPlanProvider(*b().container); }
    std::size_t requests(const std::string& path) { return b().server.recorder().count(path); }
    std::map<std::string, std::string> lastQuery(const std::string& path) {
        return daemon_plan_harness::lastQuery(b().server.recorder(), path);
    }

    // The keep-alive dialog on its list tab, chosen with a click, with the list loaded.
    DaemonPlanRecords* openList() {
        // The show call is passed to HiDefend::spawn and not awaited here; the checks below poll
        // until the dialog appears.
        HiDefend::spawn(AppDaemonDialog::show(*b().container));
        AppDaemonDialog* dialog = nullptr;
        DaemonPlanRecords* page = nullptr;
        // QVERIFY and QTRY_VERIFY return from a void function on failure, so they run inside an
        // immediately invoked lambda; on failure openList still returns whatever page holds,
        // possibly null, and Qt Test records the failure.
        [&] {
            QTRY_VERIFY((dialog = test_support::visible<AppDaemonDialog>(*b().window).value(0)));
            QTRY_VERIFY(dialog->isReady());
            // The loading overlay must be gone before the tab is clicked, so that the click
            // reaches the tab.
            QTRY_VERIFY(!b().loadingShown());
            QVERIFY(test_support::clickWhereShown(dialog->tabs().at(1)));
            QTRY_VERIFY((page = qobject_cast<DaemonPlanRecords*>(dialog->page())));
            QTRY_VERIFY(!page->isLoading());
        }();
        return page;
    }

    // Linear search by idOf over the loaded plans; it returns -1 when no row matches, which the
    // remove test uses to show that a row is gone, while callers that pass the result to at() need
    // the id to exist.
    static int rowOf(DaemonPlanRecords* page, const QString& id) {
        const QList<Json>& shown = page->model()->plans();
        for (int row = 0; row < shown.size(); ++row)
            if (daemon_plan_records::idOf(shown[row]) == id) return row;
        return -1;
    }

    // Clicks the centre of the rectangle the view reports for that action; an empty rectangle, as
    // for a phone count of 0, yields no button to hit.
    static void clickAction(DaemonPlanRecords* page, int row, Action action) {
        QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {},
                          page->view()->actionRect(row, action).center());
    }

    // Same lambda pattern as openList; it returns null if no dialog of type W becomes visible
    // within the QTRY timeout.
    template <class W>
    W* shownDialog() {
        W* dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = test_support::visible<W>(*b().window).value(0))); }();
        return dialog;
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        // A fixed window size gives the action rectangles, the scroll check and the kept picture
        // the same geometry on every run.
        b().window->resize(1400, 900);
    }
    void cleanup() { b().tearDown(); }

    // Rows of the demo plans: the apps joined as they come, the phone count and the content lines.
    void rowsOfTheDemoPlans_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("apps");
        QTest::addColumn<int>("phones");
        QTest::addColumn<QStringList>("content");
        QTest::newRow("keep-alive only") << u"9001"_s << u"直播助手"_s << 1 << QStringList{u"应用保活"_s};
        // The empty middle name keeps its slot in the joined text, giving two commas in a row; the
        // timer fields appear as loop count and hours, minutes and seconds.
        QTest::newRow("both kinds, an app without a name between two")
            << u"9002"_s << u"直播助手,,商城"_s << 12
            << QStringList{u"应用保活"_s, u"定时重启（循环：3次｜间隔：2时30分15秒）"_s};
        // Missing timer fields show as zeros rather than dropping the restart line.
        QTest::newRow("timed restart without timer fields or phones")
            << u"9003"_s << u"游戏挂机"_s << 0 << QStringList{u"定时重启（循环：0次｜间隔：0时0分0秒）"_s};
    }
    void rowsOfTheDemoPlans() {
        QFETCH(QString, id);
        QFETCH(QString, apps);
        QFETCH(int, phones);
        QFETCH(QStringList, content);
        DaemonPlanRecords* page = openList();
        // Opening the page must cost exactly one list request.
        QCOMPARE(requests(kListPath), 1u);
        QCOMPARE(page->model()->rowCount(), 3);
        // Every id in the data rows must be one of the three demo plans, because a -1 from rowOf
        // would make at() fail.
        const Json& plan = page->model()->plans().at(rowOf(page, id));
        QCOMPARE(daemon_plan_records::appsOf(plan), apps);
        QCOMPARE(daemon_plan_records::phoneCountOf(plan), phones);
        QCOMPARE(daemon_plan_records::contentOf(plan), content);
        // A count of 0 has nothing to click.
        QCOMPARE(page->view()->actionRect(rowOf(page, id), Action::phones).isEmpty(), phones == 0);
    }

    // Any answer but a list leaves nothing under the heading; the code is not looked at.
    void answersThatAreNoList_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("rows");
        QTest::newRow("refused") << 500 << u"null"_s << 0;
        QTest::newRow("a map for data") << 200 << uR"({"id":1})"_s << 0;
        // A list under code 501 still yields a row, while a 500 or a map yields none, so only the
        // shape of data decides the rows.
        QTest::newRow("a list under another code") << 501 << uR"([{"id":1,"planName":"x"}])"_s << 1;
    }
    void answersThatAreNoList() {
        QFETCH(int, code);
        QFETCH(QString, data);
        QFETCH(int, rows);
        // Scripted before openList so that the first list request already receives this answer.
        b().server.script(kListPath, ScriptedAnswer::envelope(code, "", Json::parse(data.toStdString())));
        DaemonPlanRecords* page = openList();
        QCOMPARE(page->model()->rowCount(), rows);
        // The spinner must also be hidden when nothing was listed.
        QVERIFY(!page->spinner()->isVisible());
    }

    void countOpensThePhonesOnlyWhenThereAreSome() {
        DaemonPlanRecords* page = openList();
        const int empty = rowOf(page, u"9003"_s);
        // The phones cell of plan 9003 is located by column, because its action rectangle is empty
        // and clickAction would have nothing to aim at.
        const QRect cell = DaemonPlanRecordsView::columnRect(
            page->view()->visualRect(page->model()->index(empty)), DaemonPlanRecordsView::Column::phones);
        QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {}, cell.center());
        // processEvents lets any dialog the click might open appear first; a QTRY check cannot
        // prove that something stays absent.
        QCoreApplication::processEvents();
        QVERIFY(test_support::visible<PlanDevicesDialog>(*b().window).isEmpty());
        QCOMPARE(requests(kPhonesPath), 0u);

        clickAction(page, rowOf(page, u"9002"_s), Action::phones);
        PlanDevicesDialog* dialog = shownDialog<PlanDevicesDialog>();
        QCOMPARE(dialog->shownTitle(), u"云手机列表"_s);
        QCOMPARE(dialog->size(), QSize(680, 570));
        // Plan 9002 has 12 phones, so the first page at size 10 shows 10 rows.
        QTRY_COMPARE(dialog->tableView()->model()->rowCount(), 10);
        QCOMPARE(lastQuery(kPhonesPath)["planId"], "9002");
    }

    // A page turn asks for its page and drops the sort; a heading sorts the loaded page twice over without
    // a request; the running number counts from 1 on every page.
    void phonesOfAPlan() {
        DaemonPlanRecords* page = openList();
        clickAction(page, rowOf(page, u"9002"_s), Action::phones);
        PlanDevicesDialog* dialog = shownDialog<PlanDevicesDialog>();
        RecordTableView* table = dialog->tableView();
        QTRY_COMPARE(table->controller()->phase(), RecordTableController::Phase::ready);
        // Collects the display text of one column down every loaded row, in display order.
        const auto column = [&](const QString& key) {
            QStringList out;
            const int at = table->model()->columnOf(key);
            for (int row = 0; row < table->model()->rowCount(); ++row)
                out << table->model()->index(row, at).data().toString();
            return out;
        };
        QCOMPARE(lastQuery(kPhonesPath)["pageNum"], "1");
        QCOMPARE(lastQuery(kPhonesPath)["pageSize"], "10");
        QCOMPARE(column(RecordPhonesDialog::sequenceKey).first(), u"1"_s);
        QCOMPARE(column(RecordPhonesDialog::sequenceKey).last(), u"10"_s);
        QCOMPARE(column(u"cloudName"_s).first(), u"斑马云-035"_s);
        QCOMPARE(column(u"productCode"_s).first(), u"ZEB100285"_s);
        // Only the AlignLeft bit is tested, since other alignment bits such as a vertical one may
        // also be set.
        QCOMPARE(table->model()
                         ->headerData(table->model()->columnOf(u"cloudName"_s), Qt::Horizontal,
                                      Qt::TextAlignmentRole)
                         .toInt() &
                     Qt::AlignLeft,
                 int(Qt::AlignLeft));

        // Request count taken before sorting, to show that sorting a heading sends no request.
        const std::size_t asked = requests(kPhonesPath);
        const QStringList names = column(u"cloudName"_s);
        QStringList ascending = names;
        // The expected orders come from QString's operator<, so the view's sort must agree with
        // plain code-unit order for these names.
        std::sort(ascending.begin(), ascending.end());
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        // The first click sorts ascending and the second descending.
        clickHeader(table, table->model()->columnOf(u"cloudName"_s));
        QTRY_COMPARE(column(u"cloudName"_s), ascending);
        clickHeader(table, table->model()->columnOf(u"cloudName"_s));
        QTRY_COMPARE(column(u"cloudName"_s), descending);
        QCOMPARE(requests(kPhonesPath), asked);
        // After a descending sort the top row still shows 1, so the running number follows display
        // position rather than moving with its row.
        QCOMPARE(column(RecordPhonesDialog::sequenceKey).first(), u"1"_s);

        // Page index 1 is the second page, sent as pageNum 2; 12 phones at 10 per page leave 2
        // rows.
        QVERIFY(clickPage(table->pager(), 1));
        QTRY_COMPARE(requests(kPhonesPath), asked + 1);
        QTRY_COMPARE(lastQuery(kPhonesPath)["pageNum"], "2");
        QTRY_COMPARE(table->model()->rowCount(), 2);
        // Turning the page clears the sort column.
        QCOMPARE(table->controller()->source()->sortColumn(), std::nullopt);
        QCOMPARE(column(RecordPhonesDialog::sequenceKey), (QStringList{u"1"_s, u"2"_s}));

        // A click outside does not close it; its cross does.
        test_support::clickAt(*b().window, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(dialog->isVisible());
        QVERIFY(test_support::clickWhereShown(dialog->closeButton()));
        QTRY_VERIFY(test_support::visible<PlanDevicesDialog>(*b().window).isEmpty());
    }

    // "编辑" loads the whole plan into the editor page.
    void editOpensTheEditor() {
        DaemonPlanRecords* page = openList();
        clickAction(page, rowOf(page, u"9002"_s), Action::edit);
        QTRY_COMPARE(plans().state().activePageKey(), std::optional(u"saveDaemonPlan"_s));
        QCOMPARE(plans().state().id, std::optional(u"9002"_s));
        // The kinds and the app keys are compared as ordered lists, so their order is part of what
        // is checked.
        QCOMPARE(plans().state().plans.keys(), (QList<DaemonType>{DaemonType::daemon, DaemonType::restart}));
        QCOMPARE(plans().state().apps.keys(), (QStringList{u"com.example.live"_s, u"com.example.shop"_s}));
        AppDaemonDialog* dialog = test_support::visible<AppDaemonDialog>(*b().window).value(0);
        QTRY_VERIFY(qobject_cast<DaemonPlanCreate*>(dialog->page()));
    }

    // The name is taken as typed; an empty one, or a plan without an id, cannot be confirmed.
    void rename_data() {
        QTest::addColumn<bool>("withId");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        // A name of only spaces is accepted, so the name is not trimmed before validation.
        QTest::newRow("spaces") << true << u"   "_s << true;
        QTest::newRow("markup stays text") << true << u"<b>新计划</b>"_s << true;
        QTest::newRow("emptied") << true << u""_s << false;
        QTest::newRow("a plan without id") << false << u"新计划"_s << false;
    }
    void rename() {
        QFETCH(bool, withId);
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        if (!withId) {
            // The plan without an id is appended to the server's plan area before the list loads,
            // so it becomes the last row.
            b().server.state().withArea("plans", [](Json& area) {
                area["plans"].push_back(
                    Json{{"userId", "10001"}, {"planName", "无编号"}, {"isKeepAlive", 1}});
            });
        }
        DaemonPlanRecords* page = openList();
        const int row = withId ? rowOf(page, u"9001"_s) : page->model()->rowCount() - 1;
        clickAction(page, row, Action::rename);
        DaemonPlanRename* dialog = shownDialog<DaemonPlanRename>();
        QCOMPARE(dialog->shownTitle(), u"计划重命名"_s);
        QTRY_COMPARE(dialog->nameField()->text(), withId ? u"保活计划1"_s : u"无编号"_s);
        // Before typing, confirm is enabled only for a plan that has an id.
        QTRY_COMPARE(dialog->confirmButton()->isEnabled(), withId);
        typeInto(dialog->nameField(), typed);
        QCOMPARE(dialog->confirmButton()->isEnabled(), enabled);
        // An error text appears only for an empty name; spaces produce none.
        QCOMPARE(dialog->nameField()->errorText(), typed.isEmpty() ? u"计划名称不能为空"_s : QString());
        if (!enabled) {
            // Clicking a disabled confirm button must send nothing; processEvents flushes any
            // queued handling before the count is read.
            QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
            QCoreApplication::processEvents();
            QCOMPARE(requests(kRenamePath), 0u);
            return;
        }
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(test_support::visible<DaemonPlanRename>(*b().window).isEmpty());
        const auto sent = b().server.recorder().last(kRenamePath);
        QVERIFY(sent && sent->json);
        // Comparing the serialized bodies checks the exact request, including that the id is sent
        // as a string.
        QCOMPARE(QString::fromStdString(sent->json->dump()),
                 QString::fromStdString(Json{{"id", "9001"}, {"planName", typed.toStdString()}}.dump()));
        // The shown log records loading and toast messages with their kind as a prefix.
        QVERIFY(b().shown.contains(u"loading 正在保存守护计划..."_s));
        QVERIFY(b().shown.contains(u"toast 保存成功"_s));
        // A successful rename triggers a second list request; the test waits for it and for
        // loading to end before reading the new name.
        QTRY_COMPARE(requests(kListPath), 2u);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(daemon_plan_records::nameOf(page->model()->plans().at(rowOf(page, u"9001"_s))), typed);
    }

    void refusedRenameKeepsTheDialog() {
        DaemonPlanRecords* page = openList();
        // Scripted after openList, so the list loads normally and only the rename is refused; the
        // service's message is then shown as a toast.
        b().server.script(kRenamePath, ScriptedAnswer::envelope(500, "名称重复"));
        clickAction(page, rowOf(page, u"9001"_s), Action::rename);
        DaemonPlanRename* dialog = shownDialog<DaemonPlanRename>();
        QTRY_VERIFY(dialog->confirmButton()->isEnabled());
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(b().shown.contains(u"toast 名称重复"_s));
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(dialog->isVisible());
        // After a refused rename the dialog stays open and the list is not fetched again.
        QCOMPARE(requests(kListPath), 1u);
    }

    // "删除" asks first; a delete that went through fetches the list again, a refused one does not.
    void remove_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("toast");
        QTest::newRow("confirmed") << true << false << u"删除成功"_s;
        QTest::newRow("refused") << true << true << u"计划执行中"_s;
        QTest::newRow("cancelled") << false << false << QString();
    }
    void remove() {
        QFETCH(bool, confirm);
        QFETCH(bool, refused);
        QFETCH(QString, toast);
        // Scripting only the remove path leaves the list answer at its demo data.
        if (refused) b().server.script(kRemovePath, ScriptedAnswer::envelope(500, "计划执行中"));
        DaemonPlanRecords* page = openList();
        clickAction(page, rowOf(page, u"9002"_s), Action::remove);
        DaemonPlanRemove* ask = shownDialog<DaemonPlanRemove>();
        QCOMPARE(ask->messageLabel()->text(), u"一旦删除，计划数据将无法找回，是否删除该计划?"_s);
        QVERIFY(test_support::clickWhereShown(confirm ? ask->confirmButton() : ask->cancelButton()));
        // The question dialog closes on both confirm and cancel.
        QTRY_VERIFY(test_support::visible<DaemonPlanRemove>(*b().window).isEmpty());
        if (!confirm) {
            QCoreApplication::processEvents();
            QCOMPARE(requests(kRemovePath), 0u);
            return;
        }
        QTRY_VERIFY(b().shown.contains(u"toast "_s + toast));
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(b().shown.contains(u"loading 正在保存守护计划..."_s));
        QCOMPARE(lastQuery(kRemovePath)["planId"], "9002");
        if (refused) {
            // A refused delete sends no second list request, and all three rows stay.
            QCOMPARE(requests(kListPath), 1u);
            QCOMPARE(page->model()->rowCount(), 3);
            return;
        }
        QTRY_COMPARE(requests(kListPath), 2u);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->model()->rowCount(), 2);
        // rowOf returning -1 shows that plan 9002 is no longer listed.
        QCOMPARE(rowOf(page, u"9002"_s), -1);
    }

    void logsOpenFromTheRow() {
        DaemonPlanRecords* page = openList();
        clickAction(page, rowOf(page, u"9002"_s), Action::logs);
        DaemonPlanExecutionLogs* logs = shownDialog<DaemonPlanExecutionLogs>();
        // The logs dialog is bound to the id of the row that was clicked.
        QCOMPARE(logs->dataSource()->planId(), u"9002"_s);
        QCOMPARE(logs->logsBox()->shownTitle(), u"运行日志"_s);
    }

    // Sixty plans are sixty rows of one view, not sixty widgets.
    void manyPlansInOneView() {
        // 57 added plans plus the 3 demo plans give 60 rows.
        b().server.state().addManyPlans(57);
        DaemonPlanRecords* page = openList();
        QCOMPARE(page->model()->rowCount(), 60);
        // Fewer than 20 child widgets for 60 rows shows that rows are painted by the view, not
        // built as widgets.
        QVERIFY(page->view()->findChildren<QWidget*>().size() < 20);
        page->view()->scrollToBottom();
        const QModelIndex last = page->model()->index(59);
        // After scrolling to the bottom, the last row's rectangle must overlap the visible
        // viewport.
        QVERIFY(page->view()->viewport()->rect().intersects(page->view()->visualRect(last)));
        // Row 59 is checked by name, so the list must keep the order in which the server returns
        // the plans.
        QCOMPARE(daemon_plan_records::nameOf(page->model()->plans().at(59)), u"plan-6000056"_s);
    }

    // A picture for a person to judge: the list of the demo plans.
    void pictureOfTheList() {
        DaemonPlanRecords* page = openList();
        QCOMPARE(page->model()->rowCount(), 3);
        // keepPicture saves the window as an image for a person to review; the test only checks
        // that saving succeeded.
        QVERIFY(test_support::keepPicture(*b().window, u"daemon_plan_records.png"_s));
    }
};

// The moc include is needed because the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(DaemonPlanRecordsTest)
#include "daemon_plan_records_test.moc"
