/*
 * Tests BaiduSdkManager's channel to the native host against NativeHostStandin. Client commands
 * must reach the host with exact method names and argument shapes, and host events must be
 * answered and turned into signals, requests or host calls. Failures must reach the awaiting
 * caller or the log. The manager is one instance fetched once. Each test gets a fresh host on the
 * channel, fresh RecordingRequests and a listener owning its connections. Results are compared as
 * text: wire() renders values, effects collects signals and requests in order, and hostCalls lists
 * what reached the host.
 */
#include "commons/async/hi_defend.h"
#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/native/texture_frame_source.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "native_host_standin.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using test_support::runTask;

using Operation = std::function<QCoro::Task<QVariant>(BaiduSdkManager&)>;
// Needed so a std::function wrapping a manager call can serve as a data column.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(std::optional<BaiduSdkManager::SelectedDevice>)
Q_DECLARE_METATYPE(BaiduSdkManager::EnvelopeOutcome)

namespace {

// The channel value as compact text that keeps kinds apart: 1 and 1.0, "1" and 1, true and 1.
QString wire(const QVariant& value) {
    if (channel_values::isNull(value)) return u"null"_s;
    if (channel_values::isBool(value)) return value.toBool() ? u"true"_s : u"false"_s;
    if (channel_values::isInteger(value)) return QString::number(value.toLongLong());
    if (channel_values::isNumber(value)) {
        const double number = value.toDouble();
        return std::floor(number) == number ? QString::number(number, 'f', 1) : QString::number(number);
    }
    if (channel_values::isText(value)) return u"\""_s + value.toString() + u"\""_s;
    if (channel_values::isList(value)) {
        QStringList items;
        for (const QVariant& item : value.toList()) items.append(wire(item));
        return u"["_s + items.join(u',') + u"]"_s;
    }
    if (channel_values::isMap(value)) {
        QStringList items;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            items.append(u"\""_s + it.key() + u"\":"_s + wire(it.value()));
        return u"{"_s + items.join(u',') + u"}"_s;
    }
    // Any other kind prints as its type name in angle brackets, for example <QDateTime>.
    return u"<"_s + QString::fromLatin1(value.typeName()) + u">"_s;
}

// Wraps a typed manager call as an Operation. A call returning a value hands it back; a void call
// is awaited and yields a null QVariant.
template <class T>
Operation op(std::function<QCoro::Task<T>(BaiduSdkManager&)> call) {
    return [call](BaiduSdkManager& manager) -> QCoro::Task<QVariant> {
        if constexpr (std::is_void_v<T>) {
            co_await call(manager);
            co_return QVariant();
        } else {
            co_return co_await call(manager);
        }
    };
}
Operation answered(std::function<QCoro::Task<QVariant>(BaiduSdkManager&)> call) {
    return op<QVariant>(std::move(call));
}
Operation silent(std::function<QCoro::Task<>(BaiduSdkManager&)> call) {
    return op<void>(std::move(call));
}

// A preview record for a huaweiyun phone; for id "11" it carries padCode "c11", with fixed
// address, port, session and token.
QVariantMap huaweiRecord(const QString& id) {
    return {{u"id"_s, id},          {u"name"_s, u"云机"_s + id}, {u"supplierCode"_s, u"huaweiyun"_s},
            {u"state"_s, 1},        {u"padCode"_s, u"c"_s + id}, {u"ip"_s, u"10.0.0.1"_s},
            {u"port"_s, u"9000"_s}, {u"session_id"_s, u"s1"_s},  {u"token"_s, u"t1"_s}};
}

}  // namespace

// NativeBridgeTest tests BaiduSdkManager through NativeHostStandin, keeping per-test state that
// init builds and cleanup drops.
class NativeBridgeTest : public QObject {
    Q_OBJECT

    BaiduSdkManager* manager = nullptr;
    // The host serving the channel; one test resets it on purpose to have no host at all.
    std::unique_ptr<NativeHostStandin> host;
    std::unique_ptr<StateContainer> container;
    QStringList effects;                // signals received, requests made, toasts shown, in order
    std::unique_ptr<QObject> listener;  // the context of every connection a test makes

    // The bridge's requests, recorded; the selection lookup and the input-method call as a test sets them.
    struct RecordingRequests : BaiduSdkManager::Requests {
        // Set in init after each reset, since the reassignment there leaves it null.
        QStringList* effects = nullptr;
        // When unset, the lookup finds nothing.
        std::function<std::optional<BaiduSdkManager::SelectedDevice>(QString)> found;
        std::function<QCoro::Task<BaiduSdkManager::EnvelopeOutcome>(QStringList, qint64)> request;

        std::optional<BaiduSdkManager::SelectedDevice> findSelectedDevice(const QString& id) override {
            return found ? found(id) : std::nullopt;
        }
        QCoro::Task<BaiduSdkManager::EnvelopeOutcome> toggleCloudPhoneIme(QStringList ids,
                                                                          qint64 label) override {
            // A test that has not set request fails loudly if the bridge asks for the input-method
            // call.
            if (!request) throw std::runtime_error("no input method request in this test");
            return request(std::move(ids), label);
        }
        void showLoading(const QString& text) override { effects->append(u"loading "_s + text); }
        void closeLoading() override { effects->append(u"loading closed"_s); }
        void toast(const QString& text, BaiduSdkManager::ToastKind kind) override {
            // Indexed by ToastKind's integer value, so each toast line reads "toast
            // plain|success|failure <text>".
            static const char* kinds[] = {"plain", "success", "failure"};
            effects->append(u"toast %1 %2"_s.arg(QLatin1String(kinds[static_cast<int>(kind)]), text));
        }
    };
    // Reset to a default object in each init, so lookups and calls set by one test never serve the
    // next.
    RecordingRequests requests;
    // Held until cleanup resets it.
    Registration requestsServed;

    // Points Global at a fresh container; rows marked "before the container" skip this, and the
    // bridge handles several events differently then.
    void useContainer() {
        container = std::make_unique<StateContainer>();
        Global::Testing::setRef(container.get());
    }

