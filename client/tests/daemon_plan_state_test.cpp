/*
 * Checks the state that DaemonPlanNotifier holds for the keep-alive dialog: kind codes and text,
 * kinds and apps kept in the order added, page lookup by key or index, copyWith normalisation,
 * loading saved plan records, page switches with reset, and the detail-pane fields. Several slots
 * also drive DeviceTreeNotifier, because loading a plan selects its devices there and a reset
 * switch clears them. Those slots first sync devices and initialise the tree in daemon mode. Each
 * check reads plans().state() after a call, and published changes are counted with a QSignalSpy on
 * changed.
 */
#include "provider/daemon_plan_notifier.h"
#include "provider/device_tree_notifier.h"
#include "support/test_client_device_state.h"

#include <QSignalSpy>
#include <QTest>

using test_client::DeviceState;
using test_support::runTask;
using namespace Qt::StringLiterals;

// Registers the types so addColumn and QFETCH can carry them in data-driven rows.
Q_DECLARE_METATYPE(DaemonPageCode)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

using AppList = QList<std::pair<QString, QString>>;

namespace {

// Flattens the apps into package and name pairs in stored order, so comparisons check order as
// well as content.
AppList appsOf(const DaemonPlanState& state) {
    AppList out;
    for (const auto& [packageName, appName] : state.apps.entries()) out.append({packageName, appName});
    return out;
}

// Shape of a restart kind's record. addPlan(restart) stores restartRecord(0, 0, 0, 1) as its
// default.
Json restartRecord(qint64 hours, qint64 minutes, qint64 seconds, qint64 times) {
    return Json{{"hours", hours}, {"minutes", minutes}, {"seconds", seconds}, {"times", times}};
}

}  // namespace

