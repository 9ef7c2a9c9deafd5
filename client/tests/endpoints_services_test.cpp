/*
 * Checks the proxy, guard-plan, notice, coupon, activity, upgrade and app routines against a local
 * recording server driven through an Account. Two static WireCase tables pair each call with the
 * method, path, query and body it must send. A data slot hands a table to Account::addWireRows,
 * and the matching test slot fetches one row by index and passes it to Account::checkWire. The
 * remaining slots run whole flows against the server's state: checking, saving, binding and
 * unbinding a proxy; saving and listing a plan; and reading notices. init resets and signs in
 * before every test function, so no test relies on what an earlier one left behind.
 */
#include "commons/network/request/utils/notice_module.h"
#include "commons/network/request/utils/proxy_module.h"
#include "support/test_client.h"

using namespace test_client;
using standin::ScriptedAnswer;

// Lets Json be a QTest data column, as noticeReading_data needs for its scripted answers.
Q_DECLARE_METATYPE(Json)

namespace {

// Device id that every expected body and the bind/unbind flow refer to, so changing it means
// changing those bodies as well.
const QString kPhone = QStringLiteral("100004");

// Builds one proxy row on port 1080 with a fixed account, password and socks5 protocol; the
// default address is the one the expected bodies and the flow test's host search rely on.
ProxyEntry entry(const char* address = "10.8.0.21") {
    return {QString::fromLatin1(address), 1080, QStringLiteral("user"), QStringLiteral("pw-secret-9"),
            QStringLiteral("socks5")};
}

// With timed false, the expected bodies show toJson writing isKeepAlive as 1, isTimedReboot as 0,
// id as null and no cycle fields; with timed true, isTimedReboot becomes 1 and cycleCount, hours,
// minutes and seconds appear.
DaemonPlanBody plan(bool timed) {
    DaemonPlanBody body;
    body.isKeepAlive = true;
    body.userProductIds = {kPhone};
    // The four values land in the body as cycleCount 3, hours 1, minutes "30" and seconds 0;
    // minutes stays text on the wire, exactly as it is given here.
    if (timed) body.timedReboot = DaemonPlanBody::TimedReboot{Json(3), Json(1), Json("30"), Json(0)};
    body.targetApps = {{QStringLiteral("com.example.live"), QStringLiteral("直播助手")}};
    return body;
}

// Each row reads as name, call, method, path, expected query and expected body. The table is
// static so that the data slot and the test slot index the very same rows.
const std::vector<WireCase>& proxyWire() {
    static const std::vector<WireCase> table = {
        {"getAgentServices sends every filter and port null",
         [] { run(device_module::getAgentServices(1, 10)); }, "POST", "/api/proxyServices/ipList", "",
         R"({"pageNum":1,"pageSize":10,"status":null,"host":null,"port":null,"cloudPhoneId":null,"name":null,"remark":null})"},
        {"getAgentServices with filters",
         [] {
             // The arguments after page and size are cloudPhoneId, host, port, remark and status,
             // as the expected body shows; the nullopt port is still sent as null rather than left
             // out.
             run(device_module::getAgentServices(2, 20, QStringLiteral("100001"), QStringLiteral("10.8"),
                                                 std::nullopt, QStringLiteral("华东"), Json(1)));
         },
         "POST", "/api/proxyServices/ipList", "",
         R"({"pageNum":2,"pageSize":20,"status":1,"host":"10.8","port":null,"cloudPhoneId":"100001","name":null,"remark":"华东"})"},
        {"getDevicesAgentDetails",
         [] {
             // The arguments are cloudPhoneId, name, page number, page size and proxyId; the
             // absent cloudPhoneId goes out as null.
             run(device_module::getDevicesAgentDetails(std::nullopt, QStringLiteral("百度"), 1, 10,
                                                       QStringLiteral("8001")));
         },
         "POST", "/api/proxyServices/bindingDetails", "",
         R"({"pageNum":1,"pageSize":10,"proxyId":"8001","cloudPhoneId":null,"name":"百度"})"},
        {"getAgentServicesTypeDict", [] { run(device_module::getAgentServicesTypeDict()); }, "GET",
         "/api/proxyServices/proxyTypeAgreementDictionaries", "", ""},
        {"checkAgentServices sends an array", [] { run(device_module::checkAgentServices({entry()})); },
         "POST", "/api/proxyServices/batchCheckAddress", "",
         R"([{"proxyAddress":"10.8.0.21","proxyPort":1080,"proxyAccount":"user","proxyPassword":"pw-secret-9","protocol":"socks5"}])"},
        {"saveAgentServices sends the checked entries",
         [] {
             // Saving takes the entries exactly as the check answered them, so the row adds a code
             // field to show that extra keys are passed through after the proxy fields.
             Json checked = Json::array({entry().toJson()});
             checked[0]["code"] = 1;
             run(device_module::saveAgentServices(checked));
         },
         "POST", "/api/proxyServices/batchAddProxyServices", "",
         R"([{"proxyAddress":"10.8.0.21","proxyPort":1080,"proxyAccount":"user","proxyPassword":"pw-secret-9","protocol":"socks5","code":1}])"},
        {"setDevicesAgentServices",
         [] {
             // The Json argument is sent as the body unchanged.
             run(device_module::setDevicesAgentServices(Json{{"list", {"100004"}}, {"proxyIds", {"8002"}}}));
         },
         "POST", "/api/proxyServices/addBindIp", "", R"({"list":["100004"],"proxyIds":["8002"]})"},
        {"removeDevicesAgentServices with proxies only",
         [] {
             // With only proxy ids given, the device list is sent as null. Calls with neither list
             // filled never reach the wire, as unbindGuard checks.
             run(device_module::removeDevicesAgentServices(std::nullopt,
                                                           QStringList{QStringLiteral("8001")}));
         },
         "POST", "/api/proxyServices/delBindIp", "", R"({"proxyIds":["8001"],"list":null})"},
        {"removeAgentServices", [] { run(device_module::removeAgentServices({QStringLiteral("8002")})); },
         "POST", "/api/proxyServices/deleteBatchProxy", "", R"({"proxyIds":["8002"]})"},
        {"setAgentServiceRemark",
         [] { run(device_module::setAgentServiceRemark(QStringLiteral("8001"), QStringLiteral("华南"))); },
         "POST", "/api/proxyServices/editRemark", "", R"({"proxyId":"8001","remark":"华南"})"},
        {"getDaemonPlans", [] { run(device_module::getDaemonPlans()); }, "GET",
         "/api/guardPlan/getUserGuardPlanList", "", ""},
        {"saveDaemonPlan without the timed part",
         [] { run(device_module::saveDaemonPlan(plan(false).toJson())); }, "POST",
         "/api/guardPlan/addAndUpdatePlan", "",
         R"({"id":null,"isKeepAlive":1,"isTimedReboot":0,"userProductIds":["100004"],"targetApps":[{"packageName":"com.example.live","appName":"直播助手"}]})"},
        {"saveDaemonPlan with the timed part",
         [] { run(device_module::saveDaemonPlan(plan(true).toJson())); }, "POST",
         "/api/guardPlan/addAndUpdatePlan", "",
         R"({"id":null,"isKeepAlive":1,"isTimedReboot":1,"userProductIds":["100004"],"cycleCount":3,"hours":1,"minutes":"30","seconds":0,"targetApps":[{"packageName":"com.example.live","appName":"直播助手"}]})"},
        {"renameDaemonPlan",
         [] {
             run(device_module::renameDaemonPlan(Json{{"id", "9001"}, {"planName", "夜间"}}));
         },
         "POST", "/api/guardPlan/updateGuardPlanName", "", R"({"id":"9001","planName":"夜间"})"},
        {"removeDaemonPlan",
         [] {
             // Takes query pairs rather than a body, so this GET carries planId=9001 and no body
             // at all.
             run(device_module::removeDaemonPlan({{QStringLiteral("planId"), QStringLiteral("9001")}}));
         },
         "GET", "/api/guardPlan/deleteGuardPlan", "planId=9001", ""},
        {"getDaemonPlanDevices",
         [] { run(device_module::getDaemonPlanDevices(1, 10, QStringLiteral("9001"))); }, "GET",
         "/api/guardPlan/getGuardPlanDevicePage", "planId=9001&pageNum=1&pageSize=10", ""},
        {"getDaemonPlanExecutionLogs",
         [] { run(device_module::getDaemonPlanExecutionLogs(1, 10, QStringLiteral("9001"))); }, "GET",
         "/api/guardPlan/getGuardPlanLogPage", "planId=9001&pageNum=1&pageSize=10", ""},
        {"getDaemonPlanExecutionLogDetails",
         [] {
             // The record is passed through as given, and the empty productCode is sent as given
             // rather than dropped.
             run(device_module::getDaemonPlanExecutionLogDetails(
                 Json{{"logId", "9101"}, {"productCode", ""}, {"operationType", 1}}));
         },
         "POST", "/api/guardPlan/getGuardPlanLogDetailList", "",
         R"({"logId":"9101","productCode":"","operationType":1})"},
        {"deleteExecutionLogs",
         [] {
             run(device_module::deleteExecutionLogs(Json{{"guardPlanLogIds", {"9101"}}}));
         },
         "POST", "/api/guardPlan/deleteLogs", "", R"({"guardPlanLogIds":["9101"]})"},
    };
    // Same static object on every call, so an index taken in a data slot stays valid in its test
    // slot.
    return table;
}

// Rows worth noticing: the roll list sends no query, the coupon list sends a fixed isEndTime 0 and
// useStatus 0, the activity list and the upgrade check send an empty object rather than no body,
// and an absent upgrade category is sent as null.
const std::vector<WireCase>& noticeWire() {
    static const std::vector<WireCase> table = {
        {"noticeList", [] { run(device_module::noticeList(2)); }, "POST", "/api/userNotice/list", "",
         R"({"type":2})"},
        {"getAnnouncementDetail", [] { run(device_module::getAnnouncementDetail(QStringLiteral("6001"))); },
         "GET", "/api/userNotice/getNotice", "id=6001", ""},
        {"getNoticeAllRead", [] { run(device_module::getNoticeAllRead()); }, "GET",
         "/api/userNotice/statistics", "", ""},
        {"getAnnouncementList has no query", [] { run(device_module::getAnnouncementList()); }, "GET",
         "/api/userNotice/rollList", "", ""},
        {"getCouponList", [] { run(device_module::getCouponList()); }, "POST",
         "/api/coupon/alert/settings/list", "", R"({"isEndTime":0,"useStatus":0})"},
        {"getActivityList sends an empty object", [] { run(device_module::getActivityList()); }, "POST",
         "/api/sys/activity/v2/queryPictureList", "", "{}"},
        {"getActivityInfo", [] { run(device_module::getActivityInfo(QStringLiteral("summer2024"))); }, "POST",
         "/api/sys/activity/v2/queryActivityV2List", "", R"({"activityCode":"summer2024"})"},
        {"getDeviceUpgrade sends an empty object", [] { run(device_module::getDeviceUpgrade()); }, "POST",
         "/api/sys/upgrade/v2/checkUpgrade", "", "{}"},
        {"getDeviceUpgradeInfo without category", [] { run(device_module::getDeviceUpgradeInfo({kPhone})); },
         "POST", "/api/sys/upgrade/v2/queryUpgradeConfigAppUsage", "",
         R"({"userProductIds":["100004"],"upgradeCategoryId":null})"},
        {"setDeviceUpgrade", [] { run(device_module::setDeviceUpgrade({kPhone}, QStringLiteral("u-12"))); },
         "POST", "/api/order/batch/upgradeV2", "",
         R"({"userProductIds":["100004"],"upgradeCategoryId":"u-12"})"},
        {"getDeviceUpgradeHistory", [] { run(device_module::getDeviceUpgradeHistory(2, 10)); }, "POST",
         "/api/sys/upgrade/v2/queryVeverAverorLog", "", R"({"pageNum":2,"pageSize":10})"},
        {"getAppInstallListTaskId", [] { run(device_module::getAppInstallListTaskId({kPhone})); }, "POST",
         "/api/cloudDisk/executeGainPackageName", "", R"({"userProductIds":["100004"]})"},
        {"getAppInstallPackageName",
         [] { run(device_module::getAppInstallPackageName(Json{"task-100004"})); }, "POST",
         "/api/cloudDisk/packageTaskList", "", R"({"taskIds":["task-100004"]})"},
        {"executeOperatingAppList",
         [] {
             // The three arguments become packageName, operateType and cloudPhoneIds, with both
             // lists sent as arrays.
             run(device_module::executeOperatingAppList({QStringLiteral("com.example.live")},
                                                        QStringLiteral("restart"),
                                                        {QStringLiteral("bdy-c879c8c292")}));
         },
         "POST", "/api/cloudDisk/operatingApplication", "",
         R"({"packageName":["com.example.live"],"operateType":"restart","cloudPhoneIds":["bdy-c879c8c292"]})"},
    };
    return table;
}

// A notice in the shape the notice list returns, with id as text and couponId null; noticeReading
// uses it as is and, with a numeric id, as an answer that must fail.
Json notice() {
    return Json{{"id", "6001"},
                {"couponId", nullptr},
                {"title", "维护"},
                {"subtitle", "今晚"},
                {"type", 2},
                {"isRead", 0},
                {"createTime", "2024-06-25 10:00:00"}};
}

}  // namespace

