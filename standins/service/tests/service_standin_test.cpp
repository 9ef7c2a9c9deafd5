// Exercises the service stand-in over real loopback HTTP.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <httplib.h>

#include "service_standin.h"

using namespace standin;
using namespace std::chrono_literals;

namespace {

// ---- a minimal harness: each case throws on its first failed check --------------------------------------

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws Failure naming file, line and the condition's text. Each case therefore stops at its
// first failed check, and main reports it.
#define CHECK(cond)                                                                                    \
    do {                                                                                               \
        if (!(cond)) throw Failure(std::string(__FILE__ ":") + std::to_string(__LINE__) + ": " #cond); \
    } while (0)

// Each argument is evaluated once into a local. Both values are streamed into the message, so the
// operand types need operator<<.
#define CHECK_EQ(actual, expected)                                                                    \
    do {                                                                                              \
        const auto a_ = (actual);                                                                     \
        const auto e_ = (expected);                                                                   \
        if (!(a_ == e_)) {                                                                            \
            std::ostringstream m_;                                                                    \
            m_ << __FILE__ << ":" << __LINE__ << ": " #actual " == " #expected " failed: got [" << a_ \
               << "] expected [" << e_ << "]";                                                        \
            throw Failure(m_.str());                                                                  \
        }                                                                                             \
    } while (0)

// One named case; run throws to fail.
struct TestCase {
    const char* name;
    std::function<void()> run;
};

// ---- helpers ---------------------------------------------------------------------------------------------

struct RawResponse {
    // answered stays false when nothing came back or no blank line ended a header, which is how a
    // dropped connection shows.
    bool answered = false;
    int status = 0;
    std::string head;
    std::string body;
};

// Sends `request` as written (the test controls header order and the exact target) and reads until the
// stand-in closes the connection.
RawResponse rawExchange(int port, const std::string& request) {
    // A plain socket sends the request bytes exactly as written, with header order, case and
    // target left alone.
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    CHECK(sock >= 0);
    timeval timeout{10, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    CHECK(::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0);
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
    CHECK(::send(sock, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()));
    std::string all;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(sock, buf, sizeof(buf), 0)) > 0) all.append(buf, static_cast<size_t>(n));
    ::close(sock);

    RawResponse response;
    // The head ends at the first blank line. In "HTTP/1.1 200 OK\r\n...\r\n\r\n{...}" everything
    // after it is the body.
    size_t end = all.find("\r\n\r\n");
    if (all.empty() || end == std::string::npos) return response;
    response.answered = true;
    response.head = all.substr(0, end);
    response.body = all.substr(end + 4);
    // The status is the three characters after the first space: "HTTP/1.1 404 Not Found" gives
    // 404.
    response.status = std::stoi(all.substr(all.find(' ') + 1, 3));
    return response;
}

std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

httplib::Client clientFor(int port) {
    httplib::Client client("127.0.0.1", port);
    // Gives up after 10 seconds, so a hung answer fails the case instead of blocking the run.
    client.set_read_timeout(10, 0);
    return client;
}

Json bodyJson(const httplib::Result& result) {
    // A missing answer fails through CHECK. A body that is not JSON throws a parse error, which
    // main also counts as a failure.
    CHECK(result);
    return Json::parse(result->body);
}

// Echoing the route's tag and pathRest shows which route won and what followed a matched prefix.
Handler echoRest(const std::string& tag) {
    return [tag](const Request& req, StandinState&) {
        return ok(Json{{"route", tag}, {"rest", req.pathRest}});
    };
}

// The log lines a stand-in writes (they are written before the answer goes out).
class LogCapture {
  public:
    explicit LogCapture(ServiceStandin& service) {
        service.setLogger([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// mkdtemp creates a uniquely named folder; the destructor removes it with everything inside.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        char pattern[] = "/tmp/standin_fixtures_XXXXXX";
        CHECK(::mkdtemp(pattern) != nullptr);
        path = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // load reads it.
    void write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
};

// ---- cases -----------------------------------------------------------------------------------------------

void startsOnLoopbackOnly() {
    struct HostCase {
        std::string host;
        bool loopback;
    };
    // Any 127.x address, ::1 and "localhost" count as loopback. Wildcard binds, LAN addresses and
    // other names do not.
    const std::vector<HostCase> hosts = {
        {"127.0.0.1", true}, {"127.9.0.1", true}, {"::1", true},           {"localhost", true},
        {"0.0.0.0", false},  {"::", false},       {"192.168.1.20", false}, {"example.com", false},
    };
    for (const auto& c : hosts) CHECK_EQ(isLoopbackHost(c.host), c.loopback);

    ServiceStandin service;
    bool refused = false;
    try {
        service.start(0, "0.0.0.0");
    } catch (const std::invalid_argument&) {
        refused = true;
    }
    CHECK(refused);
    CHECK(!service.isRunning());
}

void ephemeralPortsStopAndRestart() {
    ServiceStandin first;
    ServiceStandin second;
    const int a = first.start();
    const int b = second.start();
    CHECK(a > 0);
    CHECK(b > 0);
    CHECK(a != b);
    CHECK_EQ(first.baseUrl(), "http://127.0.0.1:" + std::to_string(a));

    // Stopped: the port refuses connections, as a service that is down does.
    first.stop();
    CHECK(!first.isRunning());
    // A falsy Result means the connection was refused.
    CHECK(!clientFor(a).Get("/api/getVersion"));

    // Fixed port: the one just released.
    CHECK_EQ(first.start(a), a);
    CHECK_EQ(clientFor(a).Get("/api/getVersion")->status, 200);

    bool doubleStart = false;
    try {
        first.start();
    } catch (const std::logic_error&) {
        doubleStart = true;
    }
    CHECK(doubleStart);
}

void routesExactPathsBeforePrefixes() {
    ServiceStandin service;
    // Exact routes match the raw path byte for byte, so a trailing slash or a doubled slash makes
    // a different route.
    service.on("POST", "/api/mobileGroup/remove/", echoRest("trailing slash"));
    service.on("POST", "/api//user/login/device/remove", echoRest("double slash"));
    // Two overlapping prefixes plus an exact path under the longer one test how routes are ranked.
    service.onPrefix("GET", "/api/routing-check/", echoRest("short prefix"));
    service.onPrefix("GET", "/api/routing-check/cancel/", echoRest("cancel"));
    service.on("GET", "/api/routing-check/cancel/fixed", echoRest("exact"));
    const int port = service.start();

    struct RouteCase {
        std::string method, target;
        int status;
        std::string route, rest;
    };
    // The table shows that exact beats prefix, that the longer prefix wins when text follows it,
    // and that the rest is percent-decoded ("A%2FB%20c" becomes "A/B c"). The bare "cancel/" falls
    // to the short prefix with rest "cancel/". A known path with the wrong method gives 405, and
    // an unknown path gives 404.
    const std::vector<RouteCase> cases = {
        {"POST", "/api/mobileGroup/remove/", 200, "trailing slash", ""},
        {"POST", "/api/mobileGroup/remove", 404, "", ""},
        {"POST", "/api//user/login/device/remove", 200, "double slash", ""},
        {"POST", "/api/user/login/device/remove", 404, "", ""},
        {"GET", "/api/routing-check/cancel/A%2FB%20c", 200, "cancel", "A/B c"},
        {"GET", "/api/routing-check/cancel/fixed", 200, "exact", ""},
        {"GET", "/api/routing-check/list", 200, "short prefix", "list"},
        {"GET", "/api/routing-check/cancel/", 200, "short prefix", "cancel/"},
        {"PUT", "/api/routing-check/cancel/7", 405, "", ""},
        {"GET", "/api/mobileGroup/remove/", 405, "", ""},
        {"GET", "/api/nothing", 404, "", ""},
    };
    for (const auto& c : cases) {
        // Raw requests keep targets such as "//" and "%2F" exactly as written.
        RawResponse r =
            rawExchange(port, c.method + " " + c.target +
                                  " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        CHECK(r.answered);
        CHECK_EQ(r.status, c.status);
        if (c.status == 200) {
            Json body = Json::parse(r.body);
            // Handler data comes back inside the envelope's "data" field.
            CHECK_EQ(body["data"]["route"].get<std::string>(), c.route);
            CHECK_EQ(body["data"]["rest"].get<std::string>(), c.rest);
        }
    }
}

void recordsRequestsAsSent() {
    ServiceStandin service;
    service.on("POST", "/api/userProduct/authorize", [](const Request&, StandinState&) { return ok(); });
    const int port = service.start();

    const std::string body = R"({"upIds":["9","3"],"name":"云手机 A"})";
    // The query covers repeated keys, keys without '=', an empty value, '+' as a space,
    // percent-encoded UTF-8 and an encoded comma.
    const std::string request =
        "POST /api/userProduct/authorize?productIds=9&productIds=3&mobile=138&day&hour=29&name=a+b%E4%BA%91"
        "&ids=a%2Cb&filterKey=&email HTTP/1.1\r\n"
        "content-type: application/json\r\n"
        "authorization: tok-123\r\n"
        "clienttype: 5\r\n"
        "Host: 127.0.0.1\r\n"
        "request-date: 1700000000000\r\n"
        "devicename:   PC  \r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // The second request matches no route and gets 404, yet it is still recorded.
    CHECK_EQ(rawExchange(port, request).status, 200);
    CHECK_EQ(rawExchange(port, get("/api/standin-check/recorded")).status, 404);

    // Waits up to 5 seconds until two requests have been recorded.
    CHECK(service.recorder().waitFor(2, 5s));
    std::vector<Request> all = service.recorder().requests();
    CHECK_EQ(all.size(), 2u);
    const Request& r = all[0];
    // Sequence numbers start at 1, in arrival order.
    CHECK_EQ(r.seq, 1u);
    CHECK_EQ(r.method, "POST");
    CHECK_EQ(r.path, "/api/userProduct/authorize");
    CHECK_EQ(r.rawQuery,
             "productIds=9&productIds=3&mobile=138&day&hour=29&name=a+b%E4%BA%91&ids=a%2Cb&filterKey=&email");
    // Items keep their order and repeats. A key without '=' has no value (nullopt), while
    // "filterKey=" has an empty string.
    const std::vector<QueryItem> expectedQuery = {
        {"productIds", "9"}, {"productIds", "3"}, {"mobile", "138"}, {"day", std::nullopt},   {"hour", "29"},
        {"name", "a b云"},   {"ids", "a,b"},      {"filterKey", ""}, {"email", std::nullopt},
    };
    CHECK(r.query == expectedQuery);
    CHECK(r.params("productIds") == (std::vector<std::string>{"9", "3"}));
    CHECK(r.hasParam("day"));
    // param gives nothing for a key that has no value, even though hasParam finds the key.
    CHECK(!r.param("day"));
    CHECK(!r.hasParam("code"));

    // Headers are kept in arrival order with their names as sent. Values are trimmed, so "   PC  "
    // becomes "PC".
    const HeaderList expectedHeaders = {
        {"content-type", "application/json"},
        {"authorization", "tok-123"},
        {"clienttype", "5"},
        {"Host", "127.0.0.1"},
        {"request-date", "1700000000000"},
        {"devicename", "PC"},
        {"Content-Length", std::to_string(body.size())},
        {"Connection", "close"},
    };
    CHECK(r.headers == expectedHeaders);
    // Lookup by header name ignores case.
    CHECK_EQ(r.header("Request-Date").value_or(""), "1700000000000");
    CHECK_EQ(r.authorization(), "tok-123");
    CHECK_EQ(r.body, body);
    CHECK(r.json.has_value());
    CHECK_EQ((*r.json)["name"].get<std::string>(), "云手机 A");

    const Request& bare = all[1];
    CHECK(!bare.hasQuery());
    CHECK(bare.query.empty());
    CHECK(!bare.json.has_value());
    // last(path) is the latest request to that path; last() is the latest request of all.
    const std::optional<Request> lastAuthorize = service.recorder().last("/api/userProduct/authorize");
    const std::optional<Request> latest = service.recorder().last();
    CHECK_EQ(lastAuthorize->seq, 1u);
    CHECK_EQ(latest->path, "/api/standin-check/recorded");
    CHECK_EQ(service.recorder().count("/api/standin-check/recorded"), 1u);

    service.recorder().clear();
    // After clear, no new request arrives within 20 ms, so waitFor(1, ...) fails and last() is
    // empty.
    CHECK(!service.recorder().waitFor(1, 20ms));
    CHECK(!service.recorder().last().has_value());
}

void keepsHeadersApartOnKeepAliveConnections() {
    ServiceStandin service;
    const int port = service.start();
    httplib::Client client = clientFor(port);
    // Keep-alive sends the three requests over one connection, so a header leaking from one
    // request into the next would show.
    client.set_keep_alive(true);
    CHECK(client.Get("/api/a", httplib::Headers{{"x-first", "1"}}));
    CHECK(client.Post("/api/b", httplib::Headers{{"x-second", "2"}}, R"({"k":1})", "application/json"));
    CHECK(client.Get("/api/c?z=1"));

    std::vector<Request> all = service.recorder().requests();
    CHECK_EQ(all.size(), 3u);
    CHECK(all[0].header("x-first") && !all[0].header("x-second"));
    CHECK(all[1].header("x-second") && !all[1].header("x-first"));
    CHECK_EQ(all[1].body, R"({"k":1})");
    CHECK_EQ(all[2].path, "/api/c");
    // The query is split off the path and kept raw.
    CHECK_EQ(all[2].rawQuery, "z=1");
    CHECK(!all[2].header("x-second"));
}

void scriptedAnswersReplaceTheHandler() {
    struct ScriptCase {
        const char* name;
        ScriptedAnswer script;
        int status;
        std::string contentType;  // prefix
        std::string body;         // "" = not checked
        std::string location;
    };
    // The data carried by the envelope case, compared below byte for byte through dumpJson.
    const Json banData = {{"remark", "违规"}, {"createTime", "2024-01-02 03:04:05"}};
    const std::vector<ScriptCase> cases = {
        {"envelope", ScriptedAnswer::envelope(113, "账号已被封禁", banData), 200, "application/json",
         dumpJson(envelope(113, "账号已被封禁", banData)), ""},
        {"json list", ScriptedAnswer::json(Json::array({1, 2})), 200, "application/json", "[1,2]", ""},
        {"http status", ScriptedAnswer::httpStatus(503), 503, "", "", ""},
        {"teapot", ScriptedAnswer::httpStatus(418, "short and stout"), 418, "text/plain", "short and stout",
         ""},
        {"text/html", ScriptedAnswer::raw("OK", "text/html"), 200, "text/html", "OK", ""},
        {"text/plain json", ScriptedAnswer::raw(R"(  {"code":200,"data":[1]} )", "text/plain"), 200,
         "text/plain", R"(  {"code":200,"data":[1]} )", ""},
        {"octet-stream", ScriptedAnswer::raw(std::string("\x00\x01\xff", 3), "application/octet-stream"), 200,
         "application/octet-stream", std::string("\x00\x01\xff", 3), ""},
        {"empty json", ScriptedAnswer::raw("", "application/json"), 200, "application/json", "", ""},
        {"malformed", ScriptedAnswer::malformed(), 200, "application/json", "", ""},
        {"redirect", ScriptedAnswer::redirect("/api/next", 302), 302, "", "", "/api/next"},
        {"absolute redirect", ScriptedAnswer::redirect("http://127.0.0.2:1/x", 307), 307, "", "",
         "http://127.0.0.2:1/x"},
    };

    ServiceStandin service;
    const int port = service.start();
    httplib::Client client = clientFor(port);
    for (const auto& c : cases) {
        // Each iteration queues one Once script, which the Get right after it consumes.
        service.script("/api/standin-check/scripted", c.script);
        auto result = client.Get("/api/standin-check/scripted");
        if (!result) throw Failure(std::string(c.name) + ": no answer");
        if (result->status != c.status)
            throw Failure(std::string(c.name) + ": status " + std::to_string(result->status));
        // An empty expected prefix accepts any Content-Type, as for the bare status case.
        if (!result->get_header_value("Content-Type").starts_with(c.contentType)) {
            throw Failure(std::string(c.name) + ": content type " + result->get_header_value("Content-Type"));
        }
        if (!c.body.empty() && result->body != c.body)
            throw Failure(std::string(c.name) + ": body " + result->body);
        // Non-redirect cases expect an empty Location, so any Location header fails them.
        if (result->get_header_value("Location") != c.location)
            throw Failure(std::string(c.name) + ": location");
        if (std::string(c.name) == "malformed") {
            // With exceptions off, parse returns a discarded value instead of throwing; the
            // malformed body must produce one.
            CHECK(Json::parse(result->body, nullptr, false).is_discarded());
        }
    }
    // Every script above was used once; the path has no handler of its own.
    CHECK_EQ(client.Get("/api/standin-check/scripted")->status, 404);
    // Every scripted request plus the final 404 is recorded: 11 cases + 1 = 12.
    CHECK_EQ(service.recorder().count("/api/standin-check/scripted"), cases.size() + 1);
}

void droppedConnectionGetsNoAnswer() {
    ServiceStandin service;
    LogCapture log(service);
    const int port = service.start();
    // drop() closes the connection without writing an answer; the request is still recorded and
    // logged.
    service.script("/api/standin-check/scripted", ScriptedAnswer::drop());
    RawResponse dropped = rawExchange(port, get("/api/standin-check/scripted"));
    CHECK(!dropped.answered);
    CHECK_EQ(service.recorder().count("/api/standin-check/scripted"), 1u);
    CHECK_EQ(rawExchange(port, get("/api/standin-check/scripted")).status, 404);
    // The line begins "GET " (4 characters), so the path and "-> dropped" are found at offset 4.
    CHECK_EQ(log.lines().front().find("/api/standin-check/scripted -> dropped"), 4u);
}

void scriptsAreOnceStickyAndPerMethod() {
    ServiceStandin service;
    service.on("GET", "/api/x", [](const Request&, StandinState&) { return ok("handler"); });
    service.on("POST", "/api/x", [](const Request&, StandinState&) { return ok("handler"); });
    const int port = service.start();
    httplib::Client client = clientFor(port);
    // Condenses an answer to "code:data", for example "500:null".
    auto dataOf = [&](bool post) {
        auto result = post ? client.Post("/api/x") : client.Get("/api/x");
        Json body = bodyJson(result);
        return std::to_string(body["code"].get<int>()) + ":" + body["data"].dump();
    };

    // Queued once-scripts come out in order, then the handler answers again.
    service.script("/api/x", ScriptedAnswer::envelope(500, "first"));
    // Scripts for any method are consumed first in, first out: the first goes to the GET, the
    // second to the POST.
    service.script("/api/x", ScriptedAnswer::envelope(501, "second", "b"));
    CHECK_EQ(dataOf(false), "500:null");
    CHECK_EQ(dataOf(true), "501:\"b\"");
    CHECK_EQ(dataOf(false), "200:\"handler\"");

    // A POST-only script leaves GET alone.
    service.script("POST", "/api/x", ScriptedAnswer::envelope(700, "库存不足"));
    // A POST-only script is skipped by the GET, which reaches the handler and leaves the script
    // queued for the POST.
    CHECK_EQ(dataOf(false), "200:\"handler\"");
    CHECK_EQ(dataOf(true), "700:null");

    // Sticky answers until cleared.
    service.script("/api/x", ScriptedAnswer::envelope(401, "offline", Json{{"outType", 1}}), Times::Sticky);
    // The sticky script answers GET and POST alike (i = 0 and 2 are POST) and stays in place.
    for (int i = 0; i < 3; ++i) CHECK_EQ(dataOf(i % 2 == 0), "401:{\"outType\":1}");
    // clearScripts also removes sticky scripts.
    service.clearScripts();
    CHECK_EQ(dataOf(false), "200:\"handler\"");
}

void delayedAnswers() {
    ServiceStandin service;
    service.on("GET", "/api/x", [](const Request&, StandinState&) { return ok("late"); });
    const int port = service.start();
    httplib::Client client = clientFor(port);

    struct DelayCase {
        ScriptedAnswer script;
        std::string data;
    };
    // delayed() holds back the handler's own answer; after() holds back a scripted answer.
    const std::vector<DelayCase> cases = {
        {ScriptedAnswer::delayed(150ms), "\"late\""},
        {ScriptedAnswer::envelope(200, "x", "scripted").after(150ms), "\"scripted\""},
    };
    for (const auto& c : cases) {
        service.script("/api/x", c.script);
        const auto started = std::chrono::steady_clock::now();
        Json body = bodyJson(client.Get("/api/x"));
        // Only a lower bound is checked, so a slow machine does not fail the case.
        CHECK(std::chrono::steady_clock::now() - started >= 150ms);
        CHECK_EQ(body["data"].dump(), c.data);
    }

    // Stopping cuts a long delay short instead of waiting it out.
    service.script("/api/x", ScriptedAnswer::delayed(std::chrono::hours(1)));
    // The one-hour request runs on another thread so that stop() can be called meanwhile.
    auto pending = std::async(std::launch::async, [&] { return client.Get("/api/x"); });
    // Three requests means the two timed GETs plus this one, so the delayed request has arrived
    // before stop().
    CHECK(service.recorder().waitFor(3, 5s));
    service.stop();
    // stop() must end the pending delay, so the call returns within 30 seconds rather than an
    // hour. Its result is not checked.
    CHECK(pending.wait_for(30s) == std::future_status::ready);
}

void stateChangesAreSeenByLaterCalls() {
    ServiceStandin service;
    service.state().setArea("devices", Json::parse(R"([{"id":"1","name":"旧名"},{"id":"2","name":"B"}])"));
    service.on("PUT", "/api/userProduct", [](const Request& req, StandinState& state) {
        const auto id = req.param("id");
        const auto name = req.param("name");
        // withArea runs the lambda under the state lock and returns its bool.
        bool found = state.withArea("devices", [&](Json& devices) {
            for (auto& device : devices) {
                if (device["id"] == *id) {
                    device["name"] = *name;
                    return true;
                }
            }
            return false;
        });
        // An unknown id gives the envelope code 500 and leaves the devices unchanged.
        return found ? ok() : fail(500, "no such phone");
    });
    service.on("GET", "/api/userProduct/rewShiftList",
               [](const Request&, StandinState& state) { return ok(state.area("devices")); });
    const int port = service.start();
    httplib::Client client = clientFor(port);

    // The percent-encoded name decodes to "新名", which the list below must show.
    CHECK_EQ(bodyJson(client.Put("/api/userProduct?id=1&name=%E6%96%B0%E5%90%8D"))["code"].get<int>(), 200);
    CHECK_EQ(bodyJson(client.Put("/api/userProduct?id=9&name=x"))["code"].get<int>(), 500);
    // A PUT carries no body; without a length header the request still ends with its head.
    RawResponse noLength = rawExchange(
        port, "PUT /api/userProduct?id=2&name=C HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // A head with no Content-Length must still reach the handler, which renames phone 2 to "C".
    CHECK_EQ(noLength.status, 200);
    Json list = bodyJson(client.Get("/api/userProduct/rewShiftList"))["data"];
    CHECK_EQ(list[0]["name"].get<std::string>(), "新名");
    CHECK_EQ(list[1]["name"].get<std::string>(), "C");
}

// Installation packages are plain files outside the API: their bytes as stored, or 404.
void servesInstallationPackages() {
    ServiceStandin service;
    // The "packages" area maps a file name to the bytes served for it.
    service.state().setArea("packages", Json{{"client 1.exe", "package bytes"}});
    const int port = service.start();
    httplib::Client client = clientFor(port);

    // The decoded target "client 1.exe" matches the key with a space.
    auto found = client.Get("/packages/client%201.exe");
    CHECK(found);
    CHECK_EQ(found->status, 200);
    CHECK_EQ(found->body, std::string("package bytes"));
    CHECK_EQ(found->get_header_value("Content-Type"), std::string("application/octet-stream"));
    CHECK_EQ(client.Get("/packages/other.exe")->status, 404);
    // The recorder keeps the path as sent, still percent-encoded.
    CHECK_EQ(service.recorder().count("/packages/client%201.exe"), std::size_t(1));
}

void loadsFixtures() {
    TempFolder folder;
    // Keys are written as rows, z, a, so the order checks below expect them as written rather than
    // sorted.
    folder.write("groups.json", R"({"rows":[{"id":"g1","name":"默认分组"}],"z":1,"a":2})");
    // Not a .json file, so it must not become an area.
    folder.write("notes.txt", "not a fixture");

    ServiceStandin service;
    // An area the folder does not name survives the load.
    service.state().setArea("keep", Json{{"k", 1}});
    service.state().loadFixtures(folder.path);
    CHECK(service.state().hasArea("keep"));
    CHECK(!service.state().hasArea("notes"));
    Json groups = service.state().area("groups");
    CHECK_EQ(groups["rows"][0]["name"].get<std::string>(), "默认分组");
    CHECK_EQ(groups.begin().key(), "rows");  // key order as written
    CHECK_EQ((++groups.begin()).key(), "z");

    // One broken file: the load fails naming it, and nothing of that folder is taken.
    folder.write("broken.json", R"({"a":)");
    folder.write("groups.json", R"({"rows":[]})");
    bool failed = false;
    try {
        service.state().loadFixtures(folder.path);
    } catch (const std::runtime_error& e) {
        failed = std::string(e.what()).find("broken.json") != std::string::npos;
    }
    CHECK(failed);
    CHECK_EQ(service.state().area("groups")["rows"].size(), 1u);

    // A folder is parsed once per process, yet a changed file is read again; a second stand-in gets its
    // own copy of what was read.
    folder.write("broken.json", R"({"a":1})");
    service.state().loadFixtures(folder.path);
    CHECK_EQ(service.state().area("groups")["rows"].size(), 0u);
    CHECK_EQ(service.state().area("broken")["a"].get<int>(), 1);
    service.state().withArea("broken", [](Json& broken) { broken["a"] = 2; });
    ServiceStandin other;
    other.state().loadFixtures(folder.path);
    CHECK_EQ(other.state().area("broken")["a"].get<int>(), 1);

    // The demo set serves the release record.
    service.state().loadFixtures(shippedFixtures() / "demo");
    const int port = service.start();
    Json answer = bodyJson(clientFor(port).Get("/api/getVersion?packageType=3&code=pc"));
    CHECK_EQ(answer["code"].get<int>(), 200);
    // The code must be a JSON integer, not a real such as 200.0.
    CHECK(answer["code"].is_number_integer());
    CHECK_EQ(answer["data"]["now"]["versionName"].get<std::string>(), "1.0.0");
}

void servesManyPhonesOnRequest() {
    ServiceStandin service;
    service.state().loadFixtures(shippedFixtures() / "demo");
    const Json before = service.state().area("devices");
    // Each copy gets its own id and code, numbered from 5000000.
    service.state().addManyPhones(2000);
    const Json after = service.state().area("devices");
    CHECK_EQ(after.size(), before.size() + 2000);
    std::set<std::string> ids, codes;
    for (const Json& phone : after) {
        ids.insert(phone["id"].get<std::string>());
        codes.insert(phone["code"].get<std::string>());
    }
    // Sets drop duplicates, so equal sizes prove every id and code is distinct, the fixture's own
    // phones included.
    CHECK_EQ(ids.size(), after.size());
    CHECK_EQ(codes.size(), after.size());
    const Json& added = after.back();
    // Copies keep the first phone's owner.
    CHECK_EQ(added["userId"], before.front()["userId"]);
    CHECK(added["endTime"].is_string());
}

void logLinesCarryNoQueryNorToken() {
    ServiceStandin service;
    LogCapture log(service);
    service.on("POST", "/api/login/v2", [](const Request&, StandinState&) { return ok("tok-secret"); });
    const int port = service.start();
    httplib::Client client = clientFor(port);
    // Both the query and the authorization header carry secrets that must stay out of the log.
    CHECK(client.Post("/api/login/v2?mobile=13800000000&password=pa55word",
                      httplib::Headers{{"authorization", "tok-secret"}}, "", "application/json"));
    const std::vector<std::string> lines = log.lines();
    CHECK_EQ(lines.size(), 1u);
    // rfind(..., 0) == 0 tests that the line starts with this text.
    CHECK_EQ(lines[0].rfind("POST /api/login/v2 -> 200 (", 0), 0u);
    // "?" is checked too, so no part of the query may appear at all.
    for (const char* secret : {"pa55word", "13800000000", "tok-secret", "?"}) {
        CHECK(lines[0].find(secret) == std::string::npos);
    }
}

// Answers leave uncompressed unless the stand-in is asked to compress them; then the client's
// Accept-Encoding decides. The recorder keeps the header either way.
void compressesAnswersOnlyWhenAsked() {
    ServiceStandin service;
    const std::string big(4096, 'a');
    service.on("GET", "/api/big", [big](const Request&, StandinState&) { return ok(big); });
    const int port = service.start();
    httplib::Client client = clientFor(port);
    client.set_decompress(false);
    struct Case {
        bool compress;
        std::string accepted;
        std::string encoding;
    };
    // Off means no encoding even when br is offered. On means br is preferred over gzip, gzip
    // alone gives gzip, and no Accept-Encoding gives no encoding.
    for (const Case& c : {Case{false, "gzip, deflate, br", ""}, Case{true, "gzip, deflate, br", "br"},
                          Case{true, "gzip", "gzip"}, Case{true, "", ""}}) {
        service.setCompressAnswers(c.compress);
        CHECK_EQ(service.compressesAnswers(), c.compress);
        httplib::Headers headers;
        if (!c.accepted.empty()) headers.emplace("Accept-Encoding", c.accepted);
        auto result = client.Get("/api/big", headers);
        CHECK(result);
        CHECK_EQ(result->get_header_value("Content-Encoding"), c.encoding);
        // Only uncompressed bodies are parsed and compared with the handler's data.
        if (c.encoding.empty()) CHECK_EQ(Json::parse(result->body)["data"], Json(big));
        if (!c.accepted.empty())
            CHECK_EQ(service.recorder().last()->header("Accept-Encoding").value_or(""), c.accepted);
    }
}

}  // namespace

int main() {
    const std::vector<TestCase> cases = {
        {"startsOnLoopbackOnly", startsOnLoopbackOnly},
        {"ephemeralPortsStopAndRestart", ephemeralPortsStopAndRestart},
        {"routesExactPathsBeforePrefixes", routesExactPathsBeforePrefixes},
        {"recordsRequestsAsSent", recordsRequestsAsSent},
        {"keepsHeadersApartOnKeepAliveConnections", keepsHeadersApartOnKeepAliveConnections},
        {"scriptedAnswersReplaceTheHandler", scriptedAnswersReplaceTheHandler},
        {"droppedConnectionGetsNoAnswer", droppedConnectionGetsNoAnswer},
        {"scriptsAreOnceStickyAndPerMethod", scriptsAreOnceStickyAndPerMethod},
        {"delayedAnswers", delayedAnswers},
        {"stateChangesAreSeenByLaterCalls", stateChangesAreSeenByLaterCalls},
        {"servesInstallationPackages", servesInstallationPackages},
        {"loadsFixtures", loadsFixtures},
        {"servesManyPhonesOnRequest", servesManyPhonesOnRequest},
        {"logLinesCarryNoQueryNorToken", logLinesCarryNoQueryNorToken},
        {"compressesAnswersOnlyWhenAsked", compressesAnswersOnlyWhenAsked},
    };
    int failed = 0;
    for (const auto& c : cases) {
        // Any std::exception counts as a failure: Failure from the checks, or parse and library
        // errors.
        try {
            c.run();
            std::printf("PASS   : %s\n", c.name);
        } catch (const std::exception& e) {
            ++failed;
            std::printf("FAIL!  : %s: %s\n", c.name, e.what());
        }
    }
    // Passed is the number of cases minus the number failed.
    std::printf("Totals: %zu passed, %d failed\n", cases.size() - failed, failed);
    // The exit status is nonzero when any case failed.
    return failed == 0 ? 0 : 1;
}
