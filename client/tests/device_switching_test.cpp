#include "commons/log/tlr_logs.h"
#include "provider/device_manager_notifier.h"
#include "provider/device_switching_notifier.h"
#include "support/stream_entries.h"
#include "support/test_client_device_state.h"

#include <QSignalSpy>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

const char* const kMaintenancePath = "/api/userProduct/getMaintenanceDevice";
const char* const kBaiduCredentialPath = "/api/phone/connect/phone/v4Batch";

// Debug output of the whole test, so that the tracker's diagnostic lines can be read back.
QStringList& debugLines() {
    static QStringList lines;
    return lines;
}

void keepDebugLines(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg) debugLines() << message;
}

QStringList linesStarting(const QString& prefix) {
    QStringList found;
    for (const QString& line : debugLines())
        if (line.startsWith(prefix)) found << line;
    return found;
}

Json availability(const Json& lossless, const Json& maintenance) {
    return Json{{"losslessDeviceList", lossless}, {"maintenanceDeviceList", maintenance}};
}

// Three baiduyun phones of the demo account: id, device code, cloud id.
struct Phone {
    QString id;
    QString code;
    QString cloudId;
};
const QList<Phone> kPhones = {{u"100001"_s, u"BDY100001"_s, u"bdy-c879c8c292"_s},
                              {u"100002"_s, u"BDY100002"_s, u"bdy-33515c6123"_s},
                              {u"100003"_s, u"BDY100003"_s, u"bdy-3"_s}};

}  // namespace

