#include "service_standin.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <thread>

#include "handlers.h"
#include "recording_http_server.h"

namespace standin {

namespace {

using Clock = std::chrono::steady_clock;

struct Script {
    std::string method;  // empty: any method
    std::string path;
    ScriptedAnswer answer;
    Times times;
};

void applyAnswer(const Answer& answer, httplib::Response& out) {
    out.status = answer.status;
    for (const auto& [name, value] : answer.headers) out.set_header(name, value);
    // With no content type the body is assigned directly, so no Content-Type header is added as
    // set_content would.
    if (answer.contentType.empty()) {
        out.body = answer.body;
    } else {
        out.set_content(answer.body, answer.contentType);
    }
}

Request requestFrom(const httplib::Request& in) {
    Request req;
    req.method = in.method;
    // The connection's copy is used only once its head is complete; it keeps the raw target and
    // the headers in sent order, while the fallback takes httplib's header container, whose order
    // is not the order sent.
    if (const detail::Connection* conn = detail::currentConnection(); conn && conn->headDone) {
        req.target = conn->target;
        req.headers = conn->headers;
    } else {
        req.target = in.target;
        for (const auto& [name, value] : in.headers) req.headers.emplace_back(name, value);
    }
    size_t mark = req.target.find('?');
    // Splits at the first '?': "/a?x=1?y" gives path "/a" and raw query "x=1?y".
    req.path = req.target.substr(0, mark);
    if (mark != std::string::npos) req.rawQuery = req.target.substr(mark + 1);
    req.query = parseQuery(req.rawQuery);
    req.body = in.body;
    if (!req.body.empty()) {
        // Parsed without exceptions; a body that is not JSON leaves json empty instead of failing
        // the request.
        Json parsed = Json::parse(req.body, nullptr, false);
        if (!parsed.is_discarded()) req.json = std::move(parsed);
    }
    return req;
}

}  // namespace

std::string formatLogLine(const LogEntry& entry) {
    std::string outcome = entry.status == 0 ? "dropped" : std::to_string(entry.status);
    return entry.method + " " + entry.path + " -> " + outcome + " (" + std::to_string(entry.elapsedMs) +
           " ms)";
}

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

struct ServiceStandin::Impl {
    mutable std::shared_mutex routesMutex;
    Routes routes;

    std::mutex scriptsMutex;
    std::deque<Script> scripts;

    RequestRecorder recorder;
    StandinState state;
    ObjectStore store;

    std::mutex loggerMutex;
    std::function<void(const std::string&)> logger;

    // Read on every request by chooseEncoding, so a change applies from the next request on.
    std::atomic<bool> compressAnswers{false};

    mutable std::mutex lifeMutex;
    std::unique_ptr<detail::RecordingHttpServer> server;
    std::thread serverThread;
    std::string host;
    std::atomic<int> port{0};

    std::mutex stopMutex;
    std::condition_variable stopSignal;
    // Set by stop under stopMutex; scripted delays wait on stopSignal and end early once it is
    // true.
    bool stopping = false;

    void handle(const httplib::Request& in, httplib::Response& out);
    void chooseEncoding(const httplib::Request& in);
    void handleUpload(const httplib::Request& in, httplib::Response& out,
                      const httplib::ContentReader& reader);
    bool credentialsIssued(const Request& req);
    std::optional<ScriptedAnswer> takeScript(const std::string& method, const std::string& path);
    Answer route(Request& req);
    void waitUnlessStopping(std::chrono::milliseconds delay);
    void log(const LogEntry& entry);
};

std::optional<ScriptedAnswer> ServiceStandin::Impl::takeScript(const std::string& method,
                                                               const std::string& path) {
    std::lock_guard lock(scriptsMutex);
    // Scripts are tried in the order added and the first match wins; a Once script is removed as
    // it is taken, while a Sticky one keeps shadowing later scripts for the same path.
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        if (it->path != path || (!it->method.empty() && it->method != method)) continue;
        ScriptedAnswer answer = it->answer;
        if (it->times == Times::Once) scripts.erase(it);
        return answer;
    }
    return std::nullopt;
}

