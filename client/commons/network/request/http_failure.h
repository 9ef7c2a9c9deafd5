#pragma once

#include "commons/json/json_kind.h"
#include "commons/network/model/app_exception.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>
#include <string>

// Header names and values in the order they are sent.
using HeaderMap = QList<QPair<QString, QString>>;

// One request as it passes the interceptors.
struct HttpRequestOptions {
    QByteArray method;
    QUrl url;  // with its encoded query
    HeaderMap headers;
    QByteArray body;
    // Never sent a second time, as anything but a GET that only reads.
    bool once = false;
};

// An answer of the service: its status and the decoded body (null when there was none).
struct HttpAnswer {
    int status = 0;
    QString statusText;
    QByteArray contentType;
    Json body;
};

// A failed request as the transport raises it. Once past the error stage its kind is `other` and `cause()`
// holds the AppException with the text to show; endpoint routines read only that. Neither what() nor
// message() ever holds an address.
class HttpFailure : public std::exception {
  public:
    HttpFailure(HttpFailureKind kind, HttpRequestOptions request,
                std::optional<HttpAnswer> answer = std::nullopt, QString message = {},
                std::shared_ptr<const AppException> cause = nullptr);

    HttpFailureKind kind() const { return kind_; }
    const HttpRequestOptions& request() const { return request_; }
    const std::optional<HttpAnswer>& answer() const { return answer_; }
    // The failure's own words, when it has any (never Qt's error string).
    const QString& message() const { return message_; }
    const std::shared_ptr<const AppException>& cause() const { return cause_; }
    // The cause, or the text for the kind when there is none yet.
    AppException appException() const;

    const char* what() const noexcept override { return text_.c_str(); }

  private:
    HttpFailureKind kind_;
    HttpRequestOptions request_;
    std::optional<HttpAnswer> answer_;
    QString message_;
    std::shared_ptr<const AppException> cause_;
    std::string text_;
};
