#include "commons/settings.h"
#include "provider/device_manager_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/native_bridge_requests.h"
#include "support/test_client_device_state.h"

#include <QSignalSpy>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

// Registers `std::optional<QString>` so QTest can carry it in a data column;
// `groupControlCredentials` needs this to tell "nothing sent" apart from "sent with an empty user
// id".
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Keeps one entry per device, in order; a device without an id adds an empty string rather than
// being skipped.
QStringList idsOf(const QList<Device>& devices) {
    QStringList ids;
    for (const Device& d : devices) ids << d.id.value_or(QString());
    return ids;
}

}  // namespace

// The device list reloaded from the service: the cache, the lines, and the preview selection kept in
// line with what the service now says about each selected phone.
class DeviceStateSyncTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;

    // Dereferences the bench, which exists only between `initTestCase` and `cleanupTestCase`.
    DeviceState& b() { return *bench_; }
    // A phone of another account, granted to the demo account on `line`.
    QString grantPhoneHere(SupplierLine line, int operate) {
        // The id is fixed, so the tests can find the granted phone in the cache by this value
        // after a synchronisation.
        const QString id = u"190001"_s;
        // `withAll` opens every area in one call, so the phone record and its grant are written
        // together.
        b().server.state().withAll([&](standin::StandinState::Areas& areas) {
            Json phone = areas["devices"][0];
            phone["id"] = json_kind::toStd(id);
            phone["code"] = "GRANTED-1";
            phone["name"] = "授权机-1";
            // The owner is account 10002; the grant below hands the phone from 10002 to 10001.
            phone["userId"] = "10002";
            phone["supplierCode"] = json_kind::toStd(supplierCodeOf(line));
            areas["devices"].push_back(phone);
            // The grant's `operate` flag decides whether the receiving account may operate the
            // phone or only look at it.
            grant(areas, id, "10002", "10001", operate);
        });
        return id;
    }
    static void grant(standin::StandinState::Areas& areas, const QString& phoneId, const char* from,
                      const char* to, int operate) {
        // Replaces a missing or non-array grants area with an empty array, so the push below
        // always has a list to append to.
        if (!areas["grants"].is_array()) areas["grants"] = Json::array();
        // The grant id is the phone id with "9" in front; phone 190001 gets grant 9190001.
        // `repayTime` stays null.
        areas["grants"].push_back(Json{{"id", "9" + json_kind::toStd(phoneId)},
                                       {"authId", from},
                                       {"authedId", to},
                                       {"productId", json_kind::toStd(phoneId)},
                                       {"isAuthorizedOperate", operate},
                                       {"repayTime", nullptr}});
    }

  private Q_SLOTS:
    // One bench serves the whole class; QtTest calls `init` and `cleanup` around each test
    // function and each data row.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    // The rows show that "granted out" keeps the phone on some lines and drops it on another. The
    // outcome depends on the line as well as on the kind of change.
    void theSelectionFollowsTheService_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("gone from the account") << SupplierLine::baiduyun << u"vanished"_s << false;
        QTest::newRow("operate right changed, line one") << SupplierLine::baiduyun << u"operate"_s << false;
        QTest::newRow("operate right changed, line two") << SupplierLine::huaweiyun << u"operate"_s << false;
        QTest::newRow("granted out, line one") << SupplierLine::baiduyun << u"granted out"_s << true;
        QTest::newRow("granted out, line four") << SupplierLine::aliyun << u"granted out"_s << true;
        QTest::newRow("granted out, line two") << SupplierLine::huaweiyun << u"granted out"_s << false;
        QTest::newRow("frozen since") << SupplierLine::zebyun << u"frozen"_s << false;
        QTest::newRow("renamed") << SupplierLine::baiduyun << u"renamed"_s << true;
    }
    // A selected phone stays in the preview when the service still lists it with the same rights, as
    // its fresh record; otherwise it leaves, and the host is told the new order.
    void theSelectionFollowsTheService() {
        QFETCH(SupplierLine, line);
        QFETCH(QString, change);
        QFETCH(bool, kept);
        // Only the baiduyun row skips the filter. The final `supplierCode` check then expects
        // baiduyun to be the current line after `synchronise` alone.
        b().synchronise();
        if (line != SupplierLine::baiduyun) test_support::runTask(b().devices().filterDevices(line));
        // Takes the first three phones of the line, so the line must hold at least three. Only the
        // middle one is changed; the outer two show that unchanged phones stay.
        const QList<Device> picked = b().cachedOn(line).mid(0, 3);
        test_support::runTask(b().devices().selectDevices(picked, true));
        const QString changed = *picked[1].id;
        if (change == u"vanished"_s) {
            b().server.state().withArea("devices", [&](Json& phones) {
                for (auto it = phones.begin(); it != phones.end(); ++it) {
                    // Removes only the first record with the changed id, then stops, because
                    // erasing invalidates the iterator.
                    if (it->value("id", Json()) == json_kind::toStd(changed)) {
                        phones.erase(it);
                        break;
                    }
                }
            });
        } else if (change == u"granted out"_s) {
            // Grants the demo account's own phone out to 10002 with the operate right.
            b().server.state().withAll(
                [&](standin::StandinState::Areas& areas) { grant(areas, changed, "10001", "10002", 1); });
        } else {
            b().changePhone(changed, [&](Json& phone) {
                if (change == u"operate"_s) phone["isAuthorizedOperate"] = 0;
                if (change == u"frozen"_s) phone["freezeStatus"] = 1;
                if (change == u"renamed"_s) phone["name"] = "改过名的云机";
            });
        }
        // Clears the host calls and the shown messages so that the checks below see only what this
        // synchronisation produced. For example, `shown.value(0)` must be this sync's loading
        // message.
        b().host->clearCalls();
        b().shown.clear();

        test_support::runTask(b().devices().syncDevicesData());

        QStringList expected = idsOf(picked);
        if (!kept) expected.removeAll(changed);
        // Compared as sets, so this check ignores order; the order reaching the host is checked
        // separately.
        QCOMPARE(QSet<QString>(expected.cbegin(), expected.cend()), b().state().selectedDeviceIds());
        // Each selected phone must equal its fresh cached record, so a renamed phone in the
        // preview carries the new name.
        for (const Device& d : b().state().selectedDevices)
            QCOMPARE(std::optional<Device>(d), b().cached(*d.id));
        if (change == u"renamed"_s) QCOMPARE(b().cached(changed)->name, u"改过名的云机"_s);
        if (!kept) {
            // The order is sent to the host asynchronously; this waits until at least one order
            // list has been recorded.
            QTRY_VERIFY(!b().orderedIdsSent().isEmpty());
            QVERIFY(!b().orderedIdsSent().last().contains(changed));
        }
        // The synchronisation must not move the state to another line.
        QCOMPARE(b().state().supplierCode, line);
        QCOMPARE(b().shown.value(0), u"loading 同步云机数据..."_s);
        // Waits for the loading overlay to close once the task has finished.
        QTRY_VERIFY(!b().loadingShown());
    }

    // A phone granted to the account stays in the preview while its grant stays as it was; a changed
    // operate right takes it out.
    void aGrantedPhoneKeepsItsPlaceWhileItsGrantStays() {
        // Grants a phone with operate right 1 on huaweiyun.
        const QString id = grantPhoneHere(SupplierLine::huaweiyun, 1);
        b().synchronise();
        test_support::runTask(b().devices().filterDevices(SupplierLine::huaweiyun));
        test_support::runTask(b().devices().selectDevices({*b().cached(id)}, true));
        QCOMPARE(b().state().selectedDeviceIds(), QSet<QString>{id});

        // With the grant unchanged, a reload keeps the phone selected.
        test_support::runTask(b().devices().syncDevicesData());
        QCOMPARE(b().state().selectedDeviceIds(), QSet<QString>{id});

        // Sets operate to 0 on every grant for this phone, so the next reload sees a changed right
        // and drops the phone from the selection.
        b().server.state().withArea("grants", [&](Json& grants) {
            for (Json& grant : grants)
                if (grant.value("productId", Json()) == id.toStdString()) grant["isAuthorizedOperate"] = 0;
        });
        test_support::runTask(b().devices().syncDevicesData());
        QVERIFY(b().state().selectedDevices.isEmpty());
    }

    // Each row refuses one of the two list requests that a synchronisation makes; either refusal
    // must leave the old data in place.
    void aRefusedListKeepsWhatWasThere_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("groups") << u"/api/mobileGroup/list"_s;
        QTest::newRow("phones") << u"/api/userProduct/rewShiftList"_s;
    }
    // The user is told, the cache and the selection stay, the overlay goes.
    void aRefusedListKeepsWhatWasThere() {
        QFETCH(QString, path);
        b().synchronise();
        const QList<Device> line = b().cachedOn(SupplierLine::baiduyun);
        test_support::runTask(b().devices().selectDevices(line.mid(0, 2), true));
        // Snapshots the supplier list so the checks can confirm the failed reload left it
        // untouched.
        const QList<SupplierItem> lines = b().state().supplierCodes;
        // Scripts a 500 envelope for that path; the other request still answers normally.
        b().server.script(path.toStdString(), ScriptedAnswer::envelope(500, "服务繁忙"));

        test_support::runTask(b().devices().syncDevicesData());

        // A refused list is reported as a notice, not as a toast.
        QVERIFY(b().shown.contains(u"notice 获取云机数据失败"_s));
        QCOMPARE(b().cachedOn(SupplierLine::baiduyun), line);
        QCOMPARE(b().state().supplierCodes, lines);
        QCOMPARE(b().state().selectedDevices, line.mid(0, 2));
        QTRY_VERIFY(!b().loadingShown());
    }

    // An answer that cannot be stored ends in one toast; nothing reaches the caller.
    void anUnreadableListEndsInAToast() {
        b().synchronise();
        // A non-numeric id makes the answer impossible to store, even though the envelope itself
        // reports success.
        Json phones = Json::array({Json{{"id", "not-a-number"}, {"name", "坏数据"}}});
        b().server.script("/api/userProduct/rewShiftList", ScriptedAnswer::envelope(200, "ok", phones));

        // `syncDevicesData` must complete without a failure reaching the caller; the error is
        // reported only through the toast.
        QVERIFY(!test_support::failureOf(b().devices().syncDevicesData()));

        // Waits until exactly one toast is shown, so a second report of the same error would fail
        // the test.
        QTRY_COMPARE(b().shown.filter(u"toast "_s).size(), 1);
        // The toast starts with a fixed prefix; the error detail after it is not checked.
        QVERIFY(b().shown.filter(u"toast "_s).first().startsWith(u"toast 云机数据同步失败: "_s));
        QTRY_VERIFY(!b().loadingShown());
    }

    // The expiry counts describe the phones of the answer: every expiring own phone is listed under its line.
    void theSynchronisationCountsExpiringPhones() {
        // Runs without `synchronise`, on the data the bench's set-up leaves in place.
        test_support::runTask(b().devices().syncDevicesData());

        const DeviceDataState& s = b().state();
        QVERIFY(s.deviceExpireNum > 0);
        qsizetype listed = 0;
        for (const auto& [line, phones] : s.mapDeviceExpire) {
            QVERIFY(!phones.isEmpty());
            // Each expiring phone is filed under the line whose supplier code it carries.
            for (const Device& d : phones) QCOMPARE(d.supplierCode, supplierCodeOf(line));
            listed += phones.size();
        }
        // The per-line lists must add up to the total. For example, lists of 2 and 1 require
        // `deviceExpireNum` to be 3, so no expiring phone is counted without being listed.
        QCOMPARE(listed, s.deviceExpireNum);
    }

    // On line three every synchronisation hands the host fresh group-control credentials.
    void lineThreeGetsGroupControlOnEverySynchronisation() {
        b().synchronise();
        test_support::runTask(b().devices().filterDevices(SupplierLine::zijieyun));
        // Clears the calls made by the filter, so the count below holds only the synchronisation's
        // credential call.
        b().host->clearCalls();

        test_support::runTask(b().devices().syncDevicesData());

        const auto sent = b().host->callsOf(u"TLR-Native_UpdateZijieBatchInfo"_s);
        // Exactly one credential call per synchronisation.
        QCOMPARE(sent.size(), 1);
        const QVariantMap info = sent.first().arguments.toMap();
        // `QVariantMap` keeps its keys sorted, so the expected list is written in alphabetical
        // order, not in the order they were sent.
        QCOMPARE(QStringList(info.keys()),
                 (QStringList{u"accessKeyId"_s, u"accessKeySecret"_s, u"accountId"_s, u"productId"_s,
                              u"token"_s, u"userId"_s}));
        QCOMPARE(info.value(u"userId"_s).toString(), test_client::kDemoMobile);
        // The host's settings record that credentials were handed over.
        QVERIFY(b().host->settings().hasZijieBatchInfo);
    }

    void groupControlCredentials_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("withMobile");  // the session's user record holds the account's mobile
        QTest::addColumn<QString>("toast");
        // An engaged empty string means a call was sent with an empty user id; `nullopt` means no
        // call at all.
        QTest::addColumn<std::optional<QString>>("userId");  // none: nothing sent
        // Holds every required field but no `connectUserId`, so the user id falls back to the
        // account's mobile or, without one, to empty.
        const QByteArray full =
            R"({"accessKeyId":"ak","accessKeySecret":"sk","token":"t","productId":"p","accountId":"a"})";
        QTest::newRow("the service's connection user")
            << 200
            << QByteArray(
                   R"({"accessKeyId":"ak","accessKeySecret":"sk","token":"t","productId":"p","accountId":"a",)"
                   R"("connectUserId":"cu-7"})")
            << true << QString() << std::optional(u"cu-7"_s);
        QTest::newRow("the signed-in account")
            << 200 << full << true << QString() << std::optional(test_client::kDemoMobile);
        QTest::newRow("no mobile in the session")
            << 200 << full << false << QString() << std::optional(QString());
        // Missing required fields end in a toast and no call to the host.
        QTest::newRow("a field missing") << 200 << QByteArray(R"({"accessKeyId":"ak","token":"t"})") << true
                                         << u"toast 更新群控信息失败"_s << std::optional<QString>();
        // A refusal's toast repeats the message scripted in the envelope below.
        QTest::newRow("refused") << 500 << QByteArray("null") << true << u"toast 群控未开通"_s
                                 << std::optional<QString>();
    }
    void groupControlCredentials() {
        QFETCH(int, code);
        QFETCH(QByteArray, data);
        QFETCH(bool, withMobile);
        QFETCH(QString, toast);
        QFETCH(std::optional<QString>, userId);
        b().synchronise();
        // A remembered sign-in keeps the session's token in the settings.
        b().container->get<GlobalDataNotifier>().update(
            [&] { return settings::storeUserToken(test_client::kDemoMobile, *b().token); });
        // Signs in again with an empty user record, so the session holds the token but no mobile.
        if (!withMobile) b().container->get<UserDataNotifier>().login(b().token, UserInfoData{});
        // Confirms the token stored under the mobile is the session's token, so the settings and
        // the session agree before the request.
        QCOMPARE(settings::userToken(), b().token);
        // The envelope message is "ok" on 200 and the refusal text otherwise; `data` is parsed as
        // the envelope's payload.
        b().server.script("/api/phone/zjy/connect/v2",
                          ScriptedAnswer::envelope(code, code == 200 ? "ok" : "群控未开通",
                                                   Json::parse(data.toStdString())));

        // Calls the credential update directly, without a synchronisation.
        test_support::runTask(b().devices().updateBatchInfoZijie());

        const auto sent = b().host->callsOf(u"TLR-Native_UpdateZijieBatchInfo"_s);
        // `userId` being engaged decides between one call and none.
        QCOMPARE(sent.size(), userId ? 1 : 0);
        if (userId) QCOMPARE(sent.first().arguments.toMap().value(u"userId"_s).toString(), *userId);
        if (!toast.isEmpty()) QTRY_VERIFY(b().shown.contains(toast));
        QCOMPARE(b().shown.value(0), u"loading 更新群控信息..."_s);
        QTRY_VERIFY(!b().loadingShown());
    }

    // The host's expiry report drops granted phones from the preview and the cache; own phones stay.
    void expiredGrantedPhonesLeave() {
        // A granted phone with the operate right, on the same line as the own phone chosen below.
        const QString granted = grantPhoneHere(SupplierLine::baiduyun, 1);
        b().synchronise();
        const Device own = b().cachedOn(SupplierLine::baiduyun).first();
        test_support::runTask(b().devices().selectDevices({own, *b().cached(granted)}, true));
        QCOMPARE(b().state().selectedDevices.size(), 2);

        // The host reports both phones as expired, but only the granted one may leave.
        b().host->sendEvent(u"TLR-Flutter_DeviceExpired"_s,
                            QVariantMap{{u"deviceIds"_s, QVariantList{*own.id, granted}}});

        // Waits for the event's handling; the own phone stays even though its id was in the
        // report.
        QTRY_COMPARE(b().state().selectedDeviceIds(), QSet<QString>{*own.id});
        QTRY_VERIFY(!b().cached(granted));
        QVERIFY(b().cached(*own.id));
    }

    void customOrderUpload_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("stillReordered");
        // On success the reordered mark is cleared; on refusal it stays so the order can be
        // uploaded again.
        QTest::newRow("taken") << 200 << u"toast 自定义排序排序保存成功"_s << false;
        QTest::newRow("refused") << 500 << u"toast 排序失败"_s << true;
    }
    // A dragged order stays marked until the service has taken it.
    void customOrderUpload() {
        QFETCH(int, code);
        QFETCH(QString, toast);
        QFETCH(bool, stillReordered);
        b().synchronise();
        QList<Device> line = b().cachedOn(SupplierLine::baiduyun).mid(0, 3);
        // Reversing three phones gives an order that differs from the cache's.
        std::reverse(line.begin(), line.end());
        // Saves the order locally first; the upload below sends what this step stored.
        b().devices().saveLocalDevicesOrder(line);
        QVERIFY(b().state().deviceReordered);
        // Sorting counts from 1: the first phone of the new order gets sort 1 once the cache write
        // lands.
        QTRY_COMPARE(b().cached(*line[0].id)->sort, 1);
        if (code != 200)
            b().server.script("/api/userProduct/update/sort", ScriptedAnswer::envelope(code, "排序失败"));

        test_support::runTask(b().devices().saveServerDeviceListOrder());

        // One upload request whatever the answer.
        QCOMPARE(b().server.recorder().count("/api/userProduct/update/sort"), std::size_t(1));
        QCOMPARE(b().state().deviceReordered, stillReordered);
        QTRY_VERIFY(b().shown.contains(toast));
        QTRY_VERIFY(!b().loadingShown());
    }

    // The client's start and sign-out reach the device data through their plug points.
    void signInSynchronisesAndSignOutClears() {
        // Keeps a reference to the device data, so the state after sign-out is read from the same
        // object.
        auto& devices = b().devices();
        // Runs the start-up plug point, which must load every supplier line.
        test_support::runTask(b().container->get<FramePlugs>().syncDevicesData());
        QCOMPARE(devices.state().supplierCodes.size(), supplierList().size());
        test_support::runTask(devices.selectDevices(b().cachedOn(SupplierLine::baiduyun).mid(0, 2), true));
        // Filters by keyword only, with no line, so sign-out has a keyword to clear.
        test_support::runTask(devices.filterDevices(std::nullopt, u"百度"_s));
        b().host->clearCalls();

        test_support::runTask(b().container->get<UserDataNotifier>().logoutAndClean());

        // After sign-out, only the first supplier line remains.
        QCOMPARE(devices.state().supplierCodes, QList<SupplierItem>{supplierList().first()});
        QVERIFY(devices.state().selectedDevices.isEmpty());
        QVERIFY(devices.state().searchKeyword.isEmpty());
        // The host is asked exactly once to clear its preview section.
        QCOMPARE(b().host->callsOf(u"TLR-Native_ClearPreviewSection"_s).size(), 1);
        QVERIFY(b().cachedOn(SupplierLine::baiduyun).isEmpty());
    }
    void aReplacedPhoneKeepsItsPlaces_data() {
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("inControl");
        QTest::newRow("previewed") << false << false;
        QTest::newRow("previewed and controlled") << false << true;
        // Runs the replacement as if the client were still waiting for it.
        QTest::newRow("still waiting for the replacement") << true << true;
    }
    // The service replaced a selected phone: same code, new id and cloud id. The new record takes the
    // old one's place in the preview and in the control selection; the host drops the old stream.
    void aReplacedPhoneKeepsItsPlaces() {
        QFETCH(bool, waiting);
        QFETCH(bool, inControl);
        b().synchronise();
        const QList<Device> picked = b().cachedOn(SupplierLine::baiduyun).mid(0, 3);
        test_support::runTask(b().devices().selectDevices(picked, true));
        auto& previews = b().container->get<DeviceManagerNotifier>();
        // Also puts the middle phone into the control selection held by the device manager.
        if (inControl) test_support::runTask(previews.selectDevices({picked[1]}, true));
        const QString oldId = *picked[1].id;
        const QString code = *picked[1].code;
        // Keeps the code but gives the record a new id and cloud id, as a replacement does.
        b().changePhone(oldId, [](Json& phone) {
            phone["id"] = "190777";
            phone["cloudId"] = "bdy-replaced";
        });
        b().host->clearCalls();

        // Includes a code with no selected phone; the returned set shows which codes need no more
        // tracking.
        const QSet<QString> recovered =
            test_support::runTask(b().devices().reconnectSwitchedDevices({code, u"NOT-SELECTED"_s}, waiting));

        // The replaced code is recovered, and the unselected code counts as done at once.
        QCOMPARE(recovered, (QSet<QString>{code, u"NOT-SELECTED"_s}));
        // The replacement takes the old phone's index, so the preview order is kept.
        QCOMPARE(idsOf(b().state().selectedDevices),
                 (QStringList{*picked[0].id, u"190777"_s, *picked[2].id}));
        QCOMPARE(b().state().selectedDevices[1].cloudId, u"bdy-replaced"_s);
        // The control selection moves to the new id only when the old phone was in it.
        QCOMPARE(previews.state().selectedDeviceIds,
                 inControl ? QSet<QString>{u"190777"_s} : QSet<QString>());
        // Waits for the host to be told to drop the old phone's stream; the first such call must
        // name only the old id.
        QTRY_VERIFY(!b().host->callsOf(u"TLR-Native_RemoveFromPreviewSection"_s).isEmpty());
        QCOMPARE(b().host->callsOf(u"TLR-Native_RemoveFromPreviewSection"_s)
                     .first()
                     .arguments.toMap()
                     .value(u"ids"_s)
                     .toStringList(),
                 QStringList{oldId});
        // The last order sent lists the new id and no longer the old one.
        QVERIFY(b().orderedIdsSent().last().contains(u"190777"_s));
        QVERIFY(!b().orderedIdsSent().last().contains(oldId));
    }

    // Codes of which no phone is selected are over at once, without asking the service.
    void codesOfNoSelectedPhoneAreOverAtOnce() {
        b().synchronise();
        // Clears the request log so the count below covers only this call.
        b().server.recorder().clear();

        const QSet<QString> codes{u"ELSEWHERE-1"_s, u"ELSEWHERE-2"_s};
        // Both codes come back at once because no selected phone carries them.
        QCOMPARE(test_support::runTask(b().devices().reconnectSwitchedDevices(codes, false)), codes);
        QCOMPARE(b().server.recorder().count("/api/userProduct/rewShiftList"), std::size_t(0));
    }

    // Without a fresh list nothing is recovered, so the codes stay tracked.
    void aRefusedReloadRecoversNothing() {
        b().synchronise();
        const QList<Device> picked = b().cachedOn(SupplierLine::baiduyun).mid(0, 2);
        test_support::runTask(b().devices().selectDevices(picked, true));
        b().server.script("/api/userProduct/rewShiftList", ScriptedAnswer::envelope(500, "服务繁忙"));

        // A refused list reload returns no recovered codes.
        QVERIFY(test_support::runTask(b().devices().reconnectSwitchedDevices({*picked[0].code}, false))
                    .isEmpty());
        // The selection is left as it was.
        QCOMPARE(b().state().selectedDevices, picked);
    }
    void inputMethodOfASelectedPhone_data() {
        QTest::addColumn<bool>("viewOnly");
        QTest::newRow("own phone") << false;
        QTest::newRow("granted to look at only") << true;
    }
    // The host names a phone without its cloud id: the preview selection supplies it, and a phone the
    // account may only look at is not switched.
    void inputMethodOfASelectedPhone() {
        QFETCH(bool, viewOnly);
        const QString granted = grantPhoneHere(SupplierLine::baiduyun, 0);
        b().synchronise();
        // Only the lookup matters here; the returned object is not used.
        b().container->get<NativeBridgeRequests>();
        const Device phone = viewOnly ? *b().cached(granted) : b().cachedOn(SupplierLine::baiduyun).first();
        test_support::runTask(b().devices().selectDevices({phone}, true));
        b().server.recorder().clear();

        // The empty cloud id leaves the selection to supply it for the phone named by `deviceId`.
        b().host->sendEvent(
            u"TLR-Flutter_ToggleIme"_s,
            QVariantMap{{u"deviceId"_s, *phone.id}, {u"cloudId"_s, QString()}, {u"inputLabel"_s, 0}});

        if (viewOnly) {
            QTRY_VERIFY(b().shown.contains(u"toast 请选择需允许操作的云机"_s));
            // A view-only phone is refused on the client, so no input-method request reaches the
            // service.
            QCOMPARE(b().server.recorder().count("/api/phone/inputMethod"), std::size_t(0));
        } else {
            QTRY_COMPARE(b().server.recorder().count("/api/phone/inputMethod"), std::size_t(1));
            const auto body = Json::parse(b().server.recorder().last("/api/phone/inputMethod")->body);
            // The request carries the cloud id from the selected phone's record.
            QCOMPARE(body["codeList"], Json::array({json_kind::toStd(*phone.cloudId)}));
        }
    }
    // A phone list on the device page learns which phone changed and what, so it redraws that one.
    void aWatchedListNamesTheChangedPhone() {
        b().synchronise();
        // The "all" group's list fills in asynchronously; the wait below covers that.
        const auto watched = b().state().devicesInGroup(u"all"_s);
        QTRY_VERIFY(watched->value().has_value());
        // The "all" list must match the current line's cache in size.
        QCOMPARE(watched->value()->size(), b().cachedOn(SupplierLine::baiduyun).size());
        QSignalSpy changes(watched.get(), &WatchedDeviceList::changed);
        // Renames the fourth phone, so the line must hold at least four.
        const QString renamed = *b().cachedOn(SupplierLine::baiduyun)[3].id;
        b().changePhone(renamed, [](Json& phone) { phone["name"] = "新名字"; });

        test_support::runTask(b().devices().syncDevicesData());

        QTRY_VERIFY(!changes.isEmpty());
        // Reads the latest change set; nothing may be added or removed, only updated.
        const auto last = changes.last()[0].value<DeviceListChanges>();
        QVERIFY(last.added.isEmpty() && last.removed.isEmpty());
        QStringList named;
        for (const DeviceChange& change : last.updated) {
            if (change.fields.contains(u"name"_s)) named << change.id;
        }
        // Only the renamed phone may report a change to its `name` field.
        QCOMPARE(named, QStringList{renamed});
    }
};

QTEST_MAIN(DeviceStateSyncTest)
#include "device_state_sync_test.moc"
