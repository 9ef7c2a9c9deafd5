#include "commons/log/tlr_logs.h"
#include "commons/settings.h"
#include "provider/device_manager_notifier.h"
#include "provider/device_switching_notifier.h"
#include "provider/frame_plugs.h"
#include "support/stream_entries.h"
#include "support/test_client_device_state.h"

#include <QSignalSpy>
#include <QTest>

using test_client::DeviceState;
using namespace Qt::StringLiterals;
using test_support::runTask;

namespace {

using Entries = QHash<QString, QVariantMap>;

// Only recorded requests on this path count as shake commands; `swipeBodies` and `swipeRequests`
// both filter on it.
const QString kSwipePath = u"/api/phone/async/command"_s;

// Every text field is derived from `n`. For example, `phone(7)` gives id "7", name "P7", code "D7"
// and cloudId "c7", the values `openingAControlWindow` expects back in the form arguments. By
// default the phone is the account's own (authType 0) with the operate right set to 1.
Device phone(int n, qint64 authType = 0, qint64 isAuthorizedOperate = 1) {
    const QString id = QString::number(n);
    return Device{.id = id,
                  .name = u"P"_s + id,
                  .code = u"D"_s + id,
                  .cloudId = u"c"_s + id,
                  .isAuthorizedOperate = isAuthorizedOperate,
                  .supplierCode = u"huaweiyun"_s,
                  .authType = authType};
}

}  // namespace

