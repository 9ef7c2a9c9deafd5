#pragma once

#include "commons/async/off_thread.h"
#include "commons/log/tlr_logs.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/request/http_utils.h"
#include "commons/network/service_addresses.h"

#include <QCoro/QCoroTask>

#include <utility>

// The one shape of every endpoint routine: a transport call whose answer is read into the routine's
// record. Only transport failures are caught; a reader that meets an answer of the wrong shape throws
// through to the caller.
namespace endpoint_routine {

inline QString url(const char* path) {
    return ServiceAddresses::api(QString::fromUtf8(path));
}
inline QString url(const QString& path) {
    return ServiceAddresses::api(path);
}

// AppException texts never hold an address, a query, a header or a body, so no password, signature or
// token of a request can reach the log through this line.
inline AppException logged(AppException exception) {
    TlrLogs::error(QStringLiteral("Api Exception"), exception.toString());
    return exception;
}

// The decoded answer, or what the transport's failure tells the user.
inline QCoro::Task<std::pair<Json, std::optional<AppException>>> attempt(QCoro::Task<Json> call) {
    std::optional<AppException> failure;
    Json answer;
    try {
        answer = co_await std::move(call);
    } catch (const HttpFailure& e) {
        failure = e.appException();
    }
    co_return std::pair{std::move(answer), std::move(failure)};
}

// A first step that the routine inspects itself: the decoded answer, or the failure already logged.
inline QCoro::Task<std::pair<Json, std::optional<AppException>>> step(QCoro::Task<Json> call) {
    auto outcome = co_await attempt(std::move(call));
    if (outcome.second) logged(*outcome.second);
    co_return outcome;
}

// Reader::fromJson of the answer, read on a worker: a long list takes long to read, and the window goes
// on meanwhile. The reader's failure is raised here, as the reader raised it.
template <class Reader, class R = decltype(Reader::fromJson(std::declval<Json>()))>
QCoro::Task<R> read(Json answer) {
    auto reading =
        offThread([answer = std::move(answer)]() mutable { return Reader::fromJson(std::move(answer)); });
    co_return co_await std::move(reading);
}

// Completed with Reader::fromJson of the answer, or error with the failure after the log line
// "Api Exception".
template <class Reader = BaseResponse, class R = decltype(Reader::fromJson(std::declval<Json>()))>
QCoro::Task<ApiResponse<R>> api(QCoro::Task<Json> call) {
    auto outcome = co_await step(std::move(call));
    if (const auto& failure = outcome.second) co_return ApiResponse<R>::error(*failure);
    auto reading = read<Reader>(std::move(outcome.first));
    co_return ApiResponse<R>::completed(co_await std::move(reading));
}

// A call refused before anything is sent, logged like a transport failure so that callers handle both alike.
template <class R = BaseResponse>
ApiResponse<R> refused(qint64 code, const QString& msg) {
    return ApiResponse<R>::error(logged(AppException(code, msg)));
}
template <class R = BaseResponse>
ApiResponse<R> refused(const QString& msg) {
    return refused<R>(-1, msg);
}

// The envelope itself: on a transport failure code 500 with the failure's text, and no log line.
template <class R = BaseResponse>
QCoro::Task<R> envelope(QCoro::Task<Json> call) {
    auto outcome = co_await attempt(std::move(call));
    if (!outcome.second) {
        auto reading = read<R>(std::move(outcome.first));
        co_return co_await std::move(reading);
    }
    R record;
    record.code = 500;
    record.msg = outcome.second->msg();
    co_return record;
}

struct AsSent {
    static Json fromJson(Json answer) { return answer; }
};

// The decoded answer as it came (the caller reads "code", "total" and "data"), or the error of `api`.
inline QCoro::Task<ApiResponse<Json>> raw(QCoro::Task<Json> call) {
    return api<AsSent>(std::move(call));
}

}  // namespace endpoint_routine
