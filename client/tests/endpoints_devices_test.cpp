/*
 * Tests the device and group request routines of device_module in two ways. A table of wire cases
 * fixes the HTTP method, path, query and body each routine sends. Data-driven rows feed hand-built
 * JSON answers to the phone and group response readers to pin which wrong values fail reading, at
 * which key path, and which only empty the list. The remaining tests run the routines against a
 * scripted server: transport failures, demo data that must agree between phones and groups, and a
 * chain of group and name changes whose effects are read back. Each test function begins with
 * h_.reset() from init.
 */
#include "commons/network/request/utils/device_list_module.h"
#include "commons/network/request/utils/user_module.h"
#include "support/test_client.h"

#include <set>

using namespace test_client;
using standin::ScriptedAnswer;

// Registers Json with Qt's metatype system so the data-driven rows below can carry whole answers
// in QTest columns.
Q_DECLARE_METATYPE(Json)

namespace {

// Builds QueryParams in the given order. A value of std::nullopt keeps the key with no value,
// which goes out as a bare key such as isMacroNo in the first wire case, while a present value
// goes out as key=value.
QueryParams query(std::initializer_list<std::pair<const char*, std::optional<QString>>> pairs) {
    QueryParams params;
    for (const auto& [key, value] : pairs) params.push_back({QString::fromLatin1(key), value});
    return params;
}

// Each row holds a description, a call that issues one request, and the expected method, path,
// query string and body. An empty expected body means no body is sent, which is how
// getMaintenanceDevices differs from getExpirationList and its {}. The table is built once and
// returned by reference, so the _data function and the test function index the same rows.
const std::vector<WireCase>& devicesWire() {
    static const std::vector<WireCase> table = {
        {"getDevices passes the caller's query unchanged",
         [] {
             run(device_module::getDevices(query({{"groupId", QStringLiteral("2001")},
                                                  {"isMacroNo", std::nullopt},
                                                  {"isGuardPlan", QStringLiteral("1")},
                                                  {"isProxy", QStringLiteral("0")}})));
         },
         "GET", "/api/userProduct/rewShiftList", "groupId=2001&isMacroNo&isGuardPlan=1&isProxy=0", ""},
        {"getDevices without query", [] { run(device_module::getDevices({})); }, "GET",
         "/api/userProduct/rewShiftList", "", ""},
        {"getGroups, all", [] { run(device_module::getGroups()); }, "GET", "/api/mobileGroup/list", "", ""},
        {"getGroups, one",
         [] {
             run(device_module::getGroups(query({{"id", QStringLiteral("2001")}})));
         },
         "GET", "/api/mobileGroup/list", "id=2001", ""},
        {"getMaintenanceDevices sends no body", [] { run(device_module::getMaintenanceDevices()); }, "POST",
         "/api/userProduct/getMaintenanceDevice", "", ""},
        {"getExpirationList sends an empty object", [] { run(device_module::getExpirationList()); }, "POST",
         "/api/userProduct/selectExpirationList", "", "{}"},
        {"saveDevicesOrder in caller order",
         [] {
             // The body array keeps the order of the list passed in, each pair becoming an id and
             // a sort field.
             run(device_module::saveDevicesOrder(
                 {{QStringLiteral("100002"), 0}, {QStringLiteral("100001"), 1}}));
         },
         "POST", "/api/userProduct/update/sort", "",
         R"([{"id":"100002","sort":0},{"id":"100001","sort":1}])"},
        {"saveDeviceGroupsOrder",
         [] {
             run(device_module::saveDeviceGroupsOrder({{QStringLiteral("2003"), 0}}));
         },
         "POST", "/api/mobileGroup/update/sort", "", R"([{"id":"2003","sort":0}])"},
        {"newGroup",
         [] { run(device_module::newGroup(QStringLiteral("baiduyun"), QStringLiteral("直播2组"))); }, "POST",
         "/api/mobileGroup/save", "", R"({"supplierCode":"baiduyun","name":"直播2组"})"},
        {"updateGroupName sends sort as null",
         [] {
             // Only an id and a name are passed, yet the edit body still carries sort as an
             // explicit null.
             run(device_module::updateGroupName({QStringLiteral("2002"), QStringLiteral("新名")}));
         },
         "POST", "/api/mobileGroup/edit", "", R"({"id":"2002","name":"新名","sort":null})"},
        {"deleteGroup keeps the trailing slash",
         [] { run(device_module::deleteGroup(QStringLiteral("2002"))); }, "POST", "/api/mobileGroup/remove/",
         "", R"({"id":"2002"})"},
        {"moveGroup repeats the phone ids in the query",
         [] {
             // Each phone id becomes its own userProductIds parameter, in list order, followed by
             // the target group id; the body stays empty.
             run(device_module::moveGroup(
                 {{QStringLiteral("100001"), QStringLiteral("100002"), QStringLiteral("100003")},
                  QStringLiteral("2003")}));
         },
         "POST", "/api/mobileGroup/move",
         "userProductIds=100001&userProductIds=100002&userProductIds=100003&userMobileGroupId=2003", ""},
        {"updateDeviceName is a PUT with the query only",
         [] {
             // The name goes into the query percent-encoded as UTF-8, with its space written as +,
             // and the PUT has no body.
             run(device_module::updateDeviceName({QStringLiteral("100001"), QStringLiteral("我的 云机")}));
         },
         "PUT", "/api/userProduct", "id=100001&name=%E6%88%91%E7%9A%84+%E4%BA%91%E6%9C%BA", ""},
        {"batchRename",
         [] {
             // The arguments map to upIds, the name prefix, initialSize 7 and serialNumberDigit 3.
             // The group test further down shows the effect: two phones named 直播-007 and 直播-008.
             run(device_module::batchRename(
                 {{QStringLiteral("100001"), QStringLiteral("100002")}, QStringLiteral("直播-"), 7, 3}));
         },
         "POST", "/api/userProduct/update/name", "",
         R"({"upIds":["100001","100002"],"name":"直播-","initialSize":7,"serialNumberDigit":3})"},
    };
    return table;
}

// A full phone entry with 49 keys in the order DeviceData writes them. phoneListReading compares a
// read-then-written entry with this text, so adding, dropping or reordering a key here changes
// that result.
Json phoneEntry() {
    return Json::parse(
        R"({"createTime":"2024-04-27 09:00:00","updateTime":"2024-04-27 09:00:00","id":"100001",
        "userId":"10001","authorizedId":null,"name":"百度云-001","code":"BDY100001","groupId":"2001","type":"ARM-8核",
        "skuId":"300","spuId":"31","cloudId":"bdy-c879c8c292","uphoneId":null,"accessType":1,"isAuthorizedOperate":1,
        "status":17,"seconds":86400,"endTime":"2024-07-01 10:00:00","mark":null,"sort":4,"categoryCode":"standard",
        "supplierCode":"baiduyun","aliasSupplierCode":"bdy","orderId":"1000001","orderDetailId":900001,"authType":0,
        "freezeStatus":0,"cloudStatus":1,"uuid":null,"nickName":null,"cityId":110000,"hasRoot":1,
        "now":"2024-06-30 10:00:00","categoryId":"12","endDateSort":null,"connect":1,"icon":null,"channel":null,
        "serial":null,"screen":"720x1280","serveIp":null,"serverUrl":null,"tlrCloudPhoneDisplay":null,"price":29.9,
        "isMacro":0,"isGuardPlan":1,"isProxy":0,"isBindIp":1,"shiftTime":null})");
}

