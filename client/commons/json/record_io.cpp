/*
 * Holds the number rules shared by the record readers and writers and the helpers of the lenient
 * ConvertingReader. exactInteger accepts a real only when its double is a whole number within
 * 2^53, numeralValue writes whole doubles back as integers, and integerOf reads an integer from
 * its text form.
 */
#include "commons/json/record_io.h"

#include <cmath>
#include <limits>

namespace record_io {

std::optional<qint64> exactInteger(const Json& object, const std::string& key) {
    const Json* value = json_kind::find(json_kind::requireObject(object), key);
    if (!value) return std::nullopt;
    switch (value->type()) {
        case Json::value_t::number_integer:
            return value->get<qint64>();
        case Json::value_t::number_unsigned:
            if (value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
                throw JsonKindError(key, "exact integer", "integer out of range");
            return qint64(value->get<quint64>());
        case Json::value_t::number_float: {
            constexpr double kExactLimit = 9007199254740992.0;  // 2^53
            const double real = value->get<double>();
            // 3.0 reads as 3, while 3.5, 1e16, NaN and infinities fail; infinities pass the whole
            // test but exceed the limit.
            if (real != std::trunc(real) || std::fabs(real) > kExactLimit)
                throw JsonKindError(key, "exact integer", "real");
            return qint64(real);
        }
        default:
            // Texts, booleans, lists and maps fail as not a number at all.
            throw JsonKindError(key, "number", json_kind::kindName(*value));
    }
}

Json numeralValue(const std::optional<double>& value) {
    if (!value) return Json();
    const double d = *value;
    // isfinite comes before the cast so NaN and infinities stay reals; 3.0 is written as 3, 2.5
    // and 1e16 stay reals.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return Json(static_cast<qint64>(d));
    return Json(d);
}

std::optional<qint64> ConvertingReader::integerOf(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<qint64>();
    bool ok = false;
    // Other kinds go through their text form: "42" gives 42, but 42.0 prints "42.0", which does
    // not parse, so it reads as none.
    const qint64 n = json_kind::textOf(*value).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

const Json& ConvertingReader::empty() {
    // One static empty map outlives every reader, so a ConvertingReader given a non-map can keep a
    // reference to it without dangling.
    static const Json none = Json::object();
    return none;
}

}  // namespace record_io
