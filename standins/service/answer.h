#pragma once

#include <optional>
#include <string>

#include "request.h"

namespace standin {

// What a handler (or a scripted answer) sends back. Most answers are the JSON envelope; raw bodies, other
// content types, extra headers and any HTTP status are possible too.
struct Answer {
    int status = 200;
    std::string contentType = "application/json";  // empty: no Content-Type header of ours
    std::string body;
    HeaderList headers;

    static Answer json(const Json& body, int status = 200);
    static Answer text(std::string body, std::string contentType = "text/plain; charset=utf-8",
                       int status = 200);
};

// The service's success message.
inline constexpr const char* kOkMessage = "操作成功";

// {code, msg, data[, total]} in this key order; total only when given.
Json envelope(int code, const std::string& msg, Json data = nullptr,
              std::optional<long long> total = std::nullopt);
Answer ok(Json data = nullptr);
Answer ok(Json data, long long total);
Answer fail(int code, const std::string& msg, Json data = nullptr);

// Compact UTF-8 text; invalid UTF-8 in strings is replaced rather than thrown on.
std::string dumpJson(const Json& value);

}  // namespace standin
