/*
 * Turns a JSON code value into an optional qint64 while keeping the JSON as sent. Integers outside
 * qint64 and floats that are not whole give no code.
 */
#include "commons/json/envelope_code.h"

#include <cmath>
#include <limits>

namespace {

std::optional<qint64> integerOf(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    // Unsigned values above the qint64 maximum give no code.
    if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return value.get<qint64>();
}

// Whole values that a qint64 holds; 2^63 itself does not fit.
std::optional<qint64> wholeOf(double real) {
    // The 9.2e18 bound lies below 2^63, so the cast can't overflow: 3.0 gives 3, while 3.5, NaN
    // and infinities give no code.
    if (!std::isfinite(real) || real != std::trunc(real) || std::fabs(real) >= 9.2e18) return std::nullopt;
    return static_cast<qint64>(real);
}

}  // namespace

EnvelopeCode::EnvelopeCode(Json sent) : value_(read(&sent).value_), sent_(std::move(sent)) {}

EnvelopeCode EnvelopeCode::read(const Json* value) {
    EnvelopeCode code;
    // A null pointer or a JSON null leaves both the code and the sent value at their defaults.
    if (!value || value->is_null()) return code;
    code.value_ = value->is_number_float() ? wholeOf(value->get<double>()) : integerOf(*value);
    code.sent_ = *value;
    return code;
}
