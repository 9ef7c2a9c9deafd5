/*
 * Covers the proxy-line table used by the binding dialogs and the four picker dialogs that bind
 * lines to phones or unbind them. Dialogs are opened either through their show() tasks or through
 * the opener plugs registered in init. Tests click the picker's phones, the table's tick boxes and
 * the dialog buttons. They then assert on recorded request bodies, the shown loading and toast
 * texts, the tree notifier's picks and mode, and the dialog's Outcome. watch() turns a dialog's
 * bool-or-nothing result into the QVariant Outcome the harness tracks. The app-wide source and
 * DeviceTreeNotifier come from the container, while the batch unbind dialog builds a scope with
 * its own.
 */
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_agent_info_notifier.h"
#include "provider/device_agent_notifier.h"
#include "screen/device/device_menu_openers.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/proxy_lines/agent_detail_dialog.h"
#include "screen/proxy_lines/agent_services_table.h"
#include "screen/proxy_lines/bind_agents_to_devices_dialog.h"
#include "screen/proxy_lines/unbind_agents_from_devices_dialog.h"
#include "support/picker_dialog_harness.h"
#include "support/proxy_table_harness.h"
#include "support/screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using proxy_table_harness::Outcome;
using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::runTask;
using namespace picker_dialog_harness;
using namespace Qt::StringLiterals;

namespace {

// The list path loads proxy lines. The bind and unbind paths change bindings. The phones path
// reloads phones after a change, with isGuardPlan in its query.
const std::string kListPath = "/api/proxyServices/ipList";
const std::string kBindPath = "/api/proxyServices/addBindIp";
const std::string kUnbindPath = "/api/proxyServices/delBindIp";
const std::string kPhonesPath = "/api/userProduct/rewShiftList";
// Demo phones on "baiduyun" with a proxy line bound.
const QString kBoundPhone = u"100003"_s;
const QString kOtherBoundPhone = u"100004"_s;

Json line(const std::string& id, Json extra = Json::object()) {
    Json row{{"id", id},
             {"proxyAddress", "10.9.0." + id},
             {"egressIp", "198.51.100." + id},
             {"proxyStatus", 0},
             {"region", "华东"},
             {"countryName", "中国"},
             {"cloudNum", 0},
             {"lists", Json::array()},
             {"expiresAt", "2025-01-01"}};
    // Keys in extra overwrite the defaults, including with null, which the cell tests use to blank
    // a field.
    for (auto& [key, value] : extra.items()) row[key] = value;
    return row;
}

}  // namespace

