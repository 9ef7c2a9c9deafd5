#pragma once

#include "commons/network/model/app_exception.h"

#include <QString>

#include <optional>
#include <utility>

enum class Status { completed, error };

QString toString(Status status);

// What an endpoint routine returns: the record read from the answer, or the failure that ended the call.
// A transport failure never escapes a routine as an exception; it arrives here in `message`.
template <class T>
struct ApiResponse {
    Status status = Status::error;
    std::optional<T> data;
    std::optional<AppException> message;

    static ApiResponse completed(T record) {
        return ApiResponse{Status::completed, std::move(record), std::nullopt};
    }
    static ApiResponse error(AppException failure) {
        return ApiResponse{Status::error, std::nullopt, std::move(failure)};
    }

    bool isCompleted() const { return status == Status::completed; }
    // Completed with a record that tells success (the service's code 200).
    bool succeeded() const requires requires(const T& record) { record.isSuccess(); }
    { return isCompleted() && data && data->isSuccess(); }

    QString toString() const {
        return QStringLiteral("Status : ") + ::toString(status) + QStringLiteral(" \n Message : ") +
               (message ? message->toString() : QStringLiteral("null")) + QStringLiteral(" \n Data : ") +
               (data ? dataText(*data) : QStringLiteral("null"));
    }

  private:
    static QString dataText(const T& value) {
        if constexpr (requires { value.toJson().dump(); }) {
            return QString::fromStdString(value.toJson().dump());
        } else if constexpr (requires { value.toString(); }) {
            return value.toString();
        } else {
            return QStringLiteral("Instance");
        }
    }
};