// Every slot talks to the server through the Account member, which init resets and signs in before
// each test function.
class EndpointsServicesTest : public QObject {
    Q_OBJECT

    Account h_;
    test_support::ScopedExecutableDirectory directory_;

  private Q_SLOTS:
    // Reset comes before sign-in so each test function starts from a fresh signed-in Account;
    // swapping the two would sign in on state that is then thrown away.
    void init() {
        h_.reset();
        h_.signIn();
    }

    // Account::addWireRows adds the int column named index that the test slot fetches below.
    void proxyAndPlanRoutinesSendTheirRequests_data() { Account::addWireRows(proxyWire()); }
    void proxyAndPlanRoutinesSendTheirRequests() {
        QFETCH(int, index);
        // The index is cast to size_t for vector lookup; it points into the same static table the
        // rows came from.
        h_.checkWire(proxyWire()[std::size_t(index)]);
    }

    void noticeRoutinesSendTheirRequests_data() { Account::addWireRows(noticeWire()); }
    void noticeRoutinesSendTheirRequests() {
        QFETCH(int, index);
        h_.checkWire(noticeWire()[std::size_t(index)]);
    }

    // Three rows in which neither list has an entry: both absent, an empty proxy list with the
    // device list absent, and both empty. Each must be refused in the same way.
    void unbindGuard_data() {
        QTest::addColumn<std::optional<QStringList>>("list");
        QTest::addColumn<std::optional<QStringList>>("proxyIds");
        QTest::newRow("both null") << std::optional<QStringList>() << std::optional<QStringList>();
        QTest::newRow("empty proxies, null list")
            << std::optional<QStringList>() << std::optional<QStringList>(QStringList());
        QTest::newRow("both empty") << std::optional<QStringList>(QStringList())
                                    << std::optional<QStringList>(QStringList());
    }
    // The recorder is cleared first so the emptiness check below covers only this call. Each row
    // must give an error status, code -1, the fixed refusal message and an "Api Exception" log
    // line, without any request being sent.
    void unbindGuard() {
        QFETCH(std::optional<QStringList>, list);
        QFETCH(std::optional<QStringList>, proxyIds);
        h_.server.recorder().clear();
        const auto result = run(device_module::removeDevicesAgentServices(list, proxyIds));
        QVERIFY(result.status == Status::error);
        QCOMPARE(result.message->code(), std::optional<qint64>(-1));
        QCOMPARE(result.message->msg(), std::optional<QString>(QStringLiteral("解绑代理和解绑设备不能为空")));
        QVERIFY(h_.server.recorder().requests().empty());
        QVERIFY(Account::logText().contains(QStringLiteral("Api Exception")));
    }

