/*
 * Tests the device settings and command routines against the scripted server. Two wire tables pin
 * each routine's method, path, query and body. Reader tests feed JSON to response types and
 * compare the failure path readingFailure reports, or round-trip it through toJson. Scenario tests
 * check multi-step calls, where a first answer decides whether a second request is sent, by
 * counting what the server's recorder kept after being cleared. Failure tests confirm that tokens
 * and paths stay out of the log text.
 */
#include "commons/network/model/device_availability.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/network/request/utils/device_settings_module.h"
#include "support/test_client.h"

using namespace test_client;
using standin::ScriptedAnswer;

// Registers Json so QTest data columns and QFETCH can hold it.
Q_DECLARE_METATYPE(Json)

namespace {

// Product ids shared by the tables and scenarios; requests carry them as JSON text, not numbers.
const QString kBdy1 = QStringLiteral("100001"), kBdy2 = QStringLiteral("100002");
// Pod ids that the random-brand scenarios join with commas into one podIds query value.
const QString kZebCloud1 = QStringLiteral("zeb-c55e170f9d"), kZebCloud2 = QStringLiteral("zeb-d9ecd680a0"),
              kZebCloud3 = QStringLiteral("zeb-afb1191b27");

// isRefresh defaults to 0; the credentials test passes 1 to ask for a fresh token.
RequestBatcToken baiduToken(QStringList ids, qint64 isRefresh = 0) {
    RequestBatcToken request;
    request.upIds = std::move(ids);
    request.isRefresh = isRefresh;
    return request;
}

// Both product ids with an optional root flag; left unset, root goes out as null in every
// batchManger body.
RequestBatchManager phones(std::optional<bool> root = std::nullopt) {
    return {QStringList{kBdy1, kBdy2}, root};
}

// Rows give label, call, method, path, query and body; built once so the data function and the
// test function index the same entries.
const std::vector<WireCase>& settingsWire() {
    static const std::vector<WireCase> table = {
        {"deviceRestartConfig",
         [] {
             // The braced fields map in order to userProductIds, hour, minute, second and
             // circulateNum, as the expected body shows.
             run(device_module::deviceRestartConfig({{kBdy1, kBdy2}, 1, 30, 0, 5}));
         },
         "POST", "/api/userProduct/custom/restart", "",
         R"({"userProductIds":["100001","100002"],"hour":1,"minute":30,"second":0,"circulateNum":5})"},
        {"deviceUpdateConfig",
         [] {
             // Edits one saved schedule by its id with the same time fields as the create call but
             // no product list.
             run(device_module::deviceUpdateConfig({QStringLiteral("7001"), 2, 0, 15, 3}));
         },
         "POST", "/api/userProduct/update/custom/restart", "",
         R"({"id":"7001","hour":2,"minute":0,"second":15,"circulateNum":3})"},
        {"deviceRestartDelete", [] { run(device_module::deviceRestartDelete({{QStringLiteral("7001")}})); },
         "POST", "/api/userProduct/delete/custom/macro", "", R"({"ids":["7001"]})"},
        {"deviceRestartRecordV2 asks page 1 of 200", [] { run(device_module::deviceRestartRecordV2()); },
         "GET", "/api/userProduct/custom/restart/list/v2", "pageNum=1&pageSize=200", ""},
        {"getDeviceRestartDetail",
         [] { run(device_module::getDeviceRestartDetail(QStringLiteral("7001"), 1, 20)); }, "GET",
         "/api/userProduct/custom/restart/userProductList", "macroId=7001&pageNum=1&pageSize=20", ""},
        {"getResolutionDict", [] { run(device_module::getResolutionDict()); }, "GET",
         "/api/userProduct/resolutionRatioDictionaries", "", ""},
        {"setResolution", [] { run(device_module::setResolution({kBdy1}, QString())); }, "POST",
         "/api/userProduct/resolutionRatio", "", R"({"productIds":["100001"],"dictCode":""})"},
        {"deviceInfoList aliyun", [] { run(device_module::deviceInfoList(QStringLiteral("aliyun"))); }, "GET",
         "/api/userProduct/ali/aliMobileBrandList", "supplierCode=aliyun", ""},
        {"deviceInfoList zebyun", [] { run(device_module::deviceInfoList(QStringLiteral("zebyun"))); }, "GET",
         "/api/mobileBrand/zeb/listPc", "supplierCode=zebyun", ""},
        {"deviceInfoList huaweiyun", [] { run(device_module::deviceInfoList(QStringLiteral("huaweiyun"))); },
         "GET", "/api/mobileBrand/list", "supplierCode=huaweiyun", ""},
        {"deviceInfoListZijie", [] { run(device_module::deviceInfoListZijie()); }, "GET",
         "/api/userProduct/selectPodProperty", "", ""},
        {"deviceInfoListBaidu", [] { run(device_module::deviceInfoListBaidu()); }, "GET",
         "/api/mobileBrand/bd/list", "", ""},
        {"changeDeviceBrand",
         [] {
             // mbId and upIds take the two braced fields in order.
             run(device_module::changeDeviceBrand({QStringLiteral("1001"), {kBdy1}}));
         },
         "POST", "/api/userProduct/replaceMobile", "", R"({"mbId":"1001","upIds":["100001"]})"},
        {"changeDeviceBrandZijie",
         [] { run(device_module::changeDeviceBrandZijie(QStringLiteral("honor_x50"), {kBdy1})); }, "POST",
         "/api/userProduct/updatePodProperty", "", R"({"propertyName":"honor_x50","userpIds":["100001"]})"},
        {"changeDeviceBrandAli random",
         [] { run(device_module::changeDeviceBrandAli(QString(), {kBdy1}, 1)); }, "POST",
         "/api/userProduct/ali/replaceMobile", "",
         R"({"type":1,"templateId":"","userProductIds":["100001"]})"},
        {"changeDeviceBrandAli chosen",
         [] { run(device_module::changeDeviceBrandAli(QStringLiteral("tpl-ali-2001"), {kBdy1}, 2)); }, "POST",
         "/api/userProduct/ali/replaceMobile", "",
         R"({"type":2,"templateId":"tpl-ali-2001","userProductIds":["100001"]})"},
        {"changeDeviceBrandZeb passes the query",
         [] {
             // The map goes straight into the query; the comma joining two pod ids is sent encoded
             // as %2C.
             run(device_module::changeDeviceBrandZeb(
                 {{QStringLiteral("podIds"), kZebCloud1 + QLatin1Char(',') + kZebCloud2},
                  {QStringLiteral("brandId"), QStringLiteral("zb-3001")}}));
         },
         "GET", "/api/userProduct/cloud/zeb/randomMobile",
         "podIds=zeb-c55e170f9d%2Czeb-d9ecd680a0&brandId=zb-3001", ""},
        {"batchMangerZijieRandom", [] { run(device_module::batchMangerZijieRandom({kBdy1})); }, "POST",
         "/api/userProduct/updatePodPropertyRandom", "", R"({"userpIds":["100001"]})"},
        {"changeDeviceBrandBaidu body order",
         [] {
             // Argument order differs from body order: the fifth argument, 8, lands in modelLength
             // and the sixth, 0, in modelType, which the body writes before modelLength.
             run(device_module::changeDeviceBrandBaidu(5001, {kBdy1}, 1, QStringLiteral("SM-S9180"), 8, 0));
         },
         "POST", "/api/userProduct/bd/replaceMobile", "",
         R"({"mbId":5001,"upIds":["100001"],"setUpType":1,"model":"SM-S9180","modelType":0,"modelLength":8})"},
    };
    return table;
}

// The token routines fill fixed fields themselves: batchTokenDouble sends grantControl, a
// 172800-second online time and a null idleTime, while batchTokenZeb sends 86400 for both times
// and takes isRefresh as its second argument.
const std::vector<WireCase>& commandsWire() {
    static const std::vector<WireCase> table = {
        {"batchTokenDouble keeps idleTime null",
         [] { run(device_module::batchTokenDouble(baiduToken({kBdy1}))); }, "POST",
         "/api/phone/connect/phone/v4Batch", "",
         R"({"upIds":["100001"],"grantControl":"CONTROL","onlineTimeSeconds":172800,"idleTime":null,"isRefresh":0})"},
        {"batchTokenZeb", [] { run(device_module::batchTokenZeb({QStringLiteral("100251")}, 1)); }, "POST",
         "/api/phone/connect/phone/yhBatchV3", "",
         R"({"upIds":["100251"],"onlineTimeSeconds":86400,"idleTime":86400,"isRefresh":1})"},
        {"deviceTokenMultiAli", [] { run(device_module::deviceTokenMultiAli({QStringLiteral("100201")})); },
         "POST", "/api/phone/connect/alyPhoneBatch", "", R"({"upIds":["100201"],"isRefresh":0})"},
        {"deviceTokenHW", [] { run(device_module::deviceTokenHW({QStringLiteral("100091")})); }, "POST",
         "/api/phone/hwy/connectBatch", "", R"({"upIds":["100091"],"type":"cph_app_server"})"},
        {"deviceTokenZJNew", [] { run(device_module::deviceTokenZJNew({QStringLiteral("100151")})); }, "POST",
         "/api/phone/zjy/connect/v2", "", R"({"upIds":["100151"]})"},
        {"deviceCloseAliConnect",
         [] { run(device_module::deviceCloseAliConnect({QStringLiteral("100201")})); }, "POST",
         "/api/phone/connect/aliCloseConnectTokensBatch", "", R"({"upIds":["100201"],"isRefresh":1})"},
        {"deviceRefreshAliConnect",
         [] { run(device_module::deviceRefreshAliConnect({QStringLiteral("100201")})); }, "POST",
         "/api/phone/connect/aliConnectTokensBatch", "", R"({"upIds":["100201"],"isRefresh":1})"},
        {"batchManger root", [] { run(device_module::batchManger(phones(true), BatchOperation::root)); },
         "POST", "/api/phone/rootBatchBody", "", R"({"productIds":["100001","100002"],"root":true})"},
        {"batchManger factory reset",
         [] { run(device_module::batchManger(phones(), BatchOperation::factoryReset)); }, "POST",
         "/api/phone/resetBatchBody", "", R"({"productIds":["100001","100002"],"root":null})"},
        {"batchManger restart", [] { run(device_module::batchManger(phones(), BatchOperation::restart)); },
         "POST", "/api/phone/restartBatchBody", "", R"({"productIds":["100001","100002"],"root":null})"},
        {"batchManger random model on baiduyun renews",
         [] {
             // With this supplier code the random-model operation is a single call to the renew
             // path, unlike the two-step exchange randomModelExchange checks.
             run(device_module::batchManger(phones(), BatchOperation::randomModel,
                                            QStringLiteral("baiduyun")));
         },
         "POST", "/api/phone/renewPhoneBatchBody", "", R"({"productIds":["100001","100002"],"root":null})"},
        {"replaceDevices", [] { run(device_module::replaceDevices(kBdy1, 1)); }, "GET",
         "/api/phone/newPhone3", "productId=100001&ipTransfer=1", ""},
        {"toggleCloudPhoneIme",
         [] { run(device_module::toggleCloudPhoneIme({QStringLiteral("bdy-c879c8c292")}, 1)); }, "POST",
         "/api/phone/inputMethod", "", R"({"codeList":["bdy-c879c8c292"],"inputLabel":1})"},
        {"startSwipe", [] { run(device_module::startSwipe({QStringLiteral("bdy-c879c8c292")}, 0)); }, "POST",
         "/api/phone/async/command", "", R"({"codeList":["bdy-c879c8c292"],"label":0})"},
        {"batchScreenshot sends scale as a real", [] { run(device_module::batchScreenshot({kBdy1})); },
         "POST", "/api/phone/bdy/batch/getScreen", "",
         R"({"ids":["100001"],"supplierCode":"baiduyun","scale":1.0,"rotation":0,"quality":100,"width":720,"height":1080})"},
        {"getClipboardContent joins the ids into one value",
         [] {
             // The ids are joined with a comma into one productIds value, sent as %2C, rather than
             // repeated as separate keys.
             run(device_module::getClipboardContent({kBdy1, kBdy2}));
         },
         "GET", "/api/phone/cloud/paste", "productIds=100001%2C100002", ""},
    };
    return table;
}

// A record with a null updateDate and a real secondDate; the mirror test needs both to survive a
// read and a write, and the count-as-text row breaks one field of it.
Json restartEntry() {
    return Json::parse(R"({"id":"7001","userId":"10001","status":1,"restartDate":"2024-07-01 06:00:00",
        "createDate":"2024-06-20 10:00:00","updateDate":null,"batchNumber":"R1","count":3,"totalNum":10,
        "circulateNum":3,"deviceNum":2,"hourDate":24,"minuteDate":0,"secondDate":1.5})");
}

