#pragma once

#include "commons/json/json_kind.h"
#include "commons/json/number_text.h"
#include "database/sql_session.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>

// Field-by-field conversions shared by the cache's records. A record lists its fields in table order
// through `static void visit(R&, F)`, calling F(name, field) for each; a field is an optional text,
// integer or real number, or a required text (a group's id). The first field is the table's key.
namespace record_fields {

inline void readJson(const Json& object, const char* key, std::optional<QString>& field) {
    field = json_kind::text(object, key);
}
inline void readJson(const Json& object, const char* key, std::optional<qint64>& field) {
    field = json_kind::integer(object, key);
}
inline void readJson(const Json& object, const char* key, std::optional<double>& field) {
    field = json_kind::number(object, key);
}
inline void readJson(const Json& object, const char* key, QString& field) {
    const std::optional<QString> value = json_kind::text(object, key);
    if (!value) throw JsonKindError(key, "text", "nothing");
    field = *value;
}

inline void readRow(const SqlRow& row, int index, std::optional<QString>& field) {
    field = row.text(index);
}
inline void readRow(const SqlRow& row, int index, std::optional<qint64>& field) {
    field = row.integer(index);
}
inline void readRow(const SqlRow& row, int index, std::optional<double>& field) {
    field = row.real(index);
}
inline void readRow(const SqlRow& row, int index, QString& field) {
    field = row.text(index).value_or(QString());
}

inline std::optional<QString> optional(const QString& v) {
    return v;
}
template <class T>
const std::optional<T>& optional(const std::optional<T>& v) {
    return v;
}

inline QString textOf(const QString& v) {
    return v;
}
inline QString textOf(qint64 v) {
    return QString::number(v);
}
inline QString textOf(double v) {
    return number_text::realToText(v);
}
template <class T>
QString textOf(const std::optional<T>& v) {
    return v ? textOf(*v) : QStringLiteral("null");
}

template <class T>
size_t hashOf(const std::optional<T>& v) {
    return v ? qHash(*v) : ~size_t(0);
}

template <class R>
R fromJson(const Json& json) {
    json_kind::requireObject(json);
    R record;
    R::visit(record, [&](const char* key, auto& field) { readJson(json, key, field); });
    return record;
}

// Every field's key in table order; absent values as null.
template <class R>
Json toJson(const R& record) {
    Json json = Json::object();
    R::visit(record,
             [&](const char* key, const auto& field) { json[key] = json_kind::value(optional(field)); });
    return json;
}

// The key always (NULL when absent), every other field only when present.
template <class R>
SqlColumns toColumns(const R& record) {
    SqlColumns columns;
    int index = 0;
    R::visit(record, [&](const char*, const auto& field) {
        const auto& value = optional(field);
        if (value || index == 0) {
            columns.present |= quint64(1) << index;
            columns.values << sqlValue(value);
        }
        ++index;
    });
    return columns;
}

// "Name(field: value, ...)" with absent values as "null".
template <class R>
QString toString(const R& record, const char* name) {
    QStringList parts;
    R::visit(record, [&](const char* key, const auto& field) {
        parts << QLatin1String(key) + QStringLiteral(": ") + textOf(optional(field));
    });
    return QLatin1String(name) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <class R>
size_t hash(const R& record, size_t seed) {
    QtPrivate::QHashCombine combine;
    R::visit(record, [&](const char*, const auto& field) { seed = combine(seed, hashOf(optional(field))); });
    return seed;
}

template <class R>
QStringList columnNames() {
    QStringList names;
    const R empty{};
    R::visit(empty, [&](const char* key, const auto&) { names << QLatin1String(key); });
    return names;
}

// Reads a record by column name (with `prefix` and "." before each name when given).
template <class R>
R map(const SqlRow& row, const QStringList& names, const QString& prefix, const char* table) {
    const QList<int>& at = row.indicesOf(names, prefix);
    if (row.isNull(at[0])) throw SqlValueError(std::string("a row of ") + table + " without id");
    R record;
    int index = 0;
    R::visit(record, [&](const char*, auto& field) { readRow(row, at[index++], field); });
    return record;
}

}  // namespace record_fields
