#include "commons/network/request/http.h"

#include "commons/async/off_thread.h"
#include "commons/json/json_text.h"
#include "commons/methods.h"
#include "commons/network/request/session_signals.h"
#include "commons/network/service_addresses.h"
#include "commons/timings.h"

#include <QCoro/QCoroNetworkReply>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kRedirectRefused[] = "tlrRedirectRefused";

// The service speaks through headers; nothing a server sets is kept or sent back, so no cookie travels
// between requests or from one account to the next.
class NoCookies : public QNetworkCookieJar {
  public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

class CancelHandle : public QObject {
    Q_OBJECT
  Q_SIGNALS:
    void cancelled();
};

// Per-attempt bookkeeping that lives as long as its reply: the connect time-out and whether we aborted it.
// Qt reports the request as sent only when it had a body; otherwise the first sign of the answer is the
// earliest we know the request went out. The time-out between bytes is Qt's own transfer time-out.
class ReplyWatch : public QObject {
  public:
    ReplyWatch(QNetworkReply* reply, CancelHandle* cancellation) : QObject(reply), reply_(reply) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            abortedAs = HttpFailureKind::connectionTimeout;
            reply_->abort();
        });
        connect(cancellation, &CancelHandle::cancelled, this, [this] {
            abortedAs = HttpFailureKind::cancel;
            reply_->abort();
        });
        connect(reply, &QNetworkReply::requestSent, this, &ReplyWatch::progressed);
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWatch::progressed);
        connect(reply, &QNetworkReply::downloadProgress, this, &ReplyWatch::progressed);
        const int connectMs = timings<TransportTimings>().connectTimeoutMs;
        if (connectMs > 0) timer_.start(connectMs);
    }

    bool sent = false;
    std::optional<HttpFailureKind> abortedAs;

  private:
    void progressed() {
        sent = true;
        timer_.stop();
    }

    QNetworkReply* reply_;
    QTimer timer_;
};