// Phones being replaced and phones under maintenance: what the service says about them, when the
// client asks, and when their previews are handed back for reconnection.
class DeviceSwitchingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    std::unique_ptr<ScopedTimings<SwitchingTimings>> timings_;
    QtMessageHandler previousHandler_ = nullptr;

    DeviceState& b() { return *bench_; }
    DeviceSwitchingNotifier& tracker() { return b().container->get<DeviceSwitchingNotifier>(); }
    const QMap<QString, QString>& maintenance() {
        return b().container->get<DeviceMaintenanceNotifier>().state();
    }
    std::size_t queries() { return b().server.recorder().count(kMaintenancePath); }
    int credentialRequestsFor(const QString& id) {
        int count = 0;
        for (const auto& request : b().server.recorder().requests(kBaiduCredentialPath))
            for (const Json& asked : request.json->at("upIds"))
                if (json_kind::toQString(asked.get<std::string>()) == id) ++count;
        return count;
    }

    // Stream entries for the three phones, as the credential loader leaves them.
    void giveEntries() {
        b().devices();  // the device page, which reconnects the phones the tracker hands back
        QHash<QString, QVariantMap> entries;
        for (const Phone& p : kPhones)
            entries.insert(p.id, {{u"state"_s, -1}, {u"deviceCode"_s, p.code}, {u"podId"_s, p.cloudId}});
        DeviceManagerNotifier::Testing::setTokensCacheMap(b().container->get<DeviceManagerNotifier>(),
                                                          test_support::streamEntries(entries));
    }
    void renderAll() {
        for (const Phone& p : kPhones) tracker().onConnection(p.id, 2);
    }
    void answerOnce(const Json& data) {
        b().server.script(kMaintenancePath, ScriptedAnswer::envelope(200, "success", data));
    }
    void refresh() { test_support::runTask(tracker().refresh()); }

  private Q_SLOTS:
    void initTestCase() {
        bench_ = std::make_unique<DeviceState>();
        previousHandler_ = qInstallMessageHandler(keepDebugLines);
    }
    void cleanupTestCase() {
        qInstallMessageHandler(previousHandler_);
        bench_.reset();
    }
    void init() {
        b().setUp();
        timings_ = std::make_unique<ScopedTimings<SwitchingTimings>>(
            SwitchingTimings{.requeryMs = 5, .pollMs = 60000});
        debugLines().clear();
    }
    void cleanup() {
        b().tearDown();
        timings_.reset();
    }

    void aBurstOfDisconnectsCostsOneQuery_data() {
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("three drop with -4") << QList<int>{-4, -4, -4};
        QTest::newRow("one each of -2, -3 and -4") << QList<int>{-2, -3, -4};
    }
    // Rendered phones that drop within the re-query window are asked about together, once; the lines
    // saying so stay out of the log file.
    void aBurstOfDisconnectsCostsOneQuery() {
        QFETCH(QList<int>, statuses);
        giveEntries();
        renderAll();
        for (int i = 0; i < kPhones.size(); ++i) tracker().onConnection(kPhones[i].id, statuses[i]);

        QTRY_COMPARE(linesStarting(u"[SwitchingCheck] response"_s).size(), 1);
        QCOMPARE(queries(), std::size_t(1));
        QVERIFY(linesStarting(u"[SwitchingCheck] response"_s)
                    .first()
                    .startsWith(u"[SwitchingCheck] response ids=100001,100002,100003 "_s));

        // A later query has nothing left pending.
        refresh();
        QCOMPARE(queries(), std::size_t(2));
        QVERIFY(linesStarting(u"[SwitchingCheck] response"_s)
                    .last()
                    .startsWith(u"[SwitchingCheck] response ids= "_s));

        QCOMPARE(linesStarting(u"[SwitchingCheck] disconnect"_s).size(), 3);
        QFile log(TlrLogs::filePath());
        if (log.open(QIODevice::ReadOnly)) QVERIFY(!log.readAll().contains("SwitchingCheck"));
    }

    void aDisconnectWithoutAPictureAsksNothing_data() {
        QTest::addColumn<bool>("rendered");
        QTest::addColumn<bool>("forgotten");
        QTest::addColumn<int>("status");
        QTest::newRow("never rendered, -2") << false << false << -2;
        QTest::newRow("rendered, then forgotten, -4") << true << true << -4;
        QTest::newRow("rendered, state 1") << true << false << 1;
    }
    // Only a phone that showed a picture and then lost it is worth asking the service about.
    void aDisconnectWithoutAPictureAsksNothing() {
        QFETCH(bool, rendered);
        QFETCH(bool, forgotten);
        QFETCH(int, status);
        giveEntries();
        const QString id = kPhones[0].id;
        if (rendered) tracker().onConnection(id, 2);
        if (forgotten) tracker().forgetConnections({id});
        tracker().onConnection(id, status);

        // Had anything been queued, this query would have taken it.
        refresh();
        QCOMPARE(queries(), std::size_t(1));
        QVERIFY(linesStarting(u"[SwitchingCheck] response"_s)
                    .last()
                    .startsWith(u"[SwitchingCheck] response ids= "_s));
        QVERIFY(linesStarting(u"[SwitchingCheck] disconnect"_s).isEmpty());
    }

    void aDroppedPhoneListedAsReplacedWaits_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("eventMeanwhile");
        QTest::addColumn<bool>("waits");
        QTest::newRow("listed") << true << false << true;
        QTest::newRow("listed, another event before the answer") << true << true << false;
        QTest::newRow("not listed") << false << false << false;
    }
    // A phone that dropped and that the service lists as being replaced waits for its new phone,
    // unless its preview moved on before the answer came.
    void aDroppedPhoneListedAsReplacedWaits() {
        QFETCH(bool, listed);
        QFETCH(bool, eventMeanwhile);
        QFETCH(bool, waits);
        const Phone phone = kPhones[0];
        if (listed) b().changePhone(phone.id, [](Json& p) { p["status"] = 16; });
        giveEntries();
        renderAll();
        auto real = tracker()._fetchMaintenance;
        tracker()._fetchMaintenance = [&, real, eventMeanwhile] {
            if (eventMeanwhile) tracker().onConnection(phone.id, 1);
            return real();
        };
        QSignalSpy published(&tracker(), &NotifierBase::changed);
        tracker().onConnection(phone.id, -4);

        QTRY_COMPARE(linesStarting(u"[SwitchingCheck] matched="_s).size(), 1);
        QCOMPARE(tracker().state().contains(phone.code), waits);
        QCOMPARE(published.isEmpty(), !waits);
        QCOMPARE(tracker().isPolling(), waits);
    }

    void theServiceMayNameAReplacedPhoneAnyWay_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("waits");
        QTest::newRow("its code") << uR"("BDY100001")"_s << true;
        QTest::newRow("its cloud id") << uR"("bdy-c879c8c292")"_s << true;
        QTest::newRow("a record with its code") << uR"({"code": "BDY100001"})"_s << true;
        QTest::newRow("a record with its rental id") << uR"({"userProductId": "100001"})"_s << true;
        QTest::newRow("a record with a numeric id") << uR"({"upId": 100001})"_s << true;
        QTest::newRow("a record with its cloud id") << uR"({"cloud_phone_id": "bdy-c879c8c292"})"_s << true;
        QTest::newRow("another phone") << uR"({"id": "100009", "code": null})"_s << false;
    }
    // However the replacement list names a dropped phone, the phone waits; another phone's entry
    // leaves it alone.
    void theServiceMayNameAReplacedPhoneAnyWay() {
        QFETCH(QString, item);
        QFETCH(bool, waits);
        giveEntries();
        renderAll();
        answerOnce(availability(Json::array({Json::parse(item.toStdString())}), Json::array()));
        tracker().onConnection(kPhones[0].id, -4);

        QTRY_COMPARE(linesStarting(u"[SwitchingCheck] matched="_s).size(), 1);
        QCOMPARE(tracker().state().contains(kPhones[0].code), waits);
    }

    void anEmptyReplacementListEndsTheWait_data() {
        QTest::addColumn<QString>("listedCode");
        QTest::addColumn<bool>("recovered");
        QTest::newRow("nothing listed") << QString() << true;
        QTest::newRow("another phone listed") << u"BDY100009"_s << false;
        QTest::newRow("the phone still listed") << kPhones[0].code << false;
    }
    // With no phone listed as being replaced, every phone that was waiting is handed over for
    // reconnection and stops waiting; with a list, a phone it leaves out keeps waiting.
    void anEmptyReplacementListEndsTheWait() {
        QFETCH(QString, listedCode);
        QFETCH(bool, recovered);
        giveEntries();
        const QString code = kPhones[0].code;
        tracker().updateFromList({code}, {code}, {});
        QVERIFY(tracker().isPolling());
        Json lossless = Json::array();
        if (!listedCode.isEmpty()) lossless.push_back(json_kind::toStd(listedCode));
        answerOnce(availability(lossless, Json::array()));

        refresh();

        if (recovered) {
            QTRY_VERIFY(tracker().state().isEmpty());
            QCOMPARE(linesStarting(u"[SwitchingRecovery] begin"_s),
                     QStringList{u"[SwitchingRecovery] begin waiting=false codes="_s + code});
            QVERIFY(!tracker().isPolling());
        } else {
            QCOMPARE(tracker().state(), QSet<QString>{code});
            QVERIFY(linesStarting(u"[SwitchingRecovery] begin"_s).isEmpty());
            QVERIFY(tracker().isPolling());
        }
    }

    void maintenanceFollowsUsableAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stillMaintained");
        QTest::newRow("maintained with an end") << u"listed"_s << true;
        QTest::newRow("a blank end time spoils the answer") << u"blank end"_s << true;
        QTest::newRow("no longer listed") << u"gone"_s << false;
        QTest::newRow("a refused answer") << u"refused"_s << true;
    }
    // A tracked phone stays under maintenance until a usable answer no longer lists it; then it is
    // handed over for reconnection and the poll stops.
    void maintenanceFollowsUsableAnswers() {
        QFETCH(QString, answer);
        QFETCH(bool, stillMaintained);
        const QString id = kPhones[0].id;
        QStringList reconnected;
        // No device page here: the test takes the phones handed back in its place.
        QVERIFY(!b().container->find<DeviceDataNotifier>());
        QObject::connect(&tracker(), &DeviceSwitchingNotifier::recoveryQueued, &tracker(), [&] {
            while (const auto batch = tracker().takeRecovery()) {
                reconnected += batch->maintainedIds;
                tracker().recovered(*batch, {});
            }
        });
        tracker().updateFromList({}, {}, {id});
        QCOMPARE(maintenance(), (QMap<QString, QString>{{id, QString()}}));
        QVERIFY(!tracker().isPolling());
        QVERIFY(tracker().trackPreviewDevices({id}));
        QVERIFY(tracker().isPolling());
        QVERIFY(!tracker().trackPreviewDevices({id}));

        const Json item = Json{{"id", json_kind::toStd(id)}, {"endTime", "2026-12-15 03:00:00"}};
        if (answer == u"listed"_s) answerOnce(availability(Json::array(), Json::array({item})));
        if (answer == u"blank end"_s)
            answerOnce(availability(Json::array(),
                                    Json::array({Json{{"id", json_kind::toStd(id)}, {"endTime", " "}}})));
        if (answer == u"gone"_s) answerOnce(availability(nullptr, nullptr));
        if (answer == u"refused"_s)
            b().server.script(kMaintenancePath, ScriptedAnswer::envelope(500, "busy"));
        refresh();

        QCOMPARE(maintenance().contains(id), stillMaintained);
        QCOMPARE(tracker().isPolling(), stillMaintained);
        if (answer == u"listed"_s) QCOMPARE(maintenance().value(id), u"2026-12-15 03:00:00"_s);
        if (answer == u"blank end"_s || answer == u"refused"_s) QCOMPARE(maintenance().value(id), QString());
        if (stillMaintained) {
            QVERIFY(reconnected.isEmpty());
        } else {
            QTRY_COMPARE(reconnected, QStringList{id});
        }
    }

    // Maintenance of a phone nobody previews is neither kept by a query nor worth a poll.
    void maintenanceOfAnUntrackedPhoneIsIgnored() {
        const QString tracked = kPhones[0].id;
        const QString other = kPhones[1].id;
        tracker().trackPreviewDevices({tracked});
        tracker().updateFromList({}, {}, {other});
        QVERIFY(!tracker().isPolling());
        const Json item = Json{{"id", json_kind::toStd(other)}, {"endTime", "2026-12-15 03:00:00"}};
        answerOnce(availability(Json::array(), Json::array({item})));

        refresh();
        QVERIFY(maintenance().isEmpty());
        QVERIFY(!tracker().isPolling());
    }

    // While a phone waits the service is asked again and again; once none waits, the asking stops.
    void thePollRunsExactlyWhileSomethingWaits() {
        timings_.reset();
        timings_ =
            std::make_unique<ScopedTimings<SwitchingTimings>>(SwitchingTimings{.requeryMs = 5, .pollMs = 5});
        const QString code = kPhones[0].code;
        b().server.script(
            kMaintenancePath,
            ScriptedAnswer::envelope(200, "success",
                                     availability(Json::array({json_kind::toStd(code)}), Json::array())),
            standin::Times::Sticky);
        tracker().updateFromList({code}, {code}, {});
        QTRY_VERIFY(queries() >= 3);
        QVERIFY(!linesStarting(u"[SwitchingCheck] poll tick"_s).isEmpty());

        tracker().forgetWaitingDevices({}, {code});
        QVERIFY(!tracker().isPolling());
        QVERIFY(tracker().state().isEmpty());
    }

    // A refresh asked for while a query runs waits for it, then asks again itself.
    void aRefreshDuringAQueryRunsItsOwn() {
        using Fetch = std::function<QCoro::Task<ApiResponse<BaseResponse>>()>;
        const Fetch real = tracker()._fetchMaintenance;
        QStringList steps;
        std::optional<QCoro::Task<>> inner;
        tracker()._fetchMaintenance = [&, real] {
            const bool first = !inner;
            if (first) inner.emplace(tracker().refresh());
            return
                [](Fetch fetch, QStringList* steps, QString name) -> QCoro::Task<ApiResponse<BaseResponse>> {
                    steps->append(name + u" asked"_s);
                    auto asking = fetch();
                    auto answer = co_await std::move(asking);
                    steps->append(name + u" answered"_s);
                    co_return answer;
                }(real, &steps, first ? u"first"_s : u"second"_s);
        };
        refresh();
        test_support::runTask(std::move(*inner));
        QCOMPARE(queries(), std::size_t(2));
        QCOMPARE(steps, (QStringList{u"first asked"_s, u"first answered"_s, u"second asked"_s,
                                     u"second answered"_s}));
    }

    // A previewed phone that goes under maintenance is kept out of new credential loads; once the
    // service no longer lists it, it is loaded again with fresh credentials.
    void aPhoneBackFromMaintenanceGetsFreshCredentials() {
        test_support::runTask(b().devices().syncDevicesData());
        const QList<Device> phones = b().cachedOn(SupplierLine::baiduyun).mid(0, 2);
        const QString id = *phones[1].id;
        test_support::runTask(b().devices().selectDevices(phones, true));
        QCOMPARE(credentialRequestsFor(id), 1);

        b().changePhone(id, [](Json& p) { p["status"] = 17; });
        refresh();
        QVERIFY(maintenance().contains(id));
        QVERIFY(tracker().isPolling());
        // A reload of the whole selection leaves it out meanwhile.
        TokenLoadOptions again;
        again.reconnect = true;
        test_support::runTask(b().container->get<DeviceManagerNotifier>().setTokensCache(phones, again));
        QCOMPARE(credentialRequestsFor(id), 1);

        b().changePhone(id, [](Json& p) { p["status"] = 1; });
        refresh();
        QVERIFY(!maintenance().contains(id));
        QTRY_COMPARE(credentialRequestsFor(id), 2);
        QCOMPARE(b().server.recorder().last(kBaiduCredentialPath)->json->value("isRefresh", Json()), Json(1));
    }

    void aWaitingPhonesControlWindowCloses_data() {
        QTest::addColumn<bool>("maintained");
        QTest::newRow("being replaced") << false;
        QTest::newRow("under maintenance") << true;
    }
    // The control window of a phone that cannot be used now is closed; other windows stay.
    void aWaitingPhonesControlWindowCloses() {
        QFETCH(bool, maintained);
        giveEntries();
        QSignalSpy answered(b().host.get(), &NativeHostStandin::eventAnswered);
        for (const Phone& p : kPhones.mid(0, 2)) {
            b().host->sendEvent(u"TLR-Flutter_OnControllerVisible"_s,
                                QVariantMap{{u"deviceId"_s, p.id}, {u"shown"_s, true}});
            QVERIFY(answered.wait());
        }
        b().host->clearCalls();
        const Phone phone = kPhones[0];
        if (maintained) {
            tracker().updateFromList({}, {}, {phone.id});
            tracker().trackPreviewDevices({phone.id});
        } else {
            tracker().updateFromList({phone.code}, {phone.code}, {});
        }

        QTRY_COMPARE(b().host->callsOf(u"TLR-Native_CloseControllers"_s).size(), 1);
        const QVariantMap closing =
            b().host->callsOf(u"TLR-Native_CloseControllers"_s).first().arguments.toMap();
        QCOMPARE(closing.value(u"ids"_s).toStringList(), QStringList{phone.id});
        QCOMPARE(closing.value(u"cloudIds"_s).toStringList(), QStringList{phone.cloudId});
    }

    // The host's report that a waiting phone shows a picture again ends its wait; closing a phone
    // forgets it; the device page's reset empties both sets.
    void theDevicePageFeedsTheTracker() {
        giveEntries();
        const Phone phone = kPhones[0];
        tracker().updateFromList({phone.code}, {phone.code, kPhones[1].code}, {kPhones[2].id});
        QSignalSpy answered(b().host.get(), &NativeHostStandin::eventAnswered);
        b().host->sendEvent(u"TLR-Flutter_OnControllerVisible"_s,
                            QVariantMap{{u"deviceId"_s, phone.id}, {u"status"_s, 2}});
        QVERIFY(answered.wait());
        QCOMPARE(tracker().state(), QSet<QString>{kPhones[1].code});

        Device second;
        second.id = kPhones[1].id;
        second.code = kPhones[1].code;
        test_support::runTask(
            b().container->get<DeviceManagerNotifier>().selectDevices({second}, false, true));
        QVERIFY(tracker().state().isEmpty());

        QCOMPARE(maintenance().keys(), QStringList{kPhones[2].id});
        b().container->get<DeviceManagerNotifier>().init();
        QVERIFY(maintenance().isEmpty());
    }
};

QTEST_MAIN(DeviceSwitchingTest)
#include "device_switching_test.moc"
