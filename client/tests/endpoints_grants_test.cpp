/*
 * Tests the grant, grant-record and transfer routines of device_module. A wire table fixes the
 * method, path, query and body each routine sends. Data rows pin how grant-record and
 * transfer-record answers read or fail. Scripted-server tests follow grants and transfers from
 * both accounts: they sign in as the demo account and act, then sign in as the partner to see the
 * other side. In one case the test restores the saved demo token instead of signing in again.
 */
#include "commons/network/request/utils/authorization_module.h"
#include "commons/network/request/utils/device_list_module.h"
#include "commons/network/request/utils/user_module.h"
#include "support/test_client.h"

using namespace test_client;
using standin::ScriptedAnswer;

Q_DECLARE_METATYPE(Json)

namespace {

// The security code sent with grants and transfers; the transport-failure test checks that it
// never reaches the log.
const QString kSecurityCode = QStringLiteral("246810");

// Builds a grant to the partner's mobile, where hour is the total length in hours. operate and
// residue go out as isAuthorizedOperate and isResidue, as 1 or 0.
DeviceAuthOther grant(QStringList ids, qint64 hour, bool operate, bool residue,
                      QString code = kSecurityCode) {
    return {std::move(ids), kPartnerMobile, std::move(code), hour, operate, residue};
}

const std::vector<WireCase>& grantsWire() {
    // Built once and returned by reference, so the index from the _data function picks the same
    // case. deviceAuthRecord takes type, filter, page, page size and status, but sends type,
    // status, filterKey, pageNum, pageSize and a fixed sortType=3. An empty QString filter still
    // sends filterKey= with an equals sign, unlike a nullopt query value.
    static const std::vector<WireCase> table = {
        {"grant: two phones, 1 day 5 hours, operate",
         [] {
             // Each product id is repeated as its own parameter, then come mobile, code and a bare
             // day key. hour=29 stands for 1 day 5 hours (24 + 5).
             run(device_module::deviceAuthOther(
                 grant({QStringLiteral("100001"), QStringLiteral("100002")}, 29, true, false)));
         },
         "POST", "/api/userProduct/authorize",
         "productIds=100001&productIds=100002&mobile=13900139000&code=246810&day&hour=29&isAuthorizedOperate="
         "1&isResidue=0",
         ""},
        {"grant: view only, whole remaining time",
         [] { run(device_module::deviceAuthOther(grant({QStringLiteral("100003")}, 0, false, true))); },
         "POST", "/api/userProduct/authorize",
         "productIds=100003&mobile=13900139000&code=246810&day&hour=0&isAuthorizedOperate=0&isResidue=1", ""},
        {"add time",
         [] {
             // Adding time sends a list of authId and time pairs in the body, with the hours as
             // given.
             run(device_module::deviceAuthAddTimes({{QStringLiteral("5001"), 24}}));
         },
         "POST", "/api/userProduct/authorizeTime", "", R"([{"authId":"5001","time":24}])"},
        {"cancel chosen grants",
         [] {
             run(device_module::deviceAuthCancelBatch({{QStringLiteral("5001"), QStringLiteral("5002")}}));
         },
         "POST", "/api/userProduct/cancelAuthorizeBatch", "", R"({"authIds":["5001","5002"]})"},
        {"cancel all received", [] { run(device_module::deviceAuthCancelAll(2)); }, "POST",
         "/api/userProduct/cancelAll", "", R"({"type":2})"},
        {"cancel by phone",
         [] { run(device_module::deviceAuthCancelBatchByUpid({QStringLiteral("100001")})); }, "POST",
         "/api/userProduct/cancelAuthorizeBatchByUpid", "", R"({"userProductIds":["100001"]})"},
        {"grant records, history, searched",
         [] { run(device_module::deviceAuthRecord(1, QStringLiteral("云机"), 1, 20, -1)); }, "GET",
         "/api/userProduct/authorizeRecordV2PC",
         "type=1&status=-1&filterKey=%E4%BA%91%E6%9C%BA&pageNum=1&pageSize=20&sortType=3", ""},
        {"grant records, current, no search",
         [] { run(device_module::deviceAuthRecord(2, QString(), 3, 10, 1)); }, "GET",
         "/api/userProduct/authorizeRecordV2PC",
         "type=2&status=1&filterKey=&pageNum=3&pageSize=10&sortType=3", ""},
        {"transfer",
         [] {
             // The reset and ipTransfer flags become 1 and 0 in the body; here codeMobile is null
             // and codeType is 1.
             run(device_module::deviceTransfer(
                 {{QStringLiteral("100001")}, kPartnerMobile, true, kSecurityCode, false}));
         },
         "POST", "/api/userProduct/shift", "",
         R"({"upIds":["100001"],"mobile":"13900139000","reset":1,"codeMobile":null,"code":"246810","codeType":1,"ipTransfer":0})"},
        {"transfer records", [] { run(device_module::deviceTransferRecord(2, 10)); }, "GET",
         "/api/userProduct/shift/page", "filterKey=&pageNum=2&pageSize=10&sortType=3", ""},
        {"transfer detail",
         [] { run(device_module::getDeviceTransferDetail(QStringLiteral("7001"), 1, 10)); }, "GET",
         "/api/userProduct/shift/detail/page", "cloudShiftId=7001&pageNum=1&pageSize=10", ""},
    };
    return table;
}

// A grant record with 20 keys in written order; a read-then-written entry must reproduce this text
// exactly.
Json grantRecord() {
    return Json::parse(R"({"createTime":"2024-06-01 10:00:00","updateTime":"2024-06-01 10:00:00","id":"5001",
        "authId":"10001","authMobile":"13800138000","authName":"演示账号","authedId":"10002","authedName":"协作账号",
        "endTime":"2024-06-02 15:00:00","repayTime":null,"authEndTime":"2024-12-01 10:00:00","hour":29,
        "productId":"100001","status":1,"productName":"百度云-001","authedMobile":"13900139000","productType":"ARM-8核",
        "authedProductId":"100001","spuId":"31","optImgUrl":null})");
}

