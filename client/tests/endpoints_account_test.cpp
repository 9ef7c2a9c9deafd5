/*
 * Checks the account routines of user_module against the scripted server. A table of wire cases
 * pins the method, path, raw query and JSON body each routine sends, while data-driven tests pin
 * how the user-record and release readers treat odd answers. Further tests cover transport
 * failures by result kind, service refusals answered as completed results, and flows that change
 * the server's state. Each case runs a routine with run and then inspects either the recorded
 * request or the parsed result. init resets the Account harness before every test, so sign-in,
 * tokens and server state start afresh each time.
 */
#include "commons/network/request/utils/user_module.h"
#include "support/test_client.h"

#include <map>

using namespace test_client;
using standin::ScriptedAnswer;
using standin::Times;

// Registers Json and optional<qint64> with the meta-type system so they can be QTest data columns.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Shared inputs for the wire table; kToken and kCaptcha reappear as captchaToken and captchaCode
// in the expected queries.
const QString kMobile = QStringLiteral("13800138000");
const QString kToken = QStringLiteral("tk-7f3a");
const QString kCaptcha = QStringLiteral("ab12");

// Each row holds a name, a call to make, then the expected method, path, raw query and JSON body,
// with empty text for no query or no body. Neighbouring rows show how one argument switches path
// and encoding, e.g. smsLogin with type 1 posts JSON to /api/emailLogin while type 0 sends a form
// query to /api/smsLogin/v2.
const std::vector<WireCase>& accountWire() {
    static const std::vector<WireCase> table = {
        {"login with device token",
         [] {
             // The password p@ss w shows the form encoding: @ becomes %40 and the space becomes a
             // plus.
             run(user_module::login({QStringLiteral("dev-1"), kMobile, QStringLiteral("p@ss w")}));
         },
         "POST", "/api/login/v2", "deviceToken=dev-1&mobile=13800138000&password=p%40ss+w", ""},
        {"login without device token",
         [] {
             // A missing device token drops the deviceToken key entirely rather than sending it
             // empty.
             run(user_module::login({std::nullopt, kMobile, QStringLiteral("pw")}));
         },
         "POST", "/api/login/v2", "mobile=13800138000&password=pw", ""},
        {"smsLogin by e-mail",
         [] { run(user_module::smsLogin(QStringLiteral("a@b.cn"), QStringLiteral("123456"), 1)); }, "POST",
         "/api/emailLogin", "", R"({"mobile":"a@b.cn","code":"123456"})"},
        {"smsLogin by SMS", [] { run(user_module::smsLogin(kMobile, QStringLiteral("123456"), 0)); }, "POST",
         "/api/smsLogin/v2", "mobile=13800138000&code=123456", ""},
        {"register with invitation",
         [] {
             // Fields go out in the order code, invitationCode, mobile, password, inviterType,
             // whatever the struct order.
             run(user_module::register_(
                 {QStringLiteral("123456"), QStringLiteral("INV9"), kMobile, QStringLiteral("Pw1"), 2}));
         },
         "POST", "/api/register/v2",
         "code=123456&invitationCode=INV9&mobile=13800138000&password=Pw1&inviterType=2", ""},
        {"register, empty invitation and no inviter type",
         [] {
             // An empty invitation code and an absent inviter type are both left out of the query.
             run(user_module::register_(
                 {QStringLiteral("123456"), QString(), kMobile, QStringLiteral("Pw1"), std::nullopt}));
         },
         "POST", "/api/register/v2", "code=123456&mobile=13800138000&password=Pw1", ""},
        {"smsLoginCode with captcha", [] { run(user_module::smsLoginCode(kMobile, kCaptcha, kToken)); },
         "GET", "/api/public/sms/send/login/v4", "mobile=13800138000&captchaToken=tk-7f3a&captchaCode=ab12",
         ""},
        {"smsLoginCode, token without code",
         [] { run(user_module::smsLoginCode(kMobile, QString(), kToken)); }, "GET",
         "/api/public/sms/send/login/v4", "mobile=13800138000", ""},
        {"refreshSmsCaptchaImage", [] { run(user_module::refreshSmsCaptchaImage()); }, "GET",
         "/api/sms/captchaImage", "", ""},
        {"getRegisterCode", [] { run(user_module::getRegisterCode(kMobile, kCaptcha, kToken)); }, "POST",
         "/api/public/sms/send/registerV1", "mobile=13800138000&captchaToken=tk-7f3a&captchaCode=ab12", ""},
        {"verification by e-mail",
         [] { run(user_module::verification(1, kMobile, QStringLiteral("123456"))); }, "POST",
         "/api/loginEmailCheck", "mobile=13800138000&code=123456", ""},
        {"verification by SMS", [] { run(user_module::verification(0, kMobile, QStringLiteral("123456"))); },
         "POST", "/api/newDevice/smsLogin", "mobile=13800138000&code=123456", ""},
        {"getVerificationCode by e-mail",
         [] {
             // E-mail variant: the query carries mobile, then the encoded address a%40b.cn, then
             // captcha token and code.
             run(user_module::getVerificationCode(1, kCaptcha, kToken, QStringLiteral("a@b.cn"), kMobile));
         },
         "GET", "/api/public/email/send/thirdLoginV1",
         "mobile=13800138000&email=a%40b.cn&captchaToken=tk-7f3a&captchaCode=ab12", ""},
        {"getVerificationCode by SMS, no captcha",
         [] {
             // Empty captcha token and code are left out, and the SMS variant sends no address at
             // all, so only mobile remains.
             run(user_module::getVerificationCode(0, QString(), QString(), QStringLiteral("a@b.cn"),
                                                  kMobile));
         },
         "GET", "/api/public/mobile/newDeviceV1", "mobile=13800138000", ""},
        {"resetPsw by e-mail",
         [] {
             // In the e-mail variant the address still goes out under the key mobile in the JSON
             // body.
             run(user_module::resetPsw(QStringLiteral("123456"), QStringLiteral("a@b.cn"),
                                       QStringLiteral("New1pass"), 1));
         },
         "POST", "/api/user/email/reset/pwd", "",
         R"({"mobile":"a@b.cn","code":"123456","password":"New1pass"})"},
        {"resetPsw by SMS",
         [] { run(user_module::resetPsw(QStringLiteral("123456"), kMobile, QStringLiteral("New1pass"), 0)); },
         "POST", "/api/user/recoverPwd", "",
         R"({"mobile":"13800138000","code":"123456","password":"New1pass"})"},
        {"getResetCode", [] { run(user_module::getResetCode(kMobile, kCaptcha, kToken)); }, "GET",
         "/api/public/reset/pwd/codeV1", "mobile=13800138000&captchaToken=tk-7f3a&captchaCode=ab12", ""},
        {"resetPw by e-mail",
         [] {
             // Same argument struct for both transports: the e-mail variant posts JSON, the SMS
             // variant below posts a form query to another path.
             run(user_module::resetPw({QStringLiteral("123456"), QStringLiteral("New1pass")}, 1));
         },
         "POST", "/api/user/email/update/pwd", "", R"({"code":"123456","password":"New1pass"})"},
        {"resetPw by SMS",
         [] {
             run(user_module::resetPw({QStringLiteral("123456"), QStringLiteral("New1pass")}, 0));
         },
         "POST", "/api/user/resetPwd", "code=123456&password=New1pass", ""},
        {"getForgetCode by e-mail", [] { run(user_module::getForgetCode(1, kMobile, kToken, kCaptcha)); },
         "GET", "/api/update/pwd/email/codeV1", "captchaToken=tk-7f3a&captchaCode=ab12", ""},
        {"getForgetCode by e-mail, no captcha",
         [] { run(user_module::getForgetCode(1, kMobile, QString(), QString())); }, "GET",
         "/api/update/pwd/email/codeV1", "", ""},
        {"getForgetCode by SMS", [] { run(user_module::getForgetCode(0, kMobile, kToken, kCaptcha)); },
         "POST", "/api/user/sms/send/resetV1", "mobile=13800138000&captchaToken=tk-7f3a&captchaCode=ab12",
         ""},
        {"bindNewEmail",
         [] {
             // JSON key order is code, email, unbindCode, the same body the dialog test sees from
             // BindEmailDialog.
             run(user_module::bindNewEmail(QStringLiteral("123456"), QStringLiteral("a@b.cn"),
                                           QStringLiteral("ub-1")));
         },
         "POST", "/api/user/email/binding", "", R"({"code":"123456","email":"a@b.cn","unbindCode":"ub-1"})"},
        {"getEmailBindCode to unbind, no address",
         [] { run(user_module::getEmailBindCode(1, kCaptcha, kToken)); }, "GET", "/api/email/unbind/codeV1",
         "email&captchaToken=tk-7f3a&captchaCode=ab12", ""},
        {"getEmailBindCode to bind",
         [] { run(user_module::getEmailBindCode(0, QString(), QString(), QStringLiteral("a@b.cn"))); }, "GET",
         "/api/email/binding/codeV1", "email=a%40b.cn", ""},
        {"checkOldEmail", [] { run(user_module::checkOldEmail(QStringLiteral("123456"))); }, "POST",
         "/api/user/email/unbind/check", "", R"({"code":"123456"})"},
        {"removeTrustDevice keeps the double slash",
         [] { run(user_module::removeTrustDevice(QStringLiteral("31"))); }, "POST",
         "/api//user/login/device/remove", "", R"({"id":"31"})"},
        {"realNameAuth",
         [] { run(user_module::realNameAuth(QStringLiteral("张三"), QStringLiteral("11010519491231002X"))); },
         "POST", "/api/user/realName", "", R"({"realName":"张三","idCard":"11010519491231002X"})"},
        {"modifySecurityCode",
         [] { run(user_module::modifySecurityCode(1, QStringLiteral("123456"), QStringLiteral("246810"))); },
         "POST", "/api/user/securityCode", "", R"({"codeType":1,"securityCode":"246810","code":"123456"})"},
        {"getMobileSecurityCode by e-mail",
         [] { run(user_module::getMobileSecurityCode(1, kCaptcha, kToken)); }, "GET",
         "/api/email/securityCodeV1", "captchaToken=tk-7f3a&captchaCode=ab12", ""},
        {"getMobileSecurityCode by SMS, no captcha",
         [] { run(user_module::getMobileSecurityCode(0, QString(), QString())); }, "GET",
         "/api/mobile/securityCodeV1", "", ""},
        {"setVerification 5 sends 1", [] { run(user_module::setVerification(5, QStringLiteral("123456"))); },
         "POST", "/api/user/second/verify/status", "", R"({"secondVerifyStatus":1,"code":"123456"})"},
        {"setVerification 0 sends 0", [] { run(user_module::setVerification(0, QStringLiteral("123456"))); },
         "POST", "/api/user/second/verify/status", "", R"({"secondVerifyStatus":0,"code":"123456"})"},
        {"getSetVerificationCode e-mail, on",
         [] { run(user_module::getSetVerificationCode(1, 1, kCaptcha, kToken)); }, "GET",
         "/api/email/second/verify/close/codeV1", "captchaToken=tk-7f3a&captchaCode=ab12", ""},
        {"getSetVerificationCode e-mail, off",
         [] { run(user_module::getSetVerificationCode(1, 0, kCaptcha, kToken)); }, "GET",
         "/api/email/second/verify/open/codeV1", "captchaToken=tk-7f3a&captchaCode=ab12", ""},
        {"getSetVerificationCode SMS, on",
         [] { run(user_module::getSetVerificationCode(0, 2, QString(), QString())); }, "GET",
         "/api/sms/second/verify/close/codeV1", "", ""},
        {"getSetVerificationCode SMS, off",
         [] { run(user_module::getSetVerificationCode(0, 0, QString(), QString())); }, "GET",
         "/api/sms/second/verify/open/codeV1", "", ""},
        {"userInfo", [] { run(user_module::userInfo()); }, "GET", "/api/user/info", "", ""},
        {"logout", [] { run(user_module::logout()); }, "GET", "/api/logout", "", ""},
        {"getUserClientList asks for page 1 of 10", [] { run(user_module::getUserClientList()); }, "GET",
         "/api/user/login/device/page", "pageNum=1&pageSize=10", ""},
        {"getClientLoginHistory", [] { run(user_module::getClientLoginHistory(QStringLiteral("31"))); },
         "GET", "/api/user/login/device/detail/page", "uldId=31&pageNum=1&pageSize=10", ""},
        {"getLogEventsData, no filter",
         [] {
             // With no filter every filter key still appears in the query, bare and without a
             // value, after pageNum and pageSize.
             run(user_module::getLogEventsData(2, 10, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt));
         },
         "GET", "/api/user/login/info/page",
         "pageNum=2&pageSize=10&loginType&ipAddr&os&mac&startTime&endTime", ""},
        {"getLogEventsData, every filter",
         [] {
             // Arguments come as end time, IP, login type, MAC, OS and start time, yet the query
             // order is loginType, ipAddr, os, mac, startTime, endTime; colons become %3A and
             // spaces a plus.
             run(user_module::getLogEventsData(1, 10, QStringLiteral("2024-05-31 23:59:59"),
                                               QStringLiteral("113.88.12.34"), 2, QStringLiteral("00-1A"),
                                               QStringLiteral("Windows 10"),
                                               QStringLiteral("2024-05-01 00:00:00")));
         },
         "GET", "/api/user/login/info/page",
         "pageNum=1&pageSize=10&loginType=2&ipAddr=113.88.12.34&os=Windows+10&mac=00-1A&startTime=2024-05-01+"
         "00%3A00%3A00"
         "&endTime=2024-05-31+23%3A59%3A59",
         ""},
        {"getHelpContent", [] { run(user_module::getHelpContent()); }, "GET", "/api/help/get/helpContent",
         "type=1", ""},
        {"getPcUpgradeInfo", [] { run(user_module::getPcUpgradeInfo()); }, "GET", "/api/getVersion",
         "packageType=3&code=pc", ""},
    };
    // The table is a function-local static built once, so the row indices handed out by
    // addWireRows stay valid in every test function.
    return table;
}