Answer ServiceStandin::Impl::route(Request& req) {
    std::optional<Routes::Match> match;
    bool pathKnown = false;
    {
        // The handler is copied into match and called after this shared lock is released, so
        // registering routes can proceed while handlers run.
        std::shared_lock lock(routesMutex);
        match = routes.find(req.method, req.path);
        if (!match) pathKnown = routes.knowsPath(req.path);
    }
    if (!match) {
        // A path known under another method gets 405, an unknown path 404.
        if (pathKnown) return Answer::json(envelope(405, "method not allowed: " + req.method), 405);
        return Answer::json(envelope(404, "no route for " + req.method + " " + req.path), 404);
    }
    req.pathRest = percentDecode(match->rest, false);
    try {
        return match->handler(req, state);
    } catch (const std::exception& e) {
        return Answer::json(envelope(500, std::string("stand-in handler failed: ") + e.what()), 500);
    }
}

void ServiceStandin::Impl::waitUnlessStopping(std::chrono::milliseconds delay) {
    std::unique_lock lock(stopMutex);
    // Returns after the delay or as soon as stop sets stopping, so stop is not held up by a long
    // scripted delay.
    stopSignal.wait_for(lock, delay, [this] { return stopping; });
}

void ServiceStandin::Impl::log(const LogEntry& entry) {
    std::lock_guard lock(loggerMutex);
    if (logger) logger(formatLogLine(entry));
}

// httplib picks the answer's encoding from the request's Accept-Encoding after the handler has run; the
// request it hands to handlers is its own mutable one, passed as const. The recorder keeps the headers as
// sent, so dropping the header here changes only the answer's encoding.
void ServiceStandin::Impl::chooseEncoding(const httplib::Request& in) {
    if (!compressAnswers.load()) const_cast<httplib::Request&>(in).headers.erase("Accept-Encoding");
}

