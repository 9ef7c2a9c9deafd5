#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <string>

class HttpFailure;

// How the HTTP client failed; the numbers are those the client shows as codes.
enum class HttpFailureKind {
    connectionTimeout = 0,
    sendTimeout = 1,
    receiveTimeout = 2,
    badCertificate = 3,
    badResponse = 4,
    cancel = 5,
    connectionError = 6,
    other = 7,
};

// A failure the user is told about: an answer's code and message, or a transport failure in the client's
// own words. Its text form is "(code)msg"; what() returns the same text, so the error guard and the log
// show it unchanged.
class AppException : public std::exception {
  public:
    AppException() = default;
    AppException(std::optional<qint64> code, std::optional<QString> msg);
    // A failure of the HTTP client, which keeps its kind.
    AppException(HttpFailureKind kind, std::optional<qint64> code, std::optional<QString> msg);

    const std::optional<qint64>& code() const { return code_; }
    const std::optional<QString>& msg() const { return msg_; }
    // Absent for a refusal in the service's own answer.
    const std::optional<HttpFailureKind>& failureKind() const { return failureKind_; }
    // The service could not be reached, or did not answer in time.
    bool isNetwork() const;
    bool isTimeout() const;

    QString toString() const;
    // What a failure toast says: the message, or "未定义错误" when there is none.
    QString shownText() const;
    const char* what() const noexcept override { return text_.c_str(); }

    // The client's text for a failure of the HTTP client: by its kind, and for an unwanted HTTP status
    // by that status. Never quotes an address.
    static std::shared_ptr<const AppException> create(const HttpFailure& failure);

  private:
    std::optional<qint64> code_;
    std::optional<QString> msg_;
    std::optional<HttpFailureKind> failureKind_;
    std::string text_;
};

// The failures the client puts down to the request rather than the network; no caller tells it apart.
class BadRequestException : public AppException {
  public:
    using AppException::AppException;
};
