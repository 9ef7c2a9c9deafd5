#include "commons/timings.h"
#include "provider/device_manager_notifier.h"
#include "support/stream_entries.h"
#include "support/test_client_device_state.h"

#include <QTest>

// Lets SupplierLine be a QTest data column.
Q_DECLARE_METATYPE(SupplierLine)

using test_client::DeviceState;
using namespace Qt::StringLiterals;
using test_support::runTask;

namespace {

const QString kAddToPreview = u"TLR-Native_AddToPreviewSection"_s;
const QString kTokenExpired = u"TLR-Flutter_PreviewTokenExpired"_s;

// The credential request path for each line. zijieyun has none and yields an empty path, which the
// tests use to expect no request.
const char* credentialPath(SupplierLine line) {
    switch (line) {
        case SupplierLine::baiduyun:
            return "/api/phone/connect/phone/v4Batch";
        case SupplierLine::zebyun:
            return "/api/phone/connect/phone/yhBatchV3";
        case SupplierLine::huaweiyun:
            return "/api/phone/hwy/connectBatch";
        case SupplierLine::aliyun:
            return "/api/phone/connect/alyPhoneBatch";
        case SupplierLine::zijieyun:
            break;
    }
    return "";
}

// Sorted keys and lists let comparisons ignore order.
QStringList keysOf(const QVariantMap& map) {
    QStringList keys = map.keys();
    keys.sort();
    return keys;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

// Stream credentials of the previewed phones, fetched from the service stand-in per provider line,
// kept as the preview state's entries and handed to the host stand-in, which connects them.
class StreamCredentialsLoadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // A 1 ms gap between slices keeps slice tests quick. The 20 ms debounce is the wait within
    // which expiry reports are gathered into one refresh.
    std::unique_ptr<ScopedTimings<StreamCredentialTimings>> timings_;

    // The bench is created once in initTestCase and reached through b().
    DeviceState& b() { return *bench_; }
    NativeHostStandin* host() { return b().host.get(); }
    DeviceManagerNotifier& manager() { return b().container->get<DeviceManagerNotifier>(); }
    // Converts the published tokensCacheMap into plain maps, one per phone id.
    QHash<QString, QVariantMap> entries() {
        return test_support::streamMaps(manager().state().tokensCacheMap);
    }

    // The first `count` phones of a line, with the line made active.
    QList<Device> phonesOf(SupplierLine line, int count) {
        // Devices are synced first; the line is switched only if it is not already active.
        runTask(b().devices().syncDevicesData());
        if (b().state().supplierCode != line) runTask(b().devices().filterDevices(line));
        QList<Device> phones = b().cachedOn(line).mid(0, count);
        // Clears the host calls and requests made by the sync and the switch, so later checks
        // count only the test's own load.
        host()->clearCalls();
        b().server.recorder().clear();
        return phones;
    }

    void makeUnusable(SupplierLine line, const QStringList& ids) {
        b().server.state().withArea("credentials", [&](Json& settings) {
            Json list = Json::array();
            for (const QString& id : ids) list.push_back(json_kind::toStd(id));
            settings[json_kind::toStd(supplierCodeOf(line))]["unusable"] = list;
        });
    }

    // The records of every AddToPreviewSection call, one list per call.
    QList<QVariantList> handedOver() const {
        QList<QVariantList> calls;
        // Each recorded AddToPreviewSection call carries a list of records, one per phone.
        for (const auto& call : bench_->host->callsOf(kAddToPreview)) calls << call.arguments.toList();
        return calls;
    }
    QStringList idsHandedOver() const {
        QStringList ids;
        for (const QVariantList& call : handedOver())
            for (const QVariant& record : call) ids << record.toMap().value(u"id"_s).toString();
        return ids;
    }

    QStringList requestedIds(SupplierLine line) {
        QStringList ids;
        for (const auto& request : b().server.recorder().requests(credentialPath(line))) {
            // Reads the upIds list from the body of each recorded credential request for the line.
            for (const Json& id : request.json->at("upIds"))
                ids << json_kind::toQString(id.get<std::string>());
        }
        return ids;
    }

  private Q_SLOTS:
    void initTestCase() {
        // The bench and the shortened timings last for the whole test case; per-test state is
        // reset by setUp and tearDown.
        bench_ = std::make_unique<DeviceState>();
        timings_ = std::make_unique<ScopedTimings<StreamCredentialTimings>>(
            StreamCredentialTimings{.baiduyunSliceGapMs = 1, .zebExpiryDebounceMs = 20});
    }
    void cleanupTestCase() {
        timings_.reset();
        bench_.reset();
    }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    void entriesAndRecordsPerLine_data() {
        QTest::addColumn<SupplierLine>("line");
        // The keys of a usable phone's entry besides state, deviceCode and podId.
        QTest::addColumn<QStringList>("credentialKeys");
        QTest::addColumn<int>("usableState");
        // The entry's state for the third phone, whose credentials the service leaves unusable.
        QTest::addColumn<int>("unusableState");
        QTest::addColumn<bool>("unusableHandedOver");
        QTest::addColumn<bool>("connectsAtOnce");

        QTest::newRow("baiduyun") << SupplierLine::baiduyun
                                  << QStringList{u"connectPort"_s, u"connectToken"_s, u"connectUrl"_s} << -1
                                  << 1 << false << false;
        QTest::newRow("zebyun") << SupplierLine::zebyun
                                << QStringList{u"connectPort"_s,        u"connectToken"_s,
                                               u"connectUrl"_s,         u"connectionInfo"_s,
                                               u"controlConnectPort"_s, u"controlConnectUrl"_s,
                                               u"screenConnectPort"_s,  u"screenConnectUrl"_s}
                                << -1 << -4 << false << false;
        QTest::newRow("huaweiyun") << SupplierLine::huaweiyun
                                   << QStringList{u"aes_key"_s, u"ip"_s, u"port"_s, u"session_id"_s,
                                                  u"token"_s}
                                   << 1 << -4 << false << true;
        QTest::newRow("aliyun") << SupplierLine::aliyun
                                << QStringList{u"instanceId"_s, u"reconnect"_s, u"ticket"_s} << 1 << -4
                                << false << true;
        QTest::newRow("zijieyun") << SupplierLine::zijieyun << QStringList{u"controllable"_s, u"owner"_s} << 1
                                  << 1 << true << false;
    }
    void entriesAndRecordsPerLine() {
        QFETCH(SupplierLine, line);
        QFETCH(QStringList, credentialKeys);
        QFETCH(int, usableState);
        QFETCH(int, unusableState);
        QFETCH(bool, unusableHandedOver);
        QFETCH(bool, connectsAtOnce);
        const QList<Device> phones = phonesOf(line, 3);
        QCOMPARE(phones.size(), 3);
        makeUnusable(line, {*phones[2].id});

        // The entries as the load publishes them, before the host's connection reports change them.
        std::optional<QHash<QString, QVariantMap>> loaded;
        // Captures the first published entries that include the third phone, before later host
        // reports can change them.
        connect(&manager(), &NotifierBase::changed, this, [&] {
            if (!loaded && entries().contains(*phones[2].id)) loaded = entries();
        });
        runTask(manager().setTokensCache(phones));
        // Disconnects so that the lambda, which captures locals by reference, cannot run after
        // this test.
        disconnect(&manager(), &NotifierBase::changed, this, nullptr);
        QVERIFY(loaded);

        // One request for all phones (none on zijieyun).
        QCOMPARE(b().server.recorder().count(credentialPath(line)), line == SupplierLine::zijieyun ? 0u : 1u);
        // The single batch asks for all three phones, the unusable one included.
        if (line != SupplierLine::zijieyun)
            QCOMPARE(requestedIds(line), (QStringList{*phones[0].id, *phones[1].id, *phones[2].id}));
        for (int i = 0; i < 2; ++i) {
            const QVariantMap entry = loaded->value(*phones[i].id);
            QCOMPARE(entry.value(u"state"_s).toInt(), usableState);
            QCOMPARE(entry.value(u"podId"_s).toString(), *phones[i].cloudId);
            QCOMPARE(entry.value(u"deviceCode"_s).toString(), *phones[i].code);
            // Every usable entry holds exactly the line's credential keys plus state, podId and
            // deviceCode.
            QCOMPARE(keysOf(entry),
                     sorted(credentialKeys + QStringList{u"state"_s, u"podId"_s, u"deviceCode"_s}));
        }
        QCOMPARE(loaded->value(*phones[2].id).value(u"state"_s).toInt(), unusableState);

        QStringList expectedIds{*phones[0].id, *phones[1].id};
        if (unusableHandedOver) expectedIds << *phones[2].id;
        QCOMPARE(idsHandedOver(), expectedIds);
        // The first record of the first call is checked for the fields the host reads; padCode
        // carries the phone's cloudId.
        const QVariantMap record = handedOver().first().first().toMap();
        for (const QString& key :
             {u"id"_s, u"name"_s, u"padCode"_s, u"videoLevel"_s, u"previewVideoQuality"_s, u"isLandscape"_s,
              u"supplierCode"_s, u"deviceCode"_s, u"subSupplierCode"_s, u"controllable"_s})
            QVERIFY2(record.contains(key), qPrintable(key));
        QCOMPARE(record.value(u"padCode"_s).toString(), *phones[0].cloudId);
        QCOMPARE(record.value(u"supplierCode"_s).toString(), supplierCodeOf(line));
        // The loading message was shown during the load and is hidden again once it ends.
        QVERIFY(!b().loadingShown());
        QVERIFY(b().shown.contains(
            u"loading 首次加载的设备将初始化拉流参数，请耐心等待，建议分组选择200台以内..."_s));

        // The test waits for preview state 2 and a rendered frame on the phone's texture.
        if (connectsAtOnce) {
            // The host connects what it can use and renders frames for it.
            QTRY_COMPARE(host()->previewState(*phones[0].id), std::optional(2));
            QTRY_COMPARE(host()->previewState(*phones[1].id), std::optional(2));
            QTRY_VERIFY(!host()->latestFrame(host()->textureOf(*phones[0].id)).isNull());
        }
    }

    void phonesAddedToThePreviewShowLiveFrames() {
        const QList<Device> phones = phonesOf(SupplierLine::huaweiyun, 2);

        // Selecting phones for the preview fetches their credentials and connects them without a
        // separate load call.
        runTask(b().devices().selectDevices(phones, true));

        QCOMPARE(b().state().selectedDevices.size(), 2);
        QCOMPARE(requestedIds(SupplierLine::huaweiyun), (QStringList{*phones[0].id, *phones[1].id}));
        for (const Device& phone : phones) {
            QTRY_COMPARE(host()->previewState(*phone.id), std::optional(2));
            QTRY_VERIFY(!host()->latestFrame(host()->textureOf(*phone.id)).isNull());
        }
    }

    void renderedPhonesAreNotFetchedUnlessReconnecting_data() {
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("plain load") << false;
        QTest::newRow("reconnect") << true;
    }
    // After a first load, the first phone is given a texture (5) and the second loses its texture
    // (-1). A plain load then fetches only the second phone. A reconnect fetches both, removes
    // both from the preview with the reconnect flag set, and renews the first phone's token. Both
    // phones are handed over again in either case.
    void renderedPhonesAreNotFetchedUnlessReconnecting() {
        QFETCH(bool, reconnect);
        const QList<Device> phones = phonesOf(SupplierLine::huaweiyun, 2);
        runTask(manager().setTokensCache(phones));
        QTRY_COMPARE(host()->previewState(*phones[0].id), std::optional(2));
        // The first phone shows a texture now; the second one lost its.
        QHash<QString, QVariantMap> shown = entries();
        shown[*phones[0].id][u"textureId"_s] = 5;
        shown[*phones[1].id][u"textureId"_s] = -1;
        DeviceManagerNotifier::Testing::setTokensCacheMap(manager(), test_support::streamEntries(shown));
        const QString oldToken = shown.value(*phones[0].id).value(u"token"_s).toString();
        host()->clearCalls();
        b().server.recorder().clear();

        TokenLoadOptions options;
        options.reconnect = reconnect;
        runTask(manager().setTokensCache(phones, options));

        const QStringList expected =
            reconnect ? QStringList{*phones[0].id, *phones[1].id} : QStringList{*phones[1].id};
        QCOMPARE(requestedIds(SupplierLine::huaweiyun), expected);
        QCOMPARE(idsHandedOver(), (QStringList{*phones[0].id, *phones[1].id}));
        QCOMPARE(entries().value(*phones[0].id).value(u"token"_s).toString() == oldToken, !reconnect);
        const auto removals = host()->callsOf(u"TLR-Native_RemoveFromPreviewSection"_s);
        QCOMPARE(removals.size(), reconnect ? 1 : 0);
        if (reconnect) {
            QCOMPARE(removals.first().arguments.toMap().value(u"ids"_s).toStringList(), expected);
            QCOMPARE(removals.first().arguments.toMap().value(u"reconnect"_s), QVariant(true));
        }
    }

    // Hand-over sizes per call: 45 baiduyun phones go as 20, 20 and 5, and 20 go as one call of
    // 20. 600 zebyun phones go as 512 and 88, and 45 huaweiyun phones go in one call.
    void recordsReachTheHostInSlices_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("visible");  // the last phones, counted as visible
        QTest::addColumn<QList<int>>("slices");
        QTest::newRow("baiduyun 45") << SupplierLine::baiduyun << 45 << 0 << QList<int>{20, 20, 5};
        QTest::newRow("baiduyun 20") << SupplierLine::baiduyun << 20 << 0 << QList<int>{20};
        QTest::newRow("zebyun 600") << SupplierLine::zebyun << 600 << 3 << QList<int>{512, 88};
        QTest::newRow("huaweiyun 45") << SupplierLine::huaweiyun << 45 << 0 << QList<int>{45};
    }
    void recordsReachTheHostInSlices() {
        QFETCH(SupplierLine, line);
        QFETCH(int, count);
        QFETCH(int, visible);
        QFETCH(QList<int>, slices);
        if (line == SupplierLine::zebyun) {
            b().server.state().addManyPhones(std::size_t(count));
            b().server.state().withArea("devices", [](Json& phones) {
                for (Json& phone : phones)
                    if (phone.value("code", std::string()).starts_with("MANY"))
                        phone["supplierCode"] = "zebyun";
            });
        }
        const QList<Device> phones = phonesOf(line, count);
        QCOMPARE(phones.size(), count);
        QSet<QString> visibleIds;
        QStringList visibleFirst;
        // The last `visible` phones are marked visible, and they must be handed over first.
        for (int i = count - visible; i < count; ++i) {
            visibleIds.insert(*phones[i].id);
            visibleFirst << *phones[i].id;
        }
        // Marks those phones as visible in the notifier before the load starts.
        DeviceManagerNotifier::Testing::setZebVisibleIds(manager(), visibleIds);

        runTask(manager().setTokensCache(phones));

        QList<int> sizes;
        for (const QVariantList& call : handedOver()) sizes << int(call.size());
        QCOMPARE(sizes, slices);
        // Expected order: the visible phones, then the others in load order.
        QStringList expected = visibleFirst;
        for (const Device& phone : phones)
            if (!visibleIds.contains(*phone.id)) expected << *phone.id;
        QCOMPARE(idsHandedOver(), expected);
        if (line == SupplierLine::zebyun) {
            // The first priority is the hand-over's; the visible sync that ends the load sends its own.
            const auto priority = host()->callsOf(u"TLR-Native_SetPreviewStartupPriority"_s);
            QVERIFY(!priority.isEmpty());
            QCOMPARE(sorted(priority.first().arguments.toMap().value(u"ids"_s).toStringList()),
                     sorted(visibleFirst));
        }
    }