// A request body that is read once. Qt's HTTP client sends a request again when its connection closes
// before the answer, even when the service may already have read and acted on it; it rewinds the body
// first, and a body that refuses to rewind fails the reply with ContentReSendError instead.
class OneTimeBody : public QIODevice {
  public:
    explicit OneTimeBody(QByteArray bytes) : bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return bytes_.size(); }
    bool reset() override { return false; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::clamp<qint64>(bytes_.size() - pos(), 0, maxSize);
        std::memcpy(data, bytes_.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray bytes_;
};

HttpFailureKind kindOf(QNetworkReply::NetworkError error, const ReplyWatch& watch) {
    if (watch.abortedAs) return *watch.abortedAs;
    switch (error) {
        case QNetworkReply::TimeoutError:
            return watch.sent ? HttpFailureKind::receiveTimeout : HttpFailureKind::connectionTimeout;
        case QNetworkReply::OperationCanceledError:  // Qt's transfer time-out; our own aborts are known above
            return HttpFailureKind::receiveTimeout;
        case QNetworkReply::SslHandshakeFailedError:
            return HttpFailureKind::badCertificate;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ContentReSendError:  // closed before the answer, and not sent again
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
            return HttpFailureKind::connectionError;
        default:
            return HttpFailureKind::other;
    }
}

// Errors below 200 are those of the connection (and proxy); from 200 on Qt only restates the HTTP status.
bool isConnectionLevel(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && static_cast<int>(error) < 200;
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isJsonContentType(const QByteArray& contentType) {
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    return mime == "application/json" || mime == "text/json" ||
           (mime.contains('/') && mime.mid(mime.indexOf('/') + 1).endsWith("+json"));
}

int effectivePort(const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

QByteArray bodyOf(const std::optional<Json>& data) {
    if (!data || data->is_null()) return {};
    if (data->is_string()) return QByteArray::fromStdString(data->get<std::string>());
    return QByteArray::fromStdString(data->dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

struct Http::Received {
    HttpRequestOptions request;  // the last one, after any redirects
    HttpAnswer answer;           // without its body
    // As the body arrived: read piece by piece while it came, so that no turn of the window copies all of
    // a large answer at once; joined where the answer is decoded.
    QList<QByteArray> pieces;

    static QByteArray joined(const QList<QByteArray>& pieces) {
        if (pieces.size() == 1) return pieces.front();
        qsizetype size = 0;
        for (const QByteArray& piece : pieces) size += piece.size();
        QByteArray body;
        body.reserve(size);
        for (const QByteArray& piece : pieces) body += piece;
        return body;
    }
};

namespace {

// Throws the decoding failure only for answers the caller reads; an error answer keeps its body as text
// when it does not parse. A body nested deeper than any answer of the service does not parse either:
// nothing is built of it.
Json decodeBody(const QByteArray& body, const HttpAnswer& answer, const HttpRequestOptions& request,
                bool strict) {
    if (!isJsonContentType(answer.contentType)) return Json(QString::fromUtf8(body).toStdString());
    if (body.isEmpty()) return Json();
    Json parsed = json_text::parse(std::string_view(body.constData(), std::size_t(body.size())));
    if (!parsed.is_discarded()) return parsed;
    if (strict)
        throw HttpFailure(HttpFailureKind::other, request, answer, QStringLiteral("响应数据格式错误"));
    return Json(QString::fromUtf8(body).toStdString());
}

}  // namespace

QueryParams queryParams(const Json& map) {
    QueryParams params;
    if (!map.is_object()) return params;
    const auto add = [&params](const std::string& key, const Json& value) {
        const QString name = json_kind::toQString(key);
        if (value.is_null()) {
            params.push_back({name, std::nullopt});
        } else {
            params.push_back({name, json_kind::textOf(value)});
        }
    };
    for (const auto& [key, value] : map.items()) {
        if (value.is_array()) {
            for (const Json& element : value) add(key, element);
        } else {
            add(key, value);
        }
    }
    return params;
}

Http& Http::_instance() {
    // Lives until the process ends, so no reply can outlive its manager.
    static Http* instance = new Http();
    return *instance;
}

Http::Http() : client_(new QNetworkAccessManager()), cancellation_(new CancelHandle()) {
    client_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    client_->setCookieJar(new NoCookies(client_));
    interceptors_.push_back(std::make_unique<ErrorInterceptor>());
}

void Http::setClientIdentity(ClientIdentity identity) {
    identity_ = std::move(identity);
}

void Http::cancelAll() {
    Q_EMIT static_cast<CancelHandle*>(cancellation_)->cancelled();
}

HeaderMap Http::getAuthorizationHeader() const {
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    const ClientIdentity& who = identity_;
    // A header with a null value would be dropped; the token's absence is an empty value.
    const QString token = sessionToken_.isPlugged() ? sessionToken_() : QString();
    return {
        {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
        {QStringLiteral("Authorization"), token.isNull() ? QStringLiteral("") : token},
        {QStringLiteral("clientType"), QStringLiteral("5")},
        {QStringLiteral("platform"), who.platform},
        {QStringLiteral("channel"), who.channel},
        {QStringLiteral("devicesId"), who.deviceId},
        {QStringLiteral("deviceName"), methods::base64EncodeUtf8(who.caption)},
        {QStringLiteral("systemVersion"), who.systemVersion},
        {QStringLiteral("Request-Date"), stamp},
        {QStringLiteral("versionCode"), QString::number(who.versionCode)},
        {QStringLiteral("randomStr"), methods::stringToUtf8Md5(who.deviceId + who.caption + stamp)},
    };
}

QCoro::Task<Json> Http::get(QString url, QueryParams params) {
    return send("GET", std::move(url), std::move(params), {}, true, false);
}

QCoro::Task<Json> Http::getOnce(QString url, QueryParams params) {
    return send("GET", std::move(url), std::move(params), {}, true, true);
}

QCoro::Task<Json> Http::post(QString url, std::optional<Json> data, QueryParams params) {
    return send("POST", std::move(url), std::move(params), bodyOf(data), true, true);
}

QCoro::Task<Json> Http::put(QueryParams params) {
    return send("PUT", ServiceAddresses::api(QStringLiteral("/api/userProduct")), std::move(params), {},
                false, true);
}

HttpFailure Http::throughChain(HttpFailure failure) const {
    for (const auto& stage : interceptors_) failure = stage->onError(std::move(failure));
    return failure;
}

QCoro::Task<Json> Http::send(QByteArray method, QString url, QueryParams params, QByteArray body,
                             bool inspect, bool once) {
    HttpRequestOptions request;
    request.method = std::move(method);
    request.once = once;
    request.headers = getAuthorizationHeader();
    request.body = std::move(body);
    QByteArray address = url.toUtf8();
    if (!params.isEmpty()) address += '?' + query_string::encode(params);
    request.url = QUrl::fromEncoded(address);

    for (const auto& stage : interceptors_) stage->onRequest(request);
    std::optional<HttpFailure> failure;
    HttpAnswer answer;
    try {
        answer = co_await exchange(request);
    } catch (const HttpFailure& raw) {
        failure = throughChain(raw);
    }
    if (failure) throw *failure;
    for (const auto& stage : interceptors_) stage->onResponse(answer);

    if (inspect) {
        if (auto notice = session_signals::noticeFor(answer.body)) co_await sessionEnded_(std::move(*notice));
    }
    co_return std::move(answer.body);
}

QCoro::Task<FetchedBody> Http::fetch(QUrl url) {
    return fetch(std::move(url), {});
}

QCoro::Task<FetchedBody> Http::fetch(QUrl url, std::function<void(qint64, qint64)> progress) {
    HttpRequestOptions request;
    request.method = "GET";
    request.url = std::move(url);
    std::optional<HttpFailure> failure;
    Received received;
    try {
        received = co_await receive(std::move(request), std::move(progress));
    } catch (const HttpFailure& raw) {
        failure = throughChain(raw);
    }
    if (failure) throw *failure;
    co_return FetchedBody{received.answer.status, Received::joined(received.pieces)};
}

bool Http::redirectRefused(const QNetworkReply* reply) {
    return reply->property(kRedirectRefused).toBool();
}

QNetworkReply* Http::getFile(const QUrl& url) {
    if (!url.isValid() || !isAllowedServiceUrl(url)) return nullptr;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkReply* reply = client_->get(request);
    QObject::connect(
        reply, &QNetworkReply::redirected, reply, [reply, from = url](const QUrl& target) mutable {
            const bool downgrade = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                                   target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
            if (!target.isValid() || !isAllowedServiceUrl(target) || downgrade) {
                reply->setProperty(kRedirectRefused, true);
                reply->abort();
                return;
            }
            from = target;
            Q_EMIT reply->redirectAllowed();
        });
    QObject::connect(static_cast<CancelHandle*>(cancellation_), &CancelHandle::cancelled, reply,
                     &QNetworkReply::abort);
    return reply;
}

QCoro::Task<HttpAnswer> Http::exchange(HttpRequestOptions request) {
    Received received = co_await receive(std::move(request));
    const int code = received.answer.status;
    const bool accepted = code >= 200 && code <= 299;
    // A large answer takes long to decode; the window goes on meanwhile.
    auto decoding =
        offThread([pieces = std::move(received.pieces), answer = received.answer, sent = received.request,
                   accepted] { return decodeBody(Received::joined(pieces), answer, sent, accepted); });
    received.answer.body = co_await std::move(decoding);
    if (!accepted) throw HttpFailure(HttpFailureKind::badResponse, received.request, received.answer);
    co_return std::move(received.answer);
}

QCoro::Task<Http::Received> Http::receive(HttpRequestOptions request,
                                          std::function<void(qint64, qint64)> progress) {
    for (int redirects = 0;; ++redirects) {
        if (!request.url.isValid() || !isAllowedServiceUrl(request.url)) {
            throw HttpFailure(HttpFailureKind::other, request);
        }
        QNetworkRequest outgoing(request.url);
        for (const auto& [name, value] : request.headers) {
            // A null value would remove the header; an empty one is still sent.
            QByteArray bytes = value.toUtf8();
            if (bytes.isNull()) bytes = QByteArray("");
            outgoing.setRawHeader(name.toLower().toUtf8(), bytes);
        }
        // A large account's phone list compresses far beyond Qt's default ratio check.
        outgoing.setDecompressedSafetyCheckThreshold(kDecompressedSafetyThreshold);
        outgoing.setTransferTimeout(timings<TransportTimings>().receiveTimeoutMs);
        QNetworkReply* reply = nullptr;
        if (!request.once) {
            reply = client_->sendCustomRequest(outgoing, request.method, request.body);
        } else {
            // A request that may change something on the service is sent once at most, a GET as well: Qt
            // re-sends any request whose connection closed while it waited for the answer, unless its body
            // refuses to rewind (an empty one too).
            auto* body = new OneTimeBody(request.body);
            reply = client_->sendCustomRequest(outgoing, request.method, body);
            body->setParent(reply);
        }
        auto* watch = new ReplyWatch(reply, static_cast<CancelHandle*>(cancellation_));
        if (progress) QObject::connect(reply, &QNetworkReply::downloadProgress, reply, progress);
        Received attempt;
        const auto reading = QObject::connect(reply, &QIODevice::readyRead, reply,
                                              [reply, &attempt] { attempt.pieces << reply->readAll(); });
        co_await reply;
        QObject::disconnect(reading);

        QByteArray location;
        const auto error = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool answered = status.isValid() && !isConnectionLevel(error);
        const HttpFailureKind kind = kindOf(error, *watch);
        if (answered) {
            attempt.answer.status = status.toInt();
            attempt.answer.statusText =
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            attempt.answer.contentType = reply->rawHeader("Content-Type");
            location = reply->rawHeader("Location");
            if (reply->bytesAvailable() > 0) attempt.pieces << reply->readAll();
        }
        reply->deleteLater();
        if (!answered) throw HttpFailure(kind, request);
        // A success status whose body could not be read (a broken compressed body) is no answer.
        if (error != QNetworkReply::NoError && attempt.answer.status >= 200 && attempt.answer.status <= 299) {
            throw HttpFailure(HttpFailureKind::other, request, attempt.answer,
                              QStringLiteral("响应数据格式错误"));
        }

        const int code = attempt.answer.status;
        if (isRedirectStatus(code)) {
            if (redirects == kMaxRedirects)
                throw HttpFailure(HttpFailureKind::other, request, attempt.answer);
            if (auto next = redirected(request, code, location)) {
                request = std::move(*next);
                continue;
            }
        }
        attempt.request = std::move(request);
        co_return attempt;
    }
}

std::optional<HttpRequestOptions> Http::redirected(const HttpRequestOptions& request, int status,
                                                   const QByteArray& location) {
    if (location.isEmpty()) return std::nullopt;
    const QUrl target = request.url.resolved(QUrl::fromEncoded(location));
    if (!target.isValid() || !isAllowedServiceUrl(target)) return std::nullopt;
    const bool fromHttps = request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (fromHttps && target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return std::nullopt;

    HttpRequestOptions next = request;
    next.url = target;
    if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
        next.method = "GET";
        next.body.clear();
    }
    if (!sameOrigin(request.url, target)) {
        next.headers.removeIf([](const auto& header) {
            return header.first.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0;
        });
    }
    return next;
}

#include "http.moc"
