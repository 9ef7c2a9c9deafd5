#pragma once

#include "commons/json/json_kind.h"

#include <QString>

#include <cmath>
#include <optional>

// Field kinds of the plain answer records, named like their json_kind readers, so that one field table
// (an X-macro of kind and key) declares, reads and writes a record in its key order.
namespace record_kind {

using text = std::optional<QString>;
using number = std::optional<double>;
using integer = std::optional<qint64>;
using any = std::optional<Json>;

inline Json write(const text& v) {
    return json_kind::value(v);
}
inline Json write(const integer& v) {
    return json_kind::value(v);
}
inline Json write(const any& v) {
    return v ? *v : Json();
}
// The service sends whole numbers as integers; a mirror that turned 3 into 3.0 would show "3.0" in tables.
inline Json write(const number& v) {
    if (!v) return Json();
    const double d = *v;
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return Json(static_cast<qint64>(d));
    return Json(d);
}

}  // namespace record_kind

#define TLR_KIND_DECLARE(kind, name) record_kind::kind name;
#define TLR_KIND_READ(kind, name) record.name = json_kind::kind(map, #name);
#define TLR_KIND_WRITE(kind, name) out[#name] = record_kind::write(name);

// fromJson / toJson of a record R whose keys are the table FIELDS (an X-macro).
#define TLR_KIND_RECORD_JSON(R, FIELDS)                   \
    R R::fromJson(const Json& json) {                     \
        const Json& map = json_kind::requireObject(json); \
        R record;                                         \
        FIELDS(TLR_KIND_READ)                             \
        return record;                                    \
    }                                                     \
    Json R::toJson() const {                              \
        Json out = Json::object();                        \
        FIELDS(TLR_KIND_WRITE)                            \
        return out;                                       \
    }

#define TLR_KIND_RECORD_MEMBERS(R)       \
    static R fromJson(const Json& json); \
    Json toJson() const;                 \
    bool operator==(const R&) const = default;