// Control windows and the device page's commands as the user and the host see them: what the host is
// asked to open, close and do, and what the window shows.
class DeviceManagerWindowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;

    // Dereferences `bench_`, so it is only valid between `initTestCase` and `cleanupTestCase`.
    DeviceState& b() { return *bench_; }
    NativeHostStandin* host() { return b().host.get(); }
    QStringList& shown() { return b().shown; }
    // Several tests call this on its own before a host event or a sync, so the notifier is reached
    // from the container before anything arrives for it.
    DeviceManagerNotifier& manager() { return b().container->get<DeviceManagerNotifier>(); }

    // The bodies of the shake requests the service received.
    QStringList swipeBodies() {
        // Collects the body of each recorded request on the shake path, in the order the service
        // received them, converted from the recorder's std::string.
        QStringList bodies;
        for (const auto& request : b().server.recorder().requests())
            if (request.path == kSwipePath.toStdString()) bodies << QString::fromStdString(request.body);
        return bodies;
    }
    // Number of shake requests seen since the recorder was last cleared.
    int swipeRequests() { return int(swipeBodies().size()); }

    // Sends a host event and waits for the client's answer to it.
    void hostSends(const QString& method, const QVariantMap& arguments) {
        // The spy is attached before the event is sent, so an answer given during `sendEvent` is
        // not missed. A failed wait is recorded, but it only returns from this helper.
        QSignalSpy answered(host(), &NativeHostStandin::eventAnswered);
        host()->sendEvent(method, arguments);
        QVERIFY(answered.wait());
    }

    // Loads the account's phones and previews the first three of baiduyun, the second one as a phone
    // granted to this account for viewing only; gives them in that order.
    QList<Device> previewThreePhones() {
        // Reaches the notifier before the devices are loaded and previewed.
        manager();
        runTask(b().devices().syncDevicesData());
        // Takes the first three cached phones of that line; the tests index them 0, 1 and 2.
        QList<Device> three = b().cachedOn(SupplierLine::baiduyun).mid(0, 3);
        // Following the rows of `openingAControlWindow`, authType 2 with operate right 0 makes
        // this phone granted and view-only, so it is neither controllable nor owned.
        three[1].authType = 2;
        three[1].isAuthorizedOperate = 0;
        runTask(b().devices().selectDevices(three, true));
        // Clears the notices and recorded requests left by loading and previewing, so each test
        // sees only what its own action caused.
        shown().clear();
        b().server.recorder().clear();
        return three;
    }

  private Q_SLOTS:
    // One bench serves every test; `init` and `cleanup` reset it between tests.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    // authType 0 makes the phone owned whatever its operate right. A granted phone (authType 2) is
    // controllable only when its operate right is 1.
    void openingAControlWindow_data() {
        QTest::addColumn<qint64>("authType");
        QTest::addColumn<qint64>("isAuthorizedOperate");
        QTest::addColumn<bool>("controllable");
        QTest::addColumn<bool>("owner");
        QTest::newRow("own phone") << qint64(0) << qint64(0) << true << true;
        QTest::newRow("granted, may operate") << qint64(2) << qint64(1) << true << false;
        QTest::newRow("granted, view only") << qint64(2) << qint64(0) << false << false;
    }
    void openingAControlWindow() {
        QFETCH(qint64, authType);
        QFETCH(qint64, isAuthorizedOperate);
        QFETCH(bool, controllable);
        QFETCH(bool, owner);
        // These three settings come back in the form arguments as `videoLevel`,
        // `previewVideoQuality` and `isLandscape`.
        settings::set(settings::videoLevel, qint64(3));
        settings::set(settings::previewVideoQuality, qint64(1));
        settings::set(settings::landscapeMode, true);
        // Gives phone 7 a stream entry in state 2. Its fields are expected to be merged unchanged
        // into the arguments of the open call.
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), test_support::streamEntries(
                           {{u"7"_s, {{u"state"_s, 2}, {u"textureId"_s, 4}, {u"podId"_s, u"c7"_s}}}}));

        // Asks for phone 7's control window with the row's authority values.
        runTask(manager().popupDevices(phone(7, authType, isAuthorizedOperate)));

        // Exactly one open call reaches the host for one popup.
        const auto opened = host()->callsOf(u"TLR-Native_OpenOperationForm"_s);
        QCOMPARE(opened.size(), 1);
        // The entry's state, textureId and podId come first, then the phone's fields. `padCode`
        // repeats cloudId "c7", `deviceCode` is the phone's code, and `subSupplierCode` is empty
        // because `phone()` never sets one.
        const QVariantMap expected{{u"state"_s, 2},
                                   {u"textureId"_s, 4},
                                   {u"podId"_s, u"c7"_s},
                                   {u"id"_s, u"7"_s},
                                   {u"name"_s, u"P7"_s},
                                   {u"supplierCode"_s, u"huaweiyun"_s},
                                   {u"padCode"_s, u"c7"_s},
                                   {u"videoLevel"_s, qint64(3)},
                                   {u"previewVideoQuality"_s, qint64(1)},
                                   {u"isLandscape"_s, true},
                                   {u"deviceCode"_s, u"D7"_s},
                                   {u"subSupplierCode"_s, u""_s},
                                   {u"controllable"_s, controllable},
                                   {u"owner"_s, owner}};
        QCOMPARE(opened.first().arguments.toMap(), expected);
        // Checked with a retry because the host's list of open forms and the manager's appeared
        // ids update after the open call returns.
        QTRY_COMPARE(host()->openFormIds(), QStringList{u"7"_s});
        QTRY_VERIFY(manager().state().appearedDeviceIds.contains(u"7"_s));
    }

    // Rows with entry state -5 raise the over-expiry dialog once. With no entry for phone 7
    // nothing opens and no dialog appears. Under maintenance neither a window nor the dialog
    // appears, even when the entry is also at -5.
    void phonesThatCannotBeControlled_data() {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("maintained");
        QTest::addColumn<int>("overExpireDialogs");
        const Entries rendered{{u"7"_s, {{u"state"_s, 2}, {u"textureId"_s, 4}}}};
        QTest::newRow("over its expiry") << Entries{{u"7"_s, {{u"state"_s, -5}}}} << false << 1;
        QTest::newRow("no stream entry") << Entries{{u"8"_s, {{u"state"_s, 2}}}} << false << 0;
        QTest::newRow("under maintenance") << rendered << true << 0;
        QTest::newRow("under maintenance, over its expiry")
            << Entries{{u"7"_s, {{u"state"_s, -5}}}} << true << 0;
    }
    void phonesThatCannotBeControlled() {
        QFETCH(Entries, entries);
        QFETCH(bool, maintained);
        QFETCH(int, overExpireDialogs);
        // Puts phone 7 under maintenance for the rows that ask for it.
        if (maintained) b().container->get<DeviceMaintenanceNotifier>().set({{u"7"_s, QString()}});
        QList<Device> asked;
        // The `Registration` keeps the handler plugged until the end of the test; the handler
        // appends to `asked` by reference.
        Registration dialog = manager().openOverExpireDialog.plug([&](Device device) { asked << device; });
        DeviceManagerNotifier::Testing::setTokensCacheMap(manager(), test_support::streamEntries(entries));

        runTask(manager().popupDevices(phone(7)));

        // No row may open a control window.
        QVERIFY(host()->callsOf(u"TLR-Native_OpenOperationForm"_s).isEmpty());
        QCOMPARE(asked.size(), overExpireDialogs);
        // The dialog receives the phone itself, identified by id "7".
        if (overExpireDialogs) QCOMPARE(asked.first().id, std::optional(u"7"_s));
    }

    // A given status replaces the entry's state and keeps its other fields. With no status the
    // entry is left as it was. With no entry yet, a status creates one holding only the state.
    void aClosedWindowSetsItsTile_data() {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QVariantMap>("entryAfter");
        const Entries rendered{{u"7"_s, {{u"state"_s, 2}, {u"textureId"_s, 4}}}};
        QTest::newRow("new state") << rendered << QVariant(-1)
                                   << QVariantMap{{u"state"_s, -1}, {u"textureId"_s, 4}};
        QTest::newRow("same state") << rendered << QVariant(2)
                                    << QVariantMap{{u"state"_s, 2}, {u"textureId"_s, 4}};
        QTest::newRow("no status") << rendered << QVariant()
                                   << QVariantMap{{u"state"_s, 2}, {u"textureId"_s, 4}};
        QTest::newRow("no entry yet") << Entries{} << QVariant(-1) << QVariantMap{{u"state"_s, -1}};
    }
    void aClosedWindowSetsItsTile() {
        QFETCH(Entries, entries);
        QFETCH(QVariant, status);
        QFETCH(QVariantMap, entryAfter);
        DeviceManagerNotifier::Testing::setTokensCacheMap(manager(), test_support::streamEntries(entries));
        // Shows the window first, so the close has an appeared id to remove.
        hostSends(u"TLR-Flutter_OnControllerVisible"_s, {{u"deviceId"_s, u"7"_s}, {u"shown"_s, true}});
        QCOMPARE(manager().state().appearedDeviceIds, QSet<QString>{u"7"_s});
        // Attached after the window is shown, so only the close is counted.
        QSignalSpy changed(&manager(), &NotifierBase::changed);

        // `closed` carries the `status` key only when the row gives one, which exercises the "no
        // status" case.
        QVariantMap closed{{u"deviceId"_s, u"7"_s}, {u"shown"_s, false}};
        if (status.isValid()) closed.insert(u"status"_s, status);
        hostSends(u"TLR-Flutter_OnControllerVisible"_s, closed);

        // A close publishes exactly one change, whichever row runs.
        QCOMPARE(changed.size(), 1);
        QVERIFY(manager().state().appearedDeviceIds.isEmpty());
        // With neither an entry nor a status there is no entry to inspect.
        if (status.isValid() || !entries.isEmpty())
            QCOMPARE(manager().state().tokensCacheMap.value(u"7"_s).toMap(), entryAfter);
    }

    // 200 starts shaking and 201 stops it, as the loading texts in `shakingTheChosenPhones` show.
    void shakingWithoutOperablePhones_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("start") << 200;
        QTest::newRow("stop") << 201;
    }
    void shakingWithoutOperablePhones() {
        QFETCH(int, code);
        // Phone 7 is chosen but neither previewed nor cached, so no chosen phone can be operated:
        // a toast appears and no request is sent.
        manager().updateSelectedDevices({u"7"_s}, {u"c7"_s});

        runTask(manager().setAllPhoneSwipe(code));

        QTRY_COMPARE(shown(), QStringList{u"toast 请选择需允许操作的云机"_s});
        QCOMPARE(swipeRequests(), 0);
    }

    // A refused answer adds a toast carrying the service's message after the loading notice; an
    // accepted one leaves only the loading notice.
    void shakingOnePhoneOnTheHostsRequest_data() {
        QTest::addColumn<int>("answerCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("done") << 200 << u"ok"_s << QStringList{u"loading 正在执行开始摇一摇指令..."_s};
        QTest::newRow("refused") << 500 << u"设备忙"_s
                                 << QStringList{u"loading 正在执行开始摇一摇指令..."_s,
                                                u"toast 执行摇一摇指令失败: 设备忙"_s};
    }
    void shakingOnePhoneOnTheHostsRequest() {
        QFETCH(int, answerCode);
        QFETCH(QString, message);
        QFETCH(QStringList, expected);
        // The shake path answers with the row's code and message.
        b().server.script(kSwipePath.toStdString(),
                          standin::ScriptedAnswer::envelope(answerCode, message.toStdString()));
        manager();

        // The host asks to start shaking one phone by its device id.
        hostSends(u"TLR-Flutter_PhoneAppSwipe"_s, {{u"deviceId"_s, u"7"_s}, {u"code"_s, 200}});

        QTRY_COMPARE(swipeRequests(), 1);
        QTRY_COMPARE(shown(), expected);
        // The loading widget is removed after either answer.
        QTRY_VERIFY(b().window->findChildren<LumoLoadingWidget*>().isEmpty());
    }

    // A stop code (201) from the host sends no request and shows nothing; only 200 from the host
    // acts.
    void otherShakeCodesFromTheHostDoNothing() {
        manager();
        hostSends(u"TLR-Flutter_PhoneAppSwipe"_s, {{u"deviceId"_s, u"7"_s}, {u"code"_s, 201}});
        QCOMPARE(swipeRequests(), 0);
        QVERIFY(shown().isEmpty());
    }

    // The request's label is 0 for start and 1 for stop. The refused row shows the scripted
    // message in a toast after the loading notice.
    void shakingTheChosenPhones_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("answerCode");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("start") << 200 << 200 << u"0"_s << QStringList{u"loading 正在执行开始摇一摇指令..."_s};
        QTest::newRow("stop") << 201 << 200 << u"1"_s << QStringList{u"loading 正在执行停止摇一摇指令..."_s};
        QTest::newRow("stop refused")
            << 201 << 500 << u"1"_s
            << QStringList{u"loading 正在执行停止摇一摇指令..."_s, u"toast 执行摇一摇指令失败: 设备忙"_s};
    }
    void shakingTheChosenPhones() {
        QFETCH(int, code);
        QFETCH(int, answerCode);
        QFETCH(QString, label);
        QFETCH(QStringList, expected);
        const QList<Device> previewed = previewThreePhones();
        // This message is the one the refused row's toast ends with.
        b().server.script(kSwipePath.toStdString(), standin::ScriptedAnswer::envelope(answerCode, "设备忙"));
        // The view-only phone and a phone outside the preview are chosen too; neither is shaken.
        QSet<QString> chosen{u"999999"_s};
        // The chosen set holds all three previewed ids plus "999999".
        for (const Device& d : previewed) chosen.insert(*d.id);
        manager().updateSelectedDevices(chosen, {});

        runTask(manager().setAllPhoneSwipe(code));

        // Only previewed phones 0 and 2 are listed, by cloudId. Phone 1 is view-only and "999999"
        // was never previewed. The label is written as a bare number, for example `"label":1` for
        // stop.
        const QString body = uR"({"codeList":["%1","%2"],"label":%3})"_s.arg(*previewed[0].cloudId,
                                                                             *previewed[2].cloudId, label);
        QCOMPARE(swipeBodies(), QStringList{body});
        QTRY_COMPARE(shown(), expected);
        QTRY_VERIFY(b().window->findChildren<LumoLoadingWidget*>().isEmpty());
    }

    // 202 is neither the start nor the stop code, so nothing is sent or shown.
    void unknownShakeCodesDoNothing() {
        const QList<Device> previewed = previewThreePhones();
        manager().updateSelectedDevices({*previewed[0].id}, {});

        runTask(manager().setAllPhoneSwipe(202));

        QCOMPARE(swipeRequests(), 0);
        QVERIFY(shown().isEmpty());
    }

    // The host names the phone by device id, and the request carries that phone's cloudId with
    // label 0 for start.
    void theHostShakesAPreviewedPhoneByItsCloudId() {
        const QList<Device> previewed = previewThreePhones();

        hostSends(u"TLR-Flutter_PhoneAppSwipe"_s, {{u"deviceId"_s, *previewed[2].id}, {u"code"_s, 200}});

        QTRY_COMPARE(swipeBodies(),
                     QStringList{uR"({"codeList":["%1"],"label":0})"_s.arg(*previewed[2].cloudId)});
    }

    // Phone 0 is operable and gets the upload picker by cloudId. Phone 1 is view-only: its upload
    // is refused with a toast, yet its restart dialog still opens.
    void dialogsForPreviewedPhones() {
        const QList<Device> previewed = previewThreePhones();
        QStringList opened;
        Registration upload =
            manager().openCloudFileSelect.plug([&](QString cloudId) { opened << u"upload "_s + cloudId; });
        Registration restart =
            manager().openRestartDialog.plug([&](Device device) { opened << u"restart "_s + *device.id; });

        hostSends(u"TLR-Flutter_UploadFile"_s, {{u"deviceId"_s, *previewed[0].id}});
        hostSends(u"TLR-Flutter_UploadFile"_s, {{u"deviceId"_s, *previewed[1].id}});
        hostSends(u"TLR-Flutter_RestartPhone"_s, {{u"deviceId"_s, *previewed[1].id}});

        QCOMPARE(opened,
                 (QStringList{u"upload "_s + *previewed[0].cloudId, u"restart "_s + *previewed[1].id}));
        QTRY_COMPARE(shown(), QStringList{u"toast 该云机没有操作权限！"_s});
    }

    // With nothing chosen a toast appears and the host is not called. Two chosen phones reach the
    // host as ids "7,9", in that order although the row lists "9" first.
    void screenshots_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("toldHost");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none chosen") << QStringList{} << QStringList{}
                                     << QStringList{u"toast 请选择需允许操作的云机"_s};
        QTest::newRow("two chosen") << QStringList{u"9"_s, u"7"_s} << QStringList{u"7,9"_s} << QStringList{};
    }
    void screenshots() {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, toldHost);
        QFETCH(QStringList, expected);
        // The set drops the row's order, so the "7,9" order the host receives comes from the
        // manager.
        manager().updateSelectedDevices(QSet<QString>(selected.begin(), selected.end()), {});

        manager().batchScreenSave();

        // Waits until the host has received as many calls as the row expects: none or one.
        QTRY_COMPARE(host()->callsOf(u"TLR-Native_batchScreenSave"_s).size(), toldHost.size());
        QStringList told;
        // Joins each call's `ids` list with commas, for comparison with the row.
        for (const auto& call : host()->callsOf(u"TLR-Native_batchScreenSave"_s))
            told << call.arguments.toMap().value(u"ids"_s).toStringList().join(u',');
        QCOMPARE(told, toldHost);
        QTRY_COMPARE(shown(), expected);
    }

    // When the host refuses, the call fails and both the notifier state and the host setting stay
    // off.
    void synchronousOperation_data() {
        QTest::addColumn<bool>("hostFails");
        QTest::addColumn<bool>("switchedOn");
        QTest::newRow("taken by the host") << false << true;
        QTest::newRow("refused by the host") << true << false;
    }
    void synchronousOperation() {
        QFETCH(bool, hostFails);
        QFETCH(bool, switchedOn);
        // Makes the host refuse the next `SetSyncOperation` call only.
        if (hostFails) host()->failNextCall(u"TLR-Native_SetSyncOperation"_s);

        // `failureOf` yields a value only when the task ends in failure.
        const bool failed = test_support::failureOf(manager().setSyncOperation(true)).has_value();

        QCOMPARE(failed, hostFails);
        QCOMPARE(manager().state().isSyncOperation, switchedOn);
        QCOMPARE(host()->settings().syncOperation, switchedOn);
        // The same value again asks the host nothing.
        host()->clearCalls();
        // Asks again for the value already in force: on after success, off after refusal.
        if (switchedOn) runTask(manager().setSyncOperation(true));
        if (!switchedOn) runTask(manager().setSyncOperation(false));
        QVERIFY(host()->callsOf(u"TLR-Native_SetSyncOperation"_s).isEmpty());
    }

    // Turning synchronous operation off through `FramePlugs` reaches the notifier and the host.
    // The change arrives later, so the spy waits for it.
    void quittingSwitchesSynchronousOperationOff() {
        runTask(manager().setSyncOperation(true));
        QSignalSpy changed(&manager(), &NotifierBase::changed);

        b().container->get<FramePlugs>().setSyncOperation(false);

        QVERIFY(changed.wait());
        QCOMPARE(manager().state().isSyncOperation, false);
        QCOMPARE(host()->settings().syncOperation, false);
    }

    // After a user switch no chosen cloud id is left.
    void aUserSwitchForgetsTheChosenCloudIds() {
        manager().updateSelectedDevices({u"7"_s}, {u"c7"_s});

        runTask(b().container->get<UserDataNotifier>().switchUser());

        QVERIFY(manager().state().selectedDeviceCloudIds.isEmpty());
    }

    // The window-count event carries no arguments and is answered with a single notice.
    void tooManyWindowsAreAdvisedAgainst() {
        manager();
        hostSends(u"TLR-Flutter_FormNumOver"_s, {});
        QTRY_COMPARE(shown(),
                     QStringList{u"notice 建议打开的操作窗口不超过10个，可以关闭其它窗口后，再打开此窗口"_s});
    }

    // Unknown phone 7 opens neither the picker nor the restart dialog; the only trace is a line in
    // the log file.
    void dialogsTheHostAsksFor() {
        QStringList opened;
        Registration upload =
            manager().openCloudFileSelect.plug([&](QString cloudId) { opened << u"upload "_s + cloudId; });
        Registration restart =
            manager().openRestartDialog.plug([&](Device device) { opened << u"restart "_s + *device.id; });

        // A phone neither previewed nor cached opens no picker (its pushes would go elsewhere) and cannot
        // be restarted.
        hostSends(u"TLR-Flutter_UploadFile"_s, {{u"deviceId"_s, u"7"_s}});
        hostSends(u"TLR-Flutter_RestartPhone"_s, {{u"deviceId"_s, u"7"_s}});

        // `QTRY_VERIFY` re-evaluates the immediately called lambda on every retry, so the log file
        // is reopened and reread until the line appears.
        QTRY_VERIFY([] {
            QFile log(TlrLogs::filePath());
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("not in the device cache");
        }());
        QCOMPARE(opened, QStringList());
    }

    // Removing a record from the empty module still publishes one change and leaves the state
    // equal to a default `ControlDeviceData`.
    void removingAControlWindowRecordTellsItsListeners() {
        auto& module = b().container->get<ControlDeviceDataModule>();
        QSignalSpy changed(&module, &NotifierBase::changed);

        module.removeControl(u"7"_s, u"g1"_s);

        QCOMPARE(changed.size(), 1);
        QCOMPARE(module.state(), ControlDeviceData{});
    }
};

// Generates `main` for this test class; the moc include below supplies its meta-object code.
QTEST_MAIN(DeviceManagerWindowsTest)
#include "device_manager_windows_test.moc"