// Turns a text literal into a Json value for data rows and expected results.
Json parse(const char* text) {
    return Json::parse(text);
}

// A realistic user record with 23 keys in the reading order the record writes them back, so dump()
// comparisons line up; id is text and gender an integer, which the bad-kind rows turn around.
const char* const kUserRecord = R"({"id":"10001","userNo":"TLR10001","createTime":"2023-11-02 10:21:36",
    "updateTime":"2024-05-28 18:02:11","userName":"demo","userIcon":"img.example/u.png","mobile":"13800138000",
    "userNick":"演示账号","email":"demo@tellura.example","birthday":"1990-01-01","address":"深圳","gender":1,"inviter":7,
    "wechat":"wx","qq":"10000","weibo":"wb","status":0,"redEnvelope":3,"coupons":2,"integral":"15","isCheckEmail":1,
    "secondVerifyStatus":0,"realNameAuthStatus":1})";

}  // namespace

// Tests run on an Account harness that holds the scripted server and the session token, reset
// before each test.
class EndpointsAccountTest : public QObject {
    Q_OBJECT

    Account h_;

  private Q_SLOTS:
    void init() { h_.reset(); }

    // Adds one row per wire case with an index column; the test function looks the case up again
    // by that index.
    void eachRoutineSendsItsRequest_data() { Account::addWireRows(accountWire()); }
    void eachRoutineSendsItsRequest() {
        QFETCH(int, index);
        // checkWire runs the row's call and compares the recorded request with the row's expected
        // method, path, query and body.
        h_.checkWire(accountWire()[std::size_t(index)]);
    }

