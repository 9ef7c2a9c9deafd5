/*
 * Builds handler answers: JSON bodies and raw text bodies, and the service envelope {code, msg,
 * data, total} behind the ok and fail helpers.
 */
#include "answer.h"

namespace standin {

std::string dumpJson(const Json& value) {
    // -1 gives compact output. Invalid UTF-8 is replaced by U+FFFD instead of throwing.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Answer Answer::json(const Json& body, int status) {
    Answer answer;
    answer.status = status;
    answer.body = dumpJson(body);
    return answer;
}

Answer Answer::text(std::string body, std::string contentType, int status) {
    Answer answer;
    answer.status = status;
    answer.contentType = std::move(contentType);
    answer.body = std::move(body);
    return answer;
}

Json envelope(int code, const std::string& msg, Json data, std::optional<long long> total) {
    Json env = Json::object();
    env["code"] = code;
    env["msg"] = msg;
    env["data"] = std::move(data);
    // total is added whenever it is given, even 0.
    if (total) env["total"] = *total;
    return env;
}

Answer ok(Json data) {
    return Answer::json(envelope(200, kOkMessage, std::move(data)));
}

Answer ok(Json data, long long total) {
    return Answer::json(envelope(200, kOkMessage, std::move(data), total));
}

// fail keeps HTTP status 200; the error lives only in the envelope's code.
Answer fail(int code, const std::string& msg, Json data) {
    return Answer::json(envelope(code, msg, std::move(data)));
}

}  // namespace standin
