/*
 * Opens each dialog that holds record tables over the device page at 1920 × 1080 and checks that
 * no column heading shows cut. Each test row names an entry of openers(): the dialog is spawned,
 * the test waits for visible RecordTableViews, optionally clicks a button and waits for the
 * headings to change, then waits for every table to leave its loading phase. cutHeadings() first
 * lets the header section sizes settle, then compares each section's shown heading with its column
 * name. The theme is applied once before the bench is built, and every row gets a fresh setUp and
 * tearDown.
 */
#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_theme.h"
#include "commons/widgets/record_table.h"
#include "provider/supplier_line.h"
#include "screen/device_operation/upgrade/devices_upgrade_history_dialog.h"
#include "screen/exchange_codes/exchange_result_dialog.h"
#include "screen/grants/device_auth.h"
#include "screen/keep_alive/daemon_plan_records.h"
#include "screen/keep_alive/plan_execution_logs.h"
#include "screen/proxy_lines/agent_add_dialogs.h"
#include "screen/proxy_lines/agent_detail_dialog.h"
#include "screen/proxy_lines/bind_agents_to_devices_dialog.h"
#include "screen/proxy_lines/bind_devices_info_dialog.h"
#include "screen/proxy_lines/unbind_agents_from_devices_dialog.h"
#include "screen/timed_restarts/device_restart_clocking.h"
#include "screen/timed_restarts/devices_restart_clock_detail_dialog.h"
#include "screen/transfers/device_transfer.h"
#include "screen/transfers/devices_transfer_records.h"
#include "support/test_client_device_state.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <functional>
#include <map>

using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

// How each dialog that holds record tables is opened over the device page.
const std::map<QString, std::function<void(StateContainer&)>>& openers() {
    // Built once on first call. std::map orders by key, so the data rows below follow the names'
    // sort order, not the order written here.
    static const std::map<QString, std::function<void(StateContainer&)>> all{
        {u"current grants"_s, [](StateContainer& c) { HiDefend::spawn(DeviceAuth::show(c, 1)); }},
        {u"ended grants"_s, [](StateContainer& c) { HiDefend::spawn(DeviceAuth::show(c, 2)); }},
        {u"transfer records"_s, [](StateContainer& c) { HiDefend::spawn(DeviceTransfer::show(c, 1)); }},
        {u"transferred phones"_s,
         [](StateContainer&) { HiDefend::spawn(devices_transfer_detail::show(u"7001"_s)); }},
        {u"plan run logs"_s,
         [](StateContainer& c) { HiDefend::spawn(DaemonPlanExecutionLogs::show(c, u"9002"_s)); }},
        {u"plan phones"_s, [](StateContainer&) { HiDefend::spawn(PlanDevicesDialog::show(u"9001"_s)); }},
        {u"batch add of proxies"_s,
         [](StateContainer&) { HiDefend::spawn(BatchAddAgentServicesDialog::show()); }},
        {u"proxy lines"_s, [](StateContainer& c) { HiDefend::spawn(BindDevicesInfoDialog::show(c)); }},
        {u"proxy bindings"_s,
         [](StateContainer& c) { HiDefend::spawn(AgentDetailDialog::show(c, u"8001"_s)); }},
        {u"batch binding"_s, [](StateContainer& c) { HiDefend::spawn(BindAgentsToDevicesDialog::show(c)); }},
        {u"batch unbinding"_s,
         [](StateContainer& c) {
             HiDefend::spawn(UnbindAgentsFromDevicesDialog::show(c, SupplierLine::baiduyun, {}));
         }},
        {u"timed restarts"_s, [](StateContainer& c) { HiDefend::spawn(DeviceRestart::show(c, 1)); }},
        {u"timed restart phones"_s,
         [](StateContainer&) { HiDefend::spawn(DevicesRestartClockDetailDialog::show(u"7001"_s)); }},
        {u"upgrade history"_s, [](StateContainer&) { DevicesUpgradeHistoryDialog::open(); }},
        {u"exchange results"_s,
         [](StateContainer& c) { ExchangeResultDialog::show(c, u"RB20241120000001"_s); }},
    };
    return all;
}

// Only tables test_support::visible finds under the window count, so the test needs no knowledge
// of which class inside a dialog holds them.
QList<RecordTableView*> shownTables(QWidget& window) {
    return test_support::visible<RecordTableView>(window);
}

// The section sizes of every shown table, to tell when the headers have settled.
QList<int> sectionSizes(QWidget& window) {
    // Sizes of all tables are joined into one flat list, so a table or column appearing or
    // vanishing also reads as a change.
    QList<int> sizes;
    for (RecordTableView* view : shownTables(window)) {
        const QHeaderView* header = view->table()->horizontalHeader();
        for (int section = 0; section < header->count(); ++section) sizes << header->sectionSize(section);
    }
    return sizes;
}

}  // namespace