    // Full proxy flow. Check two entries, keep those answered with code 1 (exactly one of the two
    // must be usable), save it, find it by host with a total of 1, bind the phone by the proxy's
    // id, see the phone in the binding details, unbind by device list alone, and see the details
    // empty afterwards.
    void proxyAddedCanBeBoundAndUnbound() {
        const auto checked = run(device_module::checkAgentServices({entry(), entry("10.255.255.1")}));
        Json usable = Json::array();
        for (const Json& line : *checked.data->data) {
            if (line["code"] == 1) usable.push_back(line);
        }
        QCOMPARE(usable.size(), std::size_t(1));
        QVERIFY(run(device_module::saveAgentServices(usable)).data->isSuccess());
        const auto list =
            run(device_module::getAgentServices(1, 10, std::nullopt, QStringLiteral("10.8.0.21")));
        QCOMPARE(list.data->total, std::optional<qint64>(1));
        // The server returns the id as JSON text; get<std::string> would throw on any other kind,
        // and the same text is then used for both binding and the details lookup.
        const std::string proxyId = list.data->data->at(0)["id"].get<std::string>();
        QVERIFY(
            run(device_module::setDevicesAgentServices(Json{{"list", {"100004"}}, {"proxyIds", {proxyId}}}))
                .data->isSuccess());
        const auto bound = run(device_module::getDevicesAgentDetails(std::nullopt, std::nullopt, 1, 10,
                                                                     QString::fromStdString(proxyId)));
        QCOMPARE(bound.data->data->at(0)["userProductId"], Json("100004"));
        // Only the device list is passed, so the proxy list takes its default; this must be
        // accepted, unlike the unbindGuard rows.
        QVERIFY(run(device_module::removeDevicesAgentServices(QStringList{kPhone})).data->isSuccess());
        const auto after = run(device_module::getDevicesAgentDetails(std::nullopt, std::nullopt, 1, 10,
                                                                     QString::fromStdString(proxyId)));
        QVERIFY(after.data->data->empty());
    }

