/*
 * Subclasses cpp-httplib's server so that the raw head of each request is recorded while httplib
 * parses it. process_and_close_socket wraps the socket in a RecordingStream, which copies incoming
 * bytes into a Connection until the blank line that ends the head, then parses the target and
 * headers from it. Handlers reach that Connection through currentConnection(), a thread-local
 * pointer that is set while the connection is served on a pool thread. One stream and its read
 * buffer serve all keep-alive requests of a socket, and the Connection is reset before each
 * request. Setting the Connection's drop flag makes writes fail and ends the connection.
 */
#include "recording_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace standin::detail {

namespace {

// A pool thread serves one connection at a time, so this pointer names the connection being
// handled on the calling thread. It is null outside process_and_close_socket.
thread_local Connection* tlsConnection = nullptr;

// A connection holds a pool thread until it closes, so connections beyond 32 wait in the pool's
// queue.
constexpr size_t kThreadCount = 32;
constexpr size_t kKeepAliveMaxCount = 100;
// Bounds how long a stopping server waits for an idle keep-alive connection to notice.
constexpr int kPollSliceMs = 50;

// Retries after EINTR. The result is above 0 when the socket is ready, 0 on timeout and below 0 on
// error.
int pollSocket(int sock, short events, int timeoutMs) {
    pollfd pfd{sock, events, 0};
    int rc;
    do {
        rc = ::poll(&pfd, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

int toMs(time_t sec, time_t usec) {
    // For example, 5 s and 250000 µs become 5250 ms.
    return static_cast<int>(sec * 1000 + usec / 1000);
}

void addressOf(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                  : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    // If the lookup fails, ip and port are left untouched. For an address family other than IPv4
    // or IPv6, ip becomes empty and port keeps its value.
    if (rc != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof(text));
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof(text));
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

// Splits "GET /x?y HTTP/1.1\r\nName: value\r\n...\r\n\r\n" into the target and the ordered headers.
void parseHead(Connection& conn) {
    size_t pos = 0;
    bool first = true;
    while (pos < conn.head.size()) {
        size_t end = conn.head.find('\n', pos);
        if (end == std::string::npos) end = conn.head.size();
        std::string_view line(conn.head.data() + pos, end - pos);
        // Bare LF line endings are accepted as well as CRLF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
        if (first) {
            first = false;
            // The target is the text between the first and last spaces, so "GET /x?y HTTP/1.1"
            // gives "/x?y". A line with a single space leaves the target empty.
            size_t a = line.find(' ');
            size_t b = line.rfind(' ');
            if (a != std::string_view::npos && b > a)
                conn.target = std::string(line.substr(a + 1, b - a - 1));
            continue;
        }
        if (line.empty()) break;
        size_t colon = line.find(':');
        // Lines without a colon are skipped. Repeated headers are kept, in the order they arrived.
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        conn.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    // A request with neither Content-Length nor Transfer-Encoding is marked as having no body.
    // read then returns 0 after the head instead of blocking for bytes that will not come.
    conn.noBody = std::none_of(conn.headers.begin(), conn.headers.end(), [](const auto& header) {
        return equalsIgnoreCase(header.first, "Content-Length") ||
               equalsIgnoreCase(header.first, "Transfer-Encoding");
    });
}

class RecordingStream : public httplib::Stream {
  public:
    RecordingStream(int sock, Connection& conn, int readTimeoutMs, int writeTimeoutMs)
        : sock_(sock), conn_(conn), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs) {}

    // Leftover bytes from an earlier recv, such as a pipelined next request, are served before the
    // socket is read again.
    bool hasBuffered() const { return pos_ < len_; }

    bool is_readable() const override {
        return hasBuffered() || pollSocket(sock_, POLLIN, readTimeoutMs_) > 0;
    }

    bool is_writable() const override {
        return !conn_.drop && pollSocket(sock_, POLLOUT, writeTimeoutMs_) > 0;
    }

    ssize_t read(char* ptr, size_t size) override {
        if (conn_.headDone && conn_.noBody) return 0;
        if (!hasBuffered()) {
            if (!is_readable()) return -1;
            ssize_t n;
            do {
                n = ::recv(sock_, buffer_, sizeof(buffer_), 0);
            } while (n < 0 && errno == EINTR);
            // 0 means the peer closed the connection and a negative value means an error. httplib
            // receives either one as-is.
            if (n <= 0) return n;
            pos_ = 0;
            len_ = static_cast<size_t>(n);
        }
        size_t n = std::min(size, len_ - pos_);
        std::memcpy(ptr, buffer_ + pos_, n);
        pos_ += n;
        // Only the bytes handed to the caller are recorded, and recording stops once the head is
        // complete.
        if (!conn_.headDone) keepHead(ptr, n);
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        addressOf(sock_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        addressOf(sock_, false, ip, port);
    }
    socket_t socket() const override { return sock_; }

  private:
    void keepHead(const char* ptr, size_t n) {
        // The search backs up 3 bytes so that a terminator split across reads, such as "\r\n\r"
        // then "\n", is still found.
        size_t searchFrom = conn_.head.size() < 3 ? 0 : conn_.head.size() - 3;
        conn_.head.append(ptr, n);
        size_t crlf = conn_.head.find("\r\n\r\n", searchFrom);
        size_t lf = conn_.head.find("\n\n", searchFrom);
        // Takes the earlier of the CRLF and LF terminators. npos is the largest size_t, so min
        // ignores whichever one is missing. "GET / HTTP/1.1\r\n\r\n" finds CRLF at 14, so the head
        // ends at 18.
        size_t end =
            std::min(crlf == std::string::npos ? crlf : crlf + 4, lf == std::string::npos ? lf : lf + 2);
        if (end == std::string::npos) return;
        // Trims body bytes that arrived in the same read, so head holds only the head. Those bytes
        // are still returned to the caller.
        conn_.head.resize(end);
        conn_.headDone = true;
        parseHead(conn_);
    }

    int sock_;
    Connection& conn_;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    char buffer_[16384];
    size_t pos_ = 0;
    size_t len_ = 0;
};

}  // namespace

Connection* currentConnection() {
    return tlsConnection;
}

RecordingHttpServer::RecordingHttpServer() {
    // Set before the server listens, so the task queue is created with kThreadCount threads.
    new_task_queue = [] { return new httplib::ThreadPool(kThreadCount); };
    keep_alive_max_count_ = kKeepAliveMaxCount;
}

bool RecordingHttpServer::waitForNextRequest(socket_t sock, bool buffered) const {
    // Bytes already buffered mean a request is waiting, so polling would only delay it.
    if (buffered) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    // Sliced so that a stopping server does not wait for idle keep-alive connections.
    while (svr_sock_ != INVALID_SOCKET && std::chrono::steady_clock::now() < deadline) {
        int rc = pollSocket(sock, POLLIN, kPollSliceMs);
        if (rc < 0) return false;
        if (rc > 0) return true;
    }
    return false;
}

bool RecordingHttpServer::process_and_close_socket(socket_t sock) {
    Connection conn;
    RecordingStream stream(sock, conn, toMs(read_timeout_sec_, read_timeout_usec_),
                           toMs(write_timeout_sec_, write_timeout_usec_));
    // Set for the life of the connection and cleared before conn, a local, goes out of scope.
    tlsConnection = &conn;
    bool ok = true;
    for (size_t left = keep_alive_max_count_; left > 0 && waitForNextRequest(sock, stream.hasBuffered());
         --left) {
        // A fresh Connection per request keeps the previous head, headers and drop flag from
        // carrying over, while the stream keeps its buffer.
        conn = Connection();
        bool connectionClosed = false;
        // left == 1 tells httplib this is the last request allowed on the connection, so it
        // answers with the connection closing.
        ok = process_request(stream, left == 1, connectionClosed, nullptr);
        // A failed request, a closed connection or a handler that set drop ends the keep-alive
        // loop.
        if (!ok || connectionClosed || conn.drop) break;
    }
    tlsConnection = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace standin::detail
