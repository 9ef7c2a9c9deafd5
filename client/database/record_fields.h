#pragma once

#include "commons/json/number_text.h"
#include "database/sql_session.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>
#include <variant>

// The cache's records as rows. A record lists its fields through `fields(Self&, Io&)` in the order of
// its table's columns; a field is an optional text, integer or real number, or a required text (a
// group's id). The first field is the table's key.
namespace record_fields {

// Runs f(name, field) for every field, whatever its kind.
template <class F>
struct EachField {
    F& f;
    template <class T>
    void text(const char* key, T& field) {
        f(key, field);
    }
    template <class T>
    void integer(const char* key, T& field) {
        f(key, field);
    }
    template <class T>
    void number(const char* key, T& field) {
        f(key, field);
    }
};

template <class R, class F>
void eachField(R& record, F&& f) {
    EachField<std::remove_reference_t<F>> io{f};
    std::remove_const_t<R>::fields(record, io);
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

// The key always (NULL when absent), every other field only when present.
template <class R>
SqlColumns toColumns(const R& record) {
    SqlColumns columns;
    int index = 0;
    eachField(record, [&](const char*, const auto& field) {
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
    eachField(record, [&](const char* key, const auto& field) {
        parts << QLatin1String(key) + QStringLiteral(": ") + textOf(optional(field));
    });
    return QLatin1String(name) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <class R>
size_t hash(const R& record, size_t seed) {
    QtPrivate::QHashCombine combine;
    eachField(record, [&](const char*, const auto& field) { seed = combine(seed, hashOf(optional(field))); });
    return seed;
}

// The names of the fields whose values differ, in field order.
template <class R>
QStringList differingFields(const R& record, const R& other) {
    using Value = std::variant<std::optional<QString>, std::optional<qint64>, std::optional<double>>;
    QList<Value> theirs;
    eachField(other, [&](const char*, const auto& field) { theirs << Value(optional(field)); });
    QStringList out;
    qsizetype index = 0;
    eachField(record, [&](const char* key, const auto& field) {
        if (theirs[index++] != Value(optional(field))) out << QLatin1String(key);
    });
    return out;
}

template <class R>
QStringList fieldNames() {
    QStringList names;
    const R empty{};
    eachField(empty, [&](const char* key, const auto&) { names << QLatin1String(key); });
    return names;
}

// Reads a record by column name (with `prefix` and "." before each name when given).
template <class R>
R map(const SqlRow& row, const QStringList& names, const QString& prefix, const char* table) {
    const QList<int>& at = row.indicesOf(names, prefix);
    if (row.isNull(at[0])) throw SqlValueError(std::string("a row of ") + table + " without id");
    R record;
    int index = 0;
    eachField(record, [&](const char*, auto& field) { readRow(row, at[index++], field); });
    return record;
}

}  // namespace record_fields