// A model with a numeric parentId and a nested list of arbitrary maps; the bad-model row turns
// parentId into text to make the reader fail at that path.
Json modelEntry() {
    return Json::parse(
        R"({"id":"3001","paasBrandId":"zb-3001","brandName":"X100","propertyName":null,"brandLevel":2,
        "parentId":30,"sort":1,"status":0,"deleted":0,"createTime":"2024-01-01 00:00:00","updateTime":null,
        "templateId":null,"mobileBrandList":[{"x":1}]})");
}

// A brand whose parentId is text, unlike its model's numeric parentId, holding one model entry.
Json brandEntry() {
    return Json{{"id", "30"},
                {"brandName", "vivo"},
                {"brandLevel", 1},
                {"parentId", "0"},
                {"sort", 0},
                {"status", 0},
                {"deleted", 0},
                {"createTime", nullptr},
                {"updateTime", nullptr},
                {"mobileBrandList", {modelEntry()}}};
}

}  // namespace

class EndpointsCommandsTest : public QObject {
    Q_OBJECT

    Account h_;
    test_support::ScopedExecutableDirectory directory_;

  private Q_SLOTS:
    // Runs before each test function so every one starts from a reset, signed-in account.
    void init() {
        h_.reset();
        h_.signIn();
    }

    // One row per settings table entry, checked by index in the matching test function.
    void settingRoutinesSendTheirRequests_data() { Account::addWireRows(settingsWire()); }
    void settingRoutinesSendTheirRequests() {
        QFETCH(int, index);
        h_.checkWire(settingsWire()[std::size_t(index)]);
    }