    // The load is started, then the line is switched while the service holds its answer. The
    // answer that arrives late must publish no entries, make no hand-over and show no message.
    void aLineSwitchDuringTheRequestPublishesNothing() {
        const QList<Device> phones = phonesOf(SupplierLine::baiduyun, 3);
        // The service holds the answer until the switch below is done.
        b().server.script(credentialPath(SupplierLine::baiduyun),
                          standin::ScriptedAnswer::delayed(std::chrono::milliseconds(300)));
        auto load = manager().setTokensCache(phones);
        runTask(b().devices().filterDevices(SupplierLine::huaweiyun));
        // Clears the messages of the switch itself, so only messages caused by the late answer
        // would remain.
        b().shown.clear();
        runTask(std::move(load));

        QCOMPARE(b().server.recorder().count(credentialPath(SupplierLine::baiduyun)), 1u);
        QVERIFY(entries().isEmpty());
        QVERIFY(handedOver().isEmpty());
        QCOMPARE(b().shown, QStringList{});
    }

    // A refusal on aliyun shows a fixed notice and leaves the entries empty. The other lines toast
    // the service's message, or the generic error text when it is empty, and set each phone's
    // entry to state -4 alone.
    void failuresEndInTheirMessage_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<QString>("msg");  // the refusal's message
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("failedEntries");  // else the entries stay as they were
        QTest::newRow("baiduyun refusal")
            << SupplierLine::baiduyun << u"线路繁忙"_s << u"toast 线路繁忙"_s << true;
        QTest::newRow("huaweiyun refusal")
            << SupplierLine::huaweiyun << u"线路繁忙"_s << u"toast 线路繁忙"_s << true;
        QTest::newRow("zebyun refusal without a message")
            << SupplierLine::zebyun << QString() << u"toast 未定义错误"_s << true;
        QTest::newRow("aliyun refusal")
            << SupplierLine::aliyun << u"线路繁忙"_s << u"notice 拉取云机连接信息失败"_s << false;
    }
    // A refused batch shows its message and leaves its phones failed, so their tiles stop spinning.
    void failuresEndInTheirMessage() {
        QFETCH(SupplierLine, line);
        QFETCH(QString, msg);
        QFETCH(QString, shown);
        QFETCH(bool, failedEntries);
        const QList<Device> phones = phonesOf(line, 2);
        b().server.script(credentialPath(line), standin::ScriptedAnswer::envelope(500, msg.toStdString()));
        b().shown.clear();

        runTask(manager().setTokensCache(phones));

        // QTRY because the message may be shown after the load's task has finished.
        QTRY_VERIFY(b().shown.contains(shown));
        if (failedEntries) {
            QCOMPARE(entries().size(), phones.size());
            for (const Device& phone : phones)
                QCOMPARE(entries().value(*phone.id), (QVariantMap{{u"state"_s, -4}}));
        } else {
            QVERIFY(entries().isEmpty());
        }
        QVERIFY(handedOver().isEmpty());
        QVERIFY(!b().loadingShown());
    }

    void grantedPhonesAreStreamed_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::newRow("baiduyun") << SupplierLine::baiduyun;
        QTest::newRow("huaweiyun") << SupplierLine::huaweiyun;
        QTest::newRow("aliyun") << SupplierLine::aliyun;
    }
    // Phones another account granted to this one are asked for with its own in one batch, and answered.
    void grantedPhonesAreStreamed() {
        QFETCH(SupplierLine, line);
        QList<Device> phones = phonesOf(line, 3);
        // Grants the second phone to this account and resyncs, so its cached copy carries authType
        // 2.
        b().grantForViewing(*phones[1].id);
        runTask(b().devices().syncDevicesData());
        phones[1] = *b().cached(*phones[1].id);
        QCOMPARE(phones[1].authType, 2);
        b().shown.clear();

        runTask(manager().setTokensCache(phones));

        QCOMPARE(b().server.recorder().count(credentialPath(line)), 1u);
        QCOMPARE(sorted(idsHandedOver()), sorted({*phones[0].id, *phones[1].id, *phones[2].id}));
        for (const Device& phone : phones)
            QVERIFY(entries().value(*phone.id).value(u"state"_s).toInt() != -4);
        QVERIFY(!b().shown.join(u' ').contains(u"toast"_s));
    }

    // Twelve zebyun phones are selected and loaded, then each of the first ten reports an expired
    // token within the 20 ms wait. A repeat for the first phone, a report from another pod for the
    // eleventh and an empty token for the twelfth must add nothing. The result is one request,
    // with isRefresh 1, for exactly the ten phones.
    void tenExpiriesWithinTheWaitMakeOneRefresh() {
        const QList<Device> phones = phonesOf(SupplierLine::zebyun, 12);
        runTask(b().devices().selectDevices(phones, true));
        runTask(manager().setTokensCache(phones));
        b().server.recorder().clear();
        const QHash<QString, QVariantMap> before = entries();
        const auto expire = [&](const Device& phone, const QString& token) {
            host()->sendEvent(kTokenExpired, QVariantMap{{u"deviceId"_s, *phone.id},
                                                         {u"supplierCode"_s, u"zebyun"_s},
                                                         {u"connectToken"_s, token},
                                                         {u"podId"_s, *phone.cloudId}});
        };
        const auto tokenOf = [&](const Device& phone) {
            return entries().value(*phone.id).value(u"connectToken"_s).toString();
        };

        for (int i = 0; i < 10; ++i) expire(phones[i], tokenOf(phones[i]));
        expire(phones[0], tokenOf(phones[0]));  // the same token again
        // Reports that do not match the phone's entry.
        QVariantMap otherPod{{u"deviceId"_s, *phones[10].id},
                             {u"supplierCode"_s, u"zebyun"_s},
                             {u"connectToken"_s, tokenOf(phones[10])},
                             {u"podId"_s, u"elsewhere"_s}};
        host()->sendEvent(kTokenExpired, otherPod);
        expire(phones[11], QString());

        // Waits until each of the ten phones holds a token different from before.
        QTRY_VERIFY(std::all_of(phones.cbegin(), phones.cbegin() + 10, [&](const Device& phone) {
            return tokenOf(phone) != before.value(*phone.id).value(u"connectToken"_s).toString();
        }));
        const auto requests = b().server.recorder().requests(credentialPath(SupplierLine::zebyun));
        QCOMPARE(requests.size(), 1u);
        QCOMPARE(requests.front().json->at("isRefresh"), Json(1));
        QStringList first10;
        for (int i = 0; i < 10; ++i) first10 << *phones[i].id;
        QCOMPARE(sorted(requestedIds(SupplierLine::zebyun)), sorted(first10));
        // The report whose podId did not match left the eleventh phone's token as it was.
        QCOMPARE(tokenOf(phones[10]), before.value(*phones[10].id).value(u"connectToken"_s).toString());

        // The old token once more changes nothing; the new one is renewed again.
        b().server.recorder().clear();
        // A report carrying the replaced token matches no entry, so no request follows. Reporting
        // the renewed token then fetches the first phone alone.
        expire(phones[0], before.value(*phones[0].id).value(u"connectToken"_s).toString());
        const QString renewed = tokenOf(phones[0]);
        expire(phones[0], renewed);
        QTRY_VERIFY(tokenOf(phones[0]) != renewed);
        QCOMPARE(requestedIds(SupplierLine::zebyun), QStringList{*phones[0].id});
    }

    // After a first load, the second phone is made unusable; the close batch and then the refresh
    // run. The refresh marks the first phone with state -1 and reconnect 1, and sets the second to
    // state -4 alone. The host receives three removal calls and one hand-over holding the first
    // and third phones.
    void aliyunRefreshRebuildsTheEntries() {
        const QList<Device> phones = phonesOf(SupplierLine::aliyun, 3);
        runTask(manager().setTokensCache(phones));
        makeUnusable(SupplierLine::aliyun, {*phones[1].id});
        host()->clearCalls();

        runTask(manager().setAliCloseTokensCache(phones));
        runTask(manager().setAliRefreshTokensCache(phones));

        QCOMPARE(b().server.recorder().count("/api/phone/connect/aliCloseConnectTokensBatch"), 1u);
        QCOMPARE(entries().value(*phones[0].id).value(u"state"_s).toInt(), -1);
        QCOMPARE(entries().value(*phones[0].id).value(u"reconnect"_s).toInt(), 1);
        QCOMPARE(entries().value(*phones[1].id), (QVariantMap{{u"state"_s, -4}}));
        QCOMPARE(host()->callsOf(u"TLR-Native_RemoveFromPreviewSection"_s).size(), 3);
        QTRY_COMPARE(handedOver().size(), 1);
        QCOMPARE(idsHandedOver(), (QStringList{*phones[0].id, *phones[2].id}));
        QVERIFY(!b().loadingShown());
    }

    // A refresh answered after the line changed adds nothing to the new line's preview.
    void aLateAliyunRefreshIsDropped() {
        // The refresh's answer is held back until the line has switched to baiduyun, and then must
        // change nothing.
        const QList<Device> phones = phonesOf(SupplierLine::aliyun, 2);
        runTask(manager().setTokensCache(phones));
        b().server.script("/api/phone/connect/aliConnectTokensBatch",
                          standin::ScriptedAnswer::delayed(std::chrono::milliseconds(300)));
        auto refresh = manager().setAliRefreshTokensCache(phones);
        runTask(b().devices().filterDevices(SupplierLine::baiduyun));
        // Host calls and messages made by the switch are cleared, so only effects of the late
        // answer would remain.
        host()->clearCalls();
        b().shown.clear();
        runTask(std::move(refresh));

        QCOMPARE(b().server.recorder().count("/api/phone/connect/aliConnectTokensBatch"), 1u);
        QVERIFY(entries().isEmpty());
        QVERIFY(host()->calls().isEmpty());
        QVERIFY(host()->previewIds().isEmpty());
        QCOMPARE(b().shown, QStringList{});
    }

    // Either aliyun operation, when refused, must show its own notice and touch neither the
    // entries nor the preview.
    void aliyunRefusalsLeaveEntriesAndPreviews_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("close") << u"close"_s << u"/api/phone/connect/aliCloseConnectTokensBatch"_s
                               << u"notice 删除云机连接信息失败"_s;
        QTest::newRow("refresh") << u"refresh"_s << u"/api/phone/connect/aliConnectTokensBatch"_s
                                 << u"notice 拉取云机连接信息失败"_s;
    }
    void aliyunRefusalsLeaveEntriesAndPreviews() {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QString, shown);
        const QList<Device> phones = phonesOf(SupplierLine::aliyun, 2);
        runTask(manager().setTokensCache(phones));
        // Connected first: the host's reports would change the entries on their own.
        for (const Device& phone : phones)
            QTRY_COMPARE(entries().value(*phone.id).value(u"state"_s).toInt(), 2);
        // Snapshot of the connected entries, which a refused close or refresh must leave equal.
        const QHash<QString, QVariantMap> before = entries();
        host()->clearCalls();
        b().shown.clear();
        b().server.script(path.toStdString(), standin::ScriptedAnswer::envelope(500, "busy"));

        if (operation == u"close"_s) runTask(manager().setAliCloseTokensCache(phones));
        if (operation == u"refresh"_s) runTask(manager().setAliRefreshTokensCache(phones));

        QTRY_VERIFY(b().shown.contains(shown));
        QCOMPARE(entries(), before);
        QCOMPARE(host()->callsOf(u"TLR-Native_RemoveFromPreviewSection"_s).size(), 0);
        QVERIFY(handedOver().isEmpty());
        QVERIFY(!b().loadingShown());
    }

    // A zebyun expiry report that arrives while aliyun is active is ignored.
    void expiryReportsOnAnotherLineAreIgnored() {
        const QList<Device> phones = phonesOf(SupplierLine::zebyun, 2);
        runTask(b().devices().selectDevices(phones, true));
        runTask(manager().setTokensCache(phones));
        const QVariantMap entry = entries().value(*phones[0].id);
        // After the switch, the saved entry is put back, so the report still matches an entry.
        runTask(b().devices().filterDevices(SupplierLine::aliyun));
        // The entries outlive the switch here: the switch's reset of the preview state is not what
        // this looks at.
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), test_support::streamEntries({{*phones[0].id, entry}}));
        b().server.recorder().clear();

        host()->sendEvent(kTokenExpired, QVariantMap{{u"deviceId"_s, *phones[0].id},
                                                     {u"supplierCode"_s, u"zebyun"_s},
                                                     {u"connectToken"_s, entry.value(u"connectToken"_s)},
                                                     {u"podId"_s, entry.value(u"podId"_s)}});
        // A later report that is taken shows that the first one went nowhere.
        runTask(b().devices().filterDevices(SupplierLine::zebyun));
        runTask(b().devices().selectDevices(phones, true));
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), test_support::streamEntries({{*phones[0].id, entry}}));
        b().server.recorder().clear();
        host()->sendEvent(kTokenExpired, QVariantMap{{u"deviceId"_s, *phones[0].id},
                                                     {u"supplierCode"_s, u"zebyun"_s},
                                                     {u"connectToken"_s, entry.value(u"connectToken"_s)},
                                                     {u"podId"_s, entry.value(u"podId"_s)}});
        QTRY_COMPARE(b().server.recorder().count(credentialPath(SupplierLine::zebyun)), 1u);
        QCOMPARE(requestedIds(SupplierLine::zebyun), QStringList{*phones[0].id});
    }
};

// Generates a main function that runs StreamCredentialsLoadTest.
QTEST_MAIN(StreamCredentialsLoadTest)
#include "stream_credentials_load_test.moc"
