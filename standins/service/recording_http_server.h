#pragma once

#include <atomic>
#include <string>

#include <httplib.h>

#include "request.h"

namespace standin::detail {

// What httplib does not keep of a request: the raw target and the headers in the order sent.
struct Connection {
    std::string head;  // bytes of the current request up to the end of its header block
    bool headDone = false;
    std::string target;
    HeaderList headers;
    // Neither Content-Length nor Transfer-Encoding: the body is empty (a request is not delimited by the
    // connection's end), so the stream reports its end instead of letting httplib wait for more bytes.
    bool noBody = false;
    bool drop = false;  // set by a scripted answer: close without answering
};

// The connection being served on the calling thread; null outside a request.
Connection* currentConnection();

// httplib's server with its own connection loop: every byte httplib reads passes through our stream, which
// keeps the request head so the original header order and request target can be recorded, and which can
// drop a connection without writing an answer.
class RecordingHttpServer : public httplib::Server {
  public:
    RecordingHttpServer();

  private:
    bool process_and_close_socket(socket_t sock) override;
    bool waitForNextRequest(socket_t sock, bool buffered) const;
};

}  // namespace standin::detail