    // The check path answers HTTP 500, and neither the error message nor the whole log may contain
    // the password that entry() carries in its request body.
    void proxyPasswordNeverReachesTheLog() {
        h_.server.script("/api/proxyServices/batchCheckAddress", ScriptedAnswer::httpStatus(500));
        const auto result = run(device_module::checkAgentServices({entry()}));
        QVERIFY(result.status == Status::error);
        QVERIFY(!result.message->toString().contains(QStringLiteral("pw-secret-9")));
        QVERIFY(!Account::logText().contains(QStringLiteral("pw-secret-9")));
    }

    // The plan just saved is expected to be the last one listed, carrying the cycle count of 3 and
    // the device list set by plan(true).
    void planSavedIsListed() {
        QVERIFY(run(device_module::saveDaemonPlan(plan(true).toJson())).data->isSuccess());
        const auto plans = run(device_module::getDaemonPlans());
        const Json last = plans.data->data->back();
        QCOMPARE(last["cycleCount"], Json(3));
        QCOMPARE(last["userProductIds"], Json({"100004"}));
    }

    // answer is what the notice list returns, reads says whether noticeList parses it at all, and
    // entries is the expected list size. A top-level string, or a single notice whose id is a
    // number, fails the whole answer; a missing data key gives a null list and an empty array
    // gives an empty one.
    void noticeReading_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("entries");  // -1: null list
        QTest::newRow("realistic") << Json{{"msg", "ok"}, {"code", 200}, {"data", {notice()}}} << true << 1;
        QTest::newRow("without data the list is null") << Json{{"msg", "ok"}, {"code", 200}} << true << -1;
        QTest::newRow("empty array gives an empty list")
            << Json{{"code", 200}, {"data", Json::array()}} << true << 0;
        Json numeric = notice();
        numeric["id"] = 6001;
        QTest::newRow("numeric id fails the answer")
            << Json{{"code", 200}, {"data", {numeric}}} << false << 0;
        QTest::newRow("not a map") << Json("text") << false << 0;
    }
    // The answer is scripted, probed with failureOf, then scripted again before the call that
    // reads the result; rows that must fail stop after the probe.
    void noticeReading() {
        QFETCH(Json, answer);
        QFETCH(bool, reads);
        QFETCH(int, entries);
        h_.server.script("/api/userNotice/list", ScriptedAnswer::json(answer));
        const auto failure = test_support::failureOf(device_module::noticeList(2));
        QCOMPARE(!failure.has_value(), reads);
        if (!reads) return;
        h_.server.script("/api/userNotice/list", ScriptedAnswer::json(answer));
        const auto result = run(device_module::noticeList(2));
        // -1 stands for a null list, so this one comparison covers the missing, empty and
        // one-entry cases.
        QCOMPARE(result.data->data ? int(result.data->data->size()) : -1, entries);
        // For the realistic row, the re-serialised answer must match the scripted one as text, so
        // every field, the null couponId included, comes back out unchanged.
        if (entries == 1) QCOMPARE(result.data->toJson().dump(), answer.dump());
    }

    // Fetching a notice's detail must lower the unread count that getNoticeAllRead returns by
    // exactly one. This relies on notice 6001 being unread after init's reset.
    void readingANoticeLowersTheUnreadCount() {
        const auto before = run(device_module::getNoticeAllRead()).data->data->get<int>();
        run(device_module::getAnnouncementDetail(QStringLiteral("6001")));
        QCOMPARE(run(device_module::getNoticeAllRead()).data->data->get<int>(), before - 1);
    }
};

// Runs the test object without a GUI; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(EndpointsServicesTest)
#include "endpoints_services_test.moc"
