/*
 * Drives the proxy-line manager dialog through the real toolbar, mouse and keyboard against the
 * recorded service, and checks both what the table shows and the JSON bodies the client sends. One
 * DeviceState bench is built once for the whole case, then set up and torn down around each test,
 * with device menus plugged in after setup and released before teardown. Most tests open the
 * manager through openManager, which waits for the table controller's ready phase. They act with
 * clicks and typing, then read the last request body for a path to see which filters and page
 * number went out. Paging moves the controller's first row by ten rows per page.
 */
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "screen/device/device_menu_openers.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/proxy_lines/agent_add_dialogs.h"
#include "screen/proxy_lines/agent_detail_dialog.h"
#include "screen/proxy_lines/agent_services_confirmation_dialogs.h"
#include "screen/proxy_lines/agent_services_table.h"
#include "screen/proxy_lines/bind_agents_to_devices_dialog.h"
#include "screen/proxy_lines/bind_devices_info_dialog.h"
#include "support/picker_dialog_harness.h"
#include "support/proxy_table_harness.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

using picker_dialog_harness::click;
using picker_dialog_harness::typeInto;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

// The list endpoint whose request bodies and counts most checks read.
const std::string kListPath = "/api/proxyServices/ipList";

}  // namespace

// The proxy-line manager "IP列表" over the demo account's forty lines on the service stand-in.
class ProxyManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Registrations from plugDeviceMenus, held for one test and cleared in cleanup before the
    // bench is torn down.
    std::vector<Registration> plugged_;
    DeviceState& b() { return *bench_; }

    // First visible widget of type W in the window; value(0) gives a null pointer when none is
    // shown, so callers can poll it with QTRY_VERIFY or check that a dialog has closed.
    template <class W>
    W* shown() {
        return test_support::visible<W>(*b().window).value(0);
    }
    QStringList toasts() { return picker_dialog_harness::shownOf(b(), u"toast"_s); }
    // Body of the newest request to path, or an empty Json when none was sent or it had no JSON
    // body, so comparing a key with Json() checks that the field was left out.
    Json lastBody(const std::string& path) {
        const auto sent = b().server.recorder().requests(path);
        return sent.empty() ? Json() : sent.back().json.value_or(Json());
    }
    // Tests take this count before an action and then expect exactly one more list request.
    size_t listRequests() { return b().server.recorder().requests(kListPath).size(); }

    // The manager as the toolbar opens it, its first page loaded.
    BindDevicesInfoDialog* openManager() {
        b().container->get<DeviceToolbarPlugs>().openAgentList();
        BindDevicesInfoDialog* dialog = nullptr;
        // The QTRY macros return from the enclosing function on failure, so they run inside a void
        // lambda because openManager itself returns a pointer.
        [&] {
            // The double parentheses assign the found dialog and test it in one polled condition.
            QTRY_VERIFY((dialog = shown<BindDevicesInfoDialog>()));
            QTRY_COMPARE(dialog->tableView()->controller()->phase(), RecordTableController::Phase::ready);
        }();
        return dialog;
    }
    void closeManager(BindDevicesInfoDialog* dialog) {
        QVERIFY(test_support::clickWhereShown(dialog->closeButton()));
        QTRY_VERIFY(!shown<BindDevicesInfoDialog>());
    }
    static void waitLoaded(BindDevicesInfoDialog* dialog) {
        QTRY_COMPARE(dialog->tableView()->controller()->phase(), RecordTableController::Phase::ready);
    }
    // Clicks the first-column cell of a row on the current page, which ticks that row
    // (selectedCount goes from 0 to 1 below).
    static void tick(BindDevicesInfoDialog* dialog, int row) {
        QTableView* table = dialog->tableView()->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 0)).center());
    }
    // With ten rows a page, firstRow 10 shows the second page and 20 the third; the wait covers
    // the reload that the move requests.
    static void moveTo(BindDevicesInfoDialog* dialog, int firstRow) {
        dialog->tableView()->controller()->moveToRow(firstRow);
        waitLoaded(dialog);
    }

  private slots:
    // Built once and reused, with setUp and tearDown giving each test a fresh state.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void init() {
        b().setUp();
        // A fixed size keeps row and header positions, and the saved pictures, the same from run
        // to run.
        b().window->resize(1400, 860);
        plugged_ = device_operations::plugDeviceMenus(*b().container);
    }
    void cleanup() {
        plugged_.clear();
        b().tearDown();
    }
    void cleanupTestCase() { bench_.reset(); }

    // The service has forty lines, the table shows ten, and the first request asks for page 1.
    void opensOnTheDemoLines() {
        auto* dialog = openManager();
        QCOMPARE(dialog->source()->total(), 40);
        QCOMPARE(dialog->tableView()->table()->model()->rowCount(), 10);
        QCOMPARE(lastBody(kListPath)["pageNum"], Json(1));
        test_support::keepPicture(*b().window, u"proxy_manager.png"_s);
    }

    // Reopening after moving to row 20 starts again at row 0 on page 1. A searched remark "east"
    // survives a reopen, while the later typed but unsearched "south" and "10.9" are dropped: the
    // remark field shows "east" again, the host field is empty, and the reload sends remark east
    // and no host.
    void typedButNotSearchedIsForgottenAndPageOneComesBack() {
        auto* dialog = openManager();
        moveTo(dialog, 20);
        closeManager(dialog);
        dialog = openManager();
        QCOMPARE(dialog->tableView()->controller()->firstRowIndex(), 0);
        QCOMPARE(lastBody(kListPath)["pageNum"], Json(1));
        typeInto(dialog->remarkField(), u"east"_s);
        click(dialog->searchButton());
        waitLoaded(dialog);
        QCOMPARE(lastBody(kListPath)["remark"], Json("east"));
        typeInto(dialog->remarkField(), u"south"_s);
        typeInto(dialog->hostField(), u"10.9"_s);
        closeManager(dialog);
        dialog = openManager();
        QCOMPARE(dialog->remarkField()->text(), u"east"_s);
        QCOMPARE(dialog->hostField()->text(), QString());
        QCOMPARE(lastBody(kListPath)["remark"], Json("east"));
        QCOMPARE(lastBody(kListPath)["host"], Json());
    }

    // Ticking row 0 on page two and then searching with unchanged filters still goes back to page
    // one and clears the tick.
    void searchLandsOnPageOneWithNothingTicked() {
        auto* dialog = openManager();
        moveTo(dialog, 10);
        tick(dialog, 0);
        QCOMPARE(dialog->source()->selectedCount(), 1);
        // The same filters as before: still a new first page.
        click(dialog->searchButton());
        waitLoaded(dialog);
        QCOMPARE(dialog->tableView()->controller()->firstRowIndex(), 0);
        QCOMPARE(dialog->source()->selectedCount(), 0);
        QCOMPARE(lastBody(kListPath)["pageNum"], Json(1));
    }

    // The same search is started by the button or by Return in the remark field.
    void enterInAFieldSearchesAsTheButtonDoes_data() {
        QTest::addColumn<bool>("enter");
        QTest::newRow("搜索") << false;
        QTest::newRow("Enter in the remark field") << true;
    }
    void enterInAFieldSearchesAsTheButtonDoes() {
        QFETCH(bool, enter);
        auto* dialog = openManager();
        moveTo(dialog, 20);
        dialog->bindBox()->setFocus();
        // One step down from the default choice; the body below shows it sent as status 0.
        QTest::keyClick(dialog->bindBox(), Qt::Key_Down);  // "已绑定"
        // The padded " east " is expected trimmed to "east" in the request.
        typeInto(dialog->remarkField(), u" east "_s);
        if (enter) {
            QTest::keyClick(dialog->remarkField()->editor(), Qt::Key_Return);
        } else {
            click(dialog->searchButton());
        }
        waitLoaded(dialog);
        const Json body = lastBody(kListPath);
        QCOMPARE(body["status"], Json(0));
        QCOMPARE(body["remark"], Json("east"));
        QCOMPARE(body["pageNum"], Json(1));
        QCOMPARE(dialog->tableView()->controller()->firstRowIndex(), 0);
        // Reset clears both filters: the next body has no status and no remark, and the field is
        // empty.
        click(dialog->resetButton());
        waitLoaded(dialog);
        QCOMPARE(lastBody(kListPath)["status"], Json());
        QCOMPARE(lastBody(kListPath)["remark"], Json());
        QCOMPARE(dialog->remarkField()->text(), QString());
    }

    // Runs the manager's show coroutine directly to see its result. Clicking bind with nothing
    // ticked ends show with false, closes the manager and opens the bind dialog with no proxies
    // chosen. The coroutine lambda takes everything as parameters, not captures, because
    // parameters are copied into the coroutine frame while the temporary lambda is gone after the
    // call. The shared pointers let the frame and the test read the same flags.
    void batchBindWithNothingTicked() {
        auto outcome = std::make_shared<std::optional<bool>>();
        auto done = std::make_shared<bool>(false);
        HiDefend::spawn([](StateContainer& container, std::shared_ptr<std::optional<bool>> out,
                           std::shared_ptr<bool> finished) -> QCoro::Task<> {
            auto shown = BindDevicesInfoDialog::show(container);
            *out = co_await std::move(shown);
            *finished = true;
        }(*b().container, outcome, done));
        BindDevicesInfoDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shown<BindDevicesInfoDialog>()));
        waitLoaded(dialog);
        click(dialog->bindButton());
        // done is set only after the co_await returns, so wait on it before reading the outcome.
        QTRY_VERIFY(*done);
        QCOMPARE(*outcome, std::optional<bool>(false));
        auto* bind = picker_dialog_harness::shownDialog<BindAgentsToDevicesDialog>(*b().window);
        QVERIFY(bind);
        QVERIFY(!shown<BindDevicesInfoDialog>());
        QVERIFY(bind->selectedProxyIds().isEmpty());
    }

    // The bind dialog is opened from the toolbar with an empty device list. Saving one batch proxy
    // from its add menu closes the batch dialog, sends exactly one more list request, reloads the
    // bind table and leaves the bind dialog open.
    void theBindDialogAddsThroughTheAddDialogs() {
        b().container->get<DeviceToolbarPlugs>().openBindAgents(SupplierLine::baiduyun, {});
        auto* bind = picker_dialog_harness::shownDialog<BindAgentsToDevicesDialog>(*b().window);
        QVERIFY(bind);
        QVERIFY(test_support::clickWhereShown(bind->addButton()));
        QTRY_VERIFY(bind->addMenu()->isShowing());
        // Menu entries are told apart only by their label text.
        for (LumoPopupMenuEntry* button : bind->addMenu()->entryButtons()) {
            auto* label = button->findChild<QLabel*>();
            if (label && label->text() == u"添加批量代理") QTest::mouseClick(button, Qt::LeftButton);
        }
        BatchAddAgentServicesDialog* batch = nullptr;
        QTRY_VERIFY((batch = shown<BatchAddAgentServicesDialog>()));
        // One line without a type prefix, which the parser reads as socks5 with port 1080.
        QTest::keyClicks(batch->input(), u"10.6.6.6|1080|u|p"_s);
        click(batch->checkButton());
        QTRY_COMPARE(batch->usable().size(), 1);
        // The check shows a loading overlay; saving waits until it has gone.
        QTRY_VERIFY(!b().loadingShown());
        const size_t before = listRequests();
        click(batch->saveButton());
        QTRY_VERIFY(!shown<BatchAddAgentServicesDialog>());
        QTRY_COMPARE(listRequests(), before + 1);
        QTRY_COMPARE(bind->table()->controller()->phase(), RecordTableController::Phase::ready);
        QVERIFY(shown<BindAgentsToDevicesDialog>());
    }

    // Batch unbind and batch delete with nothing ticked show only the matching toast and open
    // neither confirmation.
    void nothingTickedOnlyTells_data() {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("toast");
        QTest::newRow("批量解绑") << false << "请先勾选要解绑的代理";
        QTest::newRow("批量删除") << true << "请先勾选要删除的代理";
    }
    void nothingTickedOnlyTells() {
        QFETCH(bool, remove);
        QFETCH(QString, toast);
        auto* dialog = openManager();
        click(remove ? dialog->deleteButton() : dialog->unbindButton());
        QTRY_COMPARE(toasts(), QStringList{toast});
        QVERIFY(!shown<AgentServicesRemoveConfirmationDialog>());
        QVERIFY(!shown<AgentServicesUnbindConfirmationDialog>());
    }

    // Ticks survive paging. Row 1 of page one and row 0 of page two are 8002 and 8011, since rows
    // are keyed from 8001, and both go in one deleteBatchProxy body. The total then drops from 40
    // to 38 and the ticks clear.
    void ticksOnTwoPagesGoIntoOneDelete() {
        auto* dialog = openManager();
        tick(dialog, 1);
        moveTo(dialog, 10);
        tick(dialog, 0);
        QCOMPARE(dialog->source()->selectedProxyIds(), (QStringList{u"8002"_s, u"8011"_s}));
        click(dialog->deleteButton());
        AgentServicesRemoveConfirmationDialog* confirm = nullptr;
        QTRY_VERIFY((confirm = shown<AgentServicesRemoveConfirmationDialog>()));
        click(confirm->confirmButton());
        QTRY_VERIFY(!shown<AgentServicesRemoveConfirmationDialog>());
        QCOMPARE(lastBody("/api/proxyServices/deleteBatchProxy"),
                 Json::parse(R"({"proxyIds":["8002","8011"]})"));
        waitLoaded(dialog);
        QTRY_COMPARE(dialog->source()->total(), 38);
        QCOMPARE(dialog->source()->selectedCount(), 0);
    }

    void deletingTheWholeLastPageReturnsToPageOne() {
        auto* dialog = openManager();
        moveTo(dialog, 30);
        QHeaderView* header = dialog->tableView()->table()->horizontalHeader();
        // A click in the middle of the first header section ticks all ten rows of the shown page,
        // rows 30 to 39.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
        QCOMPARE(dialog->source()->selectedCount(), 10);
        click(dialog->deleteButton());
        AgentServicesRemoveConfirmationDialog* confirm = nullptr;
        QTRY_VERIFY((confirm = shown<AgentServicesRemoveConfirmationDialog>()));
        click(confirm->confirmButton());
        // Deleting those ten leaves 30 lines and no fourth page, so the controller goes back to
        // row 0 and shows 8001 first.
        QTRY_COMPARE(dialog->tableView()->controller()->firstRowIndex(), 0);
        waitLoaded(dialog);
        QCOMPARE(dialog->source()->total(), 30);
        QCOMPARE(dialog->source()->rowKeyAt(0), u"8001"_s);
    }

    // For the port column the first row is 8003 after one click and 8002 after two; the options
    // column keeps 8001 first both ways.
    void everyHeadingSortsTheLoadedPage_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("firstAscending");  // the first row after one click
        QTest::addColumn<QString>("firstDescending");
        QTest::newRow("端口号") << "proxyPort"
                                << "8003"
                                << "8002";
        QTest::newRow("操作") << "options"
                              << "8001"
                              << "8001";
    }
    // Header clicks cycle the sort picture from none to ascending to descending. They reorder only
    // the loaded page and send no request, as the unchanged count shows. A search drops the sort
    // and reloads in the service's order with 8001 first.
    void everyHeadingSortsTheLoadedPage() {
        QFETCH(QString, key);
        QFETCH(QString, firstAscending);
        QFETCH(QString, firstDescending);
        auto* dialog = openManager();
        RecordTableModel* model = dialog->tableView()->model();
        const int column = model->columnOf(key);
        const size_t asked = listRequests();
        QHeaderView* header = dialog->tableView()->table()->horizontalHeader();
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QCOMPARE(model->sortPicture(column), record_table::sortNonePicture);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
        QTRY_COMPARE(model->sortPicture(column), record_table::sortAscPicture);
        QCOMPARE(dialog->source()->rowKeyAt(0), firstAscending);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
        QTRY_COMPARE(model->sortPicture(column), record_table::sortDescPicture);
        QCOMPARE(dialog->source()->rowKeyAt(0), firstDescending);
        QCOMPARE(listRequests(), asked);
        // A search asks the service again, in its order.
        click(dialog->searchButton());
        waitLoaded(dialog);
        QCOMPARE(model->sortPicture(column), record_table::sortNonePicture);
        QCOMPARE(dialog->source()->rowKeyAt(0), u"8001"_s);
    }

    void addingReloadsTheTable_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("single") << "添加单个代理";
        QTest::newRow("batch") << "添加批量代理";
    }
    // Even cancelling either add dialog reloads the table with exactly one list request, and the
    // manager stays open.
    void addingReloadsTheTable() {
        QFETCH(QString, entry);
        auto* dialog = openManager();
        QVERIFY(test_support::clickWhereShown(dialog->addButton()));
        QTRY_VERIFY(dialog->addMenu()->isShowing());
        for (LumoPopupMenuEntry* button : dialog->addMenu()->entryButtons()) {
            auto* label = button->findChild<QLabel*>();
            if (label && label->text() == entry) QTest::mouseClick(button, Qt::LeftButton);
        }
        const size_t before = listRequests();
        if (entry == u"添加单个代理") {
            SingleAddAgentServicesDialog* single = nullptr;
            QTRY_VERIFY((single = shown<SingleAddAgentServicesDialog>()));
            click(single->cancelButton());
        } else {
            BatchAddAgentServicesDialog* batch = nullptr;
            QTRY_VERIFY((batch = shown<BatchAddAgentServicesDialog>()));
            click(batch->cancelButton());
        }
        QTRY_COMPARE(listRequests(), before + 1);
        QVERIFY(shown<BindDevicesInfoDialog>());
    }

    // The first row's cloudNum cell shows its bound count with an arrow. Clicking it opens the
    // detail dialog, whose own table loads to ready before the picture is kept.
    void bindingDetailsOfALine() {
        auto* dialog = openManager();
        // 8001 has two phones bound.
        QTableView* table = dialog->tableView()->table();
        const int column = dialog->tableView()->model()->columnOf(u"cloudNum"_s);
        const QModelIndex count = table->model()->index(0, column);
        QCOMPARE(count.data().toString(), u"2台 >"_s);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(count).center());
        AgentDetailDialog* details = nullptr;
        QTRY_VERIFY((details = shown<AgentDetailDialog>()));
        QTRY_COMPARE(details->tableView()->controller()->phase(), RecordTableController::Phase::ready);
        test_support::keepPicture(*b().window, u"proxy_binding_details.png"_s);
    }
};

// QTEST_MAIN builds the application and runs the private slots in order; the moc include is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(ProxyManagerTest)
#include "proxy_manager_test.moc"