    // Every host event signal records its arrival as one line, but those named in `ignored`.
    void recordAllEvents(const QStringList& ignored = {}) {
        // Every connection uses listener as its context, so resetting listener in cleanup breaks
        // them all.
        BaiduSdkManager* m = manager;
        QObject* context = listener.get();
        auto record = [this](const QString& line) { effects.append(line); };
        // The switching and visible signals can be left out, so tests about forms see only the
        // lines they compare.
        if (!ignored.contains(u"switching"_s)) {
            connect(m, &BaiduSdkManager::switchingConnection, context,
                    [record](QString id, std::optional<int> status) {
                        // A missing status prints as "-".
                        record(u"switching %1 %2"_s.arg(id, status ? QString::number(*status) : u"-"_s));
                    });
        }
        if (!ignored.contains(u"visible"_s)) {
            connect(
                m, &BaiduSdkManager::controllerVisible, context,
                [record](QString id, std::optional<bool> shown, std::optional<int> status) {
                    record(u"visible %1 %2 %3"_s.arg(id, shown ? (*shown ? u"true"_s : u"false"_s) : u"-"_s,
                                                     status ? QString::number(*status) : u"-"_s));
                });
        }
        connect(m, &BaiduSdkManager::phoneSwipe, context,
                [record](QString id, double code) { record(u"swipe %1 %2"_s.arg(id).arg(code)); });
        connect(m, &BaiduSdkManager::nativeConnectionChanged, context,
                [record](QVariantMap arguments) { record(u"connection "_s + wire(arguments)); });
        connect(m, &BaiduSdkManager::operateFormOver, context, [record] { record(u"formNumOver"_s); });
        connect(m, &BaiduSdkManager::dragUploadFile, context, [record](QString podId, QVariantList files) {
            record(u"drag %1 %2"_s.arg(podId, wire(files)));
        });
        connect(m, &BaiduSdkManager::devicesExpired, context,
                [record](QStringList ids) { record(u"expired "_s + ids.join(u',')); });
        connect(m, &BaiduSdkManager::previewForceRefresh, context,
                [record](QString id) { record(u"forceRefresh "_s + id); });
        connect(m, &BaiduSdkManager::restartWindowRequested, context,
                [record](QString id) { record(u"restartWindow "_s + id); });
        connect(m, &BaiduSdkManager::uploadWindowRequested, context,
                [record](QString id) { record(u"uploadWindow "_s + id); });
        connect(m, &BaiduSdkManager::streamKicked, context,
                [record](QString id, std::optional<QString> endpoint) {
                    record(u"kicked %1 %2"_s.arg(id, endpoint.value_or(u"-"_s)));
                });
        connect(m, &BaiduSdkManager::zebPreviewTokenExpired, context,
                [record](QVariantMap arguments) { record(u"tokenExpired "_s + wire(arguments)); });
    }

    // Sends an event and waits for the client's answer: "0", or "error" for an error answer.
    QString answerTo(const QString& method, const QVariant& arguments) {
        // Events answer in order, so the last sent entry is this event's; no answer within five
        // seconds gives "none", an error answer gives "error", and any other answer goes through
        // wire(), where integer 0 becomes "0".
        host->sendEvent(method, arguments);
        const qsizetype index = host->sentEvents().size() - 1;
        if (!QTest::qWaitFor([&] { return host->sentEvents().at(index).answer.has_value(); }, 5000))
            return u"none"_s;
        const ChannelReply& reply = *host->sentEvents().at(index).answer;
        if (reply.kind == ChannelReply::Kind::error) return u"error"_s;
        return wire(reply.value);
    }

    // One line per host call, with its method and its arguments through wire().
    QStringList hostCalls() const {
        QStringList lines;
        for (const auto& call : host->calls()) lines.append(call.method + u" "_s + wire(call.arguments));
        return lines;
    }

  private slots:
    // The instance lives for the whole run; only its host, requests and connections change between
    // tests.
    void initTestCase() { manager = &BaiduSdkManager::initialize(); }

    void init() {
        host = std::make_unique<NativeHostStandin>(NativeHostStandin::Timings{0, 30, 20});
        native_endpoints::install(BaiduSdkManager::channelName, host.get());
        effects.clear();
        listener = std::make_unique<QObject>();
        requests = RecordingRequests{};
        requests.effects = &effects;
        // The manager serves requests through this object until cleanup resets the registration.
        requestsServed = manager->useRequests(requests);
    }

    // The host goes first, then the Global reference before the container it points at, then the
    // requests and finally every connection.
    void cleanup() {
        host.reset();
        Global::Testing::setRef(nullptr);
        container.reset();
        requestsServed.reset();
        listener.reset();
    }

    void initializeReturnsTheOneInstance() { QCOMPARE(&BaiduSdkManager::initialize(), manager); }

    // Each row pins one command's method name and its exact argument text.
    void commandsCarryTheirExactNamesAndArguments_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("arguments");

        const QVariantMap entry{
            {u"id"_s, u"11"_s}, {u"state"_s, -1}, {u"textureId"_s, 3}, {u"controllable"_s, true}};
        const QVariantMap zijie{{u"accountId"_s, u"a"_s},       {u"accessKeyId"_s, u"k"_s},
                                {u"accessKeySecret"_s, u"s"_s}, {u"token"_s, u"t"_s},
                                {u"productId"_s, u"p"_s},       {u"userId"_s, u"u"_s}};
        // Keys appear alphabetically because wire() follows QVariantMap's order.
        const QString entryWire = uR"({"controllable":true,"id":"11","state":-1,"textureId":3})"_s;