// A transfer record entry; transferRecordReading compares its written form with this text.
Json transferRecord() {
    return Json::parse(
        R"({"id":"7001","shiftNo":"ZY202406011000007001","userId":"10001","shiftUserId":"10002",
        "cloudCount":2,"upIds":"100001,100002","createTime":"2024-06-01 10:00:00","shiftMobile":"13900139000"})");
}

}  // namespace

class EndpointsGrantsTest : public QObject {
    Q_OBJECT

    Account h_;

    // Lists grant records of one type and status: first page, 50 per page, no filter. A missing
    // list reads as empty.
    QList<AuthRecordData> records(int type, int status) {
        const auto answer = run(device_module::deviceAuthRecord(type, QString(), 1, 50, status));
        return answer.data->data.value_or(QList<AuthRecordData>());
    }

    // value() throws std::bad_optional_access when the list is missing, which fails the calling
    // test.
    QList<DeviceData> phones() { return run(device_module::getDevices({})).data->data.value(); }

  private Q_SLOTS:
    // QtTest calls init before every test function, so no test depends on the order they run in.
    void init() { h_.reset(); }

    void eachRoutineSendsItsRequest_data() { Account::addWireRows(grantsWire()); }
    void eachRoutineSendsItsRequest() {
        QFETCH(int, index);
        h_.checkWire(grantsWire()[std::size_t(index)]);
    }