// The caller passes in the sort value, so a row can give sort the wrong kind, such as text, to
// make exactly one entry unreadable.
Json groupEntry(const char* id, Json sort) {
    return Json{{"createTime", "2024-06-01 09:00:00"},
                {"updateTime", nullptr},
                {"id", id},
                {"name", "直播组"},
                {"userId", "10001"},
                {"parentId", 0},
                {"sort", std::move(sort)},
                {"status", 0},
                {"supplierCode", "baiduyun"},
                {"categoryId", nullptr},
                {"isDefault", 0},
                {"userProducts", nullptr},
                {"userProductCount", 3}};
}

}  // namespace

class EndpointsDevicesTest : public QObject {
    Q_OBJECT

    Account h_;

    // Reads the phone list for the given query. A missing answer body and a null list both yield
    // an empty list, so callers cannot tell them apart.
    QList<DeviceData> phones(QueryParams params = {}) {
        const auto answer = run(device_module::getDevices(std::move(params)));
        return answer.data && answer.data->data ? *answer.data->data : QList<DeviceData>();
    }

    // Looks a group up through getGroups with an id filter and takes the first entry. Returns
    // nullopt when the body, the list or any entry is missing, which is how a deleted group shows
    // up.
    std::optional<GroupData> group(const QString& id) {
        const auto answer = run(device_module::getGroups(query({{"id", id}})));
        if (!answer.data || !answer.data->data || answer.data->data->isEmpty()) return std::nullopt;
        return answer.data->data->first();
    }