    // One row per command table entry, checked the same way.
    void commandRoutinesSendTheirRequests_data() { Account::addWireRows(commandsWire()); }
    void commandRoutinesSendTheirRequests() {
        QFETCH(int, index);
        h_.checkWire(commandsWire()[std::size_t(index)]);
    }

    // Every operation's label must map back to that same operation.
    void batchOperationLabelsRoundTrip() {
        for (BatchOperation op : {BatchOperation::root, BatchOperation::factoryReset, BatchOperation::restart,
                                  BatchOperation::randomModel}) {
            QCOMPARE(batchOperationFromLabel(batchOperationLabel(op)), std::optional<BatchOperation>(op));
        }
        QCOMPARE(batchOperationLabel(BatchOperation::randomModel), QStringLiteral("设备大师(随机)"));
        // An unknown label names no operation at all, rather than the destructive renewal.
        QVERIFY(!batchOperationFromLabel(QStringLiteral("重启 ")).has_value());
    }

    // failsAt is the path readingFailure reports: "-" for a clean read, the dotted path of the
    // first bad field, or empty when the answer is not a map.
    void restartListReading_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("failsAt");
        QTest::addColumn<int>("entries");  // -1: null list
        QTest::newRow("realistic") << Json{{"msg", "ok"}, {"code", 200}, {"data", {restartEntry()}}} << "-"
                                   << 1;
        // A non-200 code does not drop the entries the answer carries.
        QTest::newRow("code 500 keeps the entries")
            << Json{{"msg", "busy"}, {"code", 500}, {"data", {restartEntry()}}} << "-" << 1;
        QTest::newRow("data null") << Json{{"code", 200}, {"data", nullptr}} << "-" << -1;
        Json wrong = restartEntry();
        wrong["count"] = "3";
        QTest::newRow("count as text") << Json{{"code", 200}, {"data", {wrong}}} << "data[0].count" << 0;
        // A text code fails at the envelope field itself, before data is looked at.
        QTest::newRow("code as text") << Json{{"code", "200"}} << "code" << 0;
        QTest::newRow("not a map") << Json::array() << "" << 0;
    }
    void restartListReading() {
        QFETCH(Json, answer);
        QFETCH(QString, failsAt);
        QFETCH(int, entries);
        // Checks the reported path first; only clean reads go on to fromJson and the size check.
        QCOMPARE(readingFailure<DeviceRestartListResponse>(answer), failsAt);
        if (failsAt != QLatin1String("-")) return;
        const auto response = DeviceRestartListResponse::fromJson(answer);
        QCOMPARE(response.data ? int(response.data->size()) : -1, entries);
    }

    // toJson must write back what fromJson read, compared as dumped text, so null and real fields
    // must come back as given.
    void restartRecordMirrorsItsAnswer() {
        const Json entry = restartEntry();
        QCOMPARE(RestartRecordData::fromJson(entry).toJson().dump(), entry.dump());
    }

    void brandListReading_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("failsAt");
        QTest::newRow("realistic") << Json{{"msg", "ok"}, {"code", 200}, {"data", {brandEntry()}}} << "-";
        QTest::newRow("null data") << Json{{"code", 200}, {"data", nullptr}} << "-";
        Json badModel = brandEntry();
        badModel["mobileBrandList"][0]["parentId"] = "30";
        QTest::newRow("model parentId as text")
            << Json{{"code", 200}, {"data", {badModel}}} << "data[0].mobileBrandList[0].parentId";
        // code written as 200.0 still fails, so the reader wants an integer, not just any number.
        QTest::newRow("code as real") << Json{{"code", 200.0}} << "code";
    }
    void brandListReading() {
        QFETCH(Json, answer);
        QFETCH(QString, failsAt);
        QCOMPARE(readingFailure<DeviceBrandResponse>(answer), failsAt);
        // Only rows with a list reach the round trip; the null-data row stops after the
        // failure-path check, since there is no first entry to read.
        if (failsAt == QLatin1String("-") && answer["data"].is_array()) {
            const auto response = DeviceBrandResponse::fromJson(answer);
            // paasBrandId is read two levels down, through the brand's mobileBrandList.
            QCOMPARE(response.data->first().mobileBrandList->first().paasBrandId, QStringLiteral("zb-3001"));
            QCOMPARE(response.toJson().dump(), answer.dump());
        }
    }

    // Saves a schedule for one phone at minute 45 with circulateNum 4, then expects the last
    // listed record to show minuteDate 45, totalNum 4 and deviceNum 1 for the single id; deleting
    // it by that record's id leaves one record fewer.
    void timedRestartSavedIsListed() {
        const auto saved = run(device_module::deviceRestartConfig({{QStringLiteral("100003")}, 0, 45, 0, 4}));
        QVERIFY(saved.data && saved.data->isSuccess());
        const auto list = run(device_module::deviceRestartRecordV2());
        QVERIFY(list.data && list.data->data);
        const RestartRecordData& added = list.data->data->last();
        QCOMPARE(added.minuteDate, std::optional<double>(45));
        QCOMPARE(added.totalNum, std::optional<double>(4));
        QCOMPARE(added.deviceNum, std::optional<double>(1));
        QVERIFY(run(device_module::deviceRestartDelete({{*added.id}})).data->isSuccess());
        QCOMPARE(run(device_module::deviceRestartRecordV2()).data->data->size(), list.data->data->size() - 1);
    }

    // Each row leaves the first list answer without a usable candidate: children not a list, only
    // null or empty brandIds, code 500 even with a good id, or data not a list.
    void zebRandomWithoutCandidateMakesNoSecondCall_data() {
        QTest::addColumn<Json>("listAnswer");
        QTest::newRow("no children list")
            << Json{{"code", 200}, {"data", {Json{{"id", "1"}, {"children", "x"}}}}};
        QTest::newRow("only null and empty brandIds")
            << Json{{"code", 200},
                    {"data", {Json{{"children", {Json{{"brandId", nullptr}}, Json{{"brandId", ""}}}}}}}};
        QTest::newRow("code 500") << Json{{"code", 500},
                                          {"data", {Json{{"children", {Json{{"brandId", "zb-3001"}}}}}}}};
        QTest::newRow("data not a list") << Json{{"code", 200}, {"data", Json::object()}};
    }
    // With no candidate the routine still completes instead of erroring, answering code -1 with
    // its own message; the recorder, cleared just before, must hold only the list request.
    void zebRandomWithoutCandidateMakesNoSecondCall() {
        QFETCH(Json, listAnswer);
        h_.server.script("/api/mobileBrand/zeb/list", ScriptedAnswer::json(listAnswer));
        h_.server.recorder().clear();
        const auto result =
            run(device_module::changeDeviceBrandZebRandom({QStringList{kZebCloud1}, std::nullopt}));
        QVERIFY(result.isCompleted());
        QCOMPARE(result.data->code.value(), std::optional<qint64>(-1));
        QCOMPARE(result.data->msg, std::optional<QString>(QStringLiteral("获取随机参数失败")));
        QCOMPARE(h_.server.recorder().requests().size(), std::size_t(1));
    }

    // The null brandId is skipped, leaving zb-3002 as the only candidate, so the second request is
    // fixed: all three pod ids joined with encoded commas, then that brandId.
    void zebRandomSendsTheOneCandidate() {
        h_.server.script(
            "/api/mobileBrand/zeb/list",
            ScriptedAnswer::json(Json{
                {"code", 200},
                {"data", {Json{{"children", {Json{{"brandId", nullptr}}, Json{{"brandId", "zb-3002"}}}}}}}}));
        h_.server.recorder().clear();
        const auto result = run(device_module::changeDeviceBrandZebRandom(
            {QStringList{kZebCloud1, kZebCloud2, kZebCloud3}, std::nullopt}));
        QVERIFY(result.data && result.data->isSuccess());
        const auto requests = h_.server.recorder().requests();
        QCOMPARE(requests.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(requests[1].rawQuery),
                 QStringLiteral("podIds=zeb-c55e170f9d%2Czeb-d9ecd680a0%2Czeb-afb1191b27&brandId=zb-3002"));
    }

    // A child that is bare text rather than a map fails the whole call, whereas a map with a null
    // brandId is only skipped.
    void zebRandomFailsOnAChildThatIsNotAMap() {
        h_.server.script(
            "/api/mobileBrand/zeb/list",
            ScriptedAnswer::json(Json{{"code", 200}, {"data", {Json{{"children", {"zb-3001"}}}}}}));
        QVERIFY(test_support::failureOf(
            device_module::changeDeviceBrandZebRandom({QStringList{kZebCloud1}, std::nullopt})));
    }

    // Each row sets the first answer of the random-model exchange; goesOn says whether a second
    // request should follow.
    void randomModelExchange_data() {
        QTest::addColumn<Json>("firstAnswer");  // null: the stand-in draws one
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("drawn by the service") << Json() << true;
        QTest::newRow("data without mbId") << Json{{"code", 200}, {"data", Json::object()}} << false;
        QTest::newRow("data null") << Json{{"code", 200}, {"data", nullptr}} << false;
        // Even with an mbId present, a 500 code stops the exchange.
        QTest::newRow("code 500 with mbId") << Json{{"code", 500}, {"data", {{"mbId", "1001"}}}} << false;
    }
    // The first request asks for a model with the supplier code in the query. Only a 200 answer
    // whose data holds mbId leads to a second request, with upIds repeated once per phone and then
    // mbId. Otherwise the result is an error, unlike changeDeviceBrandZebRandom's completed
    // result, carrying code -1 and the same message, and the log records an Api Exception.
    void randomModelExchange() {
        QFETCH(Json, firstAnswer);
        QFETCH(bool, goesOn);
        if (!firstAnswer.is_null())
            h_.server.script("/api/userProduct/randomMobile", ScriptedAnswer::json(firstAnswer));
        h_.server.recorder().clear();
        const auto result = run(device_module::batchManger(
            {QStringList{QStringLiteral("100091"), QStringLiteral("100092")}, std::nullopt},
            BatchOperation::randomModel, QStringLiteral("huaweiyun")));
        const auto requests = h_.server.recorder().requests();
        QCOMPARE(QString::fromStdString(requests[0].rawQuery), QStringLiteral("supplierCode=huaweiyun"));
        if (!goesOn) {
            QCOMPARE(requests.size(), std::size_t(1));
            QVERIFY(result.status == Status::error);
            QCOMPARE(result.message->code(), std::optional<qint64>(-1));
            QCOMPARE(result.message->msg(), std::optional<QString>(QStringLiteral("获取随机参数失败")));
            QVERIFY(Account::logText().contains(QStringLiteral("Api Exception")));
            return;
        }
        QCOMPARE(requests.size(), std::size_t(2));
        const QString second = QString::fromStdString(requests[1].rawQuery);
        QVERIFY2(second.startsWith(QStringLiteral("upIds=100091&upIds=100092&mbId=")), qPrintable(second));
        QVERIFY(result.data && result.data->isSuccess());
    }

    // Without a supplier code the query is the bare key with no "=" sign; the scripted null data
    // keeps the exchange to that first request, which is the only one read.
    void randomModelWithoutLineSendsTheBareKey() {
        h_.server.script("/api/userProduct/randomMobile",
                         ScriptedAnswer::json(Json{{"code", 200}, {"data", nullptr}}));
        h_.server.recorder().clear();
        run(device_module::batchManger(phones(), BatchOperation::randomModel));
        QCOMPARE(QString::fromStdString(h_.server.recorder().requests().front().rawQuery),
                 QStringLiteral("supplierCode"));
    }

    // Each line's token routine answers in its own shape: a list of entries with upId, cmNo and
    // connectToken, a resultInfo holding sessionId, a map keyed by product id, a plain array, or
    // one flat object.
    void credentialsPerLine() {
        const auto baidu = run(device_module::batchTokenDouble(baiduToken({kBdy1})));
        QVERIFY(baidu.data && baidu.data->isSuccess());
        const Json item = baidu.data->data->at("list")[0];
        QCOMPARE(item["upId"], Json("100001"));
        QCOMPARE(item["cmNo"], Json("bdy-c879c8c292"));
        QVERIFY(!item["connectToken"].get<std::string>().empty());
        // Asking again with isRefresh 1 must give a different connectToken from the first call.
        const auto again = run(device_module::batchTokenDouble(baiduToken({kBdy1}, 1)));
        QVERIFY(again.data->data->at("list")[0]["connectToken"] != item["connectToken"]);

        const auto zeb = run(device_module::batchTokenZeb({QStringLiteral("100251")}));
        QVERIFY(zeb.data->data->at("list")[0]["resultInfo"].contains("sessionId"));
        const auto hw = run(device_module::deviceTokenHW({QStringLiteral("100091")}));
        for (const char* key : {"ip", "port", "aes_key", "session_id", "token"})
            QVERIFY(hw.data->data->at("100091").contains(key));
        const auto ali = run(device_module::deviceTokenMultiAli({QStringLiteral("100201")}));
        QCOMPARE(ali.data->data->at(0)["cmNo"], Json("aly-35850970a9"));
        const auto zj = run(device_module::deviceTokenZJNew({QStringLiteral("100151")}));
        QVERIFY(zj.data->data->contains("accessKeySecret"));
        // A phone of another line is refused.
        QCOMPARE(run(device_module::deviceTokenHW({kBdy1})).data->code.value(), std::optional<qint64>(500));
    }

    // A 502 answer becomes an error with a message, and the log holds neither the signed-in token
    // nor the request path fragment.
    void transportFailureIsAnErrorWithoutSecrets() {
        h_.server.script("/api/phone/connect/phone/v4Batch", ScriptedAnswer::httpStatus(502));
        const auto result = run(device_module::batchTokenDouble(baiduToken({kBdy1})));
        QVERIFY(result.status == Status::error);
        QVERIFY(result.message);
        QVERIFY(!Account::logText().contains(*h_.token));
        QVERIFY(!Account::logText().contains(QStringLiteral("v4Batch")));
    }

    // lossless is the expected losslessDeviceList length. Both keys must be present, though either
    // may be null; lossless entries are copied whatever their type, while each maintenance entry
    // needs a non-blank id and a non-blank endTime.
    void deviceAvailability_data() {
        QTest::addColumn<Json>("data");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("lossless");
        // A numeric id is accepted, and a non-blank end time is kept with its surrounding spaces
        // instead of being trimmed.
        QTest::newRow("number id, spaces kept")
            << Json{{"losslessDeviceList", nullptr},
                    {"maintenanceDeviceList", {Json{{"id", 5}, {"endTime", " 2024-07-01 10:00:00 "}}}}}
            << true << 0;
        QTest::newRow("lossless entries copied")
            << Json{{"losslessDeviceList", {1, "x"}}, {"maintenanceDeviceList", nullptr}} << true << 2;
        QTest::newRow("blank end time")
            << Json{{"losslessDeviceList", nullptr},
                    {"maintenanceDeviceList", {Json{{"id", "1"}, {"endTime", "  "}}}}}
            << false << 0;
        QTest::newRow("blank id") << Json{{"losslessDeviceList", nullptr},
                                          {"maintenanceDeviceList", {Json{{"id", " "}, {"endTime", "t"}}}}}
                                  << false << 0;
        // A missing lossless key fails even though a null value under that key passes.
        QTest::newRow("key missing") << Json{{"maintenanceDeviceList", nullptr}} << false << 0;
        QTest::newRow("maintenance list is a text")
            << Json{{"losslessDeviceList", nullptr}, {"maintenanceDeviceList", "x"}} << false << 0;
        QTest::newRow("not a map") << Json::array() << false << 0;
    }
    void deviceAvailability() {
        QFETCH(Json, data);
        QFETCH(bool, accepted);
        QFETCH(int, lossless);
        const auto parsed = DeviceAvailability::tryParse(data);
        QCOMPARE(parsed.has_value(), accepted);
        if (!parsed) return;
        QCOMPARE(int(parsed->losslessDeviceList().size()), lossless);
        // Only this row checks the map from id to end time; the numeric id 5 is looked up as the
        // text "5".
        if (QTest::currentDataTag() == QLatin1String("number id, spaces kept")) {
            QCOMPARE(parsed->maintenanceEndTimes().value(QStringLiteral("5")),
                     QStringLiteral(" 2024-07-01 10:00:00 "));
        }
    }
};

// Runs each private slot without a GUI application; the moc include provides the meta-object code
// for this file's Q_OBJECT class.
QTEST_GUILESS_MAIN(EndpointsCommandsTest)
#include "endpoints_commands_test.moc"
