#pragma once

#include "commons/json/json_kind.h"
#include "commons/json/number_text.h"
#include "database/sql_session.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// Field-by-field conversions shared by the cache's records. A record field is an optional text,
// integer or real number; absent stays absent in every form.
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

inline void readRow(const SqlRow& row, int index, std::optional<QString>& field) { field = row.text(index); }
inline void readRow(const SqlRow& row, int index, std::optional<qint64>& field) { field = row.integer(index); }
inline void readRow(const SqlRow& row, int index, std::optional<double>& field) { field = row.real(index); }

inline QString textOf(const QString& v) { return v; }
inline QString textOf(qint64 v) { return QString::number(v); }
inline QString textOf(double v) { return number_text::realToText(v); }
template <class T>
QString textOf(const std::optional<T>& v) {
    return v ? textOf(*v) : QStringLiteral("null");
}

template <class T>
size_t hashOf(const std::optional<T>& v, size_t seed) {
    return v ? qHash(*v, seed) : qHash(-1, seed) ^ 0x9e3779b9u;
}

// Adds one field to a record's column values when present (or `always`); `index` is its position in
// the table's column list.
template <class T>
void addColumn(SqlColumns& columns, int index, const std::optional<T>& v, bool always = false) {
    if (!v && !always) return;
    columns.present |= quint64(1) << index;
    columns.values << sqlValue(v);
}

}  // namespace record_fields
