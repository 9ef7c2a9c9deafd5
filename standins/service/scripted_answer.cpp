/*
 * Factories that fill a ScriptedAnswer. Those carrying a response go through with, which leaves
 * kind at Answer and the delay at zero, while drop and delayed set only the kind and delay.
 */
#include "scripted_answer.h"

namespace standin {

ScriptedAnswer ScriptedAnswer::with(standin::Answer answer) {
    ScriptedAnswer scripted;
    scripted.answer = std::move(answer);
    return scripted;
}

ScriptedAnswer ScriptedAnswer::envelope(int code, const std::string& msg, Json data) {
    return with(Answer::json(standin::envelope(code, msg, std::move(data))));
}

ScriptedAnswer ScriptedAnswer::json(const Json& body, int httpStatus) {
    return with(Answer::json(body, httpStatus));
}

ScriptedAnswer ScriptedAnswer::raw(std::string body, std::string contentType, int httpStatus) {
    return with(Answer::text(std::move(body), std::move(contentType), httpStatus));
}

ScriptedAnswer ScriptedAnswer::malformed() {
    return raw(R"({"code":200,"msg":"ok","data":{"id":)", "application/json");
}

ScriptedAnswer ScriptedAnswer::httpStatus(int status, std::string body) {
    // An empty body is sent with no content type at all, rather than a text type on an empty body.
    std::string contentType = body.empty() ? std::string() : "text/plain; charset=utf-8";
    return raw(std::move(body), std::move(contentType), status);
}

ScriptedAnswer ScriptedAnswer::redirect(const std::string& location, int status) {
    // Empty body and content type; only the status and the Location header carry the redirect.
    Answer answer = Answer::text({}, {}, status);
    answer.headers.emplace_back("Location", location);
    return with(std::move(answer));
}

ScriptedAnswer ScriptedAnswer::drop() {
    ScriptedAnswer scripted;
    scripted.kind = Kind::Drop;
    return scripted;
}

ScriptedAnswer ScriptedAnswer::delayed(std::chrono::milliseconds delay) {
    ScriptedAnswer scripted;
    scripted.kind = Kind::PassThrough;
    scripted.delay = delay;
    return scripted;
}

ScriptedAnswer ScriptedAnswer::after(std::chrono::milliseconds extraDelay) const {
    // Adds to the existing delay rather than replacing it and keeps the kind, so drop().after(d)
    // waits d before closing.
    ScriptedAnswer copy = *this;
    copy.delay += extraDelay;
    return copy;
}

}  // namespace standin
