#pragma once

#include <chrono>
#include <string>

#include "answer.h"

namespace standin {

// An answer a test puts in place of the normal handler for one path. Build one with the factories below;
// `after` adds a delay to any of them.
struct ScriptedAnswer {
    enum class Kind {
        Answer,       // send `answer`
        Drop,         // read the whole request, then close the connection without answering
        PassThrough,  // let the normal handler answer (used with a delay)
    };

    Kind kind = Kind::Answer;
    standin::Answer answer;
    std::chrono::milliseconds delay{0};

    static ScriptedAnswer envelope(int code, const std::string& msg, Json data = nullptr);
    static ScriptedAnswer json(const Json& body, int httpStatus = 200);
    static ScriptedAnswer with(standin::Answer answer);
    // Any body under any content type ("text/plain", "application/octet-stream", "" for none ...).
    static ScriptedAnswer raw(std::string body, std::string contentType, int httpStatus = 200);
    // A JSON content type with a body that is cut off mid-object.
    static ScriptedAnswer malformed();
    static ScriptedAnswer httpStatus(int status, std::string body = {});
    static ScriptedAnswer redirect(const std::string& location, int status = 302);
    static ScriptedAnswer drop();
    // The normal handler answers, but only after the delay.
    static ScriptedAnswer delayed(std::chrono::milliseconds delay);

    ScriptedAnswer after(std::chrono::milliseconds extraDelay) const;
};

enum class Times {
    Once,    // consumed by the first matching request
    Sticky,  // answers every matching request until the scripts are cleared
};

}  // namespace standin
