#pragma once

#include "commons/json/json_kind.h"

#include <QList>
#include <QString>

#include <optional>

// Field kinds of the service's list records, named like their json_kind readers so that one field table
// (an X-macro of kind and key) declares, reads and writes a record in its key order.
namespace record_field {
using text = std::optional<QString>;
using integer = std::optional<qint64>;
using any = std::optional<Json>;
}  // namespace record_field

// The entries' maps, in list order.
template <class R>
Json listToJson(const QList<R>& list) {
    Json out = Json::array();
    for (const R& entry : list) out.push_back(entry.toJson());
    return out;
}

#define TLR_RECORD_DECLARE(kind, name) record_field::kind name;
#define TLR_RECORD_READ(kind, name) record.name = json_kind::kind(map, #name);
#define TLR_RECORD_WRITE(kind, name) out[#name] = json_kind::value(name);

// {total, data (only when not null), rows, code, msg}: the written form of the answers that carry "rows".
template <class R>
Json rowsAnswerToJson(const std::optional<qint64>& total, const std::optional<QList<R>>& data,
                      const std::optional<Json>& rows, const std::optional<qint64>& code,
                      const std::optional<QString>& msg) {
    Json out = Json::object();
    out["total"] = json_kind::value(total);
    if (data) out["data"] = listToJson(*data);
    out["rows"] = json_kind::value(rows);
    out["code"] = json_kind::value(code);
    out["msg"] = json_kind::value(msg);
    return out;
}

// Defines Type::fromJson (strict: a key of another kind throws JsonKindError) and Type::toJson (every key, in
// table order, absent values as null) from the field table.
#define TLR_RECORD_JSON_FUNCTIONS(Type, FIELDS) \
    Type Type::fromJson(const Json& map) {      \
        json_kind::requireObject(map);          \
        Type record;                            \
        FIELDS(TLR_RECORD_READ)                 \
        return record;                          \
    }                                           \
    Json Type::toJson() const {                 \
        Json out = Json::object();              \
        FIELDS(TLR_RECORD_WRITE)                \
        return out;                             \
    }
