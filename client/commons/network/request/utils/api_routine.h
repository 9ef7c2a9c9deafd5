#pragma once

#include "commons/log/tlr_logs.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/request/http_utils.h"
#include "commons/network/service_addresses.h"

#include <QCoro/QCoroTask>

#include <utility>

// The routine shape of the phone-command, proxy, plan, notice and cloud-disk endpoints: a transport call whose
// answer is read into the routine's record. Only transport failures are caught; a reader that meets an answer
// of the wrong shape throws through to the caller.
namespace api_routine {

inline QString url(const char* path) { return ServiceAddresses::api(QString::fromUtf8(path)); }

// AppException texts hold neither an address, a query, a header nor a body, so no password, signature or
// token of these requests can reach the log through this line.
inline AppException logged(AppException exception) {
    TlrLogs::error(QStringLiteral("Api Exception"), exception.toString());
    return exception;
}

template <class R>
ApiResponse<R> refused(qint64 code, const QString& msg) {
    return ApiResponse<R>::error(logged(AppException(code, msg)));
}

// Completed with R::fromJson of the answer, or error with the failure after the log line "Api Exception".
template <class R = BaseResponse>
QCoro::Task<ApiResponse<R>> api(QCoro::Task<Json> call) {
    std::optional<AppException> failure;
    Json answer;
    try {
        answer = co_await std::move(call);
    } catch (const HttpFailure& e) {
        failure = logged(e.appException());
    }
    if (failure) co_return ApiResponse<R>::error(std::move(*failure));
    co_return ApiResponse<R>::completed(R::fromJson(std::move(answer)));
}

// The decoded answer of a first step that the routine inspects itself, or the failure (already logged).
inline QCoro::Task<std::pair<Json, std::optional<AppException>>> step(QCoro::Task<Json> call) {
    std::optional<AppException> failure;
    Json answer;
    try {
        answer = co_await std::move(call);
    } catch (const HttpFailure& e) {
        failure = logged(e.appException());
    }
    co_return std::pair{std::move(answer), std::move(failure)};
}

}  // namespace api_routine
