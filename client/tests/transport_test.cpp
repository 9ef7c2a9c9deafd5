/*
 * Exercises the HTTP transport: request headers and signature, query and body encoding, decoding
 * of answers into BaseResponse, failure codes and texts, redirects, session-end notices, address
 * rules and page fetches. Every call goes through call(), which runs the coroutine to completion
 * and turns a thrown HttpFailure into an Outcome. The test then inspects what the scripted server
 * recorded and what came back. Before each test, init plugs a token source and a session-ended
 * handler into the Http singleton, and cleanup unplugs them, so a test that resets one early sends
 * no token or has nobody to tell. reportEnded writes each notice into events_, so tests can see
 * both what was reported and whether the caller waited for it to be handled.
 */
#include "commons/log/tlr_logs.h"
#include "commons/methods.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/request/http_utils.h"
#include "commons/network/request/session_signals.h"
#include "commons/network/service_addresses.h"
#include "commons/timings.h"
#include "provider/user_action.h"
#include "support/test_support.h"

#include <service_standin.h>

#include <QCoro/QCoroTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using standin::ScriptedAnswer;
using standin::Times;

// Registers Json and std::optional<QString> as metatypes so that QTest data columns can hold them.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Fixed device id, token and secret query value. The header test compares against the first two,
// and the logging test searches every text for the token and query value.
const QString kDeviceId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kToken = QStringLiteral("tok-3f9a-SECRET");
const QString kSecretQuery = QStringLiteral("s3cretPass");

std::string toStd(const QString& text) {
    return text.toStdString();
}

// Exactly one of the two is meaningful: body is a null Json whenever failure is set.
struct Outcome {
    Json body;
    std::optional<HttpFailure> failure;
};

// Catches only HttpFailure; any other exception passes through to the test.
Outcome call(QCoro::Task<Json> task) {
    try {
        return {test_support::runTask(std::move(task)), std::nullopt};
    } catch (const HttpFailure& failure) {
        return {Json(), failure};
    }
}

// A reported notice as a line: its kind and every value it carries.
QString described(const SessionNotice& notice) {
    // Absent optional values print as "-".
    const auto text = [](const std::optional<QString>& value) { return value.value_or(QStringLiteral("-")); };
    // Any notice that is not a ban is read as an offline notice.
    if (const auto* ban = std::get_if<BanNotice>(&notice)) {
        return QStringList{BanNotice::tag, text(ban->reason), text(ban->time)}.join(u'|');
    }
    // outType is printed as its number, the device name may be absent, and the client name is
    // always present.
    const auto& offline = std::get<OfflineNotice>(notice);
    return QStringList{OfflineNotice::tag,
                       offline.outType ? QString::number(*offline.outType) : QStringLiteral("-"),
                       text(offline.deviceName), offline.clientName}
        .join(u'|');
}

Json parsed(const char* text) {
    return Json::parse(text);
}

}  // namespace

class TransportTest : public QObject {
    Q_OBJECT

  private:
    // One server is started in initTestCase and serves the whole case.
    standin::ServiceStandin server_;
    // Points ServiceAddresses at the server's base URL for as long as this object lives.
    std::unique_ptr<ScopedServiceAddresses> addresses_;
    // What the token source hands out. nullopt makes it hand out an empty QString.
    std::optional<QString> token_;
    // What was told of ended sessions, and when the telling had finished.
    QStringList events_;
    // Holding the registration keeps the source plugged in; resetting it unplugs it.
    Registration tokenSource_;
    Registration sessionEnded_;

    // Builds the full API URL for a path on the current service address.
    QString api(const char* path) const { return ServiceAddresses::api(QString::fromUtf8(path)); }

    // Device id, channel, platform, caption, system version and version code, in the order that
    // the header test checks them against what is sent.
    static ClientIdentity identity(const QString& caption) {
        return {kDeviceId, QStringLiteral("pc"),         QStringLiteral("windows"),
                caption,   QStringLiteral("10.0.19045"), 1020300};
    }

    // Takes a turn of the event loop before it is done, so that a caller that did not wait for it would
    // see the notice without the "handled" line.
    QCoro::Task<> reportEnded(SessionNotice notice) {
        events_ << described(notice);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        events_ << QStringLiteral("handled");
    }

