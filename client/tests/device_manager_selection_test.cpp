/*
 * Drives DeviceManagerNotifier through a shared DeviceState bench whose host object records every
 * method call, and checks both what the host is told and what state the notifier publishes. The
 * bench is built once and set up and torn down around every case. previewFourPhonesOf loads and
 * sorts a supplier line's phones and previews four, and the helpers turn the shorthand dN into the
 * N-th shown phone's id or cloud id. The group-control table contrasts how different lines are
 * told about changes. Other cases cover host events and resets arriving mid-call, refused calls,
 * expiry, stream entries, resets and commands with nothing to act on.
 */
#include "provider/device_manager_notifier.h"
#include "support/recording_overlay.h"
#include "support/stream_entries.h"
#include "support/test_client_device_state.h"

#include <QSignalSpy>
#include <QTest>

// Lets SupplierLine be a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(SupplierLine)

using test_client::DeviceState;
using namespace Qt::StringLiterals;
using test_support::runTask;

namespace {

// The host method that carries each group-control request; groupControlCalls filters on it, and
// two tests react when it arrives.
const QString kGroupControl = u"TLR-Native_SetGroupCtrlInfo"_s;

// Builds a phone whose fields all derive from n. For example, phone(2) has id "2", name "P2", code
// "D2" and cloud id "c2", matching idsOf and cloudIdsOf.
Device phone(int n) {
    const QString id = QString::number(n);
    return Device{.id = id, .name = u"P"_s + id, .code = u"D"_s + id, .cloudId = u"c"_s + id};
}

QList<Device> phones(const QList<int>& numbers) {
    QList<Device> out;
    for (int n : numbers) out << phone(n);
    return out;
}

// Used where no phones are previewed: idsOf({1, 2}) is {"1", "2"} and cloudIdsOf({1, 2}) is {"c1",
// "c2"}.
QSet<QString> idsOf(const QList<int>& numbers) {
    QSet<QString> out;
    for (int n : numbers) out.insert(QString::number(n));
    return out;
}

QSet<QString> cloudIdsOf(const QList<int>& numbers) {
    QSet<QString> out;
    for (int n : numbers) out.insert(u"c"_s + QString::number(n));
    return out;
}

}  // namespace

