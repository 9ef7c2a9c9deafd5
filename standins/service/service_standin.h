#pragma once

#include <functional>
#include <memory>
#include <string>

#include "answer.h"
#include "object_store.h"
#include "request.h"
#include "request_recorder.h"
#include "routes.h"
#include "scripted_answer.h"
#include "standin_state.h"

namespace standin {

// One handled request as it goes into a log line: never the query string nor any header, since those carry
// passwords, security codes and tokens.
struct LogEntry {
    std::string method;
    std::string path;
    int status = 0;  // HTTP status sent; 0 when the connection was dropped
    long long elapsedMs = 0;
};
std::string formatLogLine(const LogEntry& entry);

// 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const std::string& host);

// The REST service stand-in: a loopback HTTP server with a routing table, a request recorder, scripted
// answers and in-memory state. Every handler family is registered on construction; tests can add or replace
// routes at any time. Serves on threads of its own until stop() or destruction.
class ServiceStandin {
  public:
    ServiceStandin();
    ~ServiceStandin();
    ServiceStandin(const ServiceStandin&) = delete;
    ServiceStandin& operator=(const ServiceStandin&) = delete;

    // Binds and starts serving; port 0 picks a free port. Returns the bound port. Throws
    // std::invalid_argument for a host that is not a loopback address and std::runtime_error when the port
    // cannot be bound. Starting a running stand-in is an error.
    int start(int port = 0, const std::string& host = "127.0.0.1");
    // Closes the listener and every connection (pending delays end at once); idempotent. May be restarted.
    void stop();
    bool isRunning() const;
    int port() const;
    // "http://127.0.0.1:<port>", the API host to hand to the client.
    std::string baseUrl() const;

    void on(const std::string& method, const std::string& path, Handler handler);
    void onPrefix(const std::string& method, const std::string& prefix, Handler handler);

    // Answers for a raw path (any method, or only `method`) in place of its handler. Scripts for the same
    // path are used first-in first-out; a sticky one stays in place (and shadows those after it).
    void script(const std::string& path, ScriptedAnswer answer, Times times = Times::Once);
    void script(const std::string& method, const std::string& path, ScriptedAnswer answer,
                Times times = Times::Once);
    void clearScripts();

    RequestRecorder& recorder();
    // The uploads of the cloud disk: POST "/oss/" + object key with the issued credentials in the headers
    // "x-oss-policy", "x-oss-signature" and "x-oss-access-key-id"; served again under "/web/files/" + key.
    ObjectStore& objectStore();
    StandinState& state();

    // Receives one line per handled request (see LogEntry); none by default.
    void setLogger(std::function<void(const std::string&)> logger);

    // Answers go out uncompressed by default: compressing every answer costs far more than the loopback
    // saves. When on, answers are compressed as the client's Accept-Encoding allows (Brotli before gzip).
    void setCompressAnswers(bool on);
    bool compressesAnswers() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace standin
