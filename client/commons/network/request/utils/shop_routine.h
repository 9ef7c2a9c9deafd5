#pragma once

#include "commons/log/tlr_logs.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/request/http_utils.h"
#include "commons/network/service_addresses.h"

#include <QCoro/QCoroTask>

#include <utility>

// The routine shape of the shop's endpoints (catalogue, orders, payment, exchange codes): a transport
// call whose answer is read into the routine's record. Only transport failures are caught and returned
// as an error ApiResponse with the log line "Api Exception"; a record reader that meets an answer of the
// wrong shape throws through to the caller.
namespace shop_routine {

inline QString url(const QString& path) { return ServiceAddresses::api(path); }

// The AppException texts never hold an address, a query or a header, so the log line carries no secret.
inline AppException logged(const AppException& exception) {
    TlrLogs::error(QStringLiteral("Api Exception"), exception.toString());
    return exception;
}

template <class Record = BaseResponse>
QCoro::Task<ApiResponse<Record>> api(QCoro::Task<Json> call) {
    std::optional<AppException> failure;
    Json answer;
    try {
        answer = co_await std::move(call);
    } catch (const HttpFailure& e) {
        failure = logged(e.appException());
    }
    if (failure) co_return ApiResponse<Record>::error(std::move(*failure));
    co_return ApiResponse<Record>::completed(Record::fromJson(std::move(answer)));
}

// A call refused before anything is sent: an error ApiResponse with code -1, logged like a transport failure
// so that callers handle both the same way.
template <class Record = BaseResponse>
ApiResponse<Record> refused(const QString& msg) {
    return ApiResponse<Record>::error(logged(AppException(-1, msg)));
}

}  // namespace shop_routine