    // failsAt is "-" when the user record reads through, "" when reading fails at the root, and
    // otherwise the path of the first value of the wrong kind.
    void userRecordReading_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("failsAt");
        QTest::addColumn<bool>("hasRecord");
        QTest::newRow("realistic") << Json{{"msg", "操作成功"}, {"code", 200}, {"data", parse(kUserRecord)}}
                                   << "-" << true;
        Json nulls = parse(kUserRecord);
        // A null email and a missing qq are both accepted and both come back as null in the
        // written record.
        nulls["email"] = nullptr;
        nulls.erase("qq");
        QTest::newRow("null and missing fields") << Json{{"code", 200}, {"data", nulls}} << "-" << true;
        // An empty text or a null as data reads fine but leaves no record.
        QTest::newRow("data is the empty text")
            << Json{{"msg", "ok"}, {"code", 200}, {"data", ""}} << "-" << false;
        QTest::newRow("data null") << Json{{"code", 200}, {"data", nullptr}} << "-" << false;
        Json numericId = parse(kUserRecord);
        numericId["id"] = 10001;
        // The user reader is strict about kinds: a numeric id fails at data.id, a text gender at
        // data.gender, a real code at code and a list as data at data.
        QTest::newRow("id as a number") << Json{{"code", 200}, {"data", numericId}} << "data.id" << false;
        Json textGender = parse(kUserRecord);
        textGender["gender"] = "1";
        QTest::newRow("integer as text")
            << Json{{"code", 200}, {"data", textGender}} << "data.gender" << false;
        QTest::newRow("code as a real") << Json{{"code", 200.0}} << "code" << false;
        QTest::newRow("data a list") << Json{{"code", 200}, {"data", Json::array()}} << "data" << false;
        // A bare string answer fails at the root, shown by the empty path.
        QTest::newRow("answer not a map") << Json("服务维护中") << "" << false;
    }
    void userRecordReading() {
        QFETCH(Json, answer);
        QFETCH(QString, failsAt);
        QFETCH(bool, hasRecord);
        // readingFailure reports where reading stops; only rows that read through go on to the
        // record checks.
        QCOMPARE(readingFailure<UserInfoResponse>(answer), failsAt);
        if (failsAt != QLatin1String("-")) return;
        const UserInfoResponse response = UserInfoResponse::fromJson(answer);
        QCOMPARE(response.data.has_value(), hasRecord);
        if (!hasRecord) {
            // Without a record the written envelope leaves out data entirely instead of writing
            // null.
            QVERIFY(!response.toJson().contains("data"));
            return;
        }
        // The record writes all 23 keys in reading order; a missing key comes back as null.
        Json expected = parse(kUserRecord);
        // Builds the expected dump from the full record: each key absent or null in the answer
        // becomes null; e.g. the null-fields row nulls email and qq and keeps the other 21 values.
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (!answer["data"].contains(it.key()) || answer["data"][it.key()].is_null()) *it = nullptr;
        }
        QCOMPARE(response.data->toJson().dump(), expected.dump());
        // code is read as an integer, 200.
        QCOMPARE(response.code.value(), std::optional<qint64>(200));
    }

    // Unlike the user reader, the release reader fails on none of these rows: text codes and
    // version codes are converted, unusable values become absent, and text answers become
    // envelopes.
    void releaseRecordReading_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("kept");  // "now", "min" or ""
        QTest::addColumn<std::optional<qint64>>("versionCode");
        QTest::addColumn<QString>("id");
        // Digit strings for code and versionCode are read as the numbers 200 and 1000100.
        QTest::newRow("code as text, version code as digits")
            << parse(
                   R"({"code":"200","msg":"ok","data":{"now":{"id":"5","versionCode":"1000100","url":"d.example/a/tlr.exe"}}})")
            << qint64(200) << "ok"
            << "now" << std::optional<qint64>(1000100) << "5";
        // When both releases come, only min is kept and now is dropped.
        QTest::newRow("both releases keep min")
            << parse(
                   R"({"code":200,"data":{"now":{"id":"1","versionCode":3},"min":{"id":"2","versionCode":2}}})")
            << qint64(200) << ""
            << "min" << std::optional<qint64>(2) << "2";
        // An empty now object counts as no release at all.
        QTest::newRow("empty now is no release")
            << parse(R"({"code":200,"data":{"now":{}}})") << qint64(200) << ""
            << "" << std::optional<qint64>() << "";
        // A real versionCode such as 3.5 is not taken as an integer and ends up absent, while a
        // numeric id becomes the text 12.
        QTest::newRow("real version code, numeric id")
            << parse(R"({"code":200,"data":{"now":{"id":12,"versionCode":3.5}}})") << qint64(200) << ""
            << "now" << std::optional<qint64>() << "12";
        // A non-numeric versionCode and a null field leave those values absent while now is still
        // kept.
        QTest::newRow("version code not a number")
            << parse(R"({"code":200,"data":{"now":{"versionCode":"abc","status":null}}})") << qint64(200)
            << ""
            << "now" << std::optional<qint64>() << "";
        // A text answer is trimmed and reported as code 500 with the text as msg; a blank one gets
        // a fixed message for an empty answer instead.
        QTest::newRow("plain text answer") << Json("  系统维护中\n") << qint64(500) << "系统维护中"
                                           << "" << std::optional<qint64>() << "";
        QTest::newRow("blank text answer") << Json("  ") << qint64(500) << "响应数据为空"
                                           << "" << std::optional<qint64>() << "";
        // A string holding a JSON map is read as that map, giving code 200 and msg ok.
        QTest::newRow("text holding a map") << Json(R"({"code":200,"msg":"ok"})") << qint64(200) << "ok"
                                            << "" << std::optional<qint64>() << "";
        // Without a code the result is 500; a numeric msg becomes the text 12.
        QTest::newRow("no code, msg a number") << parse(R"({"msg":12})") << qint64(500) << "12"
                                               << "" << std::optional<qint64>() << "";
        // A code text that is not a number falls back to 500 with no msg.
        QTest::newRow("code unparsable") << parse(R"({"code":"2x0"})") << qint64(500) << ""
                                         << "" << std::optional<qint64>() << "";
    }
    void releaseRecordReading() {
        QFETCH(Json, answer);
        QFETCH(qint64, code);
        QFETCH(QString, msg);
        QFETCH(QString, kept);
        QFETCH(std::optional<qint64>, versionCode);
        QFETCH(QString, id);
        const PcUpgradeInfoResponse response = PcUpgradeInfoResponse::fromJson(answer);
        QCOMPARE(response.code.value(), std::optional<qint64>(code));
        QCOMPARE(response.msg.value_or(QString()), msg);
        QCOMPARE(response.now.has_value(), kept == QLatin1String("now"));
        QCOMPARE(response.min.has_value(), kept == QLatin1String("min"));
        if (kept.isEmpty()) return;
        // Only one of now and min is present in these rows, so this picks whichever one was kept.
        const PcUpgradeInfo& release = response.now ? *response.now : *response.min;
        QCOMPARE(release.versionCode, versionCode);
        QCOMPARE(release.id.value_or(QString()), id);
        // Written back with the one release under its own key and the integral code as an integer.
        const Json written = response.toJson();
        // A code read from text, as in the first row, is written back as the integer 200.
        QCOMPARE(written["code"].dump(), std::string("200"));
        QCOMPARE(written["data"].begin().key(), kept.toStdString());
        // Each kept release writes 19 keys, however few of them the answer held.
        QCOMPARE(written["data"].begin()->size(), std::size_t(19));
    }

    // Over HTTP: the strict user reader's failure reaches the caller; the lenient release reader takes a text
    // body.
    void readersBehindTheRoutines() {
        // A numeric id makes the strict reader throw JsonKindError out of run instead of returning
        // a failed result.
        h_.server.script("/api/user/info", ScriptedAnswer::json(Json{{"code", 200}, {"data", {{"id", 7}}}}));
        QVERIFY_THROWS_EXCEPTION(JsonKindError, run(user_module::userInfo()));
        // A text body with an HTML content type still completes, read as code 500 with the trimmed
        // text as msg.
        h_.server.script("/api/getVersion", ScriptedAnswer::raw("  升级服务维护中  ", "text/html"));
        const auto version = run(user_module::getPcUpgradeInfo());
        QVERIFY(version.isCompleted());
        QCOMPARE(version.data->code.value(), std::optional<qint64>(500));
        QCOMPARE(*version.data->msg, QStringLiteral("升级服务维护中"));
        // A JSON array where the help envelope expects a map makes its reader throw as well.
        h_.server.script("/api/help/get/helpContent", ScriptedAnswer::raw("[1,2]", "application/json"));
        QVERIFY_THROWS_EXCEPTION(JsonKindError, run(user_module::getHelpContent()));
    }

    void helpContentCarriesTheAnswersData() {
        // Default server answer: the help data is an array whose first entry has the expected
        // title.
        const auto help = run(user_module::getHelpContent());
        QVERIFY(help.isCompleted() && help.data->isSuccess());
        QVERIFY(help.data->data->is_array());
        QCOMPARE(help.data->data->at(0).at("title").get<std::string>(), std::string("常见问题"));
    }

    // Rows pair a routine's result kind with a failure. drop refuses the connection, otherwise the
    // server answers HTTP 500. The ApiResponse and raw routines report code 6 for a refused
    // connection, while the envelope routines report 500 for both failures.
    void transportFailureByResultKind_data() {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<bool>("drop");  // else HTTP 500
        QTest::addColumn<qint64>("errorCode");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("ApiResponse, refused") << "register" << true << qint64(6) << "连接异常";
        QTest::newRow("ApiResponse, HTTP 500") << "register" << false << qint64(500) << "服务器内部错误";
        QTest::newRow("envelope, refused") << "login" << true << qint64(500) << "连接异常";
        QTest::newRow("envelope, HTTP 500") << "login" << false << qint64(500) << "服务器内部错误";
        QTest::newRow("envelope user record, refused") << "userInfo" << true << qint64(500) << "连接异常";
        QTest::newRow("raw, refused") << "getUserClientList" << true << qint64(6) << "连接异常";
    }
    void transportFailureByResultKind() {
        QFETCH(QString, routine);
        QFETCH(bool, drop);
        QFETCH(qint64, errorCode);
        QFETCH(QString, errorText);
        test_support::ScopedExecutableDirectory directory;
        const std::map<QString, std::string> paths = {
            {QStringLiteral("register"), "/api/register/v2"},
            {QStringLiteral("login"), "/api/login/v2"},
            {QStringLiteral("userInfo"), "/api/user/info"},
            {QStringLiteral("getUserClientList"), "/api/user/login/device/page"}};
        // Sticky, so every request to the path during this test meets the same failure.
        h_.server.script(paths.at(routine), drop ? ScriptedAnswer::drop() : ScriptedAnswer::httpStatus(500),
                         Times::Sticky);
        // Sensitive inputs that must appear neither in the log nor in the text shown to the user.
        const QString secret = QStringLiteral("Sec#ret9");
        bool logged = true;
        QString shown;
        // register and getUserClientList give wrapped results that are not completed and carry the
        // failure in message; login and userInfo give the envelope itself with code 500.
        if (routine == QLatin1String("register")) {
            const auto result =
                run(user_module::register_({QStringLiteral("654321"), QString(), kMobile, secret, 2}));
            QVERIFY(!result.isCompleted());
            QVERIFY(!result.data);
            QCOMPARE(result.message->code(), std::optional<qint64>(errorCode));
            shown = *result.message->msg();
        } else if (routine == QLatin1String("login")) {
            const BaseResponse result = run(user_module::login({QStringLiteral("dev"), kMobile, secret}));
            QCOMPARE(result.code.value(), std::optional<qint64>(500));
            QVERIFY(!result.data);
            shown = *result.msg;
            // Envelope routines write no Api Exception line to the log, which the check below
            // expects.
            logged = false;
        } else if (routine == QLatin1String("userInfo")) {
            const UserInfoResponse result = run(user_module::userInfo());
            QCOMPARE(result.code.value(), std::optional<qint64>(500));
            QVERIFY(!result.data);
            shown = *result.msg;
            logged = false;
        } else {
            const auto result = run(user_module::getUserClientList());
            QVERIFY(!result.isCompleted());
            QCOMPARE(result.message->code(), std::optional<qint64>(errorCode));
            shown = *result.message->msg();
        }
        QCOMPARE(shown, errorText);
        const QString log = Account::logText();
        // Only the wrapped routines log an Api Exception line, and that line includes the shown
        // text.
        QCOMPARE(log.contains(QStringLiteral("Api Exception")), logged);
        if (logged) QVERIFY(log.contains(errorText));
        // Neither the log nor the shown text may contain the password, the verification code or
        // the server's loopback address.
        for (const QString& text : {log, shown}) {
            QVERIFY(!text.contains(secret));
            QVERIFY(!text.contains(QStringLiteral("654321")));
            QVERIFY(!text.contains(QStringLiteral("127.0.0.1")));
        }
    }

    // A service refusal is no failure of the routine: it completes with the service's code and message.
    void serviceRefusalsComeBackCompleted() {
        // A wrong password comes back as a completed envelope with code 500 and the service's
        // message, not as a transport failure.
        const BaseResponse wrongPassword =
            run(user_module::login({std::nullopt, kDemoMobile, QStringLiteral("nope")}));
        QCOMPARE(wrongPassword.code.value(), std::optional<qint64>(500));
        QCOMPARE(*wrongPassword.msg, QStringLiteral("账号或密码错误"));
        const auto taken = run(user_module::register_(
            {QStringLiteral("123456"), QString(), kDemoMobile, QStringLiteral("Xx1xxxxx"), 2}));
        // Registering an existing mobile completes too; the refusal sits in the wrapped envelope's
        // msg.
        QVERIFY(taken.isCompleted());
        QCOMPARE(*taken.data->msg, QStringLiteral("该手机号已注册"));
        QCOMPARE(run(user_module::userInfo()).code.value(), std::optional<qint64>(401));  // signed out
    }

    void accountFlowsChangeTheStandInsState() {
        // Signing in sets the session token, so the calls below act on the demo account, which
        // starts with second verification on.
        h_.signIn();
        UserInfoResponse info = run(user_module::userInfo());
        QCOMPARE(info.data->mobile, std::optional<QString>(kDemoMobile));
        QCOMPARE(info.data->secondVerifyStatus, std::optional<qint64>(1));

        // Turning second verification off, real-name auth and a new security code all succeed; the
        // next userInfo shows the first two changes.
        QVERIFY(run(user_module::setVerification(0, QStringLiteral("123456"))).data->isSuccess());
        QVERIFY(run(user_module::realNameAuth(QStringLiteral("张三"), QStringLiteral("11010519491231002X")))
                    .isSuccess());
        QVERIFY(run(user_module::modifySecurityCode(1, QStringLiteral("123456"), QStringLiteral("112233")))
                    .data->isSuccess());
        info = run(user_module::userInfo());
        QCOMPARE(info.data->secondVerifyStatus, std::optional<qint64>(0));
        QCOMPARE(info.data->realNameAuthStatus, std::optional<qint64>(1));

        const auto devices = run(user_module::getUserClientList());
        // The demo account lists four devices; removing the device with id 32 leaves three in the
        // next listing.
        const int listed = devices.data->at("total").get<int>();
        QCOMPARE(listed, 4);
        QVERIFY(run(user_module::removeTrustDevice(QStringLiteral("32"))).data->isSuccess());
        QCOMPARE(run(user_module::getUserClientList()).data->at("data").size(), std::size_t(listed - 1));
        const auto history = run(user_module::getClientLoginHistory(QStringLiteral("31")));
        QCOMPARE(history.data->at("data").at(0).at("city").get<std::string>(), std::string("深圳市"));
        // Filtering on loginType 2 returns 8 events, each of them of that type.
        const auto events = run(user_module::getLogEventsData(1, 10, std::nullopt, std::nullopt, 2,
                                                              std::nullopt, std::nullopt, std::nullopt));
        QCOMPARE(events.data->at("total").get<int>(), 8);
        for (const auto& event : events.data->at("data")) QCOMPARE(event.at("loginType").get<int>(), 2);

        // The new password works after a reset by SMS code; the old one no longer does.
        QVERIFY(
            run(user_module::resetPsw(QStringLiteral("123456"), kDemoMobile, QStringLiteral("Fresh2024x"), 0))
                .isSuccess());
        QVERIFY(!run(user_module::login({std::nullopt, kDemoMobile, kDemoPassword})).isSuccess());
        QVERIFY(
            run(user_module::login({std::nullopt, kDemoMobile, QStringLiteral("Fresh2024x")})).isSuccess());

        // After logout userInfo is refused with 401, the same as when never signed in.
        run(user_module::logout());
        QCOMPARE(run(user_module::userInfo()).code.value(), std::optional<qint64>(401));
    }

    void registrationThenSmsLogin() {
        // A mobile not registered yet, so the registration succeeds and the SMS login that follows
        // can find it.
        const QString mobile = QStringLiteral("13700137000");
        QVERIFY(run(user_module::register_(
                        {QStringLiteral("123456"), QString(), mobile, QStringLiteral("Newbie2024"), 2}))
                    .data->isSuccess());
        const BaseResponse answer = run(user_module::smsLogin(mobile, QStringLiteral("123456"), 0));
        QVERIFY(answer.isSuccess());
        // Takes the token from the SMS login answer so userInfo then reports the newly registered
        // account.
        h_.token = json_kind::toQString(answer.data->at("token").get<std::string>());
        QCOMPARE(run(user_module::userInfo()).data->mobile, std::optional<QString>(mobile));
        // A wrong code gives the service's message instead of a token.
        QCOMPARE(run(user_module::smsLogin(mobile, QStringLiteral("000000"), 0)).msg,
                 std::optional<QString>(QStringLiteral("验证码错误")));
    }
};

QTEST_MAIN(EndpointsAccountTest)
#include "endpoints_account_test.moc"