  private Q_SLOTS:
    // QtTest calls init before every test function, so each test starts after h_.reset() and does
    // not depend on test order.
    void init() { h_.reset(); }

    // Adds one row per wire case; the test function receives the row's position as index and looks
    // the case up in the same static table.
    void eachRoutineSendsItsRequest_data() { Account::addWireRows(devicesWire()); }
    void eachRoutineSendsItsRequest() {
        QFETCH(int, index);
        h_.checkWire(devicesWire()[std::size_t(index)]);
    }

    // failsAt is the key path that readingFailure reports, such as data[1].name. It is an empty
    // string when the answer is not a JSON object, and - when reading succeeds. entries is the
    // expected list size for readable answers.
    void phoneListReading_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("failsAt");  // "-" when it reads
        QTest::addColumn<int>("entries");      // -1: null list
        QTest::newRow("realistic") << Json{{"msg", "ok"},
                                           {"code", 200},
                                           {"data", {phoneEntry(), phoneEntry()}},
                                           {"total", 2}}
                                   << "-" << 2;
        // With code 500 the list is present but the entries are not kept. With 0 entries the test
        // checks only that the list exists.
        QTest::newRow("code 500 with entries gives an empty list")
            << Json{{"msg", "busy"}, {"code", 500}, {"data", {phoneEntry()}}} << "-" << 0;
        // When the code is 500, even a data value that is not a list causes no reading failure.
        QTest::newRow("code 500, data of another kind") << Json{{"code", 500}, {"data", "x"}} << "-" << 0;
        // A missing data key and an explicit null both leave the list unset, and toJson then
        // writes no data key.
        QTest::newRow("no data") << Json{{"code", 200}} << "-" << -1;
        QTest::newRow("data null") << Json{{"code", 200}, {"data", nullptr}} << "-" << -1;
        QTest::newRow("empty data") << Json{{"code", 200}, {"data", Json::array()}} << "-" << 0;
        // One wrong-kind field in any entry fails the whole reading, and the path names the entry
        // index and the key.
        Json numericName = phoneEntry();
        numericName["name"] = 7;
        QTest::newRow("name a number")
            << Json{{"code", 200}, {"data", {phoneEntry(), numericName}}} << "data[1].name" << 0;
        Json textStatus = phoneEntry();
        textStatus["status"] = "17";
        QTest::newRow("status as text")
            << Json{{"code", 200}, {"data", {textStatus}}} << "data[0].status" << 0;
        // id and price accept any JSON kind, so a numeric id and a text price still read and write
        // back unchanged.
        Json anyKinds = phoneEntry();
        anyKinds["id"] = 100001;
        anyKinds["price"] = "29.9";
        QTest::newRow("any keys take any kind") << Json{{"code", 200}, {"data", {anyKinds}}} << "-" << 1;
        // code must be an integer: 200.0 is a floating value and fails at code, even though it
        // equals 200.
        QTest::newRow("code as a real") << Json{{"code", 200.0}, {"data", Json::array()}} << "code" << 0;
        QTest::newRow("answer not a map") << Json("维护中") << "" << 0;
    }
    // Checks the failure path first and stops unless it is -. For readable answers it checks that
    // data is present both in the read response and in what toJson writes, then the entry count,
    // then an exact round trip of the first entry.
    void phoneListReading() {
        QFETCH(Json, answer);
        QFETCH(QString, failsAt);
        QFETCH(int, entries);
        QCOMPARE(readingFailure<DevicesListResponse>(answer), failsAt);
        if (failsAt != QLatin1String("-")) return;
        const DevicesListResponse response = DevicesListResponse::fromJson(answer);
        QCOMPARE(response.data.has_value(), entries >= 0);
        QCOMPARE(response.toJson().contains("data"), entries >= 0);
        if (entries <= 0) return;
        QCOMPARE(response.data->size(), entries);
        const Json first = answer["data"][0];
        QCOMPARE(response.data->first().toJson().dump(),
                 first.dump());  // 49 keys, same order, values as sent
    }

    // Reading drops the unknown key, yet writing emits all 49 fields, 48 of them null, from
    // createTime to shiftTime, the same order as phoneEntry.
    void phoneWithOnlyAnIdWritesEveryKey() {
        const DeviceData phone = DeviceData::fromJson(Json{{"id", "100001"}, {"unknown", 1}});
        const Json written = phone.toJson();
        QCOMPARE(written.size(), std::size_t(49));
        int nulls = 0;
        for (const auto& [key, value] : written.items()) nulls += value.is_null() ? 1 : 0;
        QCOMPARE(nulls, 48);
        QCOMPARE(written.begin().key(), std::string("createTime"));
        QCOMPARE((--written.end()).key(), std::string("shiftTime"));
    }

    void groupListReading_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("failsAt");
        QTest::addColumn<int>("entries");
        const Json two = {groupEntry("2001", 0), groupEntry("2002", 1)};
        QTest::newRow("realistic")
            << Json{{"total", 2}, {"data", two}, {"rows", nullptr}, {"code", 200}, {"msg", "ok"}} << "-" << 2;
        // Unlike phones, group entries are read whatever the code, here 500.
        QTest::newRow("entries read whatever the code") << Json{{"code", 500}, {"data", two}} << "-" << 2;
        // The second entry has sort as text. Instead of a reading failure, the whole list comes
        // back empty.
        const Json badSecond = {groupEntry("2001", 0), groupEntry("2002", "1")};
        QTest::newRow("one bad entry empties the list")
            << Json{{"total", 2}, {"data", badSecond}, {"code", 200}, {"msg", "ok"}} << "-" << 0;
        // A data object in place of a list also gives an empty list rather than a failure.
        QTest::newRow("data a map empties the list")
            << Json{{"code", 200}, {"data", {{"id", "1"}}}} << "-" << 0;
        QTest::newRow("no data") << Json{{"code", 200}} << "-" << -1;
        // Top-level fields still fail reading: total as text fails at total, and msg as a number
        // fails at msg.
        QTest::newRow("total as text") << Json{{"total", "2"}, {"code", 200}} << "total" << 0;
        QTest::newRow("msg a number") << Json{{"code", 200}, {"msg", 1}} << "msg" << 0;
    }
    void groupListReading() {
        QFETCH(Json, answer);
        QFETCH(QString, failsAt);
        QFETCH(int, entries);
        QCOMPARE(readingFailure<GroupResponse>(answer), failsAt);
        if (failsAt != QLatin1String("-")) return;
        const GroupResponse response = GroupResponse::fromJson(answer);
        QCOMPARE(response.data.has_value(), entries >= 0);
        QCOMPARE(response.code.value(), std::optional<qint64>(answer["code"].get<qint64>()));
        // Every row here that carries total and reads gives it as 2.
        if (answer.contains("total")) QCOMPARE(response.total, std::optional<qint64>(2));
        if (entries <= 0) return;
        QCOMPARE(response.data->size(), entries);
        // The second entry must survive a read and write unchanged, keys and values as built by
        // groupEntry.
        QCOMPARE(response.data->at(1).toJson().dump(), answer["data"][1].dump());
        // The written response starts with total, matching the key order of the realistic row.
        QCOMPARE(response.toJson().begin().key(), std::string("total"));
    }

    // Over HTTP: a transport failure is an error result with its log line; a phone entry of the wrong kind is
    // no transport failure and reaches the caller.
    void failuresBehindTheRoutines() {
        test_support::ScopedExecutableDirectory directory;
        h_.server.script("/api/mobileGroup/list", ScriptedAnswer::drop(), standin::Times::Sticky);
        // The dropped connection leaves the result not completed. It carries an error message and
        // writes an Api Exception line to the log.
        const auto groups = run(device_module::getGroups());
        QVERIFY(!groups.isCompleted());
        QCOMPARE(*groups.message->msg(), QStringLiteral("连接异常"));
        QVERIFY(Account::logText().contains(QStringLiteral("Api Exception")));

        // An answer that arrives intact but has a wrong-kind field is not turned into an error
        // result: JsonKindError propagates out of run.
        Json bad = phoneEntry();
        bad["name"] = 1;
        h_.server.script("/api/userProduct/rewShiftList",
                         ScriptedAnswer::json(Json{{"code", 200}, {"data", {bad}}}));
        QVERIFY_THROWS_EXCEPTION(JsonKindError, run(device_module::getDevices({})));

        // An HTTP 502 status comes back as message code 502 with its own text, not as a thrown
        // error.
        h_.server.script("/api/userProduct/update/sort", ScriptedAnswer::httpStatus(502));
        const auto order = run(device_module::saveDevicesOrder({{QStringLiteral("1"), 1}}));
        QCOMPARE(order.message->code(), std::optional<qint64>(502));
        QCOMPARE(*order.message->msg(), QStringLiteral("无效的请求"));
    }

    // Signs in and checks that the demo data hangs together. It needs at least 200 phones, ids and
    // group ids held as strings, end and now times, and exactly five supplier codes.
    void demoDataFitsThePhoneCache() {
        h_.signIn();
        const QList<DeviceData> all = phones();
        QVERIFY(all.size() >= 200);
        std::set<QString> lines;
        for (const DeviceData& phone : all) {
            QVERIFY(phone.id && phone.id->is_string());
            QVERIFY(phone.groupId && phone.groupId->is_string());
            QVERIFY(phone.endTime && phone.now);
            lines.insert(*phone.supplierCode);
        }
        QCOMPARE(lines, (std::set<QString>{QStringLiteral("aliyun"), QStringLiteral("baiduyun"),
                                           QStringLiteral("huaweiyun"), QStringLiteral("zebyun"),
                                           QStringLiteral("zijieyun")}));
        const auto groups = run(device_module::getGroups());
        QVERIFY(groups.data->data->size() >= 5);
        qint64 counted = 0;
        // userProductCount is held as Json, hence get<qint64>. The sum must equal the phone count,
        // so the group counts leave no phone out.
        for (const GroupData& g : *groups.data->data) counted += g.userProductCount->get<qint64>();
        QCOMPARE(counted, qint64(all.size()));

        const auto maintenance = run(device_module::getMaintenanceDevices());
        // The maintenance answer's data is a raw Json object holding both device lists; only the
        // maintenance list must be non-empty.
        const Json& data = *maintenance.data->data;
        QVERIFY(data.contains("losslessDeviceList") && data.contains("maintenanceDeviceList"));
        QVERIFY(!data["maintenanceDeviceList"].empty());
        QVERIFY(!run(device_module::getExpirationList()).data->data->empty());
    }

    // One chain of steps, each relying on the one before: create a group, find its id by name,
    // move three phones in, rename the group and the phones, reorder, then delete the group.
    void groupsAndNamesChangeOnTheStandIn() {
        h_.signIn();
        QVERIFY(run(device_module::newGroup(QStringLiteral("baiduyun"), QStringLiteral("新分组")))
                    .data->isSuccess());
        const auto groups = run(device_module::getGroups());
        const auto created =
            std::find_if(groups.data->data->begin(), groups.data->data->end(),
                         [](const GroupData& g) { return g.name == QStringLiteral("新分组"); });
        QVERIFY(created != groups.data->data->end());
        // textOf turns the id into text, because ids are held as Json of any kind.
        const QString id = json_kind::textOf(*created->id);

        const QStringList moved = {QStringLiteral("100001"), QStringLiteral("100002"),
                                   QStringLiteral("100004")};
        // After the move, both the group's count and a listing filtered by its id must be 3.
        QVERIFY(run(device_module::moveGroup({moved, id})).data->isSuccess());
        QCOMPARE(group(id)->userProductCount, std::optional<Json>(3));
        QCOMPARE(phones(query({{"groupId", id}})).size(), 3);

        QVERIFY(run(device_module::updateGroupName({id, QStringLiteral("改名分组")})).data->isSuccess());
        QCOMPARE(group(id)->name, std::optional<QString>(QStringLiteral("改名分组")));

        QVERIFY(run(device_module::updateDeviceName({QStringLiteral("100001"), QStringLiteral("我的 云机")}))
                    .data->isSuccess());
        QVERIFY(
            run(device_module::batchRename(
                    {{QStringLiteral("100002"), QStringLiteral("100004")}, QStringLiteral("直播-"), 7, 3}))
                .data->isSuccess());
        // Negative sort values put 100004 and then 100002 ahead of 100001 within the group.
        QVERIFY(run(device_module::saveDevicesOrder(
                        {{QStringLiteral("100004"), -2}, {QStringLiteral("100002"), -1}}))
                    .data->isSuccess());
        // batchRename numbered the ids in the order given. 100002 got 直播-007 (start 7, three
        // digits) and 100004 got 直播-008. After the reorder 100004 lists first, and 100001 keeps
        // the name set by updateDeviceName.
        const QList<DeviceData> inGroup = phones(query({{"groupId", id}}));
        QCOMPARE(inGroup.size(), 3);
        QCOMPARE(inGroup[0].name, std::optional<QString>(QStringLiteral("直播-008")));
        QCOMPARE(inGroup[1].name, std::optional<QString>(QStringLiteral("直播-007")));
        QCOMPARE(inGroup[2].name, std::optional<QString>(QStringLiteral("我的 云机")));

        // Deleting the group moves its phones to group 2001, and a later lookup by its id finds
        // nothing.
        QVERIFY(run(device_module::deleteGroup(id)).data->isSuccess());
        QVERIFY(!group(id));
        for (const DeviceData& phone : phones()) {
            if (moved.contains(json_kind::textOf(*phone.id)))
                QCOMPARE(json_kind::textOf(*phone.groupId), QStringLiteral("2001"));
        }
        // The server refuses to delete group 2001: the call completes, but the body reports
        // failure with its message.
        const auto refused = run(device_module::deleteGroup(QStringLiteral("2001")));
        QVERIFY(refused.isCompleted() && !refused.data->isSuccess());
        QCOMPARE(*refused.data->msg, QStringLiteral("默认分组不能删除"));
    }
};

// QTEST_MAIN supplies main for this test object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(EndpointsDevicesTest)
#include "endpoints_devices_test.moc"
