#pragma once

#include "commons/network/request/http_failure.h"

// One stage of the transport's chain. Requests pass the stages in order on the way out; answers and
// failures pass them in the same order on the way back.
class Interceptor {
  public:
    virtual ~Interceptor() = default;
    virtual void onRequest(HttpRequestOptions&) {}
    virtual void onResponse(HttpAnswer&) {}
    virtual HttpFailure onError(HttpFailure failure) { return failure; }
};

// Puts the client's own description in place of every failure: the failure that leaves the transport
// carries the AppException as its cause and nothing of the HTTP client's wording.
class ErrorInterceptor : public Interceptor {
  public:
    HttpFailure onError(HttpFailure failure) override;
};