// Every record table of the client's dialogs, in the client's fonts, opened at the dialog's own size over a
// 1920 × 1080 window: the tables are found in the dialog, whichever they are, and no heading of theirs is
// cut.
class RecordHeadingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DeviceState& b() { return *bench_; }

    // A button of the dialog with this text, clicked where it shows.
    bool clickButton(const QString& text) {
        // The first visible button whose text matches is clicked, and clickWhereShown's result is
        // returned; with no match it returns false, which QTRY_VERIFY then retries.
        for (QAbstractButton* button : test_support::visible<QAbstractButton>(*b().window))
            if (button->text() == text) return test_support::clickWhereShown(button);
        return false;
    }

    // The titles of the shown tables' columns.
    QStringList headings() {
        // Titles come from the models' column configs rather than the headers, so a switch of
        // column set shows here even before the header repaints.
        QStringList titles;
        for (RecordTableView* view : shownTables(*b().window))
            for (const TableColumnConfig& column : view->model()->columns()) titles << column.name;
        return titles;
    }

    // "title → shown" for each heading that shows cut.
    QStringList cutHeadings() {
        // Stretched sections are laid out after the rows and the viewport have settled.
        QList<int> sizes = sectionSizes(*b().window);
        // Up to 20 event passes; it stops only when a pass leaves the sizes as the previous one
        // did and at least two passes have run, so an early idle pass before deferred layout is
        // not taken as settled. After 20 passes it goes on regardless.
        for (int pass = 0; pass < 20; ++pass) {
            QCoreApplication::processEvents();
            const QList<int> settled = sectionSizes(*b().window);
            if (settled == sizes && pass > 1) break;
            sizes = settled;
        }
        QStringList cut;
        for (RecordTableView* view : shownTables(*b().window)) {
            const RecordTableModel* model = view->model();
            for (int section = 0; section < model->columnCount(); ++section) {
                const TableColumnConfig* column = model->columnAt(section);
                // Sections with no column config (null) are skipped; any other section whose shown
                // text differs from the full name is reported as "name → shown".
                if (column && view->shownHeading(section) != column->name)
                    cut << column->name + u" → "_s + view->shownHeading(section);
            }
        }
        return cut;
    }

  private slots:
    // Runs once, before the bench exists, so every dialog is built and measured with the client's
    // fonts.
    void initTestCase() {
        // The client's own fonts, which the headings are measured in.
        lumo_theme::apply(*qApp);
        bench_ = std::make_unique<DeviceState>();
    }
    // Each data row starts from a fresh bench whose window is resized to 1920 × 1080 before it
    // syncs, so dialogs open over that size.
    void init() {
        b().setUp();
        b().window->resize(1920, 1080);
        b().synchronise();
    }
    void cleanup() { b().tearDown(); }
    void cleanupTestCase() { bench_.reset(); }

    void headingsShowWhole_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("then");  // a button clicked before looking, empty for none
        // One row per opener, tagged with its name and with an empty "then", so no button is
        // clicked for it.
        for (const auto& [name, open] : openers()) QTest::newRow(qPrintable(name)) << name << QString();
        // These two rows reopen the grant dialogs and click the given button first, so the tables
        // shown after the switch are checked too.
        QTest::newRow("current grants, granted to me") << u"current grants"_s << u"被授权"_s;
        QTest::newRow("ended grants, granted to me") << u"ended grants"_s << u"被授权"_s;
    }
    void headingsShowWhole() {
        QFETCH(QString, dialog);
        QFETCH(QString, then);
        // at() throws for a name missing from openers(), so a row tag must match a key exactly.
        openers().at(dialog)(*b().container);
        QTRY_VERIFY_WITH_TIMEOUT(!shownTables(*b().window).isEmpty(), 10000);
        if (!then.isEmpty()) {
            const QStringList before = headings();
            QTRY_VERIFY(clickButton(then));
            // Waits until the headings are non-empty and differ from those before the click, so
            // the check runs on the switched tables and not on the first ones.
            QTRY_VERIFY(!headings().isEmpty() && headings() != before);
        }
        // Every shown table must leave the loading phase within 10 s, so headings are measured
        // with their rows in place.
        for (RecordTableView* view : shownTables(*b().window))
            QTRY_VERIFY_WITH_TIMEOUT(view->controller()->phase() != RecordTableController::Phase::loading,
                                     10000);
        // Comparing against an empty list makes a failure print each cut heading with the text
        // that showed.
        QCOMPARE(cutHeadings(), QStringList());
    }
};

QTEST_MAIN(RecordHeadingsTest)
#include "record_headings_test.moc"
