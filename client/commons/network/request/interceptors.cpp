/*
 * Rebuilds each failure as kind other whose cause is AppException::create's description.
 */
#include "commons/network/request/interceptors.h"

HttpFailure ErrorInterceptor::onError(HttpFailure failure) {
    auto cause = AppException::create(failure);
    return HttpFailure(HttpFailureKind::other, failure.request(), failure.answer(), {}, std::move(cause));
}