// The proxy table of the binding dialogs and the four dialogs that bind proxy lines to phones and unbind
// them, against the service stand-in.
class ProxyBindingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Registrations from plugDeviceMenus, kept alive for one test and dropped in cleanup before
    // tearDown.
    std::vector<Registration> plugged_;

    DeviceState& b() { return *bench_; }
    // The app-wide tree notifier, whose mode and picks the shared dialogs change.
    DeviceTreeNotifier& holder() { return b().container->get<DeviceTreeNotifier>(); }
    // The app-wide proxy-line source, as held by the device agent provider at call time.
    AgentServicesDataSource* appSource() {
        return device_agent::deviceAgentProvider(*b().container).state().source;
    }
    size_t requestsOf(const std::string& path) { return sent(b(), path).size(); }

    // Opens a dialog through the plug its opener calls and waits until its opening has run.
    template <class D>
    D* opened(std::function<void()> open) {
        // The opener returns nothing to wait on, so shownDialog finds the dialog among the
        // window's children afterwards.
        open();
        return shownDialog<D>(*b().window);
    }
    // Maps a closed-with-result dialog to a QVariant bool and a result-less one to nullopt.
    // Outcome can then be compared against std::optional<QVariant>(true) or (false).
    std::shared_ptr<Outcome> watch(QCoro::Task<std::optional<bool>> shown) {
        return proxy_table_harness::started(
            [](QCoro::Task<std::optional<bool>> task) -> QCoro::Task<std::optional<QVariant>> {
                const std::optional<bool> result = co_await std::move(task);
                // No value from the dialog stays no value, rather than being read as false.
                if (!result) co_return std::nullopt;
                co_return QVariant(*result);
            }(std::move(shown)));
    }
    // Opens the batch bind dialog on the baiduyun line with the given phone ids. It waits until
    // the dialog's table has loaded its first page.
    BindAgentsToDevicesDialog* openBatchBind(std::shared_ptr<Outcome>& outcome, QSet<QString> ids) {
        outcome = watch(BindAgentsToDevicesDialog::show(*b().container, SupplierLine::baiduyun, ids));
        auto* dialog = shownDialog<BindAgentsToDevicesDialog>(*b().window);
        // A void lambda because QTRY_* returns on failure.
        [&] { QTRY_COMPARE(dialog->table()->controller()->phase(), RecordTableController::Phase::ready); }();
        return dialog;
    }

    // Returns the line ids in the controller's row order, matching the visual rows used by tick().
    static QStringList shownLines(AgentServicesTablePanel* table) {
        QStringList ids;
        for (const Json& row : table->controller()->rows()) ids << ProxyLinesSource::idOf(row);
        return ids;
    }
    // Ticks or unticks the line in row `row` by clicking its box.
    static void tick(AgentServicesTablePanel* table, int row) {
        // Clicks the centre of column 0 in that row; each click toggles the tick.
        QTableView* view = table->view()->table();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(table->view()->model()->index(row, 0)).center());
    }
    // Returns a cell's display text, as the table shows it.
    static QString cell(AgentServicesTablePanel* table, int row, const QString& key) {
        RecordTableModel* model = table->view()->model();
        return model->index(row, model->columnOf(key)).data().toString();
    }
    // Plain phones of "baiduyun" that the batch binding may pick.
    QStringList plainPhones(int count) {
        runTask(b().devices().syncDevicesData());
        QStringList ids;
        for (const Device& d : b().cachedOn(SupplierLine::baiduyun)) {
            if (ids.size() < count &&
                device_item_status::getDeviceItemCheckableAttribute(d, DeviceTreeType::bindAgent).checkable)
                ids << *d.id;
        }
        // Clears the shown log and the recorder so the sync's traffic does not count in the test.
        b().shown.clear();
        b().server.recorder().clear();
        return ids;
    }

    // The table of the app-wide source over the window, loaded when asked.
    AgentServicesTablePanel* panel() {
        // Parented to the window, which owns and deletes it. It covers the whole window so its
        // views are visible.
        auto* table = new AgentServicesTablePanel(appSource(), nullptr, b().window.get());
        table->setGeometry(b().window->rect());
        table->show();
        return table;
    }

  private slots:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void init() {
        b().setUp();
        b().window->resize(1400, 860);
        // Registers the device menu openers used by clickOutsideClosesNone and the scoped unbind
        // test.
        plugged_ = device_operations::plugDeviceMenus(*b().container);
    }
    void cleanup() {
        plugged_.clear();
        b().tearDown();
    }
    void cleanupTestCase() { bench_.reset(); }

    // While unbinding the table asks for lines only with a phone picked; while binding it always asks.
    void sourceAsksOnlyWhenTheModeAllows() {
        // In unbind mode with no phone picked, a reload reaches ready without asking the server.
        // Picking a bound phone sends one request. Unpicking it empties the rows with no new
        // request. Bind mode asks on every reload.
        runTask(b().devices().syncDevicesData());
        b().server.recorder().clear();
        // A page size of 10, which appears as pageSize in the body below.
        RecordTableController table(appSource(), 10);
        holder().init(DeviceTreeType::unbindAgent);
        table.reload();
        QTRY_COMPARE(table.phase(), RecordTableController::Phase::ready);
        QCOMPARE(table.rows().size(), 0);
        QCOMPARE(requestsOf(kListPath), 0u);

        // Picking the phone triggers the load by itself, without a reload call.
        runTask(holder().selectDevices(QStringList{kBoundPhone}));
        QTRY_COMPARE(requestsOf(kListPath), 1u);
        QTRY_VERIFY(table.rows().size() > 0);
        // Unset filters are sent as null. Comparing the dump also pins the key order.
        const Json body = *sent(b(), kListPath).back().json;
        QCOMPARE(QString::fromStdString(body.dump()),
                 u"{\"pageNum\":1,\"pageSize\":10,\"status\":null,\"host\":null,\"port\":null,"
                 u"\"cloudPhoneId\":null,\"name\":null,\"remark\":null}"_s);

        // status false unpicks the phone, and the table empties without another request.
        runTask(holder().selectDevices(QStringList{kBoundPhone}, {.status = false}));
        QTRY_COMPARE(table.rows().size(), 0);
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(requestsOf(kListPath), 1u);

        // The mode switch needs an explicit reload, which now asks the server.
        holder().init(DeviceTreeType::bindAgent);
        table.reload();
        QTRY_COMPARE(requestsOf(kListPath), 2u);
        QTRY_VERIFY(table.rows().size() > 0);
    }

    // Only a list or null is a page; any other `data` shows the error view.
    void dataOfAnotherKindFailsThePage_data() {
        QTest::addColumn<Json>("data");
        QTest::addColumn<bool>("fails");
        QTest::newRow("object") << Json{{"id", "1"}} << true;
        QTest::newRow("text") << Json("lines") << true;
        QTest::newRow("null") << Json() << false;
        QTest::newRow("list") << Json::array({line("1")}) << false;
    }
    void dataOfAnotherKindFailsThePage() {
        QFETCH(Json, data);
        QFETCH(bool, fails);
        // Only data differs between rows; every envelope reports 200.
        b().server.script(kListPath, ScriptedAnswer::envelope(200, "ok", data));
        AgentServicesTablePanel* table = panel();
        holder().init(DeviceTreeType::bindAgent);
        table->showFirstPage();
        // Waits only for loading to end, so both ready and failed pass here.
        QTRY_VERIFY(table->controller()->phase() != RecordTableController::Phase::loading);
        QCOMPARE(table->controller()->phase() == RecordTableController::Phase::failed, fails);
        QCOMPARE(table->view()->errorView()->isVisible(), fails);
    }

    // Status, bound count and region as this table shows them.
    void cellsOfTheTable() {
        // Row 1 has a null status and cloudNum 3. Row 2 has status 2 and two listed phones. Row 3
        // has a null region.
        b().server.script(kListPath,
                          ScriptedAnswer::envelope(
                              200, "ok",
                              Json::array({line("1", {{"proxyStatus", nullptr}, {"cloudNum", 3}}),
                                           line("2", {{"proxyStatus", 2}, {"lists", {"100003", "100004"}}}),
                                           line("3", {{"region", nullptr}})})));
        AgentServicesTablePanel* table = panel();
        holder().init(DeviceTreeType::bindAgent);
        table->showFirstPage();
        QTRY_COMPARE(shownLines(table), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
        // Null status shows the same text as status 2; only the default 0 shows the other.
        QCOMPARE(cell(table, 0, u"proxyStatus"_s), u"异常"_s);
        QCOMPARE(cell(table, 1, u"proxyStatus"_s), u"异常"_s);
        QCOMPARE(cell(table, 2, u"proxyStatus"_s), u"正常"_s);
        // The bound count is the length of lists, not cloudNum: 3 with an empty list shows 0, and
        // two phones show 2.
        QCOMPARE(cell(table, 0, u"cloudNum"_s), u"0"_s);
        QCOMPARE(cell(table, 1, u"cloudNum"_s), u"2"_s);
        QCOMPARE(cell(table, 0, u"region"_s), u"华东"_s);
        // A null region shows as empty text.
        QCOMPARE(cell(table, 2, u"region"_s), QString());
        QCOMPARE(cell(table, 0, u"egressIp"_s), u"198.51.100.1"_s);
    }

    // The batch unbinding runs on a picker and a table of its own; closing it leaves the app-wide ones
    // as they were.
    void scopedUnbindLeavesTheAppWideOnesAlone() {
        // The app-wide tree starts in authorize mode with nothing picked, so any change to it
        // would show below.
        holder().init(DeviceTreeType::authorize);
        AgentServicesDataSource* shared = appSource();
        auto* dialog = opened<UnbindAgentsFromDevicesDialog>([this] {
            b().container->get<DeviceToolbarPlugs>().openUnbindAgents(SupplierLine::baiduyun, {kBoundPhone});
        });
        // The QPointer turns null when the dialog's own source is deleted, which the wait after
        // cancelling relies on.
        QPointer<AgentServicesDataSource> own = dialog->table()->source();
        QVERIFY(own != shared);
        QVERIFY(&dialog->scope().get<DeviceTreeNotifier>() != &holder());
        QCOMPARE(dialog->scope().get<DeviceTreeNotifier>().state().deviceTreeType,
                 DeviceTreeType::unbindAgent);
        QCOMPARE(dialog->scope().get<DeviceTreeNotifier>().state().selectedDeviceIdList(),
                 QStringList{kBoundPhone});
        QTRY_VERIFY(!dialog->table()->controller()->rows().isEmpty());
        // The app-wide tree keeps its mode and empty picks while the scoped dialog is open.
        QCOMPARE(holder().state().deviceTreeType, DeviceTreeType::authorize);
        QVERIFY(holder().state().selectedDevices.isEmpty());

        QVERIFY(test_support::clickWhereShown(dialog->cancelButton()));
        // Cancelling destroys the dialog's own source along with it.
        QTRY_VERIFY(!own);
        QCOMPARE(holder().state().deviceTreeType, DeviceTreeType::authorize);
        QCOMPARE(appSource(), shared);
    }

    // Two phones and three ticked lines go out in one body; a phone with a proxy is not preselected; the
    // phones are reloaded with `isGuardPlan` 1 before the dialog closes with true.
    void batchBindSendsOneBody() {
        // Needs two checkable phones; the comparison fails if the demo data has fewer.
        const QStringList phones = plainPhones(2);
        QCOMPARE(phones.size(), 2);
        std::shared_ptr<Outcome> outcome;
        auto* dialog = openBatchBind(outcome, {phones[0], phones[1], kBoundPhone});
        QCOMPARE(holder().state().selectedDeviceIds(), (QSet<QString>{phones[0], phones[1]}));
        AgentServicesTablePanel* table = dialog->table();
        QVERIFY(shownLines(table).size() >= 3);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        // Ticks in the order 2, 0, 1. selectedProxyIds keeps tick order, not row order.
        tick(table, 2);
        QVERIFY(dialog->confirmButton()->isEnabled());
        tick(table, 0);
        tick(table, 1);
        const QStringList lines{shownLines(table)[2], shownLines(table)[0], shownLines(table)[1]};
        QCOMPARE(dialog->selectedProxyIds(), lines);
        test_support::keepPicture(*b().window, u"proxy_binding_batch_bind.png"_s);
        // Cleared so the counts and logs below cover only the confirm.
        b().server.recorder().clear();
        b().shown.clear();

        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::optional<QVariant>(true));
        QCOMPARE(requestsOf(kBindPath), 1u);
        const QStringList picked = holder().state().selectedDeviceIdList();
        // The phones come in the notifier's pick order and the lines in tick order, as one raw
        // body.
        QCOMPARE(QString::fromStdString(sent(b(), kBindPath).front().body),
                 u"{\"list\":[\"%1\",\"%2\"],\"proxyIds\":[\"%3\",\"%4\",\"%5\"]}"_s.arg(
                     picked.value(0), picked.value(1), lines[0], lines[1], lines[2]));
        // The loading text comes first, then the single bound toast.
        QCOMPARE(shownOf(b(), u"loading"_s).value(0), agent_binding::bindingText);
        QCOMPARE(shownOf(b(), u"toast"_s), QStringList{agent_binding::boundText});
        const auto reloads = sent(b(), kPhonesPath);
        QCOMPARE(reloads.size(), 1u);
        QCOMPARE(reloads.front().param("isGuardPlan"), std::optional<std::string>("1"));
        // A successful bind clears the ticks on the app-wide source.
        QCOMPARE(appSource()->selectedCount(), 0);
        QTRY_VERIFY(!b().loadingShown());
    }

    // The button needs a picked phone and a ticked line, and turns off again with the last tick.
    void bindButtonNeedsPhonesAndLines() {
        const QStringList phones = plainPhones(1);
        std::shared_ptr<Outcome> outcome;
        auto* dialog = openBatchBind(outcome, {});
        QVERIFY(holder().state().selectedDevices.isEmpty());
        // A ticked line without a picked phone leaves the button off.
        tick(dialog->table(), 0);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        // Picking one phone enables the button asynchronously, hence the QTRY.
        clickPhone(dialog->picker(), phones[0]);
        QTRY_VERIFY(dialog->confirmButton()->isEnabled());
        tick(dialog->table(), 0);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        // Closing drops the ticks; the next opening starts without any.
        tick(dialog->table(), 1);
        // Closing resolves the outcome with false even though a line is ticked.
        QVERIFY(test_support::clickWhereShown(dialog->closeButton()));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::optional<QVariant>(false));
        QCOMPARE(appSource()->selectedCount(), 0);
    }

    // "添加代理" offers both add dialogs; the table reloads once either has closed.
    void addMenuOpensTheAddDialogs_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("batch");
        QTest::newRow("single") << u"添加单个代理"_s << false;
        QTest::newRow("batch") << u"添加批量代理"_s << true;
    }
    // Replaces the two add-dialog openers with recorders that note which one ran. It then picks an
    // entry from the dialog's add menu and expects that opener and one list reload.
    void addMenuOpensTheAddDialogs() {
        QFETCH(QString, entry);
        QFETCH(bool, batch);
        auto& lines = device_agent_info::deviceAgentInfoProvider(*b().container);
        QStringList opened;
        // Returns a factory for a coroutine that appends the name and finishes at once, like an
        // add dialog closed immediately.
        const auto record = [&opened](QString name) {
            return [&opened, name]() -> QCoro::Task<> {
                opened << name;
                co_return;
            };
        };
        // The Registrations live until the end of the test, so the plugs stay in place while the
        // menu is used.
        Registration single = lines.openSingleAddDialog.plug(record(u"single"_s));
        Registration many = lines.openBatchAddDialog.plug(record(u"batch"_s));
        std::shared_ptr<Outcome> outcome;
        auto* dialog = openBatchBind(outcome, {});
        const size_t before = requestsOf(kListPath);
        QVERIFY(test_support::clickWhereShown(dialog->addButton()));
        QTRY_VERIFY(dialog->addMenu()->isShowing());
        QLabel* text = nullptr;
        // Clicks each entry whose label matches; text records that one was found.
        for (LumoPopupMenuEntry* button : dialog->addMenu()->entryButtons()) {
            auto* label = button->findChild<QLabel*>();
            if (label && label->text() == entry) {
                text = label;
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        QVERIFY(text);
        QTRY_COMPARE(opened, QStringList{batch ? u"batch"_s : u"single"_s});
        // The table reloads once after the add dialog's task ends.
        QTRY_COMPARE(requestsOf(kListPath), before + 1);
    }

    // A 1002 answer lists the failed bindings: as many as phones (or more) fails as a whole, fewer is a
    // partial bind; so is a `data` that is no list. Any other refusal shows its message.
    void bindAnswers_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<Json>("data");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("bound");
        const QString all = agent_binding::allFailedText;
        const QString some = agent_binding::someFailedText;
        const QString done = agent_binding::boundText;
        QTest::newRow("as many failures as phones")
            << 1002 << Json::array({"a", "b"}) << QStringList{all} << false;
        QTest::newRow("more failures than phones")
            << 1002 << Json::array({"a", "b", "c"}) << QStringList{all} << false;
        QTest::newRow("fewer failures") << 1002 << Json::array({"a"}) << QStringList{some, done} << true;
        QTest::newRow("failures not a list") << 1002 << Json{{"a", 1}} << QStringList{some, done} << true;
        QTest::newRow("refused") << 500 << Json() << QStringList{u"代理已过期"_s} << false;
    }
    // Picks two phones and ticks two lines, then answers the bind with the row's code and data.
    // The expected toasts decide whether the dialog closes with true and phones reload, or stays
    // open with picks and ticks as they were.
    void bindAnswers() {
        QFETCH(int, code);
        QFETCH(Json, data);
        QFETCH(QStringList, toasts);
        QFETCH(bool, bound);
        const QStringList phones = plainPhones(2);
        std::shared_ptr<Outcome> outcome;
        auto* dialog = openBatchBind(outcome, {phones[0], phones[1]});
        tick(dialog->table(), 0);
        tick(dialog->table(), 1);
        const QStringList ticked = dialog->selectedProxyIds();
        // The message is "失败" unless the code is 500, so a 1002 answer's own message never appears
        // in the expected toasts.
        b().server.script(kBindPath,
                          ScriptedAnswer::envelope(code, code == 500 ? "代理已过期" : "失败", data));
        b().server.recorder().clear();
        b().shown.clear();
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_COMPARE(shownOf(b(), u"toast"_s), toasts);
        QTRY_VERIFY(!b().loadingShown());
        QCOMPARE(requestsOf(kBindPath), 1u);
        // A partial bind counts as bound: the dialog closes with true after one phones reload.
        if (bound) {
            QTRY_VERIFY(outcome->done);
            QCOMPARE(outcome->result, std::optional<QVariant>(true));
            QCOMPARE(requestsOf(kPhonesPath), 1u);
            return;
        }
        // After a failure the dialog stays open, nothing is reloaded, and picks, ticks and the
        // enabled button all remain for a retry.
        QVERIFY(!outcome->done);
        QVERIFY(dialog->isVisible());
        QCOMPARE(requestsOf(kPhonesPath), 0u);
        QCOMPARE(holder().state().selectedDeviceIds(), (QSet<QString>{phones[0], phones[1]}));
        QCOMPARE(dialog->selectedProxyIds(), ticked);
        QVERIFY(dialog->confirmButton()->isEnabled());
    }

    // Opened from a line's link, the dialog starts on "未绑定"; a phone with a proxy is picked under
    // "已绑定" and sent like any other.
    void singleBindPicksABoundPhone() {
        auto& lines = device_agent_info::deviceAgentInfoProvider(*b().container);
        std::shared_ptr<Outcome> outcome = watch(lines.openBindDialog(u"8002"_s));
        auto* dialog = shownDialog<BindAgentToDevicesDialog>(*b().window);
        // Three tabs; index 1 is the default and index 2 lists phones that already have a proxy.
        const QList<QPushButton*> tabs = dialog->picker()->filterTabs();
        QCOMPARE(tabs.size(), 3);
        QCOMPARE(tabs[1]->text(), u"未绑定"_s);
        QCOMPARE(holder().state().agentBindFilterType, AgentBindFilterType::noAgent);
        QTRY_VERIFY(dialog->picker()->isLoaded());
        test_support::keepPicture(*b().window, u"proxy_binding_single_bind.png"_s);
        QVERIFY(!dialog->confirmButton()->isEnabled());

        // Each tab change reloads the picker, so the pick waits for isLoaded again.
        QVERIFY(test_support::clickWhereShown(tabs[2]));
        QTRY_COMPARE(holder().state().agentBindFilterType, AgentBindFilterType::hasAgent);
        QTRY_VERIFY(dialog->picker()->isLoaded());
        clickPhone(dialog->picker(), kBoundPhone);
        QTRY_COMPARE(holder().state().selectedDeviceIdList(), QStringList{kBoundPhone});
        QVERIFY(dialog->confirmButton()->isEnabled());
        b().server.recorder().clear();
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::optional<QVariant>(true));
        // The body names the one picked phone and the dialog's own line.
        QCOMPARE(QString::fromStdString(sent(b(), kBindPath).front().body),
                 u"{\"list\":[\"100003\"],\"proxyIds\":[\"8002\"]}"_s);
    }

    // The table fills once a phone is picked and empties with the last (boxes clicked, as a row ignores a
    // quick second click); ticking a line neither enables
    // "解绑" nor enters the body, which names only the picked phones.
    void batchUnbindSendsOnlyThePicks() {
        // Opens the batch unbind dialog with 100001 passed in, yet nothing is picked and no lines
        // are asked for. Lines appear only once a phone is picked and confirm follows the picks,
        // never the ticks. The body lists only the picked phones, and the cache shows the phone
        // without a proxy afterwards.
        runTask(b().devices().syncDevicesData());
        b().server.recorder().clear();
        std::shared_ptr<Outcome> outcome =
            watch(UnbindAgentsFromDevicesDialog::show(*b().container, SupplierLine::baiduyun, {u"100001"_s}));
        auto* dialog = shownDialog<UnbindAgentsFromDevicesDialog>(*b().window);
        DeviceTreeNotifier& picks = dialog->scope().get<DeviceTreeNotifier>();
        AgentServicesTablePanel* table = dialog->table();
        QTRY_COMPARE(table->controller()->phase(), RecordTableController::Phase::ready);
        QVERIFY(picks.state().selectedDevices.isEmpty());
        QVERIFY(table->view()->emptyView()->isVisible());
        QCOMPARE(requestsOf(kListPath), 0u);
        QVERIFY(!dialog->confirmButton()->isEnabled());

        // Picking the bound phone loads its lines and enables confirm.
        clickPhone(dialog->picker(), kBoundPhone, true);
        QTRY_VERIFY(!shownLines(table).isEmpty());
        QVERIFY(dialog->confirmButton()->isEnabled());
        tick(table, 0);
        // A second click on the same phone unpicks it. The table empties but keeps its one tick,
        // and confirm turns off.
        clickPhone(dialog->picker(), kBoundPhone, true);
        QTRY_VERIFY(shownLines(table).isEmpty());
        QVERIFY(table->view()->emptyView()->isVisible());
        QCOMPARE(table->source()->selectedCount(), 1);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        // Another line drops the picks, and the lines with them.
        clickPhone(dialog->picker(), kBoundPhone, true);
        QTRY_VERIFY(!shownLines(table).isEmpty());
        // Switching the picker to another supplier line drops the picks and empties the table;
        // switching back restores nothing.
        runTask(picks.filterDevices(std::nullopt, SupplierLine::zebyun));
        QTRY_VERIFY(shownLines(table).isEmpty());
        runTask(picks.filterDevices(std::nullopt, SupplierLine::baiduyun));

        clickPhone(dialog->picker(), kBoundPhone, true);
        clickPhone(dialog->picker(), kOtherBoundPhone, true);
        QTRY_COMPARE(picks.state().selectedDeviceIdList(), (QStringList{kBoundPhone, kOtherBoundPhone}));
        QTRY_VERIFY(!shownLines(table).isEmpty());
        test_support::keepPicture(*b().window, u"proxy_binding_batch_unbind.png"_s);
        b().server.recorder().clear();
        b().shown.clear();
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::optional<QVariant>(true));
        // proxyIds is null and goes first; the list holds the two picks in pick order.
        QCOMPARE(QString::fromStdString(sent(b(), kUnbindPath).front().body),
                 u"{\"proxyIds\":null,\"list\":[\"100003\",\"100004\"]}"_s);
        QCOMPARE(shownOf(b(), u"loading"_s).value(0), agent_unbinding::unbindingText);
        QCOMPARE(shownOf(b(), u"toast"_s), QStringList{agent_unbinding::unboundText});
        // Phones are reloaded with isGuardPlan 1, as after a bind.
        QCOMPARE(sent(b(), kPhonesPath).front().param("isGuardPlan"), std::optional<std::string>("1"));
        // After the reload, the cached phone reports no proxy.
        QTRY_COMPARE(b().cached(kBoundPhone)->isProxy, qint64(0));
    }

    // Opened from a line's link, the dialog offers the phones with any proxy; a refusal keeps the picks.
    void singleUnbindRefusalKeepsThePicks() {
        // Opens the single unbind dialog from a line's link. It has no filter tabs, and a 500
        // answer keeps its pick and its enabled confirm.
        auto& lines = device_agent_info::deviceAgentInfoProvider(*b().container);
        std::shared_ptr<Outcome> outcome = watch(lines.openUnbindDialog());
        auto* dialog = shownDialog<UnbindAgentFromDevicesDialog>(*b().window);
        QVERIFY(dialog->picker()->filterTabs().isEmpty());
        QTRY_VERIFY(dialog->picker()->isLoaded());
        clickPhone(dialog->picker(), kOtherBoundPhone);
        QTRY_COMPARE(holder().state().selectedDeviceIdList(), QStringList{kOtherBoundPhone});
        // The service message of the refusal becomes the only toast.
        b().server.script(kUnbindPath, ScriptedAnswer::envelope(500, "设备忙"));
        b().shown.clear();
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{u"设备忙"_s});
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(!outcome->done);
        QCOMPARE(holder().state().selectedDeviceIdList(), QStringList{kOtherBoundPhone});
        QVERIFY(dialog->confirmButton()->isEnabled());
    }

    // A click beside any of the four dialogs closes nothing; each closes under its own tag.
    void clickOutsideClosesNone_data() {
        // 0 and 2 open through the toolbar openers; 1 and 3 open through the line links and return
        // an awaitable result.
        QTest::addColumn<int>("kind");
        QTest::newRow("batch bind") << 0;
        QTest::newRow("single bind") << 1;
        QTest::newRow("batch unbind") << 2;
        QTest::newRow("single unbind") << 3;
    }
    void clickOutsideClosesNone() {
        QFETCH(int, kind);
        auto& toolbar = b().container->get<DeviceToolbarPlugs>();
        auto& lines = device_agent_info::deviceAgentInfoProvider(*b().container);
        std::shared_ptr<Outcome> outcome;
        AgentPickerDialog* dialog = nullptr;
        // Only kinds 1 and 3 set outcome, because the toolbar openers return nothing to watch.
        switch (kind) {
            case 0:
                toolbar.openBindAgents(SupplierLine::baiduyun, {});
                dialog = shownDialog<BindAgentsToDevicesDialog>(*b().window);
                break;
            case 1:
                outcome = watch(lines.openBindDialog(u"8001"_s));
                dialog = shownDialog<BindAgentToDevicesDialog>(*b().window);
                break;
            case 2:
                toolbar.openUnbindAgents(SupplierLine::baiduyun, {});
                dialog = shownDialog<UnbindAgentsFromDevicesDialog>(*b().window);
                break;
            default:
                outcome = watch(lines.openUnbindDialog());
                dialog = shownDialog<UnbindAgentFromDevicesDialog>(*b().window);
        }
        QVERIFY(dialog);
        // (4, 4) lies on the window outside the dialog, and clickAt must reach some widget there.
        QVERIFY(test_support::clickAt(*b().window, QPoint(4, 4)) != nullptr);
        QVERIFY(dialog->isVisible());
        if (outcome) QVERIFY(!outcome->done);
        QVERIFY(test_support::clickWhereShown(dialog->cancelButton()));
        // Cancel closes the dialog; for kinds 1 and 3, the outcome also resolves to false.
        QTRY_VERIFY(test_support::visible<AgentPickerDialog>(*b().window).isEmpty());
        if (outcome) {
            QTRY_VERIFY(outcome->done);
            QCOMPARE(outcome->result, std::optional<QVariant>(false));
        }
    }
};

QTEST_MAIN(ProxyBindingTest)
#include "proxy_binding_test.moc"
