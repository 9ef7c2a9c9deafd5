/*
 * Qt Test suite that drives the device manager's preview playback and recovery through a
 * DeviceState bench, whose host records the calls the client makes and sends it events, and whose
 * server records credential requests. Most tests start with previewed(), which syncs, filters and
 * selects phones, waits for the zeb sync to stop, then clears every recorder so assertions count
 * only the test's own traffic. Host events go through report(), which blocks until the client has
 * answered. Credential timings are set once for the run, while preview timings are rebuilt in
 * init() and can be shortened mid-test. Assertions read tokensCacheMap entries, play-state calls
 * grouped by playType, and the log file.
 */
#include "commons/log/tlr_logs.h"
#include "commons/native/texture_frame_source.h"
#include "commons/timings.h"
#include "provider/device_manager_notifier.h"
#include "provider/device_switching_notifier.h"
#include "screen/device/devices_control.h"
#include "support/stream_entries.h"
#include "support/test_client_device_state.h"

#include <QSignalSpy>
#include <QTest>

// Lets SupplierLine be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(SupplierLine)

using test_client::DeviceState;
using namespace Qt::StringLiterals;
using test_support::runTask;

namespace {

// Event names the host sends to the client, as opposed to the two below, which name calls the
// client makes to the host and are read back from its call record.
const QString kConnectionChanged = u"TLR-Flutter_ConnectionChanged"_s;
const QString kStreamKicked = u"TLR-Flutter_StreamKicked"_s;
const QString kPlayState = u"TLR-Native_SetPreviewPlayState"_s;
const QString kSyncPreview = u"TLR-Native_SyncPreviewState"_s;
// Request path counted by credentialLoads(); its JSON body carries the upIds and isRefresh fields
// the tests inspect.
const char* const kBaiduCredentialPath = "/api/phone/connect/phone/v4Batch";

// Takes the list by value, so the caller's list is untouched; used to compare id lists whatever
// order the slices were played in.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Dereferences each phone's id, so every Device passed in must have one.
QStringList idsOf(const QList<Device>& phones) {
    QStringList ids;
    for (const Device& phone : phones) ids << *phone.id;
    return ids;
}

// Set form, for comparison with the manager's visible and playing id sets; duplicate ids collapse
// into one.
QSet<QString> setOf(const QList<Device>& phones) {
    const QStringList ids = idsOf(phones);
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// Reads the whole log file on each call; an unopenable file gives an empty string, so contains()
// checks fail and !contains() checks pass.
QString readLog() {
    QFile file(TlrLogs::filePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

// Which previews play on the lazy lines, and how a preview that fails, never connects or is taken over
// comes back: scripted against the host stand-in and the service stand-in.
class PreviewRecoveryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Credential timings live for the whole run; preview timings are replaced per test through
    // usePreviewTimings().
    std::unique_ptr<ScopedTimings<StreamCredentialTimings>> credentialTimings_;
    std::unique_ptr<ScopedTimings<PreviewTimings>> previewTimings_;

    DeviceState& b() { return *bench_; }
    NativeHostStandin* host() { return b().host.get(); }
    DeviceManagerNotifier& manager() { return b().container->get<DeviceManagerNotifier>(); }
    // Map form of the phone's tokensCacheMap entry, read from the manager's current state on every
    // call, so values are live.
    QVariantMap entry(const QString& id) { return manager().state().tokensCacheMap.value(id).toMap(); }
    // State codes the tests rely on: 2 rendered, 1 starting, -1 paused, -2 dropped or kicked, -4
    // failed, 0 invalidated.
    int stateOf(const QString& id) { return entry(id).value(u"state"_s).toInt(); }

    // Destroys the current scope before building the new one, so two preview-timing scopes are
    // never alive at once.
    void usePreviewTimings(PreviewTimings values) {
        previewTimings_.reset();
        previewTimings_ = std::make_unique<ScopedTimings<PreviewTimings>>(values);
    }

    // The first `count` phones of a line, previewed with their credentials loaded; none when the line's
    // sync does not settle.
    QList<Device> previewed(SupplierLine line, int count) {
        // Each step runs to completion through runTask, so the next one sees its result.
        runTask(b().devices().syncDevicesData());
        // Filters only when the bench is on another line, avoiding a second filter pass.
        if (b().state().supplierCode != line) runTask(b().devices().filterDevices(line));
        // mid() yields fewer phones when the line has fewer than count, which is why callers check
        // the size.
        const QList<Device> phones = b().cachedOn(line).mid(0, count);
        runTask(b().devices().selectDevices(phones, true));
        // qWaitFor gives up after its default five seconds; the empty result then fails the
        // caller's size check.
        if (!QTest::qWaitFor([&] { return !DeviceManagerNotifier::Testing::zebSyncRunning(manager()); }))
            return {};
        // Clearing host calls, server requests and shown messages here means counts start at zero:
        // credentialLoads() is 0 even though selecting loaded credentials.
        host()->clearCalls();
        b().server.recorder().clear();
        b().shown.clear();
        return phones;
    }

    // The ids of every play-state call of one kind, one list per call.
    QList<QStringList> playCalls(int playType) const {
        QList<QStringList> calls;
        for (const auto& call : bench_->host->callsOf(kPlayState)) {
            const QVariantMap arguments = call.arguments.toMap();
            if (arguments.value(u"playType"_s).toInt() == playType)
                calls << arguments.value(u"ids"_s).toStringList();
        }
        return calls;
    }
    // Flattens and sorts, so slice boundaries are lost but duplicate ids are kept.
    QStringList playedIds(int playType) const {
        QStringList ids;
        for (const QStringList& call : playCalls(playType)) ids += call;
        return sorted(ids);
    }

    // A phone counts as rendered with state 2 and a non-negative texture; an empty list counts as
    // rendered, since all_of on no elements is true.
    bool allRendered(const QList<Device>& phones) {
        return std::all_of(phones.cbegin(), phones.cend(), [&](const Device& phone) {
            return stateOf(*phone.id) == 2 && entry(*phone.id).value(u"textureId"_s).toLongLong() >= 0;
        });
    }

    // A host report, waited for until the client has answered it.
    void report(const QString& method, const QVariantMap& arguments) {
        host()->sendEvent(method, arguments);
        // The event just sent is the last one recorded, so its serial identifies it.
        const quint64 serial = host()->sentEvents().last().serial;
        // Polls, by default up to five seconds, until that exact event is answered, so the
        // client's handling is finished before the caller asserts.
        QTRY_VERIFY(std::any_of(host()->sentEvents().cbegin(), host()->sentEvents().cend(),
                                [&](const auto& event) { return event.serial == serial && event.answer; }));
    }
    void reportConnection(const QString& id, int status, qint64 texture) {
        report(kConnectionChanged,
               {{u"deviceId"_s, id}, {u"status"_s, qint64(status)}, {u"textureId"_s, texture}});
    }

    // Counts only requests since the last recorder clear in previewed().
    std::size_t credentialLoads() { return b().server.recorder().count(kBaiduCredentialPath); }

  private Q_SLOTS:
    // One bench serves the whole run; each test rebuilds its state through setUp and tearDown. The
    // 1 ms slice gap and 20 ms debounce keep credential batching fast.
    void initTestCase() {
        bench_ = std::make_unique<DeviceState>();
        credentialTimings_ = std::make_unique<ScopedTimings<StreamCredentialTimings>>(
            StreamCredentialTimings{.baiduyunSliceGapMs = 1, .zebExpiryDebounceMs = 20});
    }
    // Timing scopes go before the bench they were set around.
    void cleanupTestCase() {
        previewTimings_.reset();
        credentialTimings_.reset();
        bench_.reset();
    }
    void init() {
        // The watchdog stays out of the way unless a test brings it forward.
        usePreviewTimings({.playSliceGapMs = 1,
                           .reconnectMs = 200,
                           .loadReconnectMs = 200,
                           .replayMs = 10,
                           .watchdogMs = 600000});
        b().setUp();
    }
    void cleanup() { b().tearDown(); }

    // baiduyun: previews start and stop in slices as the visible set moves; a stopped preview keeps its
    // picture and shows it at once when it comes back.
    void visiblePhonesPlayAndLeavingPhonesPause() {
        // 45 phones, so playing them all needs more than two slices.
        const QList<Device> phones = previewed(SupplierLine::baiduyun, 45);
        QCOMPARE(phones.size(), 45);

        runTask(manager().syncVisiblePreviewDevices(setOf(phones)));
        QList<int> sizes;
        for (const QStringList& call : playCalls(1)) sizes << int(call.size());
        // 45 = 20 + 20 + 5: starts go out in slices of 20.
        QCOMPARE(sizes, (QList<int>{20, 20, 5}));
        QCOMPARE(manager().state().previewPlayingDeviceIds, setOf(phones));
        QTRY_VERIFY(allRendered(phones));

        // The first 20 stay on screen.
        host()->clearCalls();
        const QList<Device> first = phones.mid(0, 20);
        const QList<Device> next = phones.mid(20, 20);
        runTask(manager().syncVisiblePreviewDevices(setOf(first)));
        // Keeping the first 20 stops the other 25 and starts nothing.
        QCOMPARE(playedIds(0), sorted(idsOf(phones.mid(20))));
        QVERIFY(playCalls(1).isEmpty());
        for (const Device& phone : phones.mid(20)) {
            QCOMPARE(stateOf(*phone.id), -1);
            // A paused phone, state -1, still holds the texture the host gave it.
            QCOMPARE(entry(*phone.id).value(u"textureId"_s).toLongLong(), host()->textureOf(*phone.id));
        }

        // Scrolled to as many other phones: a set of the same size is still a new set.
        host()->clearCalls();
        // next is phones 20 to 39, which were just stopped: they start again and the first 20
        // stop.
        runTask(manager().syncVisiblePreviewDevices(setOf(next)));
        QCOMPARE(playedIds(1), sorted(idsOf(next)));
        QCOMPARE(playedIds(0), sorted(idsOf(first)));
        QCOMPARE(manager().state().visiblePreviewDeviceIds, setOf(next));
        QTRY_VERIFY(allRendered(next));
        for (const Device& phone : first) QCOMPARE(stateOf(*phone.id), -1);

        // An empty report is a page not laid out yet; clearing stops everything.
        host()->clearCalls();
        // An empty set makes no play-state call at all, so nothing stops.
        runTask(manager().syncVisiblePreviewDevices({}));
        QVERIFY(host()->callsOf(kPlayState).isEmpty());
        runTask(manager().clearVisiblePreviewDevices());
        // Only next was playing, so clearing stops just those.
        QCOMPARE(playedIds(0), sorted(idsOf(next)));
        QVERIFY(manager().state().previewPlayingDeviceIds.isEmpty());
        QVERIFY(manager().state().visiblePreviewDeviceIds.isEmpty());
    }

    void blockedPhonesNeverPlay_data() {
        QTest::addColumn<QString>("block");
        QTest::newRow("control window open") << u"window"_s;
        QTest::newRow("under maintenance") << u"maintenance"_s;
        QTest::newRow("taken over") << u"kicked"_s;
    }
    // Phone 0 is blocked in the way the row names before the sync; only phones 1 and 2 may start.
    void blockedPhonesNeverPlay() {
        QFETCH(QString, block);
        const QList<Device> phones = previewed(SupplierLine::baiduyun, 3);
        QCOMPARE(phones.size(), 3);
        const QString blocked = *phones[0].id;
        if (block == u"window"_s) manager().onControllerVisible(blocked, true, std::nullopt);
        if (block == u"maintenance"_s)
            b().container->get<DeviceMaintenanceNotifier>().set({{blocked, QString()}});
        if (block == u"kicked"_s) manager().onStreamKicked(blocked, u"10.1.2.3"_s);

        runTask(manager().syncVisiblePreviewDevices(setOf(phones), true));

        QCOMPARE(playedIds(1), sorted(idsOf(phones.mid(1))));
        QCOMPARE(manager().state().previewPlayingDeviceIds, setOf(phones.mid(1)));
        // The blocked phone's host preview state may be unset, so the check is only that it is not
        // 2.
        QVERIFY(host()->previewState(blocked) != std::optional(2));
    }

    // Lines other than baiduyun and zebyun.
    void lazyPreviewIsForTwoLinesOnly_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::newRow("huaweiyun") << SupplierLine::huaweiyun;
        QTest::newRow("aliyun") << SupplierLine::aliyun;
        QTest::newRow("zijieyun") << SupplierLine::zijieyun;
    }
    void lazyPreviewIsForTwoLinesOnly() {
        QFETCH(SupplierLine, line);
        const QList<Device> phones = previewed(line, 3);
        QCOMPARE(phones.size(), 3);
        // Snapshot taken before the sync, so the playing set can be shown unchanged.
        const DeviceManagerState before = manager().state();
        // Counts publications; with these lines the sync must publish none.
        QSignalSpy published(&manager(), &NotifierBase::changed);

        // Passing true as the second argument does not make these lines play.
        runTask(manager().syncVisiblePreviewDevices(setOf(phones), true));

        QVERIFY(host()->callsOf(kPlayState).isEmpty());
        QVERIFY(host()->callsOf(kSyncPreview).isEmpty());
        QVERIFY(manager().state().visiblePreviewDeviceIds.isEmpty());
        QCOMPARE(manager().state().previewPlayingDeviceIds, before.previewPlayingDeviceIds);
        QVERIFY(published.isEmpty());
    }

    void connectionReportsBecomeTheEntry_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QVariantMap>("event");  // besides the phone's id
        QTest::addColumn<QVariantMap>("after");  // state and texture of the entry afterwards
        QTest::addColumn<bool>("published");
        // Entry map; the texture key is left out when no texture is given.
        const auto st = [](int state, std::optional<qint64> texture) {
            QVariantMap map{{u"state"_s, state}};
            if (texture) map.insert(u"textureId"_s, *texture);
            return map;
        };
        // Host report; previewInvalidated is added only when given.
        const auto ev = [](qint64 status, qint64 texture, std::optional<bool> invalidated = std::nullopt) {
            QVariantMap map{{u"status"_s, status}, {u"textureId"_s, texture}};
            if (invalidated) map.insert(u"previewInvalidated"_s, *invalidated);
            return map;
        };
        QTest::newRow("baiduyun connected")
            << SupplierLine::baiduyun << st(1, std::nullopt) << ev(2, 6) << st(2, 6) << true;
        QTest::newRow("same state and texture")
            << SupplierLine::baiduyun << st(2, 6) << ev(2, 6) << st(2, 6) << false;
        // A rendered zebyun entry (2, texture 4) that gets a late status 1 with invalidated false
        // stays 2/4 and publishes nothing.
        QTest::newRow("zebyun late starting")
            << SupplierLine::zebyun << st(2, 4) << ev(1, 4, false) << st(2, 4) << false;
        // Status 0 with invalidated true resets the entry to state 0 and texture -1, and
        // publishes.
        QTest::newRow("zebyun invalidated")
            << SupplierLine::zebyun << st(2, 4) << ev(0, 4, true) << st(0, -1) << true;
        QTest::newRow("zebyun connected")
            << SupplierLine::zebyun << st(1, std::nullopt) << ev(2, 9, false) << st(2, 9) << true;
        // A failed entry (-4, texture 3) that gets status 1 with texture -1 moves to 1 and keeps
        // texture 3.
        QTest::newRow("zebyun starting keeps the texture")
            << SupplierLine::zebyun << st(-4, 3) << ev(1, -1, false) << st(1, 3) << true;
    }
    void connectionReportsBecomeTheEntry() {
        QFETCH(SupplierLine, line);
        QFETCH(QVariantMap, before);
        QFETCH(QVariantMap, event);
        QFETCH(QVariantMap, after);
        QFETCH(bool, published);
        const QList<Device> phones = previewed(line, 2);
        QCOMPARE(phones.size(), 2);
        const QString id = *phones[0].id;
        // Copies the current map, replaces the phone's entry with the row's before values, and
        // installs the result.
        QHash<QString, StreamEntry> entries = manager().state().tokensCacheMap;
        entries.insert(id, StreamEntry::fromMap(before));
        DeviceManagerNotifier::Testing::setTokensCacheMap(manager(), entries);
        QSignalSpy changes(&manager(), &NotifierBase::changed);

        QVariantMap arguments = event;
        arguments.insert(u"deviceId"_s, id);
        report(kConnectionChanged, arguments);

        QCOMPARE(stateOf(id), after.value(u"state"_s).toInt());
        QCOMPARE(entry(id).value(u"textureId"_s), after.value(u"textureId"_s));
        // The spy starts after the entry is installed, so only the report's own publication
        // counts.
        QCOMPARE(!changes.isEmpty(), published);
    }

    void aReportForAPhoneWithoutEntryIsIgnored() {
        const QList<Device> phones = previewed(SupplierLine::baiduyun, 2);
        QCOMPARE(phones.size(), 2);
        // No entries at all, so the phone's report has nothing to update.
        DeviceManagerNotifier::Testing::setTokensCacheMap(manager(), {});
        QSignalSpy changes(&manager(), &NotifierBase::changed);

        reportConnection(*phones[0].id, -4, -1);

        QVERIFY(changes.isEmpty());
        QVERIFY(manager().state().tokensCacheMap.isEmpty());
        // The failure report neither creates an entry nor counts a reconnect attempt.
        QCOMPARE(DeviceManagerNotifier::Testing::reconnectAttempts(manager(), *phones[0].id), 0);
    }

    // A preview that drops while its texture still exists is played again on it.
    void aDroppedPreviewWithItsTextureIsPlayedAgain() {
        const QList<Device> phones = previewed(SupplierLine::baiduyun, 2);
        QCOMPARE(phones.size(), 2);
        runTask(manager().syncVisiblePreviewDevices(setOf(phones)));
        QTRY_VERIFY(allRendered(phones));
        const QString id = *phones[0].id;
        const qint64 texture = entry(id).value(u"textureId"_s).toLongLong();
        host()->clearCalls();

        // What the first publication after the drop shows: state, still playing, attempts.
        std::optional<std::tuple<int, bool, int>> dropped;
        // Records only the first publication after the drop, before the replay changes the state
        // again.
        connect(&manager(), &NotifierBase::changed, this, [&] {
            if (!dropped)
                dropped.emplace(stateOf(id), manager().state().previewPlayingDeviceIds.contains(id),
                                DeviceManagerNotifier::Testing::reconnectAttempts(manager(), id));
        });

        // The third argument true keeps the texture, per this test's comment.
        host()->dropPreview(id, -2, true);

        QTRY_VERIFY(dropped.has_value());
        // Right after the drop: state -2, out of the playing set, one reconnect attempt.
        QCOMPARE(*dropped, std::make_tuple(-2, false, 1));
        QTRY_COMPARE(playedIds(1), QStringList{id});
        QTRY_VERIFY(allRendered(phones));
        // Played again on the same texture, with attempts back to 0 and no credential load.
        QCOMPARE(entry(id).value(u"textureId"_s).toLongLong(), texture);
        QCOMPARE(DeviceManagerNotifier::Testing::reconnectAttempts(manager(), id), 0);
        QCOMPARE(credentialLoads(), 0u);
        // The lambda captures the local dropped by reference, so it must be disconnected before
        // the test returns.
        disconnect(&manager(), &NotifierBase::changed, this, nullptr);
    }

    // Ten previews that drop without a texture within the reconnect wait share one credential load.
    void tenReconnectsMakeOneLoad() {
        const QList<Device> phones = previewed(SupplierLine::baiduyun, 10);
        QCOMPARE(phones.size(), 10);
        runTask(manager().syncVisiblePreviewDevices(setOf(phones)));
        QTRY_VERIFY(allRendered(phones));

        // false drops each preview without its texture, so each needs fresh credentials.
        for (const Device& phone : phones) host()->dropPreview(*phone.id, -2, false);

        QTRY_COMPARE(credentialLoads(), 1u);
        QStringList asked;
        const auto request = b().server.recorder().last(kBaiduCredentialPath);
        // The single request's upIds must name all ten phones.
        for (const Json& id : request->json->at("upIds"))
            asked << json_kind::toQString(id.get<std::string>());
        QCOMPARE(sorted(asked), sorted(idsOf(phones)));
        QTRY_VERIFY(allRendered(phones));
        QCOMPARE(credentialLoads(), 1u);
        // Recovery loads credentials without showing a loading message.
        QVERIFY(b().shown.filter(u"loading"_s).isEmpty());
    }

    void recoveryGivesUpAfterThreeAttempts_data() {
        QTest::addColumn<bool>("watchdogEnds");
        QTest::newRow("a fourth failure") << false;
        QTest::newRow("still starting when the watchdog looks") << true;
    }
    // The host keeps failing to connect: three reconnects with fresh credentials, then nothing more; a
    // preview the watchdog still finds starting is marked failed with a warning in the log file.
    void recoveryGivesUpAfterThreeAttempts() {
        QFETCH(bool, watchdogEnds);
        // The host is slowed so connections only end through the reports this test sends.
        host()->setTimings({0, 600000, 1000});  // the host never finishes connecting by itself
        const QList<Device> phones = previewed(SupplierLine::baiduyun, 1);
        QCOMPARE(phones.size(), 1);
        const QString id = *phones[0].id;
        // Captured so the test can show the token never reaches the log.
        const QString token = entry(id).value(u"connectToken"_s).toString();
        QVERIFY(!token.isEmpty());
        // The braced id becomes a one-element set.
        runTask(manager().syncVisiblePreviewDevices({id}));
        QCOMPARE(playCalls(1).size(), 1);

        // Each failure report adds one attempt, one credential load and one more start: after
        // round n there are n loads and n + 1 play calls.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            if (watchdogEnds && attempt == 3) {
                // Starts from the current preview timings and shortens only the watchdog, before
                // the third failure, so the watchdog finds the third restart still starting.
                PreviewTimings shortWatchdog = timings<PreviewTimings>();
                shortWatchdog.watchdogMs = 30;
                usePreviewTimings(shortWatchdog);
            }
            reportConnection(id, -4, -1);
            QCOMPARE(DeviceManagerNotifier::Testing::reconnectAttempts(manager(), id), attempt);
            QTRY_COMPARE(credentialLoads(), std::size_t(attempt));
            QTRY_COMPARE(playCalls(1).size(), attempt + 1);
            // The short watchdog may already have looked at the last start.
            if (!(watchdogEnds && attempt == 3)) QTRY_COMPARE(stateOf(id), 1);
        }

