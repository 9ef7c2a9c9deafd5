/*
 * Drives the device page's data notifier through one DeviceState bench and checks what follows:
 * the lines and their phone counts, the active line, the preview selection and its order, the
 * saved sorts, and the calls the bench's host records. Each test sets the bench up fresh. Tests
 * that need phones call synchronise themselves, then act through runTask or failureOf, which wait
 * for the notifier's task to end. Host calls are cleared before the step under test, so only that
 * step's commands and ordered-id lists are counted. Expected values come from the bench's per-line
 * cache, so the checks follow whatever phones the bench holds.
 */
#include "support/test_client_device_state.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

// Keeps the list's order, which the ordering checks need. A device without an id adds an empty
// entry rather than being skipped, so the result always has one entry per device.
QStringList idsOf(const QList<Device>& devices) {
    QStringList ids;
    for (const Device& d : devices) ids << d.id.value_or(QString());
    return ids;
}

// Used where only membership matters, for example when the notifier hands back the same phones in
// its own sorted order rather than the order they were given in.
QSet<QString> idSet(const QList<Device>& devices) {
    const QStringList ids = idsOf(devices);
    return {ids.cbegin(), ids.cend()};
}

}  // namespace

// The device page's data as the title bar, the trees and the preview area use it: the provider lines
// and the active one, the preview selection and its display order, the sorts, and the host's view of
// all of it.
class DeviceStateLinesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;

    // Only valid between initTestCase and cleanupTestCase; outside that window bench_ holds no
    // bench.
    DeviceState& b() { return *bench_; }
    // Keeps the host's recorded order and any repeats, so a test can compare exact sequences. For
    // example, a switch whose clearing fails gives [ClearPreviewSection] instead of
    // [ClearPreviewSection, SetSupplier].
    QStringList hostCallsOf(const QStringList& methods) {
        QStringList seen;
        for (const QString& m : b().hostCalls())
            if (methods.contains(m)) seen << m;
        return seen;
    }

  private Q_SLOTS:
    // One bench serves the whole class. Per-test isolation comes from setUp and tearDown in init
    // and cleanup, not from rebuilding the bench.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    // Runs before every data row as well as every test. It does not synchronise, which is why the
    // empty-cache test sees no lines.
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    void orderedDevicesFollowTheDisplayOrder_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<DeviceSortOption>("sort");
        QTest::addColumn<QString>("keyword");
        // A count of 0 means no limit, as the check that compares shown with all treats it.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("orderedBy");  // the key the phones come in order of
        QTest::addColumn<bool>("descending");
        QTest::newRow("all phones, time ascending")
            << 0 << DeviceSortOption(DeviceSortOption::timeAsc) << QString() << 0 << u"endTime"_s << false;
        QTest::newRow("all phones, name descending")
            << 0 << DeviceSortOption(DeviceSortOption::nameDesc) << QString() << 0 << u"name"_s << true;
        QTest::newRow("all phones, first three by time")
            << 0 << DeviceSortOption(DeviceSortOption::timeDesc) << QString() << 3 << u"endTime"_s << true;
        // The chosen sort is time descending, yet the expected order is name ascending: a keyword
        // search replaces the chosen sort.
        QTest::newRow("a search ranks by name first")
            << 0 << DeviceSortOption(DeviceSortOption::timeDesc) << u"-02"_s << 0 << u"name"_s << false;
        // Tab 1 is the group tab, whose sort is kept apart from the phone tab's sort.
        QTest::newRow("by group, group name descending")
            << 1 << DeviceSortOption(DeviceSortOption::groupDesc) << QString() << 0 << u"group"_s << true;
    }
    // The preview area shows the selected phones in the order of the phone list: the sort of the
    // shown tab, the search, the active line.
    void orderedDevicesFollowTheDisplayOrder() {
        QFETCH(int, tab);
        QFETCH(DeviceSortOption, sort);
        QFETCH(QString, keyword);
        QFETCH(int, count);
        QFETCH(QString, orderedBy);
        QFETCH(bool, descending);
        b().synchronise();
        // The sort is applied before the search, so the keyword row shows the search overriding an
        // already chosen sort.
        test_support::runTask(b().devices().sortDeviceList(tab, sort));
        if (!keyword.isEmpty()) test_support::runTask(b().devices().filterDevices(std::nullopt, keyword));
        const QList<Device> line = b().cachedOn(SupplierLine::baiduyun);
        const QList<Device> other = b().cachedOn(SupplierLine::huaweiyun);
        // Ids from a second line are asked for too. The checks below expect only the active line's
        // phones back, so the other line's ids must be dropped.
        const QSet<QString> asked = idSet(line) + idSet(other);

        const QList<Device> all = test_support::runTask(b().state().getOrderedDevices({.deviceIds = asked}));
        const QList<Device> shown =
            test_support::runTask(b().state().getOrderedDevices({.deviceIds = asked, .count = count}));

        QVERIFY(!all.isEmpty());
        for (const Device& d : all) {
            QCOMPARE(d.supplierCode, u"baiduyun"_s);
            // An empty keyword is contained in every name, so rows without a search accept every
            // phone.
            QVERIFY(d.name->contains(keyword));
        }
        qsizetype matching = 0;
        for (const Device& d : line) matching += d.name->contains(keyword) ? 1 : 0;
        // Counting the matches on the whole line proves that no matching phone was dropped, not
        // only that no wrong one got in.
        QCOMPARE(all.size(), matching);
        // A count of 3 must give exactly the first three of the unlimited order, so the limit is
        // applied after sorting.
        QCOMPARE(shown, count >= 1 ? all.mid(0, count) : all);

        // Groups come by their default flag first (the default group, flagged 0, before the others), then by
        // the sort.
        QHash<QString, QString> groupKeys;
        for (const DeviceGroupInfo& g : test_support::runTask(b().state().getDeviceGroupInfoList()))
            groupKeys.insert(g.group.id, g.group.name.value_or(QString()));
        QHash<QString, qint64> defaults;
        for (const DeviceGroupInfo& g : test_support::runTask(b().state().getDeviceGroupInfoList()))
            defaults.insert(g.group.id, g.group.isDefault.value_or(0));
        // Group rows compare by group name, looked up through the phone's group id. A phone
        // without a group id falls back to an empty name.
        const auto key = [&](const Device& d) {
            if (orderedBy == u"group"_s) return groupKeys.value(d.groupId.value_or(QString()));
            return orderedBy == u"name"_s ? *d.name : *d.endTime;
        };
        for (qsizetype i = 1; i < all.size(); ++i) {
            // Default flags must never decrease, so a flag of 0 comes before 1. When two
            // neighbours' flags differ, their names are not compared: the flag alone decides their
            // order.
            if (orderedBy == u"group"_s) {
                const qint64 before = defaults.value(*all[i - 1].groupId);
                const qint64 after = defaults.value(*all[i].groupId);
                QVERIFY(before <= after);
                if (before != after) continue;
            }
            const QString before = key(all[i - 1]);
            const QString after = key(all[i]);
            // Uses "not less than", so neighbours with equal keys pass in either direction.
            QVERIFY2(descending ? !(before < after) : !(after < before),
                     qPrintable(before + u" / "_s + after));
        }
    }

    // Without ids, the preview selection is asked for.
    void orderedDevicesDefaultToThePreviewSelection() {
        b().synchronise();
        // The sort sends one ordered-id list. Waiting for it and then clearing host calls makes
        // index 0 of orderedIdsSent the list sent for the selection below.
        test_support::runTask(b().devices().sortDeviceList(0, DeviceSortOption::nameDesc));
        QTRY_COMPARE(b().orderedIdsSent().size(), 1);
        b().host->clearCalls();
        const QList<Device> line = b().cachedOn(SupplierLine::baiduyun);
        // Picked out of list order (positions 4, 1, 7), so a correct result can only come from the
        // name sort. The line needs at least eight cached phones.
        const QList<Device> picked = {line[4], line[1], line[7]};
        test_support::runTask(b().devices().selectDevices(picked, true));

        const QList<Device> ordered = test_support::runTask(b().state().getOrderedDevices());

        QCOMPARE(idSet(ordered), idSet(picked));
        // Requires strictly falling names, so two selected phones with the same name would fail
        // here.
        QVERIFY(std::is_sorted(ordered.cbegin(), ordered.cend(),
                               [](const Device& a, const Device& b) { return *a.name > *b.name; }));
        // The host must receive the ids in the same order the caller gets them.
        QTRY_COMPARE(b().orderedIdsSent().value(0), idsOf(ordered));
    }

    void anEmptyCacheShowsTheFirstLineWithNoPhones() {
        // No synchronise has run, so the cache is empty.
        const QList<SupplierItem> lines = test_support::runTask(b().devices().getSupplierCodes());

        QVERIFY(lines.isEmpty());
        // The returned list is empty, but the state still falls back to the first line with zero
        // phones. Because that line is already active, the host is never told of a switch.
        QCOMPARE(b().state().supplierCodes, (QList<SupplierItem>{{SupplierLine::baiduyun, u"线路一"_s, 0}}));
        QCOMPARE(b().state().supplierCode, SupplierLine::baiduyun);
        QVERIFY(b().host->callsOf(u"TLR-Native_SetSupplier"_s).isEmpty());
    }

    // Every line with phones is listed with the number of its phones, in the lines' order.
    void linesCountTheCachedPhones() {
        test_support::runTask(b().devices().syncDevicesData());

        QList<SupplierItem> expected;
        for (const SupplierItem& line : supplierList()) {
            const qsizetype count = b().cachedOn(line.code).size();
            if (count > 0) expected << SupplierItem{line.code, line.name, count};
        }
        // Every line has phones in the bench's data, so none is skipped and the expected list
        // follows supplierList's order in full.
        QCOMPARE(expected.size(), supplierList().size());
        QCOMPARE(b().state().supplierCodes, expected);
        QCOMPARE(b().state().supplierCode, SupplierLine::baiduyun);
        QTRY_COMPARE(b().host->settings().supplierCode, u"baiduyun"_s);
    }

    // A search that finds nothing on the active line moves to the first line where it finds phones.
    void aKeywordWithoutMatchesOnTheActiveLineMovesToTheFirstMatchingLine() {
        b().synchronise();
        // The keyword matches only aliyun's phones, so the active line, baiduyun, has no matches.
        test_support::runTask(b().devices().filterDevices(std::nullopt, u"阿里云-00"_s));

        const QList<SupplierItem> lines = test_support::runTask(b().devices().getSupplierCodes());

        qsizetype matching = 0;
        for (const Device& d : b().cachedOn(SupplierLine::aliyun))
            matching += d.name->contains(u"阿里云-00"_s);
        // Only the matching line is listed, with its match count rather than its full phone count.
        QCOMPARE(lines, (QList<SupplierItem>{{SupplierLine::aliyun, u"线路四"_s, matching}}));
        QCOMPARE(b().state().supplierCode, SupplierLine::aliyun);
        QTRY_COMPARE(b().host->settings().supplierCode, u"aliyun"_s);
    }

    void selectionRules_data() {
        QTest::addColumn<SupplierLine>("line");
        // From the row names: 0 is an own phone, 1 a phone granted out, 2 a phone granted here. A
        // phone granted out on line two is the only refused grant case.
        QTest::addColumn<int>("authType");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<bool>("selected");
        QTest::newRow("own phone") << SupplierLine::baiduyun << 0 << false << true;
        QTest::newRow("frozen phone") << SupplierLine::baiduyun << 0 << true << false;
        QTest::newRow("granted out, line one") << SupplierLine::baiduyun << 1 << false << true;
        QTest::newRow("granted out, line two") << SupplierLine::huaweiyun << 1 << false << false;
        QTest::newRow("granted out, line three") << SupplierLine::zijieyun << 1 << false << true;
        QTest::newRow("granted out, line four") << SupplierLine::aliyun << 1 << false << true;
        QTest::newRow("granted out, line five") << SupplierLine::zebyun << 1 << false << true;
        QTest::newRow("granted here, line two") << SupplierLine::huaweiyun << 2 << false << true;
    }
    // What may join the preview selection on each line; what may not changes nothing and tells the
    // host nothing.
    void selectionRules() {
        QFETCH(SupplierLine, line);
        QFETCH(int, authType);
        QFETCH(bool, frozen);
        QFETCH(bool, selected);
        b().synchronise();
        // Baiduyun is already active after synchronise; other lines must be switched to before
        // their phones can be picked.
        if (line != SupplierLine::baiduyun) test_support::runTask(b().devices().filterDevices(line));
        Device phone = b().cachedOn(line).first();
        // Only this copy is changed, not the cache, so the rule must be judged from the device as
        // passed.
        phone.authType = authType;
        phone.freezeStatus = frozen ? 1 : 0;
        b().host->clearCalls();

        test_support::runTask(b().devices().selectDevices({phone}, true));

        QCOMPARE(b().state().selectedDeviceIds(), selected ? QSet<QString>{*phone.id} : QSet<QString>());
        // Nothing kept is turned down before anything is asked of the cache or the host.
        if (selected)
            QTRY_COMPARE(b().orderedIdsSent(), QList<QStringList>{{*phone.id}});
        else
            QCOMPARE(b().orderedIdsSent(), QList<QStringList>());
    }

    void addingOrRemovingNothingNewChangesNothing_data() {
        QTest::addColumn<bool>("select");
        QTest::newRow("adding selected phones") << true;
        QTest::newRow("removing phones that are not selected") << false;
    }
    void addingOrRemovingNothingNewChangesNothing() {
        QFETCH(bool, select);
        b().synchronise();
        const QList<Device> line = b().cachedOn(SupplierLine::baiduyun);
        test_support::runTask(b().devices().selectDevices(line.mid(0, 2), true));
        // Waiting for the first send lets the later count of 1 prove that the repeated call sent
        // nothing more.
        QTRY_COMPARE(b().orderedIdsSent().size(), 1);
        QSignalSpy changed(&b().devices(), &NotifierBase::changed);

        // Positions 5 and 6 were never selected, so removing them is also a no-op.
        test_support::runTask(b().devices().selectDevices(select ? line.mid(0, 2) : line.mid(5, 2), select));

        QCOMPARE(changed.size(), 0);
        // The selection keeps its original order and content.
        QCOMPARE(b().state().selectedDevices, line.mid(0, 2));
        QCOMPARE(b().orderedIdsSent().size(), 1);
    }

    // Views repaint only the phones that joined or left the selection.
    void theSelectionTellsWhichPhonesChanged() {
        b().synchronise();
        const QList<Device> line = b().cachedOn(SupplierLine::baiduyun);
        QSignalSpy changes(&b().devices(), &DeviceDataNotifier::selectedDevicesChanged);

        test_support::runTask(b().devices().selectDevices(line.mid(0, 3), true));
        test_support::runTask(b().devices().selectDevices({line[1]}, false));

        QCOMPARE(changes.size(), 2);
        const auto added = changes[0][0].value<DeviceListChanges>();
        // The first signal carries all three ids as added.
        QCOMPARE(QSet<QString>(added.added.cbegin(), added.added.cend()), idSet(line.mid(0, 3)));
        const auto removed = changes[1][0].value<DeviceListChanges>();
        QCOMPARE(removed.removed, QStringList{*line[1].id});
        // The second signal carries only the removed id, with no added or updated entries.
        QVERIFY(removed.added.isEmpty() && removed.updated.isEmpty());
    }

    void lineSwitch_data() {
        // Names the host command made to fail; empty means none fails.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<SupplierLine>("active");
        const QString clear = u"TLR-Native_ClearPreviewSection"_s;
        const QString supplier = u"TLR-Native_SetSupplier"_s;
        const QString zijie = u"TLR-Native_UpdateZijieBatchInfo"_s;
        QTest::newRow("the host takes both") << QString() << SupplierLine::huaweiyun
                                             << QStringList{clear, supplier} << SupplierLine::huaweiyun;
        QTest::newRow("line three also gets group control")
            << QString() << SupplierLine::zijieyun << QStringList{clear, supplier, zijie}
            << SupplierLine::zijieyun;
        // A failed clear stops the switch before SetSupplier, and the line stays baiduyun.
        QTest::newRow("clearing fails")
            << clear << SupplierLine::huaweiyun << QStringList{clear} << SupplierLine::baiduyun;
        // A refused line also leaves baiduyun active, even though both commands were sent.
        QTest::newRow("the line is refused")
            << supplier << SupplierLine::huaweiyun << QStringList{clear, supplier} << SupplierLine::baiduyun;
    }
    // The host's preview section is cleared, and that answered, before it is told the new line; the
    // overlay goes away whatever the host answers.
    void lineSwitch() {
        QFETCH(QString, failing);
        QFETCH(SupplierLine, line);
        QFETCH(QStringList, commands);
        QFETCH(SupplierLine, active);
        b().synchronise();
        test_support::runTask(
            b().devices().selectDevices(b().cachedOn(SupplierLine::baiduyun).mid(0, 2), true));
        b().host->setTimings({5, 1, 1000});
        b().host->clearCalls();
        b().shown.clear();
        if (!failing.isEmpty()) b().host->failNextCall(failing);

        // Returns the task's failure if it failed. The checks below run after the task has ended
        // either way.
        const auto failure = test_support::failureOf(b().devices().filterDevices(line));

        QCOMPARE(failure.has_value(), !failing.isEmpty());
        QCOMPARE(hostCallsOf({u"TLR-Native_ClearPreviewSection"_s, u"TLR-Native_SetSupplier"_s,
                              u"TLR-Native_UpdateZijieBatchInfo"_s}),
                 commands);
        QCOMPARE(b().state().supplierCode, active);
        // The selection is empty after every row, failures included.
        QVERIFY(b().state().selectedDevices.isEmpty());
        // The switch overlay is shown first in every case.
        QCOMPARE(b().shown.value(0), u"loading 正在切换线路，请稍等..."_s);
        QTRY_VERIFY(!b().loadingShown());
    }

    void aSwitchToTheActiveLineChangesNothing() {
        b().synchronise();
        QSignalSpy changed(&b().devices(), &NotifierBase::changed);

        // Switching to the line that is already active, with no keyword, changes nothing and sends
        // no host call. The overlay is still shown and then closed.
        test_support::runTask(b().devices().filterDevices(SupplierLine::baiduyun, QString()));

        QCOMPARE(changed.size(), 0);
        QCOMPARE(b().shown, QStringList{u"loading 正在切换线路，请稍等..."_s});
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(b().host->calls().isEmpty());
    }

    // Two clears at once are one: the host's section is cleared once and both callers see it end.
    void cleaningRunsOnceAtATime() {
        b().synchronise();
        test_support::runTask(
            b().devices().selectDevices(b().cachedOn(SupplierLine::baiduyun).mid(0, 2), true));
        b().host->setTimings({5, 1, 1000});
        b().host->clearCalls();

        // Both tasks exist before either runs, so they overlap and share a single host clear.
        auto first = b().devices().clean();
        auto second = b().devices().clean();
        test_support::runTask(std::move(first));
        test_support::runTask(std::move(second));

        QCOMPARE(b().host->callsOf(u"TLR-Native_ClearPreviewSection"_s).size(), 1);
        QVERIFY(b().state().selectedDevices.isEmpty());
        // Cleaning also resets the lines to just the first one.
        QCOMPARE(b().state().supplierCodes, QList<SupplierItem>{supplierList().first()});

        // A clear started after the others finished runs again, so the sharing covers only
        // overlapping calls.
        test_support::runTask(b().devices().clean());
        QCOMPARE(b().host->callsOf(u"TLR-Native_ClearPreviewSection"_s).size(), 2);
    }

    // A clear that fails reaches every waiting caller, closes its overlay and leaves none running.
    void aFailedClearEndsForEveryCaller() {
        // Only the next call fails, so the shared clear fails for both waiters, and the later
        // retry gets through.
        b().host->failNextCall(u"TLR-Native_ClearPreviewSection"_s);

        auto first = b().devices().cleanCaches();
        auto second = b().devices().cleanCaches();
        QVERIFY(test_support::failureOf(std::move(first)));
        QVERIFY(test_support::failureOf(std::move(second)));
        QTRY_VERIFY(!b().loadingShown());
        // Cleaning caches uses its own overlay text, not the switch text.
        QCOMPARE(b().shown.value(0), u"loading 正在清理缓存数据..."_s);

        // Succeeds and reaches the host again, so the failed run left nothing behind that blocks
        // or joins later calls.
        QVERIFY(!test_support::failureOf(b().devices().cleanCaches()));
        QCOMPARE(b().host->callsOf(u"TLR-Native_ClearPreviewSection"_s).size(), 2);
    }

    void sortsAreKeptInTheSettings_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<DeviceSortOption>("option");
        QTest::newRow("phones by name") << 0 << DeviceSortOption(DeviceSortOption::nameAsc);
        QTest::newRow("groups by name") << 1 << DeviceSortOption(DeviceSortOption::groupDesc);
    }
    // A sort chosen once is the sort of the next start; choosing it again still re-sends the order.
    void sortsAreKeptInTheSettings() {
        QFETCH(int, tab);
        QFETCH(DeviceSortOption, option);
        b().synchronise();
        test_support::runTask(
            b().devices().selectDevices(b().cachedOn(SupplierLine::baiduyun).mid(0, 3), true));
        QTRY_COMPARE(b().orderedIdsSent().size(), 1);

        test_support::runTask(b().devices().sortDeviceList(tab, option));
        // Choosing the same sort again still sends: one list for the selection plus one per sort
        // call gives three.
        test_support::runTask(b().devices().sortDeviceList(tab, option));

        const settings::Field<DeviceSortOption> field = tab == 0 ? settings::deviceSort : settings::groupSort;
        QCOMPARE(settings::get(field), option);
        QCOMPARE(b().state().deviceTabIndex, tab);
        QTRY_COMPARE(b().orderedIdsSent().size(), 3);
        // A new container reads the saved settings, so it stands for the next start. The tab index
        // is not kept and starts at 0.
        StateContainer nextStart;
        const DeviceDataState& fresh = nextStart.get<DeviceDataNotifier>().state();
        QCOMPARE(tab == 0 ? fresh.deviceSort : fresh.groupSort, option);
        QCOMPARE(fresh.deviceTabIndex, 0);
    }
    // The list of all phones offers every ordering but the group ones; each option reads back from
    // its stored name and describes itself with its sort key and direction.
    void sortOptionsOfTheMenus() {
        QList<DeviceSortOption> expected;
        // Every option must read back from its own name.
        for (DeviceSortOption option : DeviceSortOption::values()) {
            QCOMPARE(DeviceSortOption::fromName(option.name()), std::optional<DeviceSortOption>(option));
            if (option.field() != u"grpName"_s) expected << option;
        }
        // The offered options must match the group-free list in full and in the same order.
        const auto& offered = DeviceSortOption::devicesOfAllSortOptions();
        QCOMPARE(QList<DeviceSortOption>(offered.cbegin(), offered.cend()), expected);
        QCOMPARE(
            DeviceSortOption(DeviceSortOption::timeDesc).toString(),
            u"DeviceSortOption(field: endTime, type: DESC, title: 时间降序, icon: assets/svg/sort_time_down.svg)"_s);
        // A name that is not exactly an option's stored name, such as TimeAsc, gives no option.
        QVERIFY(!DeviceSortOption::fromName(u"TimeAsc"_s));
    }
};

QTEST_MAIN(DeviceStateLinesTest)
#include "device_state_lines_test.moc"