// The control selection as the host and the device page see it: the group-control set the host is
// told per provider line, and the state the holder publishes.
class DeviceManagerSelectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Four phones of the active line in the page's display order, previewed last one first.
    QList<Device> shown_;

    // Valid only between initTestCase and cleanupTestCase, which create and drop bench_.
    DeviceState& b() { return *bench_; }
    NativeHostStandin* host() { return b().host.get(); }
    // The notifier is looked up in the bench's container on each use.
    DeviceManagerNotifier& manager() { return b().container->get<DeviceManagerNotifier>(); }

    // Loads the account's phones, makes `line` active with names in descending order, and previews
    // four of its phones in the reverse of the order the page shows them.
    void previewFourPhonesOf(SupplierLine line) {
        // Filtering is skipped when `line` is already the active supplier line.
        runTask(b().devices().syncDevicesData());
        if (b().state().supplierCode != line) runTask(b().devices().filterDevices(line));
        runTask(b().devices().sortDeviceList(0, DeviceSortOption::nameDesc));
        shown_.clear();
        // Walks the "all" group in the sorted order. It keeps the first four phones that are not
        // frozen (freezeStatus 1), are not authType 1 on huaweiyun, and have a cloud id.
        for (const Device& d : runTask(b().state().getDevicesInGroup(u"all"_s))) {
            const bool previewable =
                d.freezeStatus != 1 && !(line == SupplierLine::huaweiyun && d.authType == 1);
            if (previewable && d.cloudId && shown_.size() < 4) shown_ << d;
        }
        // The dN shorthand needs exactly four shown phones.
        QCOMPARE(shown_.size(), 4);
        // Selected as d4, d3, d2, d1. Expectations written in display order thus cannot just echo
        // the order of selection.
        runTask(b().devices().selectDevices({shown_[3], shown_[2], shown_[1], shown_[0]}, true));
        QCOMPARE(b().state().selectedDevices.size(), 4);
        // Dropping the calls made while previewing leaves only those of the operation under test
        // for groupControlCalls.
        host()->clearCalls();
    }

    // dN is the N-th shown phone.
    QList<Device> shownPhones(const QList<int>& numbers) const {
        QList<Device> out;
        for (int n : numbers) out << shown_.at(n - 1);
        return out;
    }
    QSet<QString> shownIds(const QList<int>& numbers) const {
        QSet<QString> out;
        for (const Device& d : shownPhones(numbers)) out.insert(*d.id);
        return out;
    }
    QSet<QString> shownCloudIds(const QList<int>& numbers) const {
        QSet<QString> out;
        for (const Device& d : shownPhones(numbers)) out.insert(*d.cloudId);
        return out;
    }
    // "d3,d1 alone" with the phones' ids, or their cloud ids when `cloud`.
    QStringList named(const QStringList& calls, bool cloud) const {
        QStringList out;
        for (QString call : calls) {
            for (int n = 1; n <= shown_.size(); ++n) {
                const Device& d = shown_.at(n - 1);
                call.replace(u"d"_s + QString::number(n), cloud ? *d.cloudId : *d.id);
            }
            out << call;
        }
        return out;
    }

    // Each SetGroupCtrlInfo the host received: "ids sync" or "ids alone".
    QStringList groupControlCalls() const {
        QStringList out;
        for (const auto& call : bench_->host->callsOf(kGroupControl)) {
            const QVariantMap arguments = call.arguments.toMap();
            if (arguments.value(u"pause"_s) != QVariant(false)) return {u"pause was not false"_s};
            out << arguments.value(u"ids"_s).toStringList().join(u',') +
                       (arguments.value(u"sync"_s).toBool() ? u" sync"_s : u" alone"_s);
        }
        return out;
    }

  private Q_SLOTS:
    // One bench serves every case; init and cleanup reset it so cases do not see each other's
    // state.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    // Each row gives the line, an operation, its phones or count, the phones chosen before, the
    // expected group-control calls in dN shorthand, and the phones chosen after.
    void groupControlPerLine_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<int>>("argument");  // phones, or the count
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QList<int>>("after");

        // d3 and d1 are chosen before most operations; as sets, order does not matter.
        const QList<int> before{3, 1};
        // On these lines the host is told about changes only. Phones leaving go "alone" and phones
        // joining go "sync". From d1,d3, picking the first two sends "d3 alone" and then "d2
        // sync". Inverting sends the old pair alone and then the new pair sync.
        for (SupplierLine line : {SupplierLine::huaweiyun, SupplierLine::aliyun}) {
            const QByteArray name = supplierCodeOf(line).toLatin1();
            QTest::addRow("%s: adding", name.data())
                << line << u"add"_s << QList<int>{4, 2} << before << QStringList{u"d1,d2,d3,d4 sync"_s}
                << QList<int>{1, 2, 3, 4};
            QTest::addRow("%s: adding phones already chosen", name.data())
                << line << u"add"_s << QList<int>{1} << before << QStringList{u"d1,d3 sync"_s} << before;
            QTest::addRow("%s: removing", name.data()) << line << u"remove"_s << QList<int>{3} << before
                                                       << QStringList{u"d3 alone"_s} << QList<int>{1};
            QTest::addRow("%s: the first two", name.data())
                << line << u"number"_s << QList<int>{2} << before << QStringList{u"d3 alone"_s, u"d2 sync"_s}
                << QList<int>{1, 2};
            QTest::addRow("%s: inverting", name.data())
                << line << u"invert"_s << QList<int>{} << before
                << QStringList{u"d3,d1 alone"_s, u"d4,d2 sync"_s} << QList<int>{2, 4};
        }
        // On these lines each row sends the whole resulting selection in a single call. Removing
        // d3 from d1,d3 thus sends "d1 alone", while growing or inverting the selection sends the
        // result with sync.
        for (SupplierLine line : {SupplierLine::baiduyun, SupplierLine::zijieyun, SupplierLine::zebyun}) {
            const QByteArray name = supplierCodeOf(line).toLatin1();
            QTest::addRow("%s: adding", name.data())
                << line << u"add"_s << QList<int>{4, 2} << before << QStringList{u"d1,d2,d3,d4 sync"_s}
                << QList<int>{1, 2, 3, 4};
            QTest::addRow("%s: adding phones already chosen", name.data())
                << line << u"add"_s << QList<int>{1} << before << QStringList{u"d1,d3 sync"_s} << before;
            QTest::addRow("%s: removing", name.data()) << line << u"remove"_s << QList<int>{3} << before
                                                       << QStringList{u"d1 alone"_s} << QList<int>{1};
            QTest::addRow("%s: the first two", name.data())
                << line << u"number"_s << QList<int>{2} << before << QStringList{u"d1,d2 sync"_s}
                << QList<int>{1, 2};
            QTest::addRow("%s: inverting", name.data()) << line << u"invert"_s << QList<int>{} << before
                                                        << QStringList{u"d2,d4 sync"_s} << QList<int>{2, 4};
        }
        // On every line, some operations make no group-control call: closing a phone, removing
        // phones that are not chosen, and picking the first two when exactly those are chosen.
        // Closing still drops the phone from the selection. Unselecting sends one empty list
        // alone.
        for (SupplierLine line : {SupplierLine::baiduyun, SupplierLine::huaweiyun, SupplierLine::zijieyun,
                                  SupplierLine::aliyun, SupplierLine::zebyun}) {
            const QByteArray name = supplierCodeOf(line).toLatin1();
            QTest::addRow("%s: closing", name.data())
                << line << u"close"_s << QList<int>{3} << before << QStringList{} << QList<int>{1};
            QTest::addRow("%s: removing phones not chosen", name.data())
                << line << u"remove"_s << QList<int>{2, 4} << before << QStringList{} << before;
            QTest::addRow("%s: the first two, already chosen", name.data())
                << line << u"number"_s << QList<int>{2} << QList<int>{2, 1} << QStringList{}
                << QList<int>{1, 2};
            QTest::addRow("%s: unselecting", name.data()) << line << u"unselect"_s << QList<int>{} << before
                                                          << QStringList{u" alone"_s} << QList<int>{};
        }
    }
    void groupControlPerLine() {
        QFETCH(SupplierLine, line);
        QFETCH(QString, operation);
        QFETCH(QList<int>, argument);
        QFETCH(QList<int>, before);
        QFETCH(QStringList, told);
        QFETCH(QList<int>, after);
        previewFourPhonesOf(line);
        // Seeds the selection directly. The rows that expect no calls show that this seeding tells
        // the host nothing.
        manager().updateSelectedDevices(shownIds(before), shownCloudIds(before));

        if (operation == u"add"_s) runTask(manager().selectDevices(shownPhones(argument), true));
        if (operation == u"remove"_s) runTask(manager().selectDevices(shownPhones(argument), false));
        if (operation == u"close"_s) runTask(manager().selectDevices(shownPhones(argument), false, true));
        if (operation == u"number"_s) runTask(manager().selectNumberDevices(argument.first()));
        if (operation == u"invert"_s) runTask(manager().invertSelectDevices());
        if (operation == u"unselect"_s) runTask(manager().unselectDevices());

        // On zijieyun the host is addressed by cloud id, so the expected shorthand is expanded
        // with cloud ids there.
        QCOMPARE(groupControlCalls(), named(told, line == SupplierLine::zijieyun));
        QCOMPARE(manager().state().selectedDeviceIds, shownIds(after));
        QCOMPARE(manager().state().selectedDeviceCloudIds, shownCloudIds(after));
    }

    // The second request matches the existing selection, so only the first reaches the host.
    void theSameNumberTwiceTellsTheHostOnce() {
        previewFourPhonesOf(SupplierLine::baiduyun);

        runTask(manager().selectNumberDevices(3));
        runTask(manager().selectNumberDevices(3));

        QCOMPARE(groupControlCalls(), named({u"d1,d2,d3 sync"_s}, false));
    }

    void closingTakesPhonesOffThePreviewSection_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<bool>("byCloudId");
        QTest::newRow("zijieyun") << SupplierLine::zijieyun << true;
        QTest::newRow("baiduyun") << SupplierLine::baiduyun << false;
    }
    // d1 to d3 are chosen, d2 and d1 have stream entries, and d2 is shown as a control window.
    // Closing d2 and d3 must remove them from the preview section in one call. That call uses
    // cloud ids on zijieyun and ids on baiduyun.
    void closingTakesPhonesOffThePreviewSection() {
        QFETCH(SupplierLine, line);
        QFETCH(bool, byCloudId);
        previewFourPhonesOf(line);
        const QString d1 = *shown_[0].id;
        const QString d2 = *shown_[1].id;
        manager().updateSelectedDevices(shownIds({1, 2, 3}), shownCloudIds({1, 2, 3}));
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), test_support::streamEntries(
                           {{d2, {{u"state"_s, 2}, {u"textureId"_s, 7}}}, {d1, {{u"state"_s, 2}}}}));
        // Marks d2 as appeared, so the check below shows that closing clears it.
        manager().onControllerVisible(d2, true, std::nullopt);

        runTask(manager().selectDevices(shownPhones({2, 3}), false, true));

        // Waits with the event loop running, because the removal call may be recorded only after
        // the selection task has finished.
        QTRY_COMPARE(host()->callsOf(u"TLR-Native_RemoveFromPreviewSection"_s).size(), 1);
        const QVariantMap arguments =
            host()->callsOf(u"TLR-Native_RemoveFromPreviewSection"_s).first().arguments.toMap();
        QCOMPARE(arguments.value(u"ids"_s).toStringList(), named({u"d2"_s, u"d3"_s}, byCloudId));
        QCOMPARE(arguments.value(u"reconnect"_s), QVariant(false));
        const auto& state = manager().state();
        QVERIFY(state.appearedDeviceIds.isEmpty());
        // The closed phone's entry gets state -1 but keeps its textureId. d3 had no entry and gets
        // none, so the map still holds exactly two.
        QCOMPARE(state.tokensCacheMap.value(d2).toMap().value(u"state"_s).toInt(), -1);
        QCOMPARE(state.tokensCacheMap.value(d2).toMap().value(u"textureId"_s).toInt(), 7);
        QCOMPARE(state.tokensCacheMap.value(d1).toMap().value(u"state"_s).toInt(), 2);
        QCOMPARE(state.tokensCacheMap.size(), 2);
    }

    // The host answers group control later than it reports a closed control window; the window's
    // state must survive the selection's publication.
    void aConnectionEventDuringGroupControlSurvives() {
        previewFourPhonesOf(SupplierLine::huaweiyun);
        const QString d1 = *shown_[0].id;
        manager().updateSelectedDevices(shownIds({1, 2}), shownCloudIds({1, 2}));
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), test_support::streamEntries({{d1, {{u"state"_s, 2}}}}));
        manager().onControllerVisible(d1, true, std::nullopt);
        connect(host(), &NativeHostStandin::callReceived, this, [this, d1](const QString& method) {
            if (method == kGroupControl)
                host()->sendEvent(u"TLR-Flutter_OnControllerVisible"_s,
                                  QVariantMap{{u"deviceId"_s, d1}, {u"shown"_s, false}, {u"status"_s, -4}});
        });
        int windowReports = 0;
        // A local context object, destroyed before windowReports, disconnects the lambda so it
        // never writes to the dead counter.
        QObject counting;
        connect(host(), &NativeHostStandin::eventAnswered, &counting,
                [&windowReports](const QString& method) {
                    if (method == u"TLR-Flutter_OnControllerVisible"_s) ++windowReports;
                });

        runTask(manager().selectDevices(shownPhones({2}), false));

        QCOMPARE(windowReports, 1);
        const auto& state = manager().state();
        QCOMPARE(state.selectedDeviceIds, shownIds({1}));
        // The status carried by the event is what remains in d1's entry.
        QCOMPARE(state.tokensCacheMap.value(d1).toMap().value(u"state"_s).toInt(), -4);
        QVERIFY(state.appearedDeviceIds.isEmpty());
    }

    // The reset runs while the host is handling the group-control call. The call is still
    // recorded, yet the selection ends empty, so the pending update does not restore it.
    void aResetDuringGroupControlWins() {
        previewFourPhonesOf(SupplierLine::aliyun);
        manager().updateSelectedDevices(shownIds({1, 2}), shownCloudIds({1, 2}));
        connect(host(), &NativeHostStandin::callReceived, this, [this](const QString& method) {
            if (method == kGroupControl) manager().init();
        });

        runTask(manager().selectDevices(shownPhones({2}), false));

        QCOMPARE(groupControlCalls(), named({u"d2 alone"_s}, false));
        QVERIFY(manager().state().selectedDeviceIds.isEmpty());
    }

    // No phones are previewed here. The refused call surfaces as the task's failure, and the
    // selection must stay as it was.
    void aRefusedGroupControlKeepsTheSelection() {
        manager().updateSelectedDevices(idsOf({1, 2}), cloudIdsOf({1, 2}));
        host()->failNextCall(kGroupControl);

        QVERIFY(test_support::failureOf(manager().unselectDevices()).has_value());

        QCOMPARE(manager().state().selectedDeviceIds, idsOf({1, 2}));
    }

    // Selection changes, a closed window and token removal must all leave the picked model alone.
    // Only setMobileBrandList and init() may change it.
    void thePickedModelChangesOnlyThroughItsSetterAndReset() {
        MobileBrandList model;
        model.id = u"m1"_s;
        model.brandName = u"Pixel"_s;
        manager().setMobileBrandList(model);
        manager().updateSelectedDevices(idsOf({1, 2}), cloudIdsOf({1, 2}));
        runTask(manager().selectDevices(phones({2}), false));
        manager().onControllerVisible(u"1"_s, false, 1);
        manager().removeDevicesToken({u"1"_s});
        QCOMPARE(manager().state().mobileBrandList, std::optional(model));

        manager().setMobileBrandList(std::nullopt);
        QCOMPARE(manager().state().mobileBrandList, std::nullopt);
        manager().setMobileBrandList(model);
        manager().init();
        QCOMPARE(manager().state().mobileBrandList, std::nullopt);
    }

    // Phone 9 is not known, yet it must not stop phones 2 and 3 from leaving the ids, the cloud
    // ids, the appeared set and the entries. All of this happens in one publication.
    void expiredPhonesLeaveEveryCollection() {
        manager().updateSelectedDevices(idsOf({1, 2, 3}), cloudIdsOf({1, 2, 3}));
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(),
            test_support::streamEntries(
                {{u"1"_s, {{u"state"_s, 2}}}, {u"2"_s, {{u"state"_s, 2}}}, {u"3"_s, {{u"state"_s, 2}}}}));
        manager().onControllerVisible(u"2"_s, true, std::nullopt);
        QSignalSpy changed(&manager(), &NotifierBase::changed);

        manager().clearExpiredDevices(phones({2, 3, 9}));

        QCOMPARE(changed.size(), 1);
        const auto& state = manager().state();
        QCOMPARE(state.selectedDeviceIds, idsOf({1}));
        QCOMPARE(state.selectedDeviceCloudIds, cloudIdsOf({1}));
        QVERIFY(state.appearedDeviceIds.isEmpty());
        QCOMPARE(state.tokensCacheMap.keys(), QList<QString>{u"1"_s});
    }

    // Removing at least one known entry publishes once; removing only unknown ids publishes
    // nothing.
    void forgettingStreamEntries_data() {
        QTest::addColumn<QStringList>("forgotten");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("publications");
        QTest::newRow("known phones") << QStringList{u"2"_s, u"9"_s} << QStringList{u"1"_s} << 1;
        QTest::newRow("unknown phones") << QStringList{u"9"_s} << QStringList{u"1"_s, u"2"_s} << 0;
    }
    void forgettingStreamEntries() {
        QFETCH(QStringList, forgotten);
        QFETCH(QStringList, kept);
        QFETCH(int, publications);
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(),
            test_support::streamEntries({{u"1"_s, {{u"state"_s, 2}}}, {u"2"_s, {{u"state"_s, 2}}}}));
        manager().updateSelectedDevices(idsOf({2}), cloudIdsOf({2}));
        QSignalSpy changed(&manager(), &NotifierBase::changed);

        manager().removeDevicesToken(forgotten);

        QCOMPARE(changed.size(), publications);
        // Sorted so the comparison does not depend on the map's key order.
        QStringList keys = manager().state().tokensCacheMap.keys();
        keys.sort();
        QCOMPARE(keys, kept);
        // The control selection is not the entries' business.
        QCOMPARE(manager().state().selectedDeviceIds, idsOf({2}));
    }

    // init() must return the state to a default DeviceManagerState apart from isSyncOperation. It
    // must also close no controllers on the host.
    void resetForgetsEverythingButSynchronousOperation() {
        runTask(manager().setSyncOperation(true));
        manager().updateSelectedDevices(idsOf({1, 2}), cloudIdsOf({1, 2}));
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), test_support::streamEntries({{u"1"_s, {{u"state"_s, 2}}}}));
        manager().onControllerVisible(u"1"_s, true, std::nullopt);

        manager().init();

        DeviceManagerState expected;
        expected.isSyncOperation = true;
        QCOMPARE(manager().state(), expected);
        QVERIFY(host()->callsOf(u"TLR-Native_CloseControllers"_s).isEmpty());
    }

    // The cloud ids are emptied silently, and the plain ids are kept.
    void cloudIdsAreEmptiedWithoutTellingWatchers() {
        manager().updateSelectedDevices(idsOf({1, 2}), cloudIdsOf({1, 2}));
        QSignalSpy changed(&manager(), &NotifierBase::changed);

        manager().clearSelectedDeviceCloudIds();

        QCOMPARE(changed.size(), 0);
        QVERIFY(manager().state().selectedDeviceCloudIds.isEmpty());
        QCOMPARE(manager().state().selectedDeviceIds, idsOf({1, 2}));
    }

    // Device-page commands with nothing to act on are told on the holder's own overlay; no window is
    // needed for that.
    void commandsWithNothingToActOn_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("screenshots of no selection")
            << u"screenshots"_s << QStringList{u"请选择需允许操作的云机"_s} << QStringList();
        QTest::newRow("shaking no selection")
            << u"shake all"_s << QStringList{u"请选择需允许操作的云机"_s} << QStringList();
        QTest::newRow("too many control windows")
            << u"windows over"_s << QStringList()
            << QStringList{u"建议打开的操作窗口不超过10个，可以关闭其它窗口后，再打开此窗口"_s};
    }
    // Each case uses a fresh StateContainer with a recording overlay and no bench. Each expected
    // toast must be recorded as not successful, and no loading indicator may appear.
    void commandsWithNothingToActOn() {
        QFETCH(QString, command);
        QFETCH(QStringList, toasts);
        QFETCH(QStringList, notices);
        StateContainer container;
        const auto& overlay = test_support::RecordingOverlay::into(container);
        auto& holder = container.get<DeviceManagerNotifier>();
        if (command == u"screenshots") holder.batchScreenSave();
        if (command == u"shake all") runTask(holder.setAllPhoneSwipe(200));
        if (command == u"windows over") holder.hintOperateFormOver();
        QCOMPARE(overlay.toasts, toasts);
        QCOMPARE(overlay.toastSuccess, QList<std::optional<bool>>(toasts.size(), false));
        QCOMPARE(overlay.notices, notices);
        QVERIFY(overlay.loadings.isEmpty());
    }
};

// As in the other test file, the moc include that follows is needed for this Q_OBJECT class.
QTEST_MAIN(DeviceManagerSelectionTest)
#include "device_manager_selection_test.moc"