// The keep-alive dialog's state holder: the kinds and apps of the plan in the order the user added them,
// its pages, loading a saved plan, and its reach into the keep-alive picker.
class DaemonPlanStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;

    DeviceState& b() { return *bench_; }
    DaemonPlanNotifier& plans() { return daemon_plan::daemonPlanProvider(*b().container); }
    // The device tree notifier from the same container, whose selection the plans notifier reads
    // and changes.
    DeviceTreeNotifier& picks() { return b().container->get<DeviceTreeNotifier>(); }

    // A new plan with both kinds, one app and one picked phone, composed in keep-alive mode.
    void composeNewPlan() {
        // Devices must be synced and the tree initialised in daemon mode before selecting in it.
        runTask(picks().syncDevicesData());
        picks().init(DeviceTreeType::daemon);
        plans().addPlan(DaemonType::daemon);
        plans().addPlan(DaemonType::restart);
        plans().addApp(u"com.a"_s, u"A"_s);
        // init set to true makes the selection replace any earlier one instead of adding to it.
        DeviceTreeNotifier::SelectOptions replace;
        replace.init = true;
        runTask(picks().selectDevices(QStringList{u"100001"_s}, replace));
        QCOMPARE(picks().state().selectedDeviceIds(), QSet<QString>{u"100001"_s});
    }

    // Loading selects the record's devices in the tree, not necessarily at once, so the helper
    // waits for a selection to appear.
    void loadPlan(Json record) {
        plans().updatePlan(std::move(record));
        QTRY_VERIFY(!picks().state().selectedDevices.isEmpty());
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    void kindsKeepTheirCodesLabelsAndTextForm() {
        // Values come in code order. The text form holds code and label, and a code with no kind
        // gives an empty optional.
        QCOMPARE(daemon_type::values(), (QList<DaemonType>{DaemonType::daemon, DaemonType::restart}));
        QCOMPARE(toText(DaemonType::daemon), u"DaemonType(1, 应用保活)"_s);
        QCOMPARE(toText(DaemonType::restart), u"DaemonType(2, 定时重启)"_s);
        QVERIFY(DaemonType::daemon < DaemonType::restart);
        QCOMPARE(daemon_type::fromCode(2), std::optional<DaemonType>(DaemonType::restart));
        QCOMPARE(daemon_type::fromCode(3), std::optional<DaemonType>());
    }

    void startsWithNoPageAndBothKindsToAdd() {
        const DaemonPlanState& state = plans().state();
        // No page is active at first: index -1, no key, and a default-constructed page.
        QCOMPARE(state.activePageIndex(), -1);
        QCOMPARE(state.activePageKey(), std::optional<QString>());
        QCOMPARE(state.activePage(), DaemonPlanPage{});
        QCOMPARE(state.availableTypes(), (QList<DaemonType>{DaemonType::daemon, DaemonType::restart}));
        QVERIFY(!state.id && state.plans.isEmpty() && state.apps.isEmpty());
        QVERIFY(!state.showExecutionDetails && !state.detailLogId && !state.detailLogType);
    }

    void pagesByKeyOrIndex_data() {
        QTest::addColumn<DaemonPageCode>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        // Each row builds a DaemonPageCode from a key or an index. Key saveDaemonPlan is index 0;
        // index 1 maps to key daemonPlanRecords. Index 2 is kept but has no key or title, and an
        // unknown key is kept with index -1.
        QTest::newRow("editor key") << DaemonPageCode(u"saveDaemonPlan"_s) << u"saveDaemonPlan"_s << 0
                                    << u"创建应用守护"_s;
        QTest::newRow("list index") << DaemonPageCode(1) << u"daemonPlanRecords"_s << 1 << u"查看全部计划"_s;
        QTest::newRow("index past the table") << DaemonPageCode(2) << QString() << 2 << QString();
        QTest::newRow("unknown key") << DaemonPageCode(u"elsewhere"_s) << u"elsewhere"_s << -1 << QString();
    }
    void pagesByKeyOrIndex() {
        QFETCH(DaemonPageCode, code);
        QFETCH(QString, key);
        QFETCH(int, index);
        QFETCH(QString, title);
        plans().switchActivePage(code);
        const DaemonPlanState& state = plans().state();
        QCOMPARE(state.activePageKey().value_or(QString()), key);
        QCOMPARE(state.activePageIndex(), index);
        QCOMPARE(state.activePage().title, title);
    }

    void copyWithNormalises_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("runId");
        QTest::addColumn<int>("type");
        QTest::addColumn<std::optional<QString>>("keptId");
        QTest::addColumn<std::optional<QString>>("keptRun");
        QTest::addColumn<std::optional<int>>("keptType");
        QTest::newRow("values") << u"7"_s << u"55"_s << 2 << std::optional(u"7"_s) << std::optional(u"55"_s)
                                << std::optional(2);
        QTest::newRow("empty texts and no kind code")
            << QString() << QString() << -1 << std::optional<QString>() << std::optional<QString>()
            << std::optional<int>();
        QTest::newRow("operation type 3") << u"7"_s << u"55"_s << 3 << std::optional(u"7"_s)
                                          << std::optional(u"55"_s) << std::optional<int>();
    }
    void copyWithNormalises() {
        QFETCH(QString, id);
        QFETCH(QString, runId);
        QFETCH(int, type);
        QFETCH(std::optional<QString>, keptId);
        QFETCH(std::optional<QString>, keptRun);
        QFETCH(std::optional<int>, keptType);
        // Held state: id 1, detail log 9, detail type 1.
        const DaemonPlanState held =
            DaemonPlanState{}.copyWith({.id = u"1"_s, .detailLogId = u"9"_s, .detailLogType = 1});
        // Every given field replaces the held one, and an empty text or an invalid type clears it.
        // Of the types, 2 survives while -1 and 3 become empty, so the held 1 is lost in both
        // cases.
        const DaemonPlanState next = held.copyWith({.id = id, .detailLogId = runId, .detailLogType = type});
        QCOMPARE(next.id, keptId);
        QCOMPARE(next.detailLogId, keptRun);
        QCOMPARE(next.detailLogType, keptType);
        // Absent arguments keep what is held.
        QCOMPARE(held.copyWith({}), held);
    }

    void kindsKeepTheOrderTheyWereAdded() {
        plans().addPlan(DaemonType::restart);
        QCOMPARE(plans().state().plans.keys(), QList<DaemonType>{DaemonType::restart});
        // The first kind added gets its default record and leaves only the other kind available.
        QCOMPARE(*plans().state().plans.find(DaemonType::restart), restartRecord(0, 0, 0, 1));
        QCOMPARE(plans().state().availableTypes(), QList<DaemonType>{DaemonType::daemon});
        plans().addPlan(DaemonType::daemon);
        QCOMPARE(plans().state().plans.keys(), (QList<DaemonType>{DaemonType::restart, DaemonType::daemon}));
        // The keep-alive kind stores keepAliveText as a JSON string.
        QCOMPARE(*plans().state().plans.find(DaemonType::daemon),
                 Json(daemon_plan::keepAliveText.toStdString()));
        QVERIFY(plans().state().availableTypes().isEmpty());

        // Updating a kind replaces its record without moving it in the order.
        plans().updatePlan(restartRecord(2, 30, 0, 5), DaemonType::restart);
        QCOMPARE(plans().state().plans.keys(), (QList<DaemonType>{DaemonType::restart, DaemonType::daemon}));
        QCOMPARE(*plans().state().plans.find(DaemonType::restart), restartRecord(2, 30, 0, 5));
        // Removing a kind makes it available again.
        plans().removePlan(DaemonType::restart);
        QCOMPARE(plans().state().plans.keys(), QList<DaemonType>{DaemonType::daemon});
        QCOMPARE(plans().state().availableTypes(), QList<DaemonType>{DaemonType::restart});
    }

    void appsKeepTheirPlaces() {
        plans().addApp(u"com.b"_s, u"B"_s);
        plans().addApp(u"com.a"_s, u"A"_s);
        // Adding com.b again replaces its name but keeps its first place.
        plans().addApp(u"com.b"_s, u"B2"_s);
        QCOMPARE(appsOf(plans().state()), (AppList{{u"com.b"_s, u"B2"_s}, {u"com.a"_s, u"A"_s}}));
        plans().removeApp(u"com.b"_s);
        QCOMPARE(appsOf(plans().state()), (AppList{{u"com.a"_s, u"A"_s}}));
    }

    // An edit keeps the row's place; one that gives it another row's package leaves one row at the earlier
    // place, named as the user typed.
    void editingAnApp_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<AppList>("expected");
        QTest::newRow("rename in place")
            << u"B"_s << u"B"_s << AppList{{u"A"_s, u"a"_s}, {u"B"_s, u"x"_s}, {u"C"_s, u"c"_s}};
        QTest::newRow("new package in place")
            << u"B"_s << u"D"_s << AppList{{u"A"_s, u"a"_s}, {u"D"_s, u"x"_s}, {u"C"_s, u"c"_s}};
        QTest::newRow("first row onto the last")
            << u"A"_s << u"C"_s << AppList{{u"C"_s, u"x"_s}, {u"B"_s, u"b"_s}};
        QTest::newRow("last row onto the first")
            << u"C"_s << u"A"_s << AppList{{u"A"_s, u"x"_s}, {u"B"_s, u"b"_s}};
    }
    void editingAnApp() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(AppList, expected);
        plans().addApp(u"A"_s, u"a"_s);
        plans().addApp(u"B"_s, u"b"_s);
        plans().addApp(u"C"_s, u"c"_s);
        plans().updateApp(from, to, u"x"_s);
        QCOMPARE(appsOf(plans().state()), expected);
    }

    void loadingASavedPlan() {
        runTask(picks().syncDevicesData());
        picks().init(DeviceTreeType::daemon);
        plans().switchActivePage(u"daemonPlanRecords"_s);
        // Detail-pane fields set before loading, to show that loading leaves them alone.
        plans().setShowExecutionDetails(true, u"55"_s, 1);
        // The numeric id 7 becomes the text 7, isKeepAlive 1 adds the keep-alive kind and
        // isTimedReboot 0 adds none, so hours is not kept. The app with an empty name is dropped,
        // and the active page becomes saveDaemonPlan.
        loadPlan(Json{{"id", 7},
                      {"isKeepAlive", 1},
                      {"isTimedReboot", 0},
                      {"hours", 3},
                      {"userProductIds", {"100001"}},
                      {"targetAppsVoList",
                       {{{"packageName", "com.first"}, {"appName", ""}},
                        {{"packageName", "com.second"}, {"appName", "第二"}}}}});
        const DaemonPlanState& state = plans().state();
        QCOMPARE(state.id, std::optional(u"7"_s));
        QCOMPARE(state.plans.keys(), QList<DaemonType>{DaemonType::daemon});
        QCOMPARE(appsOf(state), (AppList{{u"com.second"_s, u"第二"_s}}));
        QCOMPARE(state.activePageKey(), std::optional(u"saveDaemonPlan"_s));
        QCOMPARE(picks().state().selectedDeviceIds(), QSet<QString>{u"100001"_s});
        // The detail pane is the run logs' business.
        QVERIFY(state.showExecutionDetails);
        QCOMPARE(state.detailLogId, std::optional(u"55"_s));
    }

    void loadingATimedRestartWithoutTimes() {
        // A string id, with a timed restart that has no time fields, gets the default restart
        // record.
        plans().updatePlan(Json{{"id", "8"}, {"isKeepAlive", 0}, {"isTimedReboot", 1}});
        QCOMPARE(plans().state().plans.keys(), QList<DaemonType>{DaemonType::restart});
        QCOMPARE(*plans().state().plans.find(DaemonType::restart), restartRecord(0, 0, 0, 1));
        QVERIFY(plans().state().apps.isEmpty());
    }

    void loadingSomethingElseChangesNothing() {
        plans().addApp(u"com.a"_s, u"A"_s);
        const DaemonPlanState before = plans().state();
        // Records that are not objects, an array and a bare string, leave the state equal to what
        // it was.
        plans().updatePlan(Json::array({1, 2}));
        plans().updatePlan(Json("7"));
        QCOMPARE(plans().state(), before);
    }

    // A tab switch with reset drops a loaded plan and its picks; a new plan survives it.
    void switchingPagesWithReset_data() {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("new plan") << false;
        QTest::newRow("loaded plan") << true;
    }
    void switchingPagesWithReset() {
        QFETCH(bool, loaded);
        // Starts on the editor page so the switch below really changes page.
        plans().switchActivePage(u"saveDaemonPlan"_s);
        if (loaded) {
            runTask(picks().syncDevicesData());
            picks().init(DeviceTreeType::daemon);
            loadPlan(Json{{"id", "9001"},
                          {"isKeepAlive", 1},
                          {"isTimedReboot", 1},
                          {"userProductIds", {"100001"}},
                          {"targetAppsVoList", {{{"packageName", "com.a"}, {"appName", "A"}}}}});
        } else {
            composeNewPlan();
        }
        plans().setShowExecutionDetails(true, u"55"_s, 2);
        const DaemonPlanState before = plans().state();

        // The second argument asks for a reset with the switch.
        plans().switchActivePage(u"daemonPlanRecords"_s, true);
        const DaemonPlanState& after = plans().state();
        QCOMPARE(after.activePageKey(), std::optional(u"daemonPlanRecords"_s));
        QCOMPARE(picks().state().deviceTreeType, DeviceTreeType::daemon);
        // For a loaded plan the reset clears id, kinds, apps, the shown flag, the detail log and
        // the tree selection, while detailLogType stays 2. A new plan keeps its kinds, apps,
        // detail log and selection.
        if (loaded) {
            QVERIFY(!after.id && after.plans.isEmpty() && after.apps.isEmpty());
            QVERIFY(!after.showExecutionDetails && !after.detailLogId);
            QCOMPARE(after.detailLogType, std::optional(2));
            QVERIFY(picks().state().selectedDevices.isEmpty());
        } else {
            QCOMPARE(after.plans, before.plans);
            QCOMPARE(after.apps, before.apps);
            QCOMPARE(after.detailLogId, before.detailLogId);
            QCOMPARE(picks().state().selectedDeviceIds(), QSet<QString>{u"100001"_s});
        }
    }

    void switchingToThePageShownDoesNothing_data() {
        QTest::addColumn<bool>("reset");
        QTest::newRow("plain") << false;
        QTest::newRow("with reset") << true;
    }
    void switchingToThePageShownDoesNothing() {
        QFETCH(bool, reset);
        runTask(picks().syncDevicesData());
        picks().init(DeviceTreeType::daemon);
        loadPlan(Json{{"id", "9001"},
                      {"isKeepAlive", 1},
                      {"userProductIds", {"100001"}},
                      {"targetAppsVoList", {{{"packageName", "com.a"}, {"appName", "A"}}}}});
        // The spy starts after loading, so it counts only the switch below.
        QSignalSpy published(&plans(), &NotifierBase::changed);
        // Switching to the page already active publishes nothing and, even with reset, keeps the
        // loaded id and selection.
        plans().switchActivePage(u"saveDaemonPlan"_s, reset);
        QCOMPARE(published.count(), 0);
        QCOMPARE(plans().state().id, std::optional(u"9001"_s));
        QCOMPARE(picks().state().selectedDeviceIds(), QSet<QString>{u"100001"_s});
    }

    void initClearsThePlanButKeepsThePage() {
        composeNewPlan();
        plans().switchActivePage(1);
        plans().setShowExecutionDetails(true, u"55"_s, 1);
        // init clears the plan and every detail field but leaves the active page index at 1.
        plans().init();
        const DaemonPlanState& state = plans().state();
        QVERIFY(!state.id && state.plans.isEmpty() && state.apps.isEmpty());
        QVERIFY(!state.showExecutionDetails && !state.detailLogId && !state.detailLogType);
        QCOMPARE(state.activePageIndex(), 1);
    }

    void detailPane_data() {
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("runId");
        QTest::addColumn<int>("type");
        QTest::addColumn<std::optional<QString>>("shownRun");
        QTest::addColumn<std::optional<int>>("shownType");
        // The same call again publishes only when its type is none the state keeps, so the run-log dialog
        // asks for such a run's details again.
        QTest::addColumn<bool>("republished");
        // Rows give the arguments of the second call, the state they leave and whether repeating
        // that call publishes. Type 1 is kept and a repeat publishes nothing. Type 3 and closing
        // with defaults leave no type, so a repeat publishes once.
        QTest::newRow("keep-alive run")
            << true << u"55"_s << 1 << std::optional(u"55"_s) << std::optional(1) << false;
        QTest::newRow("operation type 3")
            << true << u"55"_s << 3 << std::optional(u"55"_s) << std::optional<int>() << true;
        QTest::newRow("closed with defaults")
            << false << QString() << -1 << std::optional<QString>() << std::optional<int>() << true;
    }
    void detailPane() {
        QFETCH(bool, show);
        QFETCH(QString, runId);
        QFETCH(int, type);
        QFETCH(std::optional<QString>, shownRun);
        QFETCH(std::optional<int>, shownType);
        QFETCH(bool, republished);
        // Every row starts from details shown for log 40 with type 2.
        plans().setShowExecutionDetails(true, u"40"_s, 2);
        if (show) {
            plans().setShowExecutionDetails(show, runId, type);
        } else {
            // Closing with the default arguments clears the log id and type.
            plans().setShowExecutionDetails(false);
        }
        QCOMPARE(plans().state().showExecutionDetails, show);
        QCOMPARE(plans().state().detailLogId, shownRun);
        QCOMPARE(plans().state().detailLogType, shownType);
        QSignalSpy published(&plans(), &NotifierBase::changed);
        // Repeats the same call; the publish count follows the republished column, and the type
        // stays as shown.
        plans().setShowExecutionDetails(show, runId, type);
        QCOMPARE(published.count(), republished ? 1 : 0);
        QCOMPARE(plans().state().detailLogType, shownType);
    }
};

// QTEST_MAIN builds the application and runs the slots; the moc include serves the Q_OBJECT class
// declared here.
QTEST_MAIN(DaemonPlanStateTest)
#include "daemon_plan_state_test.moc"