void ServiceStandin::Impl::handle(const httplib::Request& in, httplib::Response& out) {
    const auto started = Clock::now();
    // Built before chooseEncoding runs, so a request recorded from httplib's headers still shows
    // Accept-Encoding.
    Request req = requestFrom(in);
    chooseEncoding(in);
    // Recorded before any script or delay, so waitFor sees the request while its answer is still
    // held back.
    req.seq = recorder.add(req);

    std::optional<ScriptedAnswer> scripted = takeScript(req.method, req.path);
    if (scripted && scripted->delay.count() > 0) waitUnlessStopping(scripted->delay);

    // Stays 0 for a drop, which the log line shows as "dropped".
    int status = 0;
    if (scripted && scripted->kind == ScriptedAnswer::Kind::Drop) {
        // The stream then refuses every write and the connection loop closes the socket.
        if (detail::Connection* conn = detail::currentConnection()) conn->drop = true;
    } else {
        Answer answer =
            scripted && scripted->kind == ScriptedAnswer::Kind::Answer ? scripted->answer : route(req);
        applyAnswer(answer, out);
        status = answer.status;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    log({req.method, req.path, status, elapsed.count()});
}

bool ServiceStandin::Impl::credentialsIssued(const Request& req) {
    // All three upload headers must be present and non-empty, and then one entry of the "issued"
    // list in the state's "cloud" area must match all three values.
    const std::string policy = req.header("x-oss-policy").value_or("");
    const std::string signature = req.header("x-oss-signature").value_or("");
    const std::string keyId = req.header("x-oss-access-key-id").value_or("");
    if (policy.empty() || signature.empty() || keyId.empty()) return false;
    return state.withArea("cloud", [&](Json& cloud) {
        if (!cloud.is_object() || !cloud.contains("issued") || !cloud["issued"].is_array()) return false;
        for (const Json& issued : cloud["issued"]) {
            if (issued.value("policy", "") == policy && issued.value("signature", "") == signature &&
                issued.value("accessKeyId", "") == keyId)
                return true;
        }
        return false;
    });
}

void ServiceStandin::Impl::handleUpload(const httplib::Request& in, httplib::Response& out,
                                        const httplib::ContentReader& reader) {
    const auto started = Clock::now();
    Request req = requestFrom(in);
    chooseEncoding(in);
    std::optional<ScriptedAnswer> scripted = takeScript(req.method, req.path);
    // The route pattern makes the path start with "/oss/"; the key is everything after it, still
    // percent-encoded.
    const std::string key = req.path.substr(std::string("/oss/").size());
    Answer answer = Answer::json(envelope(200, "ok"));
    std::optional<ObjectStore::Writer> writer;
    // Checks in order: a scripted answer wins, then an invalid key gives 400 and unknown
    // credentials 403; only when all pass is a writer opened. Drop and PassThrough scripts still
    // go through these checks.
    if (scripted && scripted->kind == ScriptedAnswer::Kind::Answer) {
        answer = scripted->answer;
    } else if (!ObjectStore::isValidKey(key)) {
        answer = Answer::json(envelope(400, "bad object key"), 400);
    } else if (!credentialsIssued(req)) {
        answer = Answer::json(envelope(403, "upload credentials refused"), 403);
    } else {
        writer.emplace(store, key);
    }
    // The body is always read to its end, so that a refusal reaches the sender as an answer and not as a
    // broken connection.
    std::uint64_t length = 0;
    const bool complete = reader([&](const char* data, size_t size) {
        length += size;
        // A failed write drops the writer, so the rest of the body is still read and counted but
        // no longer stored.
        if (writer && !writer->write(data, size)) writer.reset();
        return true;
    });
    req.bodyLength = writer ? writer->length() : length;
    if (writer) req.bodyMd5 = writer->md5();
    // Recorded only after the body has been read, so bodyLength and bodyMd5 are known.
    req.seq = recorder.add(req);
    if (scripted && scripted->delay.count() > 0) waitUnlessStopping(scripted->delay);
    int status = 0;
    // A body that ended early is treated like a scripted drop: the connection is closed without an
    // answer.
    if ((scripted && scripted->kind == ScriptedAnswer::Kind::Drop) || !complete) {
        if (detail::Connection* conn = detail::currentConnection()) conn->drop = true;
    } else {
        // Commit happens only for a 200 answer with an open writer; if it fails the answer becomes
        // 500.
        if (answer.status == 200 && writer && !writer->commit())
            answer = Answer::json(envelope(500, "object not stored"), 500);
        applyAnswer(answer, out);
        status = answer.status;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    log({req.method, req.path, status, elapsed.count()});
}

ServiceStandin::ServiceStandin() : d(std::make_unique<Impl>()) {
    registerAllHandlers(d->routes);
    // Registered after registerAllHandlers, so it replaces any GET route for the same prefix from
    // there; the decoded rest is looked up in the store under "files/".
    d->routes.onPrefix(
        "GET", "/web/files/files/", [store = &d->store](const Request& request, StandinState&) {
            const auto path = store->pathOf("files/" + request.pathRest);
            if (!path) return Answer::json(envelope(404, "no such file"), 404);
            std::ifstream file(*path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            Answer answer;
            answer.status = 200;
            answer.body = std::move(bytes);
            answer.contentType = "application/octet-stream";
            return answer;
        });
}

ServiceStandin::~ServiceStandin() {
    // Joins the server thread before Impl is destroyed, since the request lambdas hold a raw Impl
    // pointer.
    stop();
}

int ServiceStandin::start(int port, const std::string& host) {
    if (!isLoopbackHost(host)) {
        throw std::invalid_argument("the service stand-in serves loopback addresses only, not " + host);
    }
    std::lock_guard life(d->lifeMutex);
    if (d->server) throw std::logic_error("the service stand-in is already running");

    const std::string bindHost = host == "localhost" ? "127.0.0.1" : host;
    auto server = std::make_unique<detail::RecordingHttpServer>();
    auto handler = [impl = d.get()](const httplib::Request& in, httplib::Response& out) {
        impl->handle(in, out);
    };
    auto upload = [impl = d.get()](const httplib::Request& in, httplib::Response& out,
                                   const httplib::ContentReader& reader) {
        impl->handleUpload(in, out, reader);
    };
    // POSTs under /oss/ get the streaming upload handler with a content reader; every other
    // request of the listed methods goes to handle.
    server->Post(R"(/oss/[\s\S]*)", upload);
    const std::string anything = R"([\s\S]*)";
    server->Get(anything, handler)
        .Post(anything, handler)
        .Put(anything, handler)
        .Patch(anything, handler)
        .Delete(anything, handler)
        .Options(anything, handler);

    // Port 0 lets the system choose and returns the chosen port; a fixed port is returned as given
    // when binding succeeds, otherwise -1, which throws below.
    int bound =
        port == 0 ? server->bind_to_any_port(bindHost) : (server->bind_to_port(bindHost, port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error("the service stand-in cannot bind " + bindHost + ":" + std::to_string(port));
    }
    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = false;
    }
    d->serverThread = std::thread([s = server.get()] { s->listen_after_bind(); });
    // stop() is a no-op on a server that has not entered its accept loop yet, so wait for it.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Polls every millisecond for up to five seconds; on timeout start still returns the bound
    // port.
    while (!server->is_running() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    d->server = std::move(server);
    d->host = bindHost;
    d->port = bound;
    return bound;
}

void ServiceStandin::stop() {
    std::lock_guard life(d->lifeMutex);
    if (!d->server) return;
    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = true;
    }
    // Delays are woken before the server stops, so waiting handlers finish and the join below is
    // not held up.
    d->stopSignal.notify_all();
    d->server->stop();
    d->serverThread.join();
    d->server.reset();
    d->port = 0;
}

bool ServiceStandin::isRunning() const {
    return d->port != 0;
}

int ServiceStandin::port() const {
    return d->port;
}

std::string ServiceStandin::baseUrl() const {
    std::lock_guard life(d->lifeMutex);
    const bool v6 = d->host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + d->host + "]" : d->host) + ":" + std::to_string(d->port);
}

void ServiceStandin::on(const std::string& method, const std::string& path, Handler handler) {
    std::unique_lock lock(d->routesMutex);
    d->routes.on(method, path, std::move(handler));
}

void ServiceStandin::onPrefix(const std::string& method, const std::string& prefix, Handler handler) {
    std::unique_lock lock(d->routesMutex);
    d->routes.onPrefix(method, prefix, std::move(handler));
}

void ServiceStandin::script(const std::string& path, ScriptedAnswer answer, Times times) {
    script(std::string(), path, std::move(answer), times);
}

void ServiceStandin::script(const std::string& method, const std::string& path, ScriptedAnswer answer,
                            Times times) {
    std::lock_guard lock(d->scriptsMutex);
    // Appended, so older scripts for the same path answer first.
    d->scripts.push_back({method, path, std::move(answer), times});
}

void ServiceStandin::clearScripts() {
    std::lock_guard lock(d->scriptsMutex);
    d->scripts.clear();
}

ObjectStore& ServiceStandin::objectStore() {
    return d->store;
}

RequestRecorder& ServiceStandin::recorder() {
    return d->recorder;
}

StandinState& ServiceStandin::state() {
    return d->state;
}

void ServiceStandin::setLogger(std::function<void(const std::string&)> logger) {
    std::lock_guard lock(d->loggerMutex);
    d->logger = std::move(logger);
}

void ServiceStandin::setCompressAnswers(bool on) {
    d->compressAnswers = on;
}

bool ServiceStandin::compressesAnswers() const {
    return d->compressAnswers;
}

}  // namespace standin
