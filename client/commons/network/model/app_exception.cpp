/*
 * Builds the failures the user sees: each AppException bounds its message once and fixes its
 * "(code)msg" text at construction for what(). create() maps an HTTP client failure by kind,
 * giving timeouts, certificate, cancel and the listed HTTP statuses a BadRequestException and the
 * rest a plain AppException, always keeping the kind.
 */
#include "commons/network/model/app_exception.h"

#include "commons/methods.h"
#include "commons/network/request/http_failure.h"

namespace {

// An absent message stays absent; only present text goes through methods::boundedText.
std::optional<QString> bounded(const std::optional<QString>& msg) {
    if (!msg) return std::nullopt;
    return methods::boundedText(*msg);
}

}  // namespace

// The message is bounded once here: every toast, dialog, error view and log line that shows a failure
// reads it from this object.
AppException::AppException(std::optional<qint64> code, std::optional<QString> msg)
    : code_(code), msg_(bounded(msg)), text_(toString().toStdString()) {}

AppException::AppException(HttpFailureKind kind, std::optional<qint64> code, std::optional<QString> msg)
    : AppException(code, std::move(msg)) {
    // Set after the delegated constructor has built text_, so the kind never appears in that text.
    failureKind_ = kind;
}

bool AppException::isTimeout() const {
    return failureKind_ == HttpFailureKind::connectionTimeout ||
           failureKind_ == HttpFailureKind::sendTimeout || failureKind_ == HttpFailureKind::receiveTimeout;
}

bool AppException::isNetwork() const {
    return isTimeout() || failureKind_ == HttpFailureKind::connectionError ||
           failureKind_ == HttpFailureKind::badCertificate;
}

QString AppException::toString() const {
    QString text;
    // Code and message join with no separator: code 404 with message "x" gives "(404)x", no code
    // gives "x", neither gives empty text.
    if (code_) text += QStringLiteral("(%1)").arg(*code_);
    if (msg_) text += *msg_;
    return text;
}

QString AppException::shownText() const {
    const QString text = msg_.value_or(QString());
    // An empty message falls back just like a missing one.
    return text.isEmpty() ? QStringLiteral("未定义错误") : text;
}

namespace {

using Created = std::shared_ptr<const AppException>;

template <class E>
Created make(HttpFailureKind kind, qint64 code, const QString& msg) {
    return std::make_shared<const E>(kind, code, msg);
}

template <class E>
Created make(HttpFailureKind kind, const QString& msg) {
    // The code is the kind's own number, e.g. sendTimeout gives code 1 and text beginning "(1)".
    return make<E>(kind, static_cast<qint64>(kind), msg);
}

Created forStatus(const std::optional<HttpAnswer>& answer) {
    constexpr auto kind = HttpFailureKind::badResponse;
    // With no answer the status is 0, which reaches the default case with an empty message, so
    // shownText falls back.
    const int status = answer ? answer->status : 0;
    const auto bad = [status](const char* text) {
        return make<BadRequestException>(kind, status, QString::fromUtf8(text));
    };
    switch (status) {
        case 400:
            return bad("请求语法错误");
        case 401:
            return bad("没有权限");
        case 403:
            return bad("服务器拒绝执行");
        case 404:
            return bad("无法连接服务器");
        case 405:
            return bad("请求方法被禁止");
        case 500:
            return bad("服务器内部错误");
        case 502:
            return bad("无效的请求");
        case 503:
            return bad("服务器异常");
        case 505:
            return bad("不支持HTTP协议请求");
        default:
            // An unlisted status, e.g. 418, keeps its number as the code and the answer's status
            // text as the message.
            return make<AppException>(kind, status, answer ? answer->statusText : QString());
    }
}

}  // namespace

std::shared_ptr<const AppException> AppException::create(const HttpFailure& failure) {
    const auto kind = failure.kind();
    switch (failure.kind()) {
        case HttpFailureKind::connectionTimeout:
            return make<BadRequestException>(kind, QStringLiteral("连接超时"));
        case HttpFailureKind::sendTimeout:
            return make<BadRequestException>(kind, QStringLiteral("请求超时"));
        case HttpFailureKind::receiveTimeout:
            return make<BadRequestException>(kind, QStringLiteral("响应超时"));
        case HttpFailureKind::badCertificate:
            return make<BadRequestException>(kind, QStringLiteral("证书错误"));
        case HttpFailureKind::badResponse:
            return forStatus(failure.answer());
        case HttpFailureKind::cancel:
            return make<BadRequestException>(kind, QStringLiteral("请求取消"));
        case HttpFailureKind::connectionError:
            return make<AppException>(kind, QStringLiteral("连接异常"));
        case HttpFailureKind::other:
            break;
    }
    QString msg = QStringLiteral("网络异常");
    // The client's own message is appended after ": " only when it has one.
    if (!failure.message().isEmpty()) msg += QStringLiteral(": ") + failure.message();
    return make<AppException>(kind, msg);
}
