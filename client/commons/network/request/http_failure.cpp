/*
 * Keeps one failed request with its answer and message, and turns it into the AppException to
 * show.
 */
#include "commons/network/request/http_failure.h"

HttpFailure::HttpFailure(HttpFailureKind kind, HttpRequestOptions request, std::optional<HttpAnswer> answer,
                         QString message, std::shared_ptr<const AppException> cause)
    : kind_(kind),
      request_(std::move(request)),
      answer_(std::move(answer)),
      message_(std::move(message)),
      cause_(std::move(cause)),
      text_(appException().toString().toStdString()) {}

// Without a cause, a new exception is built from this failure on every call.
AppException HttpFailure::appException() const {
    return cause_ ? *cause_ : *AppException::create(*this);
}
