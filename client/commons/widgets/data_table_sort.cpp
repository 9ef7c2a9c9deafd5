/*
 * Orders two table cell values by first normalising each one into absent, whole number, real
 * number or text, then comparing by kind. `normalise` maps integer and floating types directly,
 * QDateTime to milliseconds and std::chrono durations to microseconds. Any other value goes
 * through its trimmed text: blank or "null" is absent, decimal, hex and real texts become numbers,
 * ISO 8601 text becomes milliseconds, and anything else stays text. `compareTableSortValues`
 * places absent values itself and negates the -1/0/1 order of all other values for descending
 * sorts.
 */
#include "commons/widgets/data_table_sort.h"

#include "commons/json/number_text.h"
#include "commons/methods.h"

#include <QDateTime>

#include <chrono>
#include <optional>
#include <variant>

namespace data_table_sort {
namespace {

// A number keeps whether it was whole, so that its text form is "5" and not "5.0" when compared as text.
using Normalised = std::variant<std::monostate, qint64, double, QString>;

bool isNumber(const Normalised& v) {
    return std::holds_alternative<qint64>(v) || std::holds_alternative<double>(v);
}

double numberOf(const Normalised& v) {
    // Above 2^53 this conversion rounds, which is why two whole numbers are compared without it.
    if (const auto* i = std::get_if<qint64>(&v)) return double(*i);
    return std::get<double>(v);
}

QString textOf(const Normalised& v) {
    if (const auto* i = std::get_if<qint64>(&v)) return QString::number(*i);
    if (const auto* d = std::get_if<double>(&v)) return number_text::realToText(*d);
    return std::get<QString>(v);
}

template <class Duration>
std::optional<qint64> microsecondsOf(const QVariant& value) {
    // Only an exact type match counts, so a duration of any other period falls through to the text
    // path in `normalise`.
    if (value.metaType() != QMetaType::fromType<Duration>()) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::microseconds>(value.value<Duration>()).count();
}

std::optional<Normalised> parseNumber(const QString& text) {
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok) return Normalised(whole);
    // Hex is read like whole numbers elsewhere in the client; toDouble would refuse it.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive)) {
        const bool negative = text.startsWith(QLatin1Char('-'));
        const qint64 hex = text.mid(negative ? 3 : 2).toLongLong(&ok, 16);
        if (ok) return Normalised(negative ? -hex : hex);
        return std::nullopt;
    }
    // Texts such as "1e3" or "2.5" become reals; "1e3" gives 1000.0, not a whole number.
    const double real = text.toDouble(&ok);
    if (ok) return Normalised(real);
    return std::nullopt;
}

Normalised normalise(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            // bool is not among these types, so a bool sorts by its text "true" or "false".
            return value.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QDateTime:
            // A date-time becomes a whole number, so it compares numerically with plain integers
            // too.
            return value.toDateTime().toMSecsSinceEpoch();
        default:
            break;
    }
    // Each duration becomes microseconds: 2 s gives 2000000 and 1500 ms gives 1500000, so the 2 s
    // value sorts after the 1500 ms value.
    if (auto us = microsecondsOf<std::chrono::microseconds>(value)) return *us;
    if (auto us = microsecondsOf<std::chrono::milliseconds>(value)) return *us;
    if (auto us = microsecondsOf<std::chrono::seconds>(value)) return *us;

    const QString text = value.toString().trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return {};
    if (auto number = parseNumber(text)) return *number;
    QString iso = text;
    const qsizetype blank = iso.indexOf(QLatin1Char(' '));
    // Only the first blank is replaced, turning "date time" into "dateTtime" for the ISO parser.
    if (blank >= 0) iso[blank] = QLatin1Char('T');
    if (auto date = methods::parseIso8601(iso)) return date->toMSecsSinceEpoch();
    // The text is kept in its trimmed form.
    return text;
}

int sign(double d) {
    // A NaN difference is neither below nor above zero, so it counts as equal.
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

}  // namespace

int compareTableSortValues(const QVariant& left, const QVariant& right, bool ascending) {
    const Normalised a = normalise(left);
    const Normalised b = normalise(right);
    const bool aAbsent = std::holds_alternative<std::monostate>(a);
    const bool bAbsent = std::holds_alternative<std::monostate>(b);
    // Absent values return from here, so the negation at the end never applies to them.
    if (aAbsent && bAbsent) return 0;
    if (aAbsent) return ascending ? 1 : -1;
    if (bAbsent) return ascending ? -1 : 1;

    int order = 0;
    if (std::holds_alternative<qint64>(a) && std::holds_alternative<qint64>(b)) {
        const qint64 x = std::get<qint64>(a), y = std::get<qint64>(b);
        order = x < y ? -1 : (x > y ? 1 : 0);
    } else if (isNumber(a) && isNumber(b)) {
        // A mix of whole and real numbers compares as doubles: 5 against 5.5 gives a difference of
        // -0.5, so the order is -1.
        order = sign(numberOf(a) - numberOf(b));
    } else {
        // A number against text compares by the number's text: 10 against "9x" compares "10" with
        // "9x", and '1' < '9' gives -1.
        order = textOf(a).compare(textOf(b), Qt::CaseSensitive);
        // QString::compare returns any signed value, so the result is clamped to -1, 0 or 1 before
        // the direction is applied.
        order = order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    return ascending ? order : -order;
}

}  // namespace data_table_sort