    void grantRecordReading_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("failsAt");
        QTest::addColumn<int>("entries");  // -1: null list
        QTest::newRow("realistic")
            << Json{{"msg", "ok"}, {"code", 200}, {"total", 1}, {"data", {grantRecord()}}} << "-" << 1;
        // Grant record entries are read whatever the code.
        QTest::newRow("entries read whatever the code")
            << Json{{"code", 500}, {"data", {grantRecord(), grantRecord()}}} << "-" << 2;
        QTest::newRow("empty data") << Json{{"code", 200}, {"total", 0}, {"data", Json::array()}} << "-" << 0;
        QTest::newRow("no data") << Json{{"code", 200}, {"total", 0}} << "-" << -1;
        Json nulls = grantRecord();
        nulls["endTime"] = nullptr;
        // A null field is accepted, and the entry still counts.
        QTest::newRow("null field") << Json{{"code", 200}, {"data", {nulls}}} << "-" << 1;
        Json textHour = grantRecord();
        textHour["hour"] = "29";
        // hour must be an integer; given as text it fails at data[0].hour.
        QTest::newRow("hour as text") << Json{{"code", 200}, {"data", {textHour}}} << "data[0].hour" << 0;
        Json numericId = grantRecord();
        numericId["id"] = 5001;
        // Unlike phone ids, a grant record id must be text: a numeric id in the second entry fails
        // at data[1].id.
        QTest::newRow("id a number") << Json{{"code", 200}, {"data", {grantRecord(), numericId}}}
                                     << "data[1].id" << 0;
        // total given as 1.0 fails, because integer fields reject floating values.
        QTest::newRow("total as a real") << Json{{"code", 200}, {"total", 1.0}} << "total" << 0;
    }
    // Stops after the failure path unless it is -. Then it checks that data is present in both the
    // read response and its written form, the entry count, and an exact round trip of the first
    // entry.
    void grantRecordReading() {
        QFETCH(Json, answer);
        QFETCH(QString, failsAt);
        QFETCH(int, entries);
        QCOMPARE(readingFailure<DeviceAuthRecordResponse>(answer), failsAt);
        if (failsAt != QLatin1String("-")) return;
        const DeviceAuthRecordResponse response = DeviceAuthRecordResponse::fromJson(answer);
        QCOMPARE(response.data.has_value(), entries >= 0);
        QCOMPARE(response.toJson().contains("data"), entries >= 0);
        if (entries <= 0) return;
        QCOMPARE(response.data->size(), entries);
        QCOMPARE(response.data->first().toJson().dump(),
                 answer["data"][0].dump());  // 20 keys, row keys of the tables
    }

    void transferRecordReading_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("failsAt");
        QTest::addColumn<int>("entries");
        // rows is held as given and written back unchanged.
        QTest::newRow("realistic, rows held") << Json{{"total", 1},
                                                      {"data", {transferRecord()}},
                                                      {"rows", {{"page", 1}}},
                                                      {"code", 200},
                                                      {"msg", "ok"}}
                                              << "-" << 1;
        // Code 401 still reads the entries.
        QTest::newRow("entries read whatever the code")
            << Json{{"code", 401}, {"data", {transferRecord()}}} << "-" << 1;
        QTest::newRow("no data") << Json{{"total", 0}, {"code", 200}} << "-" << -1;
        Json textCount = transferRecord();
        textCount["cloudCount"] = "2";
        QTest::newRow("count as text")
            << Json{{"code", 200}, {"data", {textCount}}} << "data[0].cloudCount" << 0;
        // Unlike the group list, where an object only empties the list, data given as an object
        // here fails reading at data.
        QTest::newRow("data a map") << Json{{"code", 200}, {"data", transferRecord()}} << "data" << 0;
        // A top-level array fails with an empty path.
        QTest::newRow("answer a list") << Json::array() << "" << 0;
    }
    void transferRecordReading() {
        QFETCH(Json, answer);
        QFETCH(QString, failsAt);
        QFETCH(int, entries);
        QCOMPARE(readingFailure<DeviceTransferRecordResponse>(answer), failsAt);
        if (failsAt != QLatin1String("-")) return;
        const DeviceTransferRecordResponse response = DeviceTransferRecordResponse::fromJson(answer);
        QCOMPARE(response.data.has_value(), entries >= 0);
        const Json written = response.toJson();
        // Json::value returns null for a missing rows key, so the written rows must be null when
        // the answer had none.
        QCOMPARE(written["rows"], answer.value("rows", Json()));
        if (entries <= 0) return;
        QCOMPARE(response.data->first().toJson().dump(), transferRecord().dump());
        std::vector<std::string> keys;
        for (const auto& [key, value] : written.items()) keys.push_back(key);
        // Written keys always come out as total, data, rows, code, msg, whatever order the answer
        // used.
        QCOMPARE(keys, (std::vector<std::string>{"total", "data", "rows", "code", "msg"}));
    }

    void transportFailureIsAnErrorResult() {
        test_support::ScopedExecutableDirectory directory;
        h_.server.script("/api/userProduct/authorize", ScriptedAnswer::drop(), standin::Times::Sticky);
        const auto result =
            run(device_module::deviceAuthOther(grant({QStringLiteral("100001")}, 5, true, false)));
        QVERIFY(!result.isCompleted());
        // A dropped connection yields message code 6 here.
        QCOMPARE(result.message->code(), std::optional<qint64>(6));
        const QString log = Account::logText();
        QVERIFY(log.contains(QStringLiteral("Api Exception")));
        // The log holds the exception line but not the security code that was sent in the query.
        QVERIFY(!log.contains(kSecurityCode));
        h_.server.script("/api/userProduct/authorizeRecordV2PC",
                         ScriptedAnswer::json(Json{{"code", 200}, {"data", {{{"hour", "x"}}}}}));
        // A record with hour as text throws JsonKindError out of run instead of becoming an error
        // result.
        QVERIFY_THROWS_EXCEPTION(JsonKindError, run(device_module::deviceAuthRecord(1, QString(), 1, 10, 1)));
    }

    // Clearing the grants area first makes the record counts below exact for this test alone.
    void grantsShowUpOnBothSides() {
        h_.server.state().setArea("grants", Json::array());  // only this test's grants
        h_.signIn(kDemoMobile, kDemoPassword);
        // A wrong security code is answered in the body with a message, not as a transport
        // failure.
        const auto wrongCode = run(device_module::deviceAuthOther(
            grant({QStringLiteral("100001")}, 29, true, false, QStringLiteral("000000"))));
        QCOMPARE(*wrongCode.data->msg, QStringLiteral("安全码错误"));
        QVERIFY(run(device_module::deviceAuthOther(
                        grant({QStringLiteral("100001"), QStringLiteral("100002")}, 29, true, false)))
                    .data->isSuccess());
        QVERIFY(run(device_module::deviceAuthOther(grant({QStringLiteral("100003")}, 0, false, true)))
                    .data->isSuccess());
        // Two calls give three current records, one per phone. The last has 29 hours and the
        // partner's mobile, so it comes from the first grant and not from the view-only one with 0
        // hours.
        const QList<AuthRecordData> made = records(1, 1);
        QCOMPARE(made.size(), 3);
        QCOMPARE(made.last().hour, std::optional<qint64>(29));
        QCOMPARE(made.last().authedMobile, std::optional<QString>(kPartnerMobile));
        // Granted phones show authType 1 on the granting side; the test checks 100001 and 100003.
        for (const DeviceData& phone : phones()) {
            const QString id = json_kind::textOf(*phone.id);
            if (id == QLatin1String("100001") || id == QLatin1String("100003"))
                QCOMPARE(phone.authType, std::optional<qint64>(1));
        }

        // The demo token is kept so the demo side can be resumed after the partner's checks.
        const QString demoToken = *h_.token;
        h_.signIn(kPartnerMobile, kPartnerPassword);
        QList<DeviceData> received = phones();
        // The partner sees the three granted phones as authType 2; its other phones are removed
        // first.
        received.removeIf([](const DeviceData& phone) { return phone.authType != 2; });  // its own
        QCOMPARE(received.size(), 3);
        for (const DeviceData& phone : received) {
            const bool viewOnly = json_kind::textOf(*phone.id) == QLatin1String("100003");
            // Only the view-only grant of 100003 has isAuthorizedOperate 0.
            QCOMPARE(phone.isAuthorizedOperate, std::optional<qint64>(viewOnly ? 0 : 1));
        }
        // Type 2 lists received grants, and the partner has three.
        QCOMPARE(records(2, 1).size(), 3);

        // Assigning the saved token switches back to the demo account without a new sign-in.
        h_.token = demoToken;
        const QString first = *made.last().id;
        QVERIFY(run(device_module::deviceAuthAddTimes({{first, 24}})).data->isSuccess());
        // 24 added hours take the record from 29 to 53.
        QCOMPARE(records(1, 1).last().hour, std::optional<qint64>(53));
        // Cancelling it moves one record from current (status 1) to history (status -1), leaving 2
        // and 1.
        QVERIFY(run(device_module::deviceAuthCancelBatch({{first}})).data->isSuccess());
        QCOMPARE(records(1, 1).size(), 2);
        QCOMPARE(records(1, -1).size(), 1);
        QVERIFY(
            run(device_module::deviceAuthCancelBatchByUpid({QStringLiteral("100002")})).data->isSuccess());
        // Cancelling 100002 by phone, then all type-1 grants, leaves none current and all three in
        // history.
        QVERIFY(run(device_module::deviceAuthCancelAll(1)).data->isSuccess());
        QCOMPARE(records(1, 1).size(), 0);
        QCOMPARE(records(1, -1).size(), 3);
    }

    // Transfers two phones to the partner. The demo list shrinks by two and the transfer total
    // grows by one. The newest record shows the count, the partner's mobile and both phones in its
    // detail, and the partner then holds both with authType 0.
    void transferMovesThePhones() {
        h_.signIn(kDemoMobile, kDemoPassword);
        const int before = phones().size();
        // A missing total is read as 0.
        const qint64 madeBefore = run(device_module::deviceTransferRecord(1, 10)).data->total.value_or(0);
        const QStringList moved = {QStringLiteral("100010"), QStringLiteral("100200")};
        QVERIFY(run(device_module::deviceTransfer({moved, kPartnerMobile, false, kSecurityCode, true}))
                    .data->isSuccess());
        QCOMPARE(phones().size(), before - 2);

        const auto transfers = run(device_module::deviceTransferRecord(1, 10));
        QCOMPARE(transfers.data->total, std::optional<qint64>(madeBefore + 1));
        // The first entry of page 1 is taken to be the transfer just made.
        const TransferRecordData& record = transfers.data->data->first();
        QCOMPARE(record.cloudCount, std::optional<qint64>(2));
        QCOMPARE(record.shiftMobile, std::optional<QString>(kPartnerMobile));
        // Detail entries are raw Json objects, so fields are looked up by key.
        const auto detail = run(device_module::getDeviceTransferDetail(*record.id, 1, 10));
        QCOMPARE(detail.data->data->size(), std::size_t(2));
        QCOMPARE(detail.data->data->at(0).at("id").get<std::string>(), std::string("100010"));
        QCOMPARE(detail.data->data->at(0).at("upName").get<std::string>(), std::string("百度云-010"));

        h_.signIn(kPartnerMobile, kPartnerPassword);
        QStringList owned;
        for (const DeviceData& phone : phones()) {
            const QString id = json_kind::textOf(*phone.id);
            if (moved.contains(id)) {
                QCOMPARE(phone.authType, std::optional<qint64>(0));
                owned << id;
            }
        }
        QCOMPARE(owned.size(), 2);
    }
};

// QTEST_MAIN supplies main for this test object. The moc include is needed because the Q_OBJECT
// class lives in this .cpp.
QTEST_MAIN(EndpointsGrantsTest)
#include "endpoints_grants_test.moc"