        QTest::newRow("getScreenScale") << answered([](auto& m) { return m.getScreenScale(); })
                                        << u"TLR-Native_getScreenIsScale"_s << u"{}"_s;
        QTest::newRow("switchUser") << answered([](auto& m) { return m.switchUser(u"13800000000"_s); })
                                    << u"TLR-Native_SwitchUser"_s << u"\"13800000000\""_s;
        // A null phone number goes out as an empty text, not as null.
        QTest::newRow("switchUser nobody") << answered([](auto& m) { return m.switchUser(QString()); })
                                           << u"TLR-Native_SwitchUser"_s << u"\"\""_s;
        QTest::newRow("setSupplier") << answered([](auto& m) { return m.setSupplier(u"zijieyun"_s); })
                                     << u"TLR-Native_SetSupplier"_s << uR"({"supplierCode":"zijieyun"})"_s;
        QTest::newRow("clearPreviewSection") << answered([](auto& m) { return m.clearPreviewSection(); })
                                             << u"TLR-Native_ClearPreviewSection"_s << u"null"_s;
        QTest::newRow("setOrderedDevicesInfo") << answered([](auto& m) {
            return m.setOrderedDevicesInfo({u"3"_s, u"1"_s});
        }) << u"TLR-Native_SetOrderedDevicesInfo"_s
                                               << uR"({"ids":["3","1"]})"_s;
        QTest::newRow("addToPreviewSection")
            << answered([entry](auto& m) { return m.addToPreviewSection({entry}); })
            << u"TLR-Native_AddToPreviewSection"_s << u"["_s + entryWire + u"]"_s;
        QTest::newRow("removeFromPreviewSection")
            << answered([](auto& m) { return m.removeFromPreviewSection({u"1"_s}); })
            << u"TLR-Native_RemoveFromPreviewSection"_s << uR"({"ids":["1"],"reconnect":false})"_s;
        QTest::newRow("removeFromPreviewSection reconnect") << answered([](auto& m) {
            return m.removeFromPreviewSection({u"1"_s, u"2"_s}, true);
        }) << u"TLR-Native_RemoveFromPreviewSection"_s << uR"({"ids":["1","2"],"reconnect":true})"_s;
        QTest::newRow("setPreviewPlayState play") << answered([](auto& m) {
            return m.setPreviewPlayState({u"1"_s, u"2"_s}, 1);
        }) << u"TLR-Native_SetPreviewPlayState"_s << uR"({"ids":["1","2"],"playType":1})"_s;
        QTest::newRow("setPreviewPlayState stop")
            << answered([](auto& m) { return m.setPreviewPlayState({u"1"_s}, 0); })
            << u"TLR-Native_SetPreviewPlayState"_s << uR"({"ids":["1"],"playType":0})"_s;
        // Preload ids default to an empty list.
        QTest::newRow("setPreviewStartupPriority")
            << silent([](auto& m) { return m.setPreviewStartupPriority({u"5"_s}); })
            << u"TLR-Native_SetPreviewStartupPriority"_s << uR"({"ids":["5"],"preloadIds":[]})"_s;
        QTest::newRow("syncPreviewState")
            << silent([](auto& m) {
                   return m.syncPreviewState({u"5"_s, u"6"_s}, 7);
               })
            << u"TLR-Native_SyncPreviewState"_s
            << uR"({"generation":7,"ids":["5","6"],"preloadIds":[],"previewFrameIntervalMs":0})"_s;
        QTest::newRow("retryStreamsPreviewSection")
            << answered([](auto& m) { return m.retryStreamsPreviewSection({u"9"_s}); })
            << u"TLR-Native_RetryStreamsPreviewSection"_s << uR"({"ids":["9"]})"_s;
        // The boolean argument becomes sync, and pause is false in both rows.
        QTest::newRow("setGroupCtrlInfo") << answered([](auto& m) {
            return m.setGroupCtrlInfo({u"1"_s, u"2"_s}, true);
        }) << u"TLR-Native_SetGroupCtrlInfo"_s
                                          << uR"({"ids":["1","2"],"pause":false,"sync":true})"_s;
        QTest::newRow("setGroupCtrlInfo empty")
            << answered([](auto& m) { return m.setGroupCtrlInfo({}, false); })
            << u"TLR-Native_SetGroupCtrlInfo"_s << uR"({"ids":[],"pause":false,"sync":false})"_s;
        QTest::newRow("closeDeviceControllers")
            << silent([](auto& m) { return m.closeDeviceControllers({u"1"_s}, {u"c1"_s}); })
            << u"TLR-Native_CloseControllers"_s << uR"({"cloudIds":["c1"],"ids":["1"]})"_s;
        QTest::newRow("openOperationForm")
            << answered([entry](auto& m) { return m.openOperationForm(entry); })
            << u"TLR-Native_OpenOperationForm"_s << entryWire;
        QTest::newRow("setMultiPhoneWindows null")
            << answered([](auto& m) { return m.setMultiPhoneWindows(std::nullopt); })
            << u"TLR-Native_setMultiPhoneWindows"_s << u"null"_s;
        QTest::newRow("setMultiPhoneWindows list")
            << answered([entry](auto& m) { return m.setMultiPhoneWindows(QVariantList{entry}); })
            << u"TLR-Native_setMultiPhoneWindows"_s << u"["_s + entryWire + u"]"_s;
        QTest::newRow("setMultiPhoneWindows empty")
            << answered([](auto& m) { return m.setMultiPhoneWindows(QVariantList()); })
            << u"TLR-Native_setMultiPhoneWindows"_s << u"[]"_s;
        QTest::newRow("closeMultiPhoneWindows")
            << answered([](auto& m) { return m.closeMultiPhoneWindows(); })
            << u"TLR-Native_closeMultiPhoneWindows"_s << u"{}"_s;
        QTest::newRow("setSyncOperation") << answered([](auto& m) { return m.setSyncOperation(true); })
                                          << u"TLR-Native_SetSyncOperation"_s << uR"({"isGroup":true})"_s;
        QTest::newRow("setFormResolutionRatio")
            << answered([](auto& m) { return m.setFormResolutionRatio(1080, 1920); })
            << u"TLR-Native_SetFormResolutionRatio"_s << uR"({"cx":1080,"cy":1920})"_s;
        // A size of 0 by 0 is passed through unchanged.
        QTest::newRow("setFormResolutionRatio host size")
            << answered([](auto& m) { return m.setFormResolutionRatio(0, 0); })
            << u"TLR-Native_SetFormResolutionRatio"_s << uR"({"cx":0,"cy":0})"_s;
        QTest::newRow("setPreviewVideoQuality 1")
            << answered([](auto& m) { return m.setPreviewVideoQuality(1); })
            << u"TLR-Native_SetPreviewVideoQuality"_s << uR"({"quality":1})"_s;
        // Quality 2 goes out as 0, while quality 1 goes out as 1.
        QTest::newRow("setPreviewVideoQuality 2")
            << answered([](auto& m) { return m.setPreviewVideoQuality(2); })
            << u"TLR-Native_SetPreviewVideoQuality"_s << uR"({"quality":0})"_s;
        QTest::newRow("setLandscapeScreen")
            << answered([](auto& m) { return m.setLandscapeScreen(true); })
            << u"TLR-Native_SetLandscapeScreen"_s << uR"({"isLandscape":true})"_s;
        QTest::newRow("updateZijieBatchInfo")
            << answered([zijie](auto& m) { return m.updateZijieBatchInfo(zijie); })
            << u"TLR-Native_UpdateZijieBatchInfo"_s
            << uR"({"accessKeyId":"k","accessKeySecret":"s","accountId":"a","productId":"p","token":"t","userId":"u"})"_s;
        QTest::newRow("batchScreenSave") << answered([](auto& m) {
            return m.batchScreenSave({u"1"_s, u"2"_s});
        }) << u"TLR-Native_batchScreenSave"_s
                                         << uR"({"ids":["1","2"]})"_s;
        // restartPhone is the only command here whose method name has no TLR-Native_ prefix.
        QTest::newRow("restartPhone") << answered([](auto& m) { return m.restartPhone({u"4"_s}); })
                                      << u"RestartPhone"_s << uR"({"ids":["4"]})"_s;
    }

    void commandsCarryTheirExactNamesAndArguments() {
        QFETCH(Operation, operation);
        QFETCH(QString, method);
        QFETCH(QString, arguments);

        runTask(operation(*manager));

        // Exactly one host call, with the expected method and arguments.
        QCOMPARE(hostCalls(), QStringList{method + u" "_s + arguments});
    }

    void screenScaleAnswerReachesTheCaller() {
        // The host's scale answer reaches the caller as a map of dpi and result.
        host->setScreenScale(true, 1.5);
        QCOMPARE(wire(runTask(manager->getScreenScale())), uR"({"dpi":1.5,"result":true})"_s);
    }

    void closingNoControllersSendsNothing() {
        // With no device ids nothing is sent, even though cloud ids are given.
        runTask(manager->closeDeviceControllers({}, {u"c1"_s}));
        QVERIFY(host->calls().isEmpty());
    }

    // withContainer decides whether Global points at a container; answer is "0" or "error";
    // expectedEffects and expectedCalls are compared in order.
    void eventsAreAnsweredAndDispatched_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<bool>("withContainer");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expectedEffects");
        QTest::addColumn<QStringList>("expectedCalls");

        const QVariantMap connection{{u"deviceId"_s, u"7"_s}, {u"status"_s, 2}, {u"textureId"_s, 4}};
        const QVariantMap tokenExpired{{u"deviceId"_s, u"7"_s},
                                       {u"supplierCode"_s, u"zebyun"_s},
                                       {u"connectToken"_s, u"tk"_s},
                                       {u"podId"_s, u"p7"_s}};
        const QVariantList files{QVariantMap{
            {u"filePath"_s, u"/a/b.apk"_s}, {u"fileName"_s, u"b.apk"_s}, {u"extension"_s, u"apk"_s}}};
        const QString retried = uR"(TLR-Native_RetryStreamsPreviewSection {"ids":["7"]})"_s;

        // An unknown event is still answered 0 and causes nothing.
        QTest::newRow("unknown event") << u"TLR-Flutter_SomethingNew"_s << connection << true << u"0"_s
                                       << QStringList() << QStringList();
        QTest::newRow("ShowActivePage") << u"TLR-Flutter_ShowActivePage"_s << QVariantMap() << true << u"0"_s
                                        << QStringList() << QStringList();
        QTest::newRow("ConnectionChanged")
            << u"TLR-Flutter_ConnectionChanged"_s << connection << true << u"0"_s
            << QStringList{uR"(connection {"deviceId":"7","status":2,"textureId":4})"_s} << QStringList();
        // Without a container the same event is answered 0 but no signal is emitted.
        QTest::newRow("ConnectionChanged before the container")
            << u"TLR-Flutter_ConnectionChanged"_s << connection << false << u"0"_s << QStringList()
            << QStringList();
        QTest::newRow("OnControllerVisible closed")
            << u"TLR-Flutter_OnControllerVisible"_s
            << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"status"_s, -1}, {u"shown"_s, false}} << true << u"0"_s
            << QStringList{u"switching 7 -1"_s, u"visible 7 false -1"_s} << QStringList();
        QTest::newRow("OnControllerVisible shown, no status")
            << u"TLR-Flutter_OnControllerVisible"_s
            << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"shown"_s, true}} << true << u"0"_s
            << QStringList{u"switching 7 -"_s, u"visible 7 true -"_s} << QStringList();
        // A shown value that is not a bool stops the visible signal, but switching is still
        // emitted; a status given as text counts as no status.
        QTest::newRow("OnControllerVisible shown not a bool")
            << u"TLR-Flutter_OnControllerVisible"_s
            << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"shown"_s, u"yes"_s}} << true << u"0"_s
            << QStringList{u"switching 7 -"_s} << QStringList();
        QTest::newRow("OnControllerVisible status not an int")
            << u"TLR-Flutter_OnControllerVisible"_s
            << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"shown"_s, false}, {u"status"_s, u"2"_s}} << true
            << u"0"_s << QStringList{u"switching 7 -"_s} << QStringList();
        QTest::newRow("OnControllerVisible before the container")
            << u"TLR-Flutter_OnControllerVisible"_s
            << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"shown"_s, true}} << false << u"0"_s << QStringList()
            << QStringList();
        // The video level is answered 0 even without a container; storing it is checked in
        // videoLevelFromTheHostIsStored.
        QTest::newRow("SetVideoLevel") << u"TLR-Flutter_SetVideoLevel"_s << QVariantMap{{u"videoLevel"_s, 2}}
                                       << false << u"0"_s << QStringList() << QStringList();
        QTest::newRow("PhoneAppSwipe")
            << u"TLR-Flutter_PhoneAppSwipe"_s << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"code"_s, 200}}
            << true << u"0"_s << QStringList{u"swipe 7 200"_s} << QStringList();
        QTest::newRow("PhoneAppSwipe real code")
            << u"TLR-Flutter_PhoneAppSwipe"_s << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"code"_s, 201.0}}
            << true << u"0"_s << QStringList{u"swipe 7 201"_s} << QStringList();
        // A code given as text is answered with an error only when a container is set; without
        // one, the event is answered 0 and dropped.
        QTest::newRow("PhoneAppSwipe code text")
            << u"TLR-Flutter_PhoneAppSwipe"_s << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"code"_s, u"200"_s}}
            << true << u"error"_s << QStringList() << QStringList();
        QTest::newRow("PhoneAppSwipe code text before the container")
            << u"TLR-Flutter_PhoneAppSwipe"_s << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"code"_s, u"200"_s}}
            << false << u"0"_s << QStringList() << QStringList();
        QTest::newRow("FormNumOver") << u"TLR-Flutter_FormNumOver"_s << QVariantMap() << true << u"0"_s
                                     << QStringList{u"formNumOver"_s} << QStringList();
        // The drag signal is emitted even without a container, with each file map rendered by
        // wire().
        QTest::newRow("dragFileUpload")
            << u"TLR-Flutter_dragFileUpload"_s << QVariantMap{{u"podId"_s, u"p1"_s}, {u"fileList"_s, files}}
            << false << u"0"_s
            << QStringList{uR"(drag p1 [{"extension":"apk","fileName":"b.apk","filePath":"/a/b.apk"}])"_s}
            << QStringList();
        // A podId that is not text, or a fileList that is not a list, is answered with an error.
        QTest::newRow("dragFileUpload podId not a text")
            << u"TLR-Flutter_dragFileUpload"_s << QVariantMap{{u"podId"_s, 5}, {u"fileList"_s, files}} << true
            << u"error"_s << QStringList() << QStringList();
        QTest::newRow("dragFileUpload fileList not a list")
            << u"TLR-Flutter_dragFileUpload"_s
            << QVariantMap{{u"podId"_s, u"p1"_s}, {u"fileList"_s, u"b.apk"_s}} << true << u"error"_s
            << QStringList() << QStringList();
        // Mixed text and number ids join as "1,2".
        QTest::newRow("DeviceExpired")
            << u"TLR-Flutter_DeviceExpired"_s << QVariantMap{{u"deviceIds"_s, QVariantList{u"1"_s, 2}}}
            << true << u"0"_s << QStringList{u"expired 1,2"_s} << QStringList();
        QTest::newRow("DeviceExpired ids not a list")
            << u"TLR-Flutter_DeviceExpired"_s << QVariantMap{{u"deviceIds"_s, u"1"_s}} << true << u"error"_s
            << QStringList() << QStringList();
        QTest::newRow("DeviceExpired ids not a list before the container")
            << u"TLR-Flutter_DeviceExpired"_s << QVariantMap{{u"deviceIds"_s, u"1"_s}} << false << u"0"_s
            << QStringList() << QStringList();
        // Even without a container, a kicked phone is toasted through the requests and removed
        // from the preview with reconnect set.
        QTest::newRow("DeviceKickOut before the container")
            << u"TLR-Flutter_DeviceKickOut"_s
            << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"deviceName"_s, u"A01"_s}} << false << u"0"_s
            << QStringList{u"toast plain 云机A01不支持多路流，被占用！"_s}
            << QStringList{uR"(TLR-Native_RemoveFromPreviewSection {"ids":["7"],"reconnect":true})"_s};
        // Reason 1005 gives forceRefresh, but only with a container; any other reason asks the
        // host to retry the stream, with or without one.
        QTest::newRow("DeviceRetryStreams 1005")
            << u"TLR-Flutter_DeviceRetryStreams"_s
            << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"reason"_s, 1005}} << true << u"0"_s
            << QStringList{u"forceRefresh 7"_s} << QStringList();
        QTest::newRow("DeviceRetryStreams 1005 before the container")
            << u"TLR-Flutter_DeviceRetryStreams"_s
            << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"reason"_s, 1005}} << false << u"0"_s << QStringList()
            << QStringList();
        QTest::newRow("DeviceRetryStreams other reason")
            << u"TLR-Flutter_DeviceRetryStreams"_s << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"reason"_s, 3}}
            << true << u"0"_s << QStringList() << QStringList{retried};
        QTest::newRow("DeviceRetryStreams other reason before the container")
            << u"TLR-Flutter_DeviceRetryStreams"_s << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"reason"_s, 3}}
            << false << u"0"_s << QStringList() << QStringList{retried};
        // A reason given as text is answered with an error even without a container.
        QTest::newRow("DeviceRetryStreams reason not an int")
            << u"TLR-Flutter_DeviceRetryStreams"_s
            << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"reason"_s, u"3"_s}} << false << u"error"_s
            << QStringList() << QStringList();
        QTest::newRow("RestartPhone") << u"TLR-Flutter_RestartPhone"_s << QVariantMap{{u"deviceId"_s, u"7"_s}}
                                      << true << u"0"_s << QStringList{u"restartWindow 7"_s} << QStringList();
        QTest::newRow("UploadFile") << u"TLR-Flutter_UploadFile"_s << QVariantMap{{u"deviceId"_s, u"7"_s}}
                                    << true << u"0"_s << QStringList{u"uploadWindow 7"_s} << QStringList();
        // RetryGetStream makes the client send RestartPhone for that device.
        QTest::newRow("RetryGetStream before the container")
            << u"TLR-Flutter_RetryGetStream"_s << QVariantMap{{u"deviceId"_s, u"7"_s}} << false << u"0"_s
            << QStringList() << QStringList{uR"(RestartPhone {"ids":["7"]})"_s};
        QTest::newRow("StreamKicked") << u"TLR-Flutter_StreamKicked"_s
                                      << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"endpoint"_s, u"pc-2"_s}}
                                      << true << u"0"_s << QStringList{u"kicked 7 pc-2"_s} << QStringList();
        QTest::newRow("StreamKicked without endpoint")
            << u"TLR-Flutter_StreamKicked"_s << QVariantMap{{u"deviceId"_s, u"7"_s}} << true << u"0"_s
            << QStringList{u"kicked 7 -"_s} << QStringList();
        // A kick without a device id causes nothing.
        QTest::newRow("StreamKicked without device")
            << u"TLR-Flutter_StreamKicked"_s << QVariantMap{{u"endpoint"_s, u"pc-2"_s}} << true << u"0"_s
            << QStringList() << QStringList();
        QTest::newRow("PreviewTokenExpired")
            << u"TLR-Flutter_PreviewTokenExpired"_s << tokenExpired << true << u"0"_s
            << QStringList{uR"(tokenExpired {"connectToken":"tk","deviceId":"7","podId":"p7","supplierCode":"zebyun"})"_s}
            << QStringList();
        QTest::newRow("PreviewTokenExpired before the container")
            << u"TLR-Flutter_PreviewTokenExpired"_s << tokenExpired << false << u"0"_s << QStringList()
            << QStringList();
    }

    void eventsAreAnsweredAndDispatched() {
        QFETCH(QString, method);
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, withContainer);
        QFETCH(QString, answer);
        QFETCH(QStringList, expectedEffects);
        QFETCH(QStringList, expectedCalls);
        test_support::ScopedExecutableDirectory directory;  // the error guard's entries go here
        if (withContainer) useContainer();
        recordAllEvents();

        // The answer comes first; effects may arrive later, so they are awaited for up to two
        // seconds before the host calls are compared.
        QCOMPARE(answerTo(method, arguments), answer);

        QTRY_COMPARE_WITH_TIMEOUT(effects, expectedEffects, 2000);
        QCOMPARE(hostCalls(), expectedCalls);
    }

    void videoLevelFromTheHostIsStored() {
        test_support::ScopedExecutableDirectory directory;
        // The box is opened in the temporary directory and set as the global persistent box.
        std::unique_ptr<PersistentDataBox> box = PersistentDataBox::open(u"cache"_s, directory.path());
        Global::Testing::setPersistentDataBox(box.get());
        // Declared after box, so it runs first on exit: it waits for pending writes and clears the
        // global before box is destroyed.
        auto closeBox = qScopeGuard([&] {
            runTask(box->whenWritten());
            Global::Testing::setPersistentDataBox(nullptr);
        });

        QCOMPARE(answerTo(u"TLR-Flutter_SetVideoLevel"_s, QVariantMap{{u"videoLevel"_s, 3}}), u"0"_s);

        // The level sent by the host is read back from the settings.
        QCOMPARE(settings::get(settings::videoLevel), 3);
    }

    void aBadControllerReportReachesTheErrorGuard() {
        test_support::ScopedExecutableDirectory directory;
        useContainer();
        recordAllEvents();

        // A shown value of 1 is not a bool; the host still gets 0, and the problem is logged by
        // the error guard.
        QCOMPARE(answerTo(u"TLR-Flutter_OnControllerVisible"_s,
                          QVariantMap{{u"deviceId"_s, u"7"_s}, {u"shown"_s, 1}}),
                 u"0"_s);

        QFile log(TlrLogs::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(u"HiDefend report error."_s));
    }

    // A failing slot on ConnectionChanged is dropped without a log line; on StreamKicked it is
    // logged with its own prefix. Neither reaches the error guard.
    void aFailingSlotDoesNotChangeTheAnswer_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("logged");
        QTest::newRow("ConnectionChanged drops it") << u"TLR-Flutter_ConnectionChanged"_s << false;
        QTest::newRow("StreamKicked logs it") << u"TLR-Flutter_StreamKicked"_s << true;
    }

    void aFailingSlotDoesNotChangeTheAnswer() {
        QFETCH(QString, method);
        QFETCH(bool, logged);
        test_support::ScopedExecutableDirectory directory;
        useContainer();
        connect(manager, &BaiduSdkManager::nativeConnectionChanged, listener.get(),
                [](QVariantMap) { throw std::runtime_error("state gone"); });
        connect(manager, &BaiduSdkManager::streamKicked, listener.get(),
                [](QString, std::optional<QString>) { throw std::runtime_error("state gone"); });

        // The same arguments serve both events, and the answer stays 0 whatever the slot does.
        QCOMPARE(answerTo(method, QVariantMap{{u"deviceId"_s, u"7"_s}, {u"status"_s, 1}}), u"0"_s);

        QFile log(TlrLogs::filePath());
        // The log may not exist at all, which reads as empty text.
        const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        QCOMPARE(text.contains(u"[抢占踢流] 处理失败: state gone"_s), logged);
        QVERIFY(!text.contains(u"HiDefend"_s));
    }

    // Any other event's slot that fails is the error guard's business; the host still gets its 0.
    void aFailingSlotOfAnotherEventReachesTheErrorGuard() {
        test_support::ScopedExecutableDirectory directory;
        useContainer();
        connect(manager, &BaiduSdkManager::restartWindowRequested, listener.get(),
                [](QString) { throw std::runtime_error("window gone"); });

        QCOMPARE(answerTo(u"TLR-Flutter_RestartPhone"_s, QVariantMap{{u"deviceId"_s, u"7"_s}}), u"0"_s);

        QFile log(TlrLogs::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY(text.contains(u"HiDefend report error."_s));
        QVERIFY(text.contains(u"window gone"_s));
    }

    void inputMethodSwitch_data() {
        using Found = std::optional<BaiduSdkManager::SelectedDevice>;
        using Outcome = BaiduSdkManager::EnvelopeOutcome;
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<bool>("withContainer");
        QTest::addColumn<QVariant>("found");    // SelectedDevice or nothing
        // A QString in this column makes the request throw with that text.
        QTest::addColumn<QVariant>("outcome");  // EnvelopeOutcome, or a text to throw
        QTest::addColumn<QStringList>("expected");

        const auto found = [](int authType, std::optional<int> operate, std::optional<QString> cloudId) {
            return QVariant::fromValue(Found(BaiduSdkManager::SelectedDevice{authType, operate, cloudId}));
        };
        const QVariant ok = QVariant::fromValue(Outcome{true, 200, u"ok"_s});
        const QVariantMap byCloudId{{u"deviceId"_s, u"7"_s}, {u"cloudId"_s, u"c7"_s}, {u"inputLabel"_s, 0}};

        // With a cloud id given and no container, no lookup is made and the request uses c7 with
        // label 0.
        QTest::newRow("cloud id given, before the container")
            << byCloudId << false << QVariant() << ok
            << QStringList{u"loading 正在开启输入法..."_s, u"request c7 0"_s,
                           u"toast success 开启输入法成功"_s, u"loading closed"_s};
        // The text "1" parses as label 1, which switches off.
        QTest::newRow("label as the text 1 switches off")
            << QVariantMap{{u"cloudId"_s, u"c7"_s}, {u"inputLabel"_s, u"1"_s}} << false << QVariant() << ok
            << QStringList{u"loading 正在关闭输入法..."_s, u"request c7 1"_s,
                           u"toast success 关闭输入法成功"_s, u"loading closed"_s};
        // Text that is not a number counts as label 0, which switches on.
        QTest::newRow("label not a number counts 0")
            << QVariantMap{{u"cloudId"_s, u"c7"_s}, {u"inputLabel"_s, u"abc"_s}} << false << QVariant() << ok
            << QStringList{u"loading 正在开启输入法..."_s, u"request c7 0"_s,
                           u"toast success 开启输入法成功"_s, u"loading closed"_s};
        // An empty cloud id makes the bridge look the phone up; when nothing is found, it toasts a
        // failure and sends no request, yet closeLoading is still called.
        QTest::newRow("no cloud id and the phone not selected")
            << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"cloudId"_s, u""_s}, {u"inputLabel"_s, 0}} << true
            << QVariant::fromValue(Found()) << ok
            << QStringList{u"toast failure 未找到云机ID，输入法切换失败"_s, u"loading closed"_s};
        // The lookup supplies cloud id c70; label 2 is non-zero and reads as switching off.
        QTest::newRow("cloud id from the selected phone")
            << QVariantMap{{u"deviceId"_s, u"7"_s}, {u"inputLabel"_s, 2}} << true << found(0, 1, u"c70"_s)
            << ok
            << QStringList{u"loading 正在关闭输入法..."_s, u"request c70 2"_s,
                           u"toast success 关闭输入法成功"_s, u"loading closed"_s};
        // A phone found with authType 2 and operate 0 is refused before any request.
        QTest::newRow("granted phone without the operate right")
            << byCloudId << true << found(2, 0, u"c7"_s) << ok
            << QStringList{u"toast failure 请选择需允许操作的云机"_s, u"loading closed"_s};
        // A refusal's padded message is trimmed in the failure toast.
        QTest::newRow("refused with a message")
            << byCloudId << false << QVariant() << QVariant::fromValue(Outcome{true, 500, u"  设备忙 "_s})
            << QStringList{u"loading 正在开启输入法..."_s, u"request c7 0"_s,
                           u"toast failure 开启输入法失败：设备忙"_s, u"loading closed"_s};
        // A transport failure without a message gives only the failure prefix.
        QTest::newRow("transport failure without message")
            << byCloudId << false << QVariant() << QVariant::fromValue(Outcome{false, 0, std::nullopt})
            << QStringList{u"loading 正在开启输入法..."_s, u"request c7 0"_s,
                           u"toast failure 开启输入法失败"_s, u"loading closed"_s};
        // A thrown error is toasted with its text, and loading is still closed.
        QTest::newRow("request throws")
            << byCloudId << false << QVariant() << QVariant(u"boom"_s)
            << QStringList{u"loading 正在开启输入法..."_s, u"request c7 0"_s,
                           u"toast failure 输入法切换失败：boom"_s, u"loading closed"_s};
    }

    void inputMethodSwitch() {
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, withContainer);
        QFETCH(QVariant, found);
        QFETCH(QVariant, outcome);
        QFETCH(QStringList, expected);
        if (withContainer) useContainer();
        recordAllEvents();
        // An empty QVariant yields a default optional, which means nothing was found.
        requests.found = [found](QString) {
            return found.value<std::optional<BaiduSdkManager::SelectedDevice>>();
        };
        requests.request = [this, outcome](QStringList cloudIds,
                                           qint64 label) -> QCoro::Task<BaiduSdkManager::EnvelopeOutcome> {
            effects.append(u"request %1 %2"_s.arg(cloudIds.join(u','), QString::number(label)));
            // The call is recorded before any throw, so the expected lines include the request
            // even when it fails.
            if (outcome.typeId() == QMetaType::QString)
                throw std::runtime_error(outcome.toString().toStdString());
            co_return outcome.value<BaiduSdkManager::EnvelopeOutcome>();
        };

        QCOMPARE(answerTo(u"TLR-Flutter_ToggleIme"_s, arguments), u"0"_s);

        QTRY_COMPARE_WITH_TIMEOUT(effects, expected, 2000);
    }

    void playingAPhoneConnectsAndDeliversFrames_data() {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<bool>("needsPlay");
        // The first two connection reports must carry these statuses in this order.
        QTest::addColumn<QList<int>>("statuses");

        QVariantMap baidu{{u"id"_s, u"21"_s},
                          {u"name"_s, u"百度机"_s},
                          {u"supplierCode"_s, u"baiduyun"_s},
                          {u"state"_s, -1},
                          {u"padCode"_s, u"c21"_s},
                          {u"connectUrl"_s, u"10.1.1.1"_s},
                          {u"connectPort"_s, u"8000"_s},
                          {u"connectToken"_s, u"tok"_s}};
        QVariantMap baiduWithoutToken = baidu;
        baiduWithoutToken.insert(u"connectToken"_s, u""_s);

        // Per the row names, a huaweiyun phone starts at once and a baiduyun phone waits until
        // played; a baiduyun phone with an empty token ends with status -4.
        QTest::newRow("huaweiyun starts at once") << huaweiRecord(u"11"_s) << false << QList<int>{1, 2};
        QTest::newRow("baiduyun starts when played") << baidu << true << QList<int>{1, 2};
        QTest::newRow("unusable credentials fail") << baiduWithoutToken << true << QList<int>{1, -4};
    }

    void playingAPhoneConnectsAndDeliversFrames() {
        QFETCH(QVariantMap, record);
        QFETCH(bool, needsPlay);
        QFETCH(QList<int>, statuses);
        useContainer();
        QList<QVariantMap> reports;
        connect(manager, &BaiduSdkManager::nativeConnectionChanged, listener.get(),
                [&reports](QVariantMap arguments) { reports.append(arguments); });
        QSignalSpy frames(&TextureFrameSource::instance(), &TextureFrameSource::frameAvailable);
        const QString id = record.value(u"id"_s).toString();

        runTask(manager->addToPreviewSection({record}));
        if (needsPlay) {
            // Until played, the host keeps a baiduyun phone's preview at -1.
            QCOMPARE(host->previewState(id), std::optional<int>(-1));  // paused until played
            runTask(manager->setPreviewPlayState({id}, 1));
        }

        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, 5000);
        QCOMPARE(reports[0].value(u"deviceId"_s).toString(), id);
        QCOMPARE(reports[0].value(u"status"_s).toInt(), statuses[0]);
        QCOMPARE(reports[1].value(u"status"_s).toInt(), statuses[1]);
        const qint64 texture = reports[1].value(u"textureId"_s).toLongLong();
        // A failed connection reports texture -1, and nothing further is checked.
        if (statuses[1] != 2) {
            QCOMPARE(texture, -1);
            return;
        }
        QVERIFY(texture >= 0);
        // At least one frame must arrive and be held for the reported texture.
        QVERIFY(frames.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(TextureFrameSource::instance().hasFrame(texture), 5000);
        QVERIFY(!TextureFrameSource::instance().latestFrame(texture).isNull());

        // stopping keeps the texture but not its frame: the host lets it go, the client keeps a smaller
        // copy for the paused tile; removing the phone lets the texture go
        const QSize playingSize = TextureFrameSource::instance().latestFrame(texture).size();
        // Stopping gives a third report with status -1 and the same texture. The host drops its
        // frame, and the client keeps a copy at half the playing size in each direction.
        runTask(manager->setPreviewPlayState({id}, 0));
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 3, 5000);
        QCOMPARE(reports[2].value(u"status"_s).toInt(), -1);
        QCOMPARE(reports[2].value(u"textureId"_s).toLongLong(), texture);
        QVERIFY(host->latestFrame(texture).isNull());
        QCOMPARE(TextureFrameSource::instance().latestFrame(texture).size(), playingSize / 2);
        QSignalSpy released(&TextureFrameSource::instance(), &TextureFrameSource::textureReleased);
        // Removing the phone releases its texture exactly once and drops the client's frame.
        runTask(manager->removeFromPreviewSection({id}));
        QCOMPARE(released.size(), 1);
        QVERIFY(!TextureFrameSource::instance().hasFrame(texture));
    }

    void controlFormsReportTheirVisibility() {
        useContainer();
        recordAllEvents({u"switching"_s});
        // The forms are opened only after the preview reaches state 2.
        runTask(manager->addToPreviewSection({huaweiRecord(u"11"_s)}));
        QTRY_COMPARE_WITH_TIMEOUT(host->previewState(u"11"_s), std::optional<int>(2), 5000);
        effects.clear();

        runTask(manager->openOperationForm(huaweiRecord(u"11"_s)));
        runTask(manager->openOperationForm(huaweiRecord(u"12"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(effects, (QStringList{u"visible 11 true -"_s, u"visible 12 true -"_s}),
                                  2000);
        QVERIFY(host->formWindow(u"11"_s)->isVisible());

        // Passing nullopt arranges the open form windows so that they do not overlap.
        runTask(manager->setMultiPhoneWindows(std::nullopt));
        QVERIFY(!host->formWindow(u"11"_s)->geometry().intersects(host->formWindow(u"12"_s)->geometry()));

        effects.clear();
        // A form closed by the user reports status 2; the form closed by cloud id c12 reports no
        // status, although "x" is the only device id passed.
        QVERIFY(host->closeForm(u"11"_s));                               // the user closes it
        runTask(manager->closeDeviceControllers({u"x"_s}, {u"c12"_s}));  // by cloud id
        QTRY_COMPARE_WITH_TIMEOUT(effects, (QStringList{u"visible 11 false 2"_s, u"visible 12 false -"_s}),
                                  2000);
        QVERIFY(host->openFormIds().isEmpty());
    }

    void tooManyFormsAreRefused() {
        useContainer();
        recordAllEvents({u"switching"_s, u"visible"_s});
        // The loop opens maxForms + 1 forms; the last is refused with formNumOver, and maxForms
        // stay open.
        for (int i = 0; i <= NativeHostStandin::maxForms; ++i)
            runTask(manager->openOperationForm(huaweiRecord(QString::number(i))));

        QTRY_COMPARE_WITH_TIMEOUT(effects, QStringList{u"formNumOver"_s}, 2000);
        QCOMPARE(host->openFormIds().size(), NativeHostStandin::maxForms);

        // closeMultiPhoneWindows closes every open form.
        runTask(manager->closeMultiPhoneWindows());
        QVERIFY(host->openFormIds().isEmpty());
    }

    void hostFailuresReachTheAwaitingCaller_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("method");
        QTest::newRow("setGroupCtrlInfo")
            << answered([](auto& m) { return m.setGroupCtrlInfo({u"1"_s}, true); })
            << u"TLR-Native_SetGroupCtrlInfo"_s;
        QTest::newRow("setSyncOperation")
            << answered([](auto& m) { return m.setSyncOperation(true); }) << u"TLR-Native_SetSyncOperation"_s;
        QTest::newRow("clearPreviewSection") << answered([](auto& m) { return m.clearPreviewSection(); })
                                             << u"TLR-Native_ClearPreviewSection"_s;
        QTest::newRow("closeDeviceControllers")
            << silent([](auto& m) { return m.closeDeviceControllers({u"1"_s}, {}); })
            << u"TLR-Native_CloseControllers"_s;
        QTest::newRow("syncPreviewState") << silent([](auto& m) { return m.syncPreviewState({u"1"_s}, 1); })
                                          << u"TLR-Native_SyncPreviewState"_s;
    }

    void hostFailuresReachTheAwaitingCaller() {
        QFETCH(Operation, operation);
        QFETCH(QString, method);
        // Only the next call of this method fails, with this code and message.
        host->failNextCall(method, u"E42"_s, u"not now"_s);

        try {
            runTask(operation(*manager));
            QFAIL("the failure did not reach the caller");
        } catch (const PlatformException& failure) {
            QCOMPARE(failure.code(), u"E42"_s);
            QCOMPARE(failure.message(), u"not now"_s);
        }
        // only the next call fails
        runTask(operation(*manager));
        // Both calls reached the host; the second succeeded.
        QCOMPARE(host->callsOf(method).size(), 2);
    }

    void callsThatCannotBePlaced_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("method");
        // Commands that hand back a value return a placement failure as that value; void commands
        // throw it.
        QTest::addColumn<bool>("fails");
        QTest::newRow("setSupplier hands it back")
            << answered([](auto& m) { return m.setSupplier(u"aliyun"_s); }) << u"TLR-Native_SetSupplier"_s
            << false;
        QTest::newRow("openOperationForm hands it back")
            << answered([](auto& m) { return m.openOperationForm(huaweiRecord(u"1"_s)); })
            << u"TLR-Native_OpenOperationForm"_s << false;
        QTest::newRow("closeDeviceControllers fails")
            << silent([](auto& m) { return m.closeDeviceControllers({u"1"_s}, {}); })
            << u"TLR-Native_CloseControllers"_s << true;
        QTest::newRow("setPreviewStartupPriority fails")
            << silent([](auto& m) { return m.setPreviewStartupPriority({u"1"_s}); })
            << u"TLR-Native_SetPreviewStartupPriority"_s << true;
        QTest::newRow("syncPreviewState fails")
            << silent([](auto& m) { return m.syncPreviewState({u"1"_s}, 1); })
            << u"TLR-Native_SyncPreviewState"_s << true;
    }

    void callsThatCannotBePlaced() {
        QFETCH(Operation, operation);
        QFETCH(QString, method);
        QFETCH(bool, fails);

        // The first pass has the host refuse one call. The second pass resets the host, so the
        // call finds no host at all. Both must give channel-error.
        for (bool withoutHost : {false, true}) {
            if (withoutHost) {
                host.reset();
            } else {
                host->refuseNextCall(method);
            }
            std::optional<QVariant> answer;
            std::optional<PlatformException> failure;
            try {
                answer = runTask(operation(*manager));
            } catch (const PlatformException& e) {
                failure = e;
            }
            if (fails) {
                QVERIFY(failure);
                QCOMPARE(failure->code(), u"channel-error"_s);
            } else {
                QVERIFY(answer);
                // placementFailure reads the failure out of the returned value.
                const auto handedBack = BaiduSdkManager::placementFailure(*answer);
                QVERIFY(handedBack);
                QCOMPARE(handedBack->code(), u"channel-error"_s);
            }
        }
    }

    void valuesOutsideTheCodecAreRejected() {
        // A QDateTime cannot be encoded, so the call fails before anything reaches the host.
        const QVariantMap entry{{u"id"_s, u"1"_s}, {u"at"_s, QDateTime::currentDateTime()}};
        QVERIFY(test_support::failureOf(manager->addToPreviewSection({entry})));
        QVERIFY(host->calls().isEmpty());
    }

    void secretsStayOutOfTheLog() {
        test_support::ScopedExecutableDirectory directory;
        // The failed call is spawned so that the error guard logs it; none of the three secret
        // values may appear in the log.
        host->failNextCall(u"TLR-Native_UpdateZijieBatchInfo"_s);
        const QVariantMap info{{u"accountId"_s, u"acc-1"_s},
                               {u"accessKeyId"_s, u"AKIDSECRET1"_s},
                               {u"accessKeySecret"_s, u"SKSECRET2"_s},
                               {u"token"_s, u"TOKENSECRET3"_s},
                               {u"productId"_s, u"prod"_s},
                               {u"userId"_s, u"u1"_s}};

        HiDefend::spawn(manager->updateZijieBatchInfo(info));

        QFile log(TlrLogs::filePath());
        QTRY_VERIFY_WITH_TIMEOUT(log.exists() && log.size() > 0, 2000);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY(text.contains(u"HiDefend report error."_s));
        for (const char* secret : {"AKIDSECRET1", "SKSECRET2", "TOKENSECRET3"})
            QVERIFY(!text.contains(QLatin1String(secret)));
    }
};

QTEST_MAIN(NativeBridgeTest)
#include "native_bridge_test.moc"
