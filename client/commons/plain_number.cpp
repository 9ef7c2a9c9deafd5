/*
 * Turns numbers from the service back into the text the service wrote. An integer-kind whole value
 * prints without a point, and every other value keeps at least one decimal. An absent optional is
 * printed as the real kind.
 */
#include "commons/plain_number.h"

#include <QLocale>

#include <cmath>

namespace plain_number {

namespace {

// Adds ".0" only when the digits have no point, so "6" becomes "6.0" and "6.5" is left as it is.
QString withDecimal(QString digits) {
    if (!digits.contains(QLatin1Char('.'))) digits += QStringLiteral(".0");
    return digits;
}

}  // namespace

QString text(double value, NumberKind kind) {
    // 30.0 of the integer kind gives "30". Fractional and non-finite values always take the
    // decimal path.
    if (kind == NumberKind::integer && std::isfinite(value) && value == std::trunc(value))
        return QString::number(qint64(value));
    return withDecimal(QString::number(value, 'f', QLocale::FloatingPointShortest));
}

// Works in whole cents, so nothing is rounded. -1234 gives "-12.34", and 600 cents of the real
// kind gives "00", chopped to "0", so "6.0". The sign is kept apart from the whole part, so -50
// gives "-0.5" and not "0.5".
QString text(Money amount, NumberKind kind) {
    const qint64 cents = amount.cents();
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 whole = std::abs(cents / 100);
    const qint64 fraction = std::abs(cents % 100);
    if (kind == NumberKind::integer && fraction == 0) return sign + QString::number(whole);
    QString decimals = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    if (decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
    return sign + QString::number(whole) + QLatin1Char('.') + decimals;
}

QString text(const std::optional<double>& value, NumberKind kind) {
    return value ? text(*value, kind) : text(0.0, NumberKind::real);
}

QString text(const std::optional<Money>& amount, NumberKind kind) {
    return amount ? text(*amount, kind) : text(Money(), NumberKind::real);
}

}  // namespace plain_number