        // The log line the watchdog path writes when it gives up.
        const QString warning = u"[预览重连] device="_s + id + u" 自动重建已达上限 3 次，停止重连"_s;
        if (watchdogEnds) {
            QTRY_COMPARE(stateOf(id), -4);
            QVERIFY(readLog().contains(warning));
        } else {
            // A fourth failure leaves the phone failed with attempts held at 3, and this path
            // writes no warning.
            reportConnection(id, -4, -1);
            QCOMPARE(stateOf(id), -4);
            QCOMPARE(DeviceManagerNotifier::Testing::reconnectAttempts(manager(), id), 3);
            QVERIFY(!readLog().contains(warning));
        }
        // Giving up makes no further load in either row.
        QCOMPARE(credentialLoads(), 3u);
        QVERIFY(!readLog().contains(token));
    }

    // A stream another viewer took over stays down, whatever the host reports next, until the user
    // clicks the tile.
    void aTakeOverWaitsForTheUsersClick() {
        const QList<Device> phones = previewed(SupplierLine::baiduyun, 2);
        QCOMPARE(phones.size(), 2);
        runTask(manager().syncVisiblePreviewDevices(setOf(phones)));
        QTRY_VERIFY(allRendered(phones));
        const QString id = *phones[0].id;
        const qint64 texture = entry(id).value(u"textureId"_s).toLongLong();
        const QString token = entry(id).value(u"connectToken"_s).toString();
        host()->clearCalls();

        // The client answers the take-over before the checks below run.
        report(kStreamKicked, {{u"deviceId"_s, id}, {u"endpoint"_s, u"10.8.0.7:9001"_s}});

        QCOMPARE(stateOf(id), -2);
        QCOMPARE(entry(id).value(u"kicked"_s), QVariant(true));
        QVERIFY(!manager().state().previewPlayingDeviceIds.contains(id));
        // The take-over is logged with its endpoint but without the token.
        QVERIFY(readLog().contains(u"[抢占踢流] device="_s + id +
                                   u" endpoint=10.8.0.7:9001 已停止自动重连，需手动刷新恢复"_s));
        QVERIFY(!readLog().contains(token));

        // A drop with texture and then a failure: neither starts a reconnect while the take-over
        // holds.
        reportConnection(id, -2, texture);
        reportConnection(id, -4, -1);
        QCOMPARE(DeviceManagerNotifier::Testing::reconnectAttempts(manager(), id), 0);
        // Even a sync with true as the second argument leaves the taken-over phone out.
        runTask(manager().syncVisiblePreviewDevices(setOf(phones), true));
        QVERIFY(!playedIds(1).contains(id));
        QCOMPARE(credentialLoads(), 0u);

        // The tile's click: fresh credentials, and the preview plays again.
        TokenLoadOptions click;
        // Loading the phone's credentials with reconnect set acts as the tile's click.
        click.reconnect = true;
        runTask(manager().setTokensCache({phones[0]}, click));
        // The click lifts the suppression, loads once, removes the kicked flag, and the preview
        // renders again.
        QVERIFY(!DeviceManagerNotifier::Testing::isKickSuppressed(manager(), id));
        QCOMPARE(credentialLoads(), 1u);
        QVERIFY(!entry(id).contains(u"kicked"_s));
        QTRY_VERIFY(allRendered(phones));
    }

    void theHostsForcedRetryFetchesNewCredentials_data() {
        QTest::addColumn<bool>("inPreview");
        QTest::newRow("a previewed phone") << true;
        QTest::newRow("a phone outside the preview") << false;
    }
    void theHostsForcedRetryFetchesNewCredentials() {
        QFETCH(bool, inPreview);
        const QList<Device> phones = previewed(SupplierLine::baiduyun, 2);
        QCOMPARE(phones.size(), 2);
        // The last cached baiduyun phone lies outside the two previewed ones, provided the line
        // has more than two phones.
        const QString id = inPreview ? *phones[0].id : *b().cachedOn(SupplierLine::baiduyun).last().id;

        report(u"TLR-Flutter_DeviceRetryStreams"_s, {{u"deviceId"_s, id}, {u"reason"_s, qint64(1005)}});

        if (!inPreview) {
            // Outside the preview, the retry loads nothing and shows no message.
            QCOMPARE(credentialLoads(), 0u);
            QVERIFY(b().shown.isEmpty());
            return;
        }
        QTRY_COMPARE(credentialLoads(), 1u);
        const auto request = b().server.recorder().last(kBaiduCredentialPath);
        // The request names only that phone and is marked as a refresh.
        QCOMPARE(request->json->at("upIds"), Json::array({json_kind::toStd(id)}));
        QCOMPARE(request->json->at("isRefresh"), Json(1));
        // The loading message is shown during the load and hidden once it ends.
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(b().shown.contains(
            u"loading 首次加载的设备将初始化拉流参数，请耐心等待，建议分组选择200台以内..."_s));
    }

    // zebyun: reports arriving while a pass runs are taken up by one more pass with the last of them;
    // every caller returns when the loop ends.
    void zebyunTakesTheLastOfTheReportsDuringAPass() {
        const QList<Device> phones = previewed(SupplierLine::zebyun, 8);
        QCOMPARE(phones.size(), 8);
        // The host is slowed so a pass is still running when the next syncs arrive.
        host()->setTimings({20, 1, 1000});
        const QList<Device> first = phones.mid(0, 4);
        const QList<Device> last = phones.mid(4, 4);

        auto a = manager().syncVisiblePreviewDevices(setOf(first));
        // The startup priority call shows the first pass has begun; the next three syncs are
        // issued while it runs.
        QTRY_COMPARE(host()->callsOf(u"TLR-Native_SetPreviewStartupPriority"_s).size(), 1);
        auto b2 = manager().syncVisiblePreviewDevices(setOf(phones.mid(0, 2)));
        auto c = manager().syncVisiblePreviewDevices(setOf(phones.mid(2, 4)));
        auto d = manager().syncVisiblePreviewDevices(setOf(last));
        // Awaited in call order; each returns only when the loop ends.
        runTask(std::move(a));
        runTask(std::move(b2));
        runTask(std::move(c));
        runTask(std::move(d));

        const auto passes = host()->callsOf(kSyncPreview);
        // Two passes in all: the first, and one more with d's set; b2's and c's sets never get a
        // pass.
        QCOMPARE(passes.size(), 2);
        const QVariantMap second = passes[1].arguments.toMap();
        QCOMPARE(sorted(second.value(u"ids"_s).toStringList()), sorted(idsOf(last)));
        // The second pass carries a larger generation than the first.
        QVERIFY(second.value(u"generation"_s).toLongLong() >
                passes[0].arguments.toMap().value(u"generation"_s).toLongLong());
        QCOMPARE(manager().state().visiblePreviewDeviceIds, setOf(last));
        QCOMPARE(manager().state().previewPlayingDeviceIds, setOf(last));
        QVERIFY(!DeviceManagerNotifier::Testing::zebSyncRunning(manager()));
        QTRY_VERIFY(allRendered(last));
    }

    void zebyunResetDuringAPassPublishesNothing() {
        const QList<Device> phones = previewed(SupplierLine::zebyun, 3);
        QCOMPARE(phones.size(), 3);
        host()->setTimings({20, 1, 1000});

        // Started but not awaited, so the pass is still running when init() resets the manager.
        auto sync = manager().syncVisiblePreviewDevices(setOf(phones));
        QTRY_COMPARE(host()->callsOf(kSyncPreview).size(), 1);
        manager().init();
        runTask(std::move(sync));

        QVERIFY(manager().state().visiblePreviewDeviceIds.isEmpty());
        QVERIFY(manager().state().previewPlayingDeviceIds.isEmpty());
        QVERIFY(!DeviceManagerNotifier::Testing::zebSyncRunning(manager()));
        // The reset pass publishes no sets and starts no second pass.
        QCOMPARE(host()->callsOf(kSyncPreview).size(), 1);
    }

    // Phones ticked in steps while a search narrows the grid, then the search cleared: every tile on
    // screen plays again, without waiting for another scroll or a zoom change.
    void clearingTheSearchPlaysEveryTileOnScreen() {
        const QList<Device> first = previewed(SupplierLine::baiduyun, 8);
        QCOMPARE(first.size(), 8);
        auto* page = new DevicesControl(*b().container, b().window.get());
        page->resize(1000, 700);
        page->show();
        QTRY_VERIFY(allRendered(first));

        // The first phone's name as keyword narrows the grid.
        const QString keyword = *first[0].name;
        runTask(b().devices().filterDevices(std::nullopt, keyword));
        QTRY_VERIFY(page->orderedDevices().size() < first.size());
        // While searching, the playing set follows the phones the page shows.
        QTRY_COMPARE(manager().state().previewPlayingDeviceIds, setOf(page->orderedDevices()));
        // Three more phones, positions 8 to 10, ticked one at a time while the search holds.
        const QList<Device> more = b().cachedOn(SupplierLine::baiduyun).mid(8, 3);
        for (const Device& phone : more) runTask(b().devices().selectDevices({phone}, true));
        // The search is cleared some time later, when the page has settled on what it shows.
        QTRY_VERIFY(page->schedulingIdle());
        QTRY_COMPARE(manager().state().previewPlayingDeviceIds, setOf(page->orderedDevices()));

        runTask(b().devices().filterDevices(std::nullopt, QString()));
        // Cleared search: the grid grows back to 11 phones, and all of them render and play
        // without a scroll.
        QTRY_COMPARE(page->orderedDevices().size(), first.size() + more.size());
        QTRY_VERIFY(allRendered(first + more));
        QTRY_COMPARE(manager().state().previewPlayingDeviceIds, setOf(first + more));
        delete page;
    }

    // The device page hands its on-screen phones over: their previews play and the tiles get live
    // frames; when the page goes, the previews stop.
    void theDevicePagePlaysThePhonesOnScreen() {
        const QList<Device> phones = previewed(SupplierLine::baiduyun, 6);
        QCOMPARE(phones.size(), 6);
        auto* page = new DevicesControl(*b().container, b().window.get());
        page->resize(1000, 700);
        page->show();

        QTRY_VERIFY(allRendered(phones));
        for (const Device& phone : phones) {
            const qint64 texture = entry(*phone.id).value(u"textureId"_s).toLongLong();
            // The entry's texture is the one the host made for that phone.
            QCOMPARE(texture, host()->textureOf(*phone.id));
            QTRY_VERIFY(TextureFrameSource::instance().hasFrame(texture));
        }

        // Deleting the page stops every preview: the playing set empties and each host state
        // becomes -1.
        delete page;
        QTRY_VERIFY(manager().state().previewPlayingDeviceIds.isEmpty());
        for (const Device& phone : phones) QTRY_COMPARE(host()->previewState(*phone.id), std::optional(-1));
    }
};

// Provides main; the moc include is needed because this Q_OBJECT class is defined in the .cpp.
QTEST_MAIN(PreviewRecoveryTest)
#include "preview_recovery_test.moc"