  private Q_SLOTS:
    void initTestCase() {
        // Default handlers: echo for GET and POST, and a bare success for PUT on the product path
        // that HttpUtils::put targets.
        server_.start();
        addresses_ = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server_.baseUrl()));
        server_.on("GET", "/api/test/echo", [](const standin::Request&, standin::StandinState&) {
            return standin::ok(Json{{"echo", true}});
        });
        server_.on("POST", "/api/test/echo", [](const standin::Request&, standin::StandinState&) {
            return standin::ok(Json{{"echo", true}});
        });
        server_.on("PUT", "/api/userProduct",
                   [](const standin::Request&, standin::StandinState&) { return standin::ok(); });
    }

    void init() {
        // Scripts and recorded requests are cleared so each test starts from the default handlers
        // and an empty history.
        server_.clearScripts();
        server_.recorder().clear();
        Http::_instance().setClientIdentity(identity(QStringLiteral("Microsoft Windows 10 Pro")));
        token_ = kToken;
        // The lambda reads token_ at each request, so a test can change the token after plugging.
        tokenSource_ = Http::_instance().sessionToken().plug([this] { return token_.value_or(QString()); });
        sessionEnded_ = Http::_instance().sessionEnded().plug(
            [this](SessionNotice notice) { return reportEnded(std::move(notice)); });
        events_.clear();
    }

    void cleanup() {
        tokenSource_.reset();
        sessionEnded_.reset();
    }

    void headersInOrderWithSignature_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("sentCaption");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QString>("sentToken");

        const QString ascii = QStringLiteral("Microsoft Windows 10 Pro");
        const QString chinese = QStringLiteral("Microsoft Windows 10 专业版");
        // The expected devicename value for a non-ASCII caption is the Base64 of its UTF-8 bytes.
        const QString chineseBase64 = QString::fromLatin1(chinese.toUtf8().toBase64());
        QTest::newRow("GET, ascii caption, signed in")
            << QByteArray("GET") << ascii << ascii << std::optional(kToken) << kToken;
        QTest::newRow("POST, chinese caption sent as base64")
            << QByteArray("POST") << chinese << chineseBase64 << std::optional(kToken) << kToken;
        // Signed out: the authorization header is still expected, with an empty value.
        QTest::newRow("PUT, no caption, signed out")
            << QByteArray("PUT") << QString() << QString() << std::optional<QString>() << QString();
    }

    void headersInOrderWithSignature() {
        QFETCH(QByteArray, method);
        QFETCH(QString, caption);
        QFETCH(QString, sentCaption);
        QFETCH(std::optional<QString>, token);
        QFETCH(QString, sentToken);
        token_ = token;
        Http::_instance().setClientIdentity(identity(caption));
        // A server that sets a cookie gets it back from no later request.
        standin::Answer withCookie = standin::ok();
        withCookie.headers.push_back({"Set-Cookie", "session=abc; Path=/"});
        server_.script("/api/test/echo", ScriptedAnswer::with(withCookie));
        QVERIFY(!call(HttpUtils::get(api("/api/test/echo"))).failure);

        // These two clock readings bracket the request-date header of the measured call.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        Outcome outcome;
        if (method == "GET") outcome = call(HttpUtils::get(api("/api/test/echo")));
        if (method == "POST") outcome = call(HttpUtils::post(api("/api/test/echo"), Json::object()));
        // HttpUtils::put takes only query parameters; the URL is fixed by the transport.
        if (method == "PUT") outcome = call(HttpUtils::put({{QStringLiteral("id"), QStringLiteral("7")}}));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(!outcome.failure);

        const auto request = server_.recorder().last();
        QVERIFY(request);
        QCOMPARE(QByteArray::fromStdString(request->method), method);
        // Ours, lower case, once each, in this order; around them those of the HTTP client itself, and
        // nothing else: no cookie, whatever was answered before.
        const QStringList ours = {"content-type", "authorization", "clienttype", "platform",
                                  "channel",      "devicesid",     "devicename", "systemversion",
                                  "request-date", "versioncode",   "randomstr"};
        // Host comes first, then the transport's own headers, then those added by the HTTP client;
        // comparing the full list also rules out a Cookie header.
        const QStringList expectedNames =
            QStringList{"Host"} + ours +
            QStringList{"Content-Length", "Connection", "Accept-Encoding", "Accept-Language", "User-Agent"};
        QStringList names;
        for (const auto& header : request->headers) names << QString::fromStdString(header.first);
        QCOMPARE(names, expectedNames);

        // Dereferences without a check, since the name comparison above already proved each header
        // is present.
        const auto value = [&](const char* name) { return QString::fromStdString(*request->header(name)); };
        QCOMPARE(value("content-type"), QStringLiteral("application/json"));
        QCOMPARE(value("authorization"), sentToken);
        QCOMPARE(value("clienttype"), QStringLiteral("5"));
        QCOMPARE(value("platform"), QStringLiteral("windows"));
        QCOMPARE(value("channel"), QStringLiteral("pc"));
        QCOMPARE(value("devicesid"), kDeviceId);
        QCOMPARE(value("devicename"), sentCaption);
        QCOMPARE(value("systemversion"), QStringLiteral("10.0.19045"));
        QCOMPARE(value("versioncode"), QStringLiteral("1020300"));
        const QString stamp = value("request-date");
        // Thirteen digits: milliseconds since the epoch.
        QCOMPARE(stamp.size(), 13);
        QVERIFY(stamp.toLongLong() >= before && stamp.toLongLong() <= after);
        // Signed over the caption itself, never its Base64 form.
        QCOMPARE(value("randomstr"), methods::stringToUtf8Md5(kDeviceId + caption + stamp));
    }

    // With no token source plugged, the header is still sent, with an empty value.
    void noTokenWithoutASession() {
        tokenSource_.reset();
        const auto outcome = call(HttpUtils::get(api("/api/test/echo")));
        QVERIFY(!outcome.failure);
        const auto request = server_.recorder().last();
        QVERIFY(request->header("authorization"));
        QCOMPARE(*request->header("authorization"), std::string());
    }

    void queryEncoding_data() {
        QTest::addColumn<Json>("params");
        QTest::addColumn<QString>("target");

        QTest::newRow("no parameters, no question mark")
            << Json::object() << QStringLiteral("/api/test/echo");
        QTest::newRow("blank as plus, comma encoded")
            << parsed(R"({"name":"a b","productIds":"a,b"})")
            << QStringLiteral("/api/test/echo?name=a+b&productIds=a%2Cb");
        QTest::newRow("utf-8 and reserved characters")
            << Json{{"k", "云手机"}, {"s", "a+b&c=d/?#%"}}
            << QStringLiteral("/api/test/echo?k=%E4%BA%91%E6%89%8B%E6%9C%BA&s=a%2Bb%26c%3Dd%2F%3F%23%25");
        QTest::newRow("null as bare key, empty text keeps its equals sign")
            << parsed(R"({"bdyCode":null,"filterKey":"","day":null,"hour":29})")
            << QStringLiteral("/api/test/echo?bdyCode&filterKey=&day&hour=29");
        QTest::newRow("lists repeat the key; numbers and booleans as text")
            << parsed(R"({"upIds":["1","2"],"mbId":7,"scale":1.0,"root":true})")
            << QStringLiteral("/api/test/echo?upIds=1&upIds=2&mbId=7&scale=1.0&root=true");
    }

    // GET and a POST without a body must carry the identical query string, and that POST's body
    // stays empty.
    void queryEncoding() {
        QFETCH(Json, params);
        QFETCH(QString, target);
        QVERIFY(!call(HttpUtils::get(api("/api/test/echo"), queryParams(params))).failure);
        QCOMPARE(QString::fromStdString(server_.recorder().last()->target), target);
        QVERIFY(!call(HttpUtils::post(api("/api/test/echo"), std::nullopt, queryParams(params))).failure);
        QCOMPARE(QString::fromStdString(server_.recorder().last()->target), target);
        QCOMPARE(server_.recorder().last()->body, std::string());
    }

    // Bodies are sent as given: key order kept, 1.0 stays 1.0, a Json string holding JSON text is
    // sent as that text rather than quoted, and an empty object becomes "{}".
    void bodies() {
        QVERIFY(!call(HttpUtils::post(api("/api/test/echo"), parsed(R"({"b":1,"a":[1.0,null]})"))).failure);
        QCOMPARE(server_.recorder().last()->body, std::string(R"({"b":1,"a":[1.0,null]})"));
        QVERIFY(!call(HttpUtils::post(api("/api/test/echo"), Json(R"({"ready":"made"})"))).failure);
        QCOMPARE(server_.recorder().last()->body, std::string(R"({"ready":"made"})"));
        QVERIFY(!call(HttpUtils::post(api("/api/test/echo"), Json::object())).failure);
        QCOMPARE(server_.recorder().last()->body, std::string("{}"));
    }

    // decoded is what the call returns; envelope is what BaseResponse::fromJson makes of it.
    void answersDecodedByContentType_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Json>("decoded");
        QTest::addColumn<Json>("envelope");

        // A failed envelope: code 500 with the given message, and null data and total.
        const auto fail = [](const char* msg) {
            return Json{{"msg", msg}, {"code", 500}, {"data", nullptr}, {"total", nullptr}};
        };
        // An HTML body comes back as a Json string, and its envelope fails with that text as the
        // message.
        QTest::newRow("html text") << QByteArray("text/html") << QByteArray("OK") << Json("OK") << fail("OK");
        QTest::newRow("json, empty body")
            << QByteArray("application/json") << QByteArray() << Json() << fail("响应数据格式错误");
        // The charset parameter is ignored; the text total "35" becomes the number 35 in the
        // envelope.
        QTest::newRow("json with charset") << QByteArray("application/json; charset=utf-8")
                                           << QByteArray(R"({"code":200,"msg":"ok","data":[1],"total":"35"})")
                                           << parsed(R"({"code":200,"msg":"ok","data":[1],"total":"35"})")
                                           << parsed(R"({"msg":"ok","code":200,"data":[1],"total":35})");
        // A JSON list parses, but it is not an object, so the envelope reports a format error.
        QTest::newRow("text/json list")
            << QByteArray("text/json") << QByteArray("[1]") << parsed("[1]") << fail("响应数据格式错误");
        // Any +json subtype is parsed as JSON; a missing msg stays null.
        QTest::newRow("+json subtype")
            << QByteArray("application/problem+json") << QByteArray(R"({"code":113})")
            << parsed(R"({"code":113})") << parsed(R"({"msg":null,"code":113,"data":null,"total":null})");
        // The body stays a string with its blanks, yet the envelope parses the trimmed text as an
        // object.
        QTest::newRow("plain text holding an envelope, blanks around")
            << QByteArray("text/plain") << QByteArray("  {\"code\":200,\"data\":[1]}\n")
            << Json("  {\"code\":200,\"data\":[1]}\n")
            << parsed(R"({"msg":null,"code":200,"data":[1],"total":null})");
        // Without a content type the body is a string; the envelope fails with the trimmed text
        // "[1]" as its message.
        QTest::newRow("no content type, list text")
            << QByteArray() << QByteArray(" [1] ") << Json(" [1] ") << fail("[1]");
        QTest::newRow("blank text") << QByteArray("text/plain") << QByteArray("  ") << Json("  ")
                                    << fail("响应数据为空");
        // The invalid byte is replaced by U+FFFD, whose UTF-8 form is EF BF BD.
        QTest::newRow("text that is not utf-8") << QByteArray("text/plain") << QByteArray("a\xff")
                                                << Json("a\xEF\xBF\xBD") << fail("a\xEF\xBF\xBD");
    }

    void answersDecodedByContentType() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(Json, decoded);
        QFETCH(Json, envelope);
        server_.script("/api/test/echo", ScriptedAnswer::raw(body.toStdString(), contentType.toStdString()));
        const auto outcome = call(HttpUtils::get(api("/api/test/echo")));
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.body, decoded);
        QCOMPARE(BaseResponse::fromJson(outcome.body).toJson(), envelope);
    }

    // The service compresses its answers; a large account's list packs far tighter than Qt's default
    // guard against unpacking bombs allows.
    void largeStronglyCompressedAnswerArrivesWhole() {
        // The scope guard turns compression off again even when a check fails early.
        server_.setCompressAnswers(true);
        const auto plain = qScopeGuard([this] { server_.setCompressAnswers(false); });
        // 24 MiB of one repeated character inside an envelope, which compresses extremely well.
        const std::string body = "{\"code\":200,\"data\":\"" + std::string(24 * 1024 * 1024, 'a') + "\"}";
        server_.script("/api/test/echo", ScriptedAnswer::raw(body, "application/json"));
        const auto outcome = call(HttpUtils::get(api("/api/test/echo")));
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.body["data"].get_ref<const std::string&>().size(), std::size_t(24 * 1024 * 1024));
    }

    // Hashing and packing large uploads run on the global pool for minutes; an answer that arrives
    // meanwhile still reaches its caller.
    void answerReachesItsCallerWhileFileWorkFillsThePool() {
        QThreadPool& files = *QThreadPool::globalInstance();
        QSemaphore release;
        // Releases every blocked task and waits for the pool, even if a check fails, so later
        // tests get a free pool.
        const auto unblock = qScopeGuard([&] {
            release.release(files.maxThreadCount());
            files.waitForDone();
        });
        QSemaphore started;
        // Fills every thread of the global pool with a task that blocks on release.
        for (int i = 0; i < files.maxThreadCount(); ++i) {
            (void)QtConcurrent::run(&files, [&] {
                started.release();
                release.acquire();
            });
        }
        // Waits up to 10 seconds until every task has started, so the pool is truly full before
        // the call.
        QVERIFY(started.tryAcquire(files.maxThreadCount(), 10000));

        // If delivering the answer needed a global pool thread, this call would never complete.
        const auto outcome = call(HttpUtils::get(api("/api/test/echo")));
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.body["data"]["echo"], Json(true));
    }

    void envelopeFields_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<Json>("envelope");
        QTest::addColumn<bool>("success");
        QTest::newRow("total as number")
            << parsed(R"({"code":200,"total":35})")
            << parsed(R"({"msg":null,"code":200,"data":null,"total":35})") << true;
        // The text code "200" is kept but is not success, the numeric msg 12 becomes "12", and the
        // non-numeric total is dropped.
        QTest::newRow("total not numeric, msg numeric, code as text")
            << parsed(R"({"msg":12,"total":"x","code":"200"})")
            << parsed(R"({"msg":"12","code":"200","data":null,"total":null})") << false;
        // A real 200.0 is kept as a real and does not count as success.
        QTest::newRow("code as real, total null, data null kept")
            << parsed(R"({"code":200.0,"total":null,"data":null})")
            << parsed(R"({"msg":null,"code":200.0,"data":null,"total":null})") << false;
        QTest::newRow("nothing but data")
            << parsed(R"({"data":{"a":1}})")
            << parsed(R"({"msg":null,"code":null,"data":{"a":1},"total":null})") << false;
    }

    void envelopeFields() {
        QFETCH(Json, answer);
        QFETCH(Json, envelope);
        QFETCH(bool, success);
        const BaseResponse response = BaseResponse::fromJson(answer);
        QCOMPARE(response.toJson(), envelope);
        QCOMPARE(response.isSuccess(), success);
        // total has a value exactly when the envelope shows a non-null total.
        QCOMPARE(response.total.has_value(), !envelope["total"].is_null());
        QCOMPARE(response.code.has_value(), answer.contains("code"));
    }

    void failureTable_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<bool>("badRequest");

        QTest::addColumn<QString>("reach");  // "network", "timeout" (a network failure too) or "answered"

        // Each row gives the setup, the expected code, the message, whether the cause is a
        // BadRequestException, and how far the request got.
        QTest::newRow("connection refused")
            << "refused" << qint64(6) << QStringLiteral("连接异常") << false << "network";
        QTest::newRow("connection dropped")
            << "drop" << qint64(6) << QStringLiteral("连接异常") << false << "network";
        QTest::newRow("receive time-out")
            << "timeout" << qint64(2) << QStringLiteral("响应超时") << true << "timeout";
        QTest::newRow("cancelled") << "cancel" << qint64(5) << QStringLiteral("请求取消") << true
                                   << "answered";
        QTest::newRow("malformed json")
            << "malformed" << qint64(7) << QStringLiteral("网络异常: 响应数据格式错误") << false
            << "answered";
        QTest::newRow("an answer nested 100,000 deep")
            << "deep" << qint64(7) << QStringLiteral("网络异常: 响应数据格式错误") << false << "answered";
        QTest::newRow("a 200 whose compressed body is broken")
            << "broken gzip" << qint64(7) << QStringLiteral("网络异常: 响应数据格式错误") << false
            << "answered";
        // Each of these statuses is mapped to its own message and counts as a bad request.
        const QList<QPair<int, const char*>> statuses = {
            {400, "请求语法错误"},   {401, "没有权限"},       {403, "服务器拒绝执行"},
            {404, "无法连接服务器"}, {405, "请求方法被禁止"}, {500, "服务器内部错误"},
            {502, "无效的请求"},     {503, "服务器异常"},     {505, "不支持HTTP协议请求"},
        };
        // Each status gets its own row, named "HTTP" plus the number.
        for (const auto& [status, text] : statuses) {
            QTest::addRow("HTTP %d", status) << QStringLiteral("status") << qint64(status)
                                             << QString::fromUtf8(text) << true << "answered";
        }
        // A status outside the table keeps the server's reason phrase and is not a bad request.
        QTest::newRow("HTTP 418 keeps its reason phrase")
            << "status" << qint64(418) << QStringLiteral("I'm a teapot") << false << "answered";
    }

    void failureTable() {
        QFETCH(QString, setup);
        QFETCH(qint64, code);
        QFETCH(QString, msg);
        QFETCH(bool, badRequest);
        QFETCH(QString, reach);

        // The second timing is 50 only for the timeout row, so the unanswered request fails
        // quickly; every other row uses 0 for both.
        ScopedTimings<TransportTimings> timings({0, setup == "timeout" ? 50 : 0});
        // Answers that never come hold a server thread until their server stops, so they get one of their
        // own.
        standin::ServiceStandin own;
        own.start();
        QString url = api("/api/test/echo");
        const std::string path = "/api/test/echo";
        // Points at the private server and then stops it, so nothing listens and the connection is
        // refused.
        if (setup == "refused") {
            url = QString::fromStdString(own.baseUrl()) + QStringLiteral("/api/test/echo");
            own.stop();
        } else if (setup == "drop") {
            // Sticky keeps the drop in place for every request to the path, not just the first.
            server_.script(path, ScriptedAnswer::drop(), Times::Sticky);
        } else if (setup == "timeout" || setup == "cancel") {
            url = QString::fromStdString(own.baseUrl()) + QStringLiteral("/api/test/echo");
            // The five-minute delay never ends within the test, so the request either times out or
            // is cancelled.
            own.script(path, ScriptedAnswer::delayed(std::chrono::minutes(5)), Times::Sticky);
        } else if (setup == "malformed") {
            server_.script(path, ScriptedAnswer::malformed());
        } else if (setup == "deep") {
            server_.script(path, ScriptedAnswer::raw(test_support::deeplyNestedAnswer(), "application/json"));
        } else if (setup == "broken gzip") {
            standin::Answer broken = standin::Answer::text("{\"code\":200}", "application/json");
            broken.headers.push_back({"Content-Encoding", "gzip"});
            server_.script(path, ScriptedAnswer::with(broken));
        } else {
            // Every status row carries a 401 session-end body; the events_ check below shows that
            // a failed exchange does not report it.
            server_.script(path,
                           ScriptedAnswer::httpStatus(int(code), R"({"code":401,"data":{"outType":1}})"));
        }

        const QueryParams secret = {{QStringLiteral("password"), kSecretQuery}};
        auto task = HttpUtils::post(url, Json::object(), secret);
        // Cancels after the request has been created and before call() waits on it.
        if (setup == "cancel") Http::_instance().cancelAll();
        const auto outcome = call(std::move(task));
        // Sticky scripts on the shared server would otherwise leak into later tests.
        server_.clearScripts();

        QVERIFY(outcome.failure);
        const HttpFailure& failure = *outcome.failure;
        // The kind is other in every row; the specific code and message live in the cause.
        QCOMPARE(failure.kind(), HttpFailureKind::other);
        QVERIFY(failure.cause());
        QCOMPARE(failure.cause()->code(), std::optional<qint64>(code));
        QCOMPARE(failure.cause()->msg(), std::optional<QString>(msg));
        QCOMPARE(dynamic_cast<const BadRequestException*>(failure.cause().get()) != nullptr, badRequest);
        // what() reads "(code)msg", for example "(6)" followed by the connection message.
        QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("(%1)%2").arg(code).arg(msg));
        QVERIFY(events_.isEmpty());  // a failed exchange, an HTTP 401 included, never ends the session

        // The same cause wrapped as an API result must keep whether it was a network failure or a
        // time-out.
        const auto response = ApiResponse<BaseResponse>::error(*failure.cause());
        // The kind of failure reaches whoever reads the result.
        QCOMPARE(response.message->isNetwork(), reach != "answered");
        QCOMPARE(response.message->isTimeout(), reach == "timeout");
        QCOMPARE(
            response.toString(),
            QStringLiteral("Status : Status.error \n Message : (%1)%2 \n Data : null").arg(code).arg(msg));
    }

    void requestThatMayHaveArrivedIsNotSentAgain_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("withBody");
        QTest::newRow("POST with a body") << QByteArray("POST") << true;
        QTest::newRow("POST without a body") << QByteArray("POST") << false;
        QTest::newRow("PUT") << QByteArray("PUT") << false;
    }

    // The service read the request and closed the connection without answering: it may have acted on it,
    // so it hears the request once, and the caller learns that the connection failed.
    void requestThatMayHaveArrivedIsNotSentAgain() {
        QFETCH(QByteArray, method);
        QFETCH(bool, withBody);
        // A kept-alive connection to the service, as any earlier call leaves behind.
        QVERIFY(!call(HttpUtils::get(api("/api/test/echo"))).failure);
        const std::string path = method == "PUT" ? "/api/userProduct" : "/api/test/echo";
        // Sticky, so a resend would be dropped too and still show in the count.
        server_.script(path, ScriptedAnswer::drop(), Times::Sticky);
        // Clears the warm-up request so the count below sees only this exchange.
        server_.recorder().clear();

        Outcome outcome;
        if (method == "PUT") {
            outcome = call(HttpUtils::put({{QStringLiteral("id"), QStringLiteral("7")}}));
        } else {
            const std::optional<Json> body =
                withBody ? std::optional(parsed(R"({"productIds":["7"]})")) : std::nullopt;
            outcome = call(HttpUtils::post(api("/api/test/echo"), body));
        }

        QVERIFY(outcome.failure);
        // Exactly one arrival shows the request was not sent again.
        QCOMPARE(server_.recorder().count(path), std::size_t(1));
        QCOMPARE(server_.recorder().last(path)->method, method.toStdString());
        QVERIFY(outcome.failure->cause());
        QCOMPARE(outcome.failure->cause()->toString(), QStringLiteral("(6)连接异常"));
        QVERIFY(outcome.failure->cause()->isNetwork());
        // The text shown to the user is the message without the code.
        QCOMPARE(user_action::failureText(std::make_exception_ptr(*outcome.failure->cause())),
                 QStringLiteral("连接异常"));
    }

    void failureKindsWithoutALoopbackCase_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("badRequest");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("timeout");
        // Kinds 0, 1 and 3 count as bad requests and network failures, but only 0 and 1 as
        // time-outs; kind 7 without a message is none of these.
        QTest::newRow("connection time-out") << 0 << QStringLiteral("(0)连接超时") << true << true << true;
        QTest::newRow("send time-out") << 1 << QStringLiteral("(1)请求超时") << true << true << true;
        QTest::newRow("bad certificate") << 3 << QStringLiteral("(3)证书错误") << true << true << false;
        QTest::newRow("other without a message")
            << 7 << QStringLiteral("(7)网络异常") << false << false << false;
    }

    void failureKindsWithoutALoopbackCase() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, badRequest);
        QFETCH(bool, network);
        QFETCH(bool, timeout);
        // Builds the exception straight from a failure of the given kind with an empty second
        // argument, as no loopback exchange can produce these kinds.
        const auto created = AppException::create(HttpFailure(HttpFailureKind(kind), {}));
        QCOMPARE(created->toString(), text);
        QCOMPARE(dynamic_cast<const BadRequestException*>(created.get()) != nullptr, badRequest);
        QCOMPARE(created->failureKind(), std::optional(HttpFailureKind(kind)));
        QCOMPARE(created->isNetwork(), network);
        QCOMPARE(created->isTimeout(), timeout);
        // A refusal in the service's own answer is neither.
        const AppException refusal(500, QStringLiteral("x"));
        QVERIFY(!refusal.failureKind() && !refusal.isNetwork() && !refusal.isTimeout());
        // A default AppException turns into an empty string.
        QCOMPARE(AppException().toString(), QString());
    }

    void redirects_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("hops");
        QTest::addColumn<QByteArray>("arrivesAs");
        QTest::addColumn<bool>("keepsBody");

        QTest::newRow("GET 302, one hop") << QByteArray("GET") << 302 << 1 << QByteArray("GET") << false;
        QTest::newRow("five hops in a row") << QByteArray("GET") << 301 << 5 << QByteArray("GET") << false;
        QTest::newRow("POST 302 continues as GET")
            << QByteArray("POST") << 302 << 1 << QByteArray("GET") << false;
        QTest::newRow("POST 303 continues as GET")
            << QByteArray("POST") << 303 << 1 << QByteArray("GET") << false;
        QTest::newRow("POST 307 keeps method and body")
            << QByteArray("POST") << 307 << 2 << QByteArray("POST") << true;
        QTest::newRow("POST 308 keeps method and body")
            << QByteArray("POST") << 308 << 1 << QByteArray("POST") << true;
    }

    void redirects() {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(int, hops);
        QFETCH(QByteArray, arrivesAs);
        QFETCH(bool, keepsBody);
        // Chains hop0 to hop1 and so on, ending at echo; with two hops, hop0 leads to hop1 and
        // hop1 leads to echo.
        for (int hop = 0; hop < hops; ++hop) {
            const std::string to =
                hop + 1 == hops ? "/api/test/echo" : "/api/test/hop" + std::to_string(hop + 1);
            server_.script("/api/test/hop" + std::to_string(hop), ScriptedAnswer::redirect(to, status));
        }
        const QString url = api("/api/test/hop0");
        const auto outcome =
            method == "GET" ? call(HttpUtils::get(url)) : call(HttpUtils::post(url, parsed(R"({"a":1})")));
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.body["data"]["echo"], Json(true));
        // One request per hop plus the final echo.
        QCOMPARE(server_.recorder().count(), std::size_t(hops + 1));
        const auto arrived = server_.recorder().last("/api/test/echo");
        QCOMPARE(QByteArray::fromStdString(arrived->method), arrivesAs);
        // 301, 302 and 303 continue as a GET without the body, while 307 and 308 resend the POST
        // body unchanged.
        QCOMPARE(arrived->body, keepsBody ? std::string(R"({"a":1})") : std::string());
        QCOMPARE(*arrived->header("authorization"), toStd(kToken));  // same origin keeps the session
    }

    void sixthRedirectFails() {
        // Each of hop0 to hop5 redirects to the next, so following them all would take six
        // redirects.
        for (int hop = 0; hop < 6; ++hop) {
            server_.script("/api/test/hop" + std::to_string(hop),
                           ScriptedAnswer::redirect("/api/test/hop" + std::to_string(hop + 1)));
        }
        const auto outcome = call(HttpUtils::get(api("/api/test/hop0")));
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->cause()->toString(), QStringLiteral("(7)网络异常"));
        // Only hop0 to hop5 arrive: after five redirects have been followed, the sixth fails and
        // hop6 is never asked.
        QCOMPARE(server_.recorder().count(), std::size_t(6));
        QCOMPARE(server_.recorder().count("/api/test/hop6"), std::size_t(0));
    }

    // A second server on its own port is another origin.
    void redirectToAnotherOriginLeavesTheTokenBehind() {
        standin::ServiceStandin other;
        other.start();
        other.on("GET", "/api/test/elsewhere",
                 [](const standin::Request&, standin::StandinState&) { return standin::ok(Json("there")); });
        server_.script("/api/test/echo", ScriptedAnswer::redirect(other.baseUrl() + "/api/test/elsewhere"));
        const auto outcome = call(HttpUtils::get(api("/api/test/echo")));
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.body["data"], Json("there"));
        const auto arrived = other.recorder().last();
        QVERIFY(arrived);
        QVERIFY(!arrived->header("authorization"));
        // The device headers still travel to the other origin; only the token is dropped.
        QCOMPARE(*arrived->header("devicesid"), toStd(kDeviceId));
    }

    void redirectsNotFollowed_data() {
        QTest::addColumn<QString>("location");
        QTest::newRow("http off this machine") << QStringLiteral("http://192.0.2.10/api/test/echo");
        QTest::newRow("another scheme") << QStringLiteral("ftp://127.0.0.1/api/test/echo");
        QTest::newRow("no location") << QString();
    }

    void redirectsNotFollowed() {
        QFETCH(QString, location);
        // A bare 302 with no body and no content type; the Location header is added only when the
        // row has one.
        standin::Answer answer = standin::Answer::text({}, {}, 302);
        if (!location.isEmpty()) answer.headers.emplace_back("Location", location.toStdString());
        server_.script("/api/test/hop0", ScriptedAnswer::with(answer));
        const auto outcome = call(HttpUtils::get(api("/api/test/hop0")));
        QVERIFY(outcome.failure);
        // A redirect that is not followed surfaces as the status and its reason phrase, after a
        // single request.
        QCOMPARE(outcome.failure->cause()->toString(), QStringLiteral("(302)Found"));
        QCOMPARE(server_.recorder().count(), std::size_t(1));
    }

    // Needs a TLS peer, so the rule itself is checked.
    void redirectRules_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("to");  // empty: not followed
        QTest::addColumn<bool>("keepsToken");
        QTest::newRow("https to http refused") << "https://api.example.com/api/a"
                                               << "http://api.example.com/api/b"
                                               << "" << false;
        QTest::newRow("https to loopback http refused") << "https://api.example.com/api/a"
                                                        << "http://127.0.0.1/api/b"
                                                        << "" << false;
        QTest::newRow("relative, same origin") << "https://api.example.com/api/a?x=1"
                                               << "/api/b?y=2"
                                               << "https://api.example.com/api/b?y=2" << true;
        QTest::newRow("other host") << "https://api.example.com/api/a"
                                    << "https://cdn.example.com/b"
                                    << "https://cdn.example.com/b" << false;
        QTest::newRow("other port") << "https://api.example.com/api/a"
                                    << "https://api.example.com:8443/b"
                                    << "https://api.example.com:8443/b" << false;
        // The host compares case-insensitively and an explicit 443 is the same origin; the
        // followed URL keeps the explicit port.
        QTest::newRow("explicit default port") << "https://api.example.com/api/a"
                                               << "https://API.example.com:443/b"
                                               << "https://api.example.com:443/b" << true;
    }

    void redirectRules() {
        QFETCH(QString, from);
        QFETCH(QString, location);
        QFETCH(QString, to);
        QFETCH(bool, keepsToken);
        // A GET that carries the session's authorization header, so the test can see whether the
        // redirect keeps it.
        HttpRequestOptions request{"GET", QUrl(from), Http::_instance().getAuthorizationHeader(), {}};
        // Returns no request when the redirect is not to be followed.
        const auto next = Http::redirected(request, 302, location.toUtf8());
        QCOMPARE(next.has_value(), !to.isEmpty());
        if (!next) return;
        QCOMPARE(next->url, QUrl(to));
        const bool hasToken = std::any_of(next->headers.begin(), next->headers.end(), [](const auto& h) {
            return h.first == QLatin1String("Authorization");
        });
        QCOMPARE(hasToken, keepsToken);
        // Only the Authorization header is dropped when the origin changes; every other header is
        // kept.
        QCOMPARE(next->headers.size(), request.headers.size() - (keepsToken ? 0 : 1));
    }

    void sessionEndReported_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("reported");  // empty: nothing is reported

        // The ISO time with a Z suffix is reported as "yyyy-MM-dd hh:mm:ss" with the same clock
        // digits.
        QTest::newRow("113 bans with reason and time")
            << QByteArray("GET")
            << parsed(
                   R"({"code":113,"msg":"x","data":{"remark":"违规","createTime":"2024-05-01T10:20:30.000Z"}})")
            << QStringLiteral("BanConfirmationDialog|违规|2024-05-01 10:20:30");
        QTest::newRow("113 with a time that does not parse")
            << QByteArray("POST") << parsed(R"({"code":113,"data":{"remark":"r","createTime":"yesterday"}})")
            << QStringLiteral("BanConfirmationDialog|r|-");
        // For a 401 ban, operateTime is reported and createTime is ignored; a missing remark
        // prints as "-".
        QTest::newRow("401 outType 4 bans with operateTime")
            << QByteArray("POST")
            << parsed(
                   R"({"code":401,"data":{"outType":4,"createTime":"2020-01-01 00:00:00","operateTime":"2024-06-02 08:09:10"}})")
            << QStringLiteral("BanConfirmationDialog|-|2024-06-02 08:09:10");
        // clientType 2 is reported under its Android client name, with the device name and outType
        // alongside.
        QTest::newRow("401 outType 1 from an Android phone")
            << QByteArray("GET")
            << parsed(R"({"code":401,"data":{"outType":1,"clientType":2,"deviceName":"Mi 11"}})")
            << QStringLiteral("OfflineConfirmationDialog|1|Mi 11|Android客户端");
        QTest::newRow("401 without outType, unknown client")
            << QByteArray("GET") << parsed(R"({"code":401,"data":{"clientType":9}})")
            << QStringLiteral("OfflineConfirmationDialog|-|-|未知客户端");
        // A 401 with null data, or with a list in place of an object, reports nothing.
        QTest::newRow("401 with null data")
            << QByteArray("GET") << parsed(R"({"code":401,"data":null})") << QString();
        QTest::newRow("401 with list data")
            << QByteArray("POST") << parsed(R"({"code":401,"data":[{"outType":1}]})") << QString();
        // A code given as text is not recognised as a session end.
        QTest::newRow("code as text")
            << QByteArray("GET") << parsed(R"({"code":"113","data":{}})") << QString();
        // outType only counts within a 401; with any other code it is ignored.
        QTest::newRow("other code") << QByteArray("GET") << parsed(R"({"code":500,"data":{"outType":4}})")
                                    << QString();
    }

    void sessionEndReported() {
        QFETCH(QByteArray, method);
        QFETCH(Json, answer);
        QFETCH(QString, reported);
        server_.script("/api/test/echo", ScriptedAnswer::json(answer));
        const QString url = api("/api/test/echo");
        // The POST is sent with no body argument.
        const auto outcome = method == "GET" ? call(HttpUtils::get(url)) : call(HttpUtils::post(url));
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.body, answer);  // the routine still gets the answer
        // ... and only once the end of the session has been handled.
        QCOMPARE(events_,
                 reported.isEmpty() ? QStringList() : QStringList({reported, QStringLiteral("handled")}));
    }

    // With the handler unplugged, the session end is written to the log file at
    // TlrLogs::filePath(), and the call still returns the answer.
    void sessionEndWithNobodyToTellIsLogged() {
        test_support::ScopedExecutableDirectory directory;
        sessionEnded_.reset();
        const Json answer = parsed(R"({"code":113,"data":{}})");
        server_.script("/api/test/echo", ScriptedAnswer::json(answer));
        const auto outcome = call(HttpUtils::get(api("/api/test/echo")));
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.body, answer);
        QFile log(TlrLogs::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("The end of a session is not available")));
    }

    // A PUT answered with a session-end body reports nothing. Its query encodes the UTF-8 name and
    // turns the blank into a plus, and the body stays empty.
    void putIsNeverInspected() {
        server_.script("/api/userProduct",
                       ScriptedAnswer::json(parsed(R"({"code":401,"data":{"outType":1,"clientType":2}})")));
        const auto outcome = call(HttpUtils::put({{QStringLiteral("id"), QStringLiteral("42")},
                                                  {QStringLiteral("name"), QStringLiteral("云机 1")}}));
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.body["code"], Json(401));
        QVERIFY(events_.isEmpty());
        const auto request = server_.recorder().last();
        QCOMPARE(request->method, std::string("PUT"));
        QCOMPARE(request->target, std::string("/api/userProduct?id=42&name=%E4%BA%91%E6%9C%BA+1"));
        QCOMPARE(request->body, std::string());
    }

    // Five kinds of failure, each carrying secret query values: an unknown status, malformed JSON,
    // a dropped connection, a time-out on a silent server, and a sticky self-redirect whose
    // Location repeats a secret. A successful session-end call follows, and the log is read back.
    void noLogLineNorFailureTextCarriesQueryOrToken() {
        test_support::ScopedExecutableDirectory directory;
        server_.script("/api/test/a", ScriptedAnswer::httpStatus(418));
        server_.script("/api/test/b", ScriptedAnswer::malformed());
        server_.script("/api/test/c", ScriptedAnswer::drop(), Times::Sticky);
        standin::ServiceStandin silent;
        silent.start();
        silent.script("/api/test/d", ScriptedAnswer::delayed(std::chrono::minutes(5)), Times::Sticky);
        server_.script("/api/test/e", ScriptedAnswer::redirect("/api/test/e?again=1&code=654321"),
                       Times::Sticky);
        const QueryParams secret = {{QStringLiteral("password"), kSecretQuery},
                                    {QStringLiteral("code"), QStringLiteral("654321")}};
        QStringList texts;
        for (const char* path : {"/api/test/a", "/api/test/b", "/api/test/c", "/api/test/d", "/api/test/e"}) {
            const bool unanswered = path == std::string("/api/test/d");
            const QString url =
                unanswered ? QString::fromStdString(silent.baseUrl()) + QString::fromUtf8(path) : api(path);
            // The short timing applies only to the unanswered path, and only for the duration of
            // that one call.
            std::optional<ScopedTimings<TransportTimings>> timeout;
            if (unanswered) timeout.emplace(TransportTimings{0, 50});
            const auto outcome = call(HttpUtils::get(url, secret));
            QVERIFY2(outcome.failure, path);
            // Each failure adds three texts to check: what(), the cause's string and the failure's
            // message.
            texts << QString::fromUtf8(outcome.failure->what()) << outcome.failure->cause()->toString()
                  << outcome.failure->message();
            // What an endpoint routine writes for a failed call.
            TlrLogs::error(QStringLiteral("Api Exception"), outcome.failure->cause()->toString());
        }
        server_.clearScripts();
        server_.script("/api/test/echo",
                       ScriptedAnswer::json(parsed(R"({"code":401,"data":{"outType":1}})")));
        // This call's answer is a session end, so its handling, and any logging of it, happens
        // with the secret query attached.
        QVERIFY(!call(HttpUtils::get(api("/api/test/echo"), secret)).failure);

        QFile log(TlrLogs::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY(logged.contains(QStringLiteral("Api Exception")));
        // Each log line is checked on its own, alongside the failure texts.
        texts << logged.split(QLatin1Char('\n'));
        for (const QString& text : texts) {
            for (const QString& secretText : {kSecretQuery, QStringLiteral("654321"), kToken,
                                              QStringLiteral("?"), QStringLiteral("127.0.0.1")}) {
                QVERIFY2(!text.contains(secretText), qPrintable(text));
            }
        }
    }

    void apiHostMustBeHttpsUnlessLoopback_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://api.example.com" << true;
        QTest::newRow("https with port and slash") << "https://api.example.com:8443/" << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:18620" << true;
        QTest::newRow("other loopback address") << "http://127.8.0.1:1" << true;
        QTest::newRow("ipv6 loopback") << "http://[::1]:18620" << true;
        QTest::newRow("localhost") << "http://localhost:18620" << true;
        QTest::newRow("http on the network") << "http://192.168.1.10:18620" << false;
        QTest::newRow("http named host") << "http://api.example.com" << false;
        // Starts with loopback digits but is a named host, so plain HTTP is refused.
        QTest::newRow("http host that starts like loopback") << "http://127.0.0.1.example.com" << false;
        QTest::newRow("no scheme") << "127.0.0.1:18620" << false;
        QTest::newRow("empty") << "" << false;
    }

    void apiHostMustBeHttpsUnlessLoopback() {
        QFETCH(QString, host);
        QFETCH(bool, accepted);
        // Afterwards the addresses must equal this snapshot, whether the scoped setting was
        // accepted or threw.
        const ServiceAddresses before = ServiceAddresses::current();
        bool ok = true;
        try {
            ScopedServiceAddresses scoped(host);
            // api() joins host and path with exactly one slash, whether or not the host ends in
            // one.
            QCOMPARE(ServiceAddresses::api(QStringLiteral("/api/x")), host.endsWith(QLatin1Char('/'))
                                                                          ? host + QStringLiteral("api/x")
                                                                          : host + QStringLiteral("/api/x"));
        } catch (const std::invalid_argument&) {
            ok = false;
        }
        QCOMPARE(ok, accepted);
        QCOMPARE(ServiceAddresses::current(), before);
    }

    void pageFetchesShareTheTransportsRules_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("status");      // 0: no answer
        QTest::addColumn<QString>("result");  // the body, or the failure's text

        QTest::newRow("page") << "page" << 200 << QStringLiteral("<p>云</p>");
        QTest::newRow("missing page, status kept") << "missing" << 404 << QStringLiteral("nope");
        QTest::newRow("http to another machine refused unsent")
            << "remote" << 0 << QStringLiteral("(7)网络异常");
        QTest::newRow("silent server times out") << "silent" << 0 << QStringLiteral("(2)响应超时");
    }

    void pageFetchesShareTheTransportsRules() {
        QFETCH(QString, setup);
        QFETCH(int, status);
        QFETCH(QString, result);
        // The 50 timing applies only to the silent row, so the fetch times out quickly.
        ScopedTimings<TransportTimings> timings({0, setup == "silent" ? 50 : 0});
        standin::ServiceStandin silent;
        silent.start();
        QUrl url(api("/api/test/page"));
        // A 200 HTML page comes back as its raw UTF-8 bytes.
        if (setup == "page") server_.script("/api/test/page", ScriptedAnswer::raw("<p>云</p>", "text/html"));
        // A missing page is not a failure: the fetch returns status 404 with its body.
        if (setup == "missing") server_.script("/api/test/page", ScriptedAnswer::httpStatus(404, "nope"));
        // Plain HTTP to another machine is refused before anything is sent.
        if (setup == "remote") url = QUrl(QStringLiteral("http://192.0.2.1/page"));
        if (setup == "silent") {
            url = QUrl(QString::fromStdString(silent.baseUrl()) + QStringLiteral("/page"));
            silent.script("/page", ScriptedAnswer::delayed(std::chrono::minutes(5)), Times::Sticky);
        }
        // Cleared so that last() refers to the page request and not to one from an earlier test.
        server_.recorder().clear();
        try {
            const FetchedBody page = test_support::runTask(Http::_instance().fetch(url));
            QCOMPARE(page.status, status);
            QCOMPARE(QString::fromUtf8(page.body), result);
            // A page is not the service: none of its headers, no token.
            QVERIFY(!server_.recorder().last()->header("authorization"));
        } catch (const HttpFailure& failure) {
            // Only rows with no status expect a failure; their text is the failure's AppException
            // string.
            QCOMPARE(status, 0);
            QCOMPARE(failure.appException().toString(), result);
        }
    }

    void compiledInDefaultIsTheLocalStandIn() {
        // The built-in default API host is plain HTTP on the loopback address, which the loopback
        // exception of the address rules allows.
        QCOMPARE(ServiceAddresses::compiledDefaults().apiHost, QStringLiteral("http://127.0.0.1:18620"));
    }
};

QTEST_MAIN(TransportTest)
#include "transport_test.moc"
