#pragma once

#include "commons/json/json_kind.h"
#include "commons/json/query_string.h"
#include "commons/network/request/http_failure.h"
#include "commons/network/request/interceptors.h"
#include "commons/network/request/session_notices.h"
#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// Durations of the transport; 0 means none.
struct TransportTimings {
    int connectTimeoutMs = 0;  // until the request is known to have gone out
    // A request that moves no byte, out or in, for this long ends as a time-out: a service that never
    // answers must not keep a loading overlay over the window for good.
    int receiveTimeoutMs = 30000;
};

// Who is asking, as every request tells the service: fixed once the start-up sequence has read the
// machine and the configuration.
struct ClientIdentity {
    QString deviceId;
    QString channel;
    QString platform;
    QString caption;        // the system's caption; empty when unknown
    QString systemVersion;  // empty when unknown
    qint64 versionCode = 0;

    bool operator==(const ClientIdentity&) const = default;
};

// A plain GET outside the service (a page, an image): the status and the body as received.
struct FetchedBody {
    int status = 0;
    QByteArray body;
};

// A query map as the endpoint records hold it: keys in order; texts as they are, numbers in decimal,
// booleans as "true"/"false", null as the bare key, a list repeats the key once per element.
QueryParams queryParams(const Json& map);

// The client's one REST transport. Every call goes to a full URL (the API host and a path beginning
// "/api/"), carries the headers of getAuthorizationHeader, passes the interceptors in order and returns
// the decoded answer body: parsed JSON for a JSON content type (null for an empty body), otherwise the
// body as a JSON text. A failure is raised as HttpFailure whose cause() holds the AppException to show.
// GET and POST answers are inspected for the service ending the session: the notice is reported to
// whoever handles the end of a session, and the answer is returned once that has finished.
class Http {
  public:
    static Http& _instance();

    QCoro::Task<Json> get(QString url, QueryParams params = {});
    // A GET that changes something on the service (deletes, cancels, sends a code): it reaches the service
    // once at most, even when the connection closes before the answer.
    QCoro::Task<Json> getOnce(QString url, QueryParams params = {});
    // `data`: a map or a list is sent as JSON, a JSON text is sent as it stands, none sends an empty body.
    QCoro::Task<Json> post(QString url, std::optional<Json> data = std::nullopt, QueryParams params = {});
    // The phone rename: PUT /api/userProduct with the parameters in the query and no body; its answer is
    // never inspected.
    QCoro::Task<Json> put(QueryParams params);

    // The headers of one request, in the order they are sent; built afresh for each request.
    HeaderMap getAuthorizationHeader() const;

    void setClientIdentity(ClientIdentity identity);
    const ClientIdentity& clientIdentity() const { return identity_; }
    // The token of the signed-in session; nothing plugged in, or an empty text, sends an empty one.
    PlugPoint<QString()>& sessionToken() { return sessionToken_; }
    // Told when an answer ends the session; the answer goes back to its caller once this has finished.
    PlugPoint<QCoro::Task<>(SessionNotice)>& sessionEnded() { return sessionEnded_; }

    // A GET of a page or an image over the transport's connections, with its address rules and
    // time-outs but none of the service's headers. Redirects are followed as for the service. Throws
    // HttpFailure when no answer came; any status is returned.
    QCoro::Task<FetchedBody> fetch(QUrl url);
    // The same for a file, telling the bytes received so far and the total (-1 while unknown).
    QCoro::Task<FetchedBody> fetch(QUrl url, std::function<void(qint64 received, qint64 total)> progress);

    // A GET of a file (an installation package) over the transport's connections, without the service's
    // headers; the caller owns the reply and reads it as it arrives. The address and every redirect
    // target follow the service's rules (https, or http to this machine; never from https to http).
    // Null for an address outside them.
    QNetworkReply* getFile(const QUrl& url);
    // Whether a reply of getFile ended because a redirect it was sent broke those rules.
    static bool redirectRefused(const QNetworkReply* reply);

    // The one cancellation handle; the client never triggers it. Aborts every request in flight, which
    // then fails as cancelled.
    void cancelAll();

    static constexpr int kMaxRedirects = 5;
    // Bodies may unpack to this size at any compression ratio; Qt checks the ratio beyond it.
    static constexpr qint64 kDecompressedSafetyThreshold = 512LL * 1024 * 1024;
    // The request that follows a redirect answer, or none when it must not be followed: no Location,
    // https to http, or a target that is neither https nor loopback. Authorization never goes to another
    // origin; 303, and 301/302 after a POST, continue as a GET without body.
    static std::optional<HttpRequestOptions> redirected(const HttpRequestOptions& request, int status,
                                                        const QByteArray& location);

  private:
    Http();
    QCoro::Task<Json> send(QByteArray method, QString url, QueryParams params, QByteArray body, bool inspect,
                           bool once);
    struct Received;
    QCoro::Task<Received> receive(HttpRequestOptions request,
                                  std::function<void(qint64, qint64)> progress = {});
    QCoro::Task<HttpAnswer> exchange(HttpRequestOptions request);
    HttpFailure throughChain(HttpFailure failure) const;

    QNetworkAccessManager* client_ = nullptr;
    QObject* cancellation_ = nullptr;
    std::vector<std::unique_ptr<Interceptor>> interceptors_;
    ClientIdentity identity_;
    PlugPoint<QString()> sessionToken_{QStringLiteral("The session token")};
    PlugPoint<QCoro::Task<>(SessionNotice)> sessionEnded_{QStringLiteral("The end of a session")};
};
