#pragma once

#include "commons/json/json_kind.h"

#include <optional>

// The service's code in an answer envelope, the one type of every record that carries it. Read by one
// rule: an integer, or a number with a whole value, is that code; a text, a fraction, null or no key at
// all is no code. 200 is a success.
class EnvelopeCode {
  public:
    static constexpr qint64 success = 200;

    EnvelopeCode() = default;
    EnvelopeCode(std::nullopt_t) {}
    EnvelopeCode(int code) : EnvelopeCode(qint64(code)) {}
    EnvelopeCode(qint64 code) : value_(code), sent_(Json(code)) {}
    EnvelopeCode(std::optional<qint64> code) : value_(code) {
        if (code) sent_ = Json(*code);
    }
    // A value kept as the answer held it, null included.
    EnvelopeCode(Json sent);

    // The value under the key by the rule above; nullptr for a missing key.
    static EnvelopeCode read(const Json* value);

    const std::optional<qint64>& value() const { return value_; }
    bool succeeded() const { return value_ == success; }
    operator std::optional<qint64>() const { return value_; }

    // The code as the answer held it, for the readers that look at the JSON themselves.
    bool has_value() const { return sent_.has_value(); }
    explicit operator bool() const { return has_value(); }
    const Json& operator*() const { return *sent_; }
    const Json* operator->() const { return &*sent_; }
    const std::optional<Json>& sent() const { return sent_; }

    friend bool operator==(const EnvelopeCode& code, qint64 other) { return code.value_ == other; }
    bool operator==(const EnvelopeCode&) const = default;

  private:
    std::optional<qint64> value_;
    std::optional<Json> sent_;
};
