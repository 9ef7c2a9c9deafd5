/*
 * Converts decimal texts and JSON numbers into an exact whole count of fen, and converts fen back
 * into text or JSON, with checked arithmetic. parse does all the decimal reading. fromJson takes
 * integers directly and sends reals (through their shortest text) and strings to parse. read adds
 * a record-level kind check and turns an out-of-range number into a thrown error. toString and
 * toJson write the amount back, and toJson picks integer, double or text by size.
 */
#include "commons/money.h"

#include "commons/json/number_text.h"

#include <limits>
#include <stdexcept>

namespace {

// The largest fen count. Overflow checks compare against it, a tenth of it or a hundredth of it,
// so no intermediate value leaves 64 bits.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Digits (no sign, leading zeros allowed) to a non-negative integer; none past the 64-bit range.
std::optional<qint64> digitsValue(const QString& digits) {
    qint64 value = 0;
    for (const QChar c : digits) {
        const int digit = c.unicode() - '0';
        // The check runs before multiplying, because value*10 + digit fits only while value ≤
        // (kMax - digit)/10. So "9223372036854775807" is read whole, and one more digit gives
        // none.
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

// Collects every mantissa digit into one string and counts the fraction digits and the exponent,
// then scales to fen. Example "1.25e2": digits "125", fracDigits 2, exponent 2, so shift = 2 - 2 +
// 2 = 2 and 125 × 100 = 12500 fen.
std::optional<Money> Money::parse(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    QString digits;  // every mantissa digit, the fraction's included
    qsizetype intDigits = 0;
    while (i < text.size() && isDigit(text[i])) digits += text[i++], ++intDigits;
    // At least one integer digit is needed, so ".5", "-" and the empty text give none.
    if (intDigits == 0) return std::nullopt;
    qsizetype fracDigits = 0;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && isDigit(text[i])) digits += text[i++], ++fracDigits;
        if (fracDigits == 0) return std::nullopt;
    }
    qint64 exponent = 0;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
            negativeExponent = text[i] == QLatin1Char('-');
            ++i;
        }
        qsizetype expDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            // Far beyond any amount either way; keep counting without overflowing.
            if (exponent < 100000) exponent = exponent * 10 + (text[i].unicode() - '0');
            ++i, ++expDigits;
        }
        if (expDigits == 0) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;

    // value = digits × 10^(exponent - fracDigits); in fen one more factor of 100.
    while (digits.size() > 1 && digits.front() == QLatin1Char('0')) digits.remove(0, 1);
    // Leading zeros were stripped just above, so every zero mantissa ("0.00", "-0e9") ends here as
    // an unsigned 0.
    if (digits == QLatin1String("0")) return Money(0);
    const qint64 shift = exponent - fracDigits + 2;
    qint64 cents = 0;
    if (shift >= 0) {
        // The mantissa is non-zero here, and 10^19 already exceeds kMax, so larger shifts are
        // refused without looping.
        if (shift > 18) return std::nullopt;
        const auto value = digitsValue(digits);
        if (!value) return std::nullopt;
        cents = *value;
        for (qint64 k = 0; k < shift; ++k) {
            if (cents > kMax / 10) return std::nullopt;
            cents *= 10;
        }
    } else {
        // Drop the digits below the fen and round on the first dropped one, halves away from zero.
        const qint64 kept = digits.size() + shift;
        // kept counts the digits at or above the fen. When kept is below zero, the first dropped
        // digit is an implicit zero and the result is 0. Example "0.0001": digits "1", shift -2,
        // kept -1.
        if (kept < 0) return Money(0);
        // Example "0.575": digits "575", shift -1, kept 2. The dropped '5' rounds 57 up to 58 fen.
        const bool roundUp = digits.at(kept).unicode() >= '5';
        const auto value = kept == 0 ? std::optional<qint64>(0) : digitsValue(digits.left(kept));
        if (!value) return std::nullopt;
        cents = *value;
        if (roundUp) {
            if (cents == kMax) return std::nullopt;
            ++cents;
        }
    }
    return Money(negative ? -cents : cents);
}

std::optional<Money> Money::fromJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer: {
            const qint64 yuan = value.get<qint64>();
            if (yuan > kMax / 100 || yuan < -(kMax / 100)) return std::nullopt;
            return Money(yuan * 100);
        }
        case Json::value_t::number_unsigned: {
            const quint64 yuan = value.get<quint64>();
            if (yuan > quint64(kMax / 100)) return std::nullopt;
            return Money(qint64(yuan) * 100);
        }
        case Json::value_t::number_float:
            // A real goes through its shortest decimal text, so parse rounds it to the fen rather
            // than binary arithmetic.
            return parse(number_text::realToText(value.get<double>()));
        case Json::value_t::string:
            return parse(json_kind::toQString(value.get_ref<const std::string&>()));
        default:
            return std::nullopt;
    }
}

std::optional<Money> Money::read(const Json& object, const std::string& key) {
    const Json* value = json_kind::find(json_kind::requireObject(object), key);
    if (!value) return std::nullopt;
    // Only JSON numbers pass this check. A numeric text under the key throws, even though fromJson
    // alone would accept it.
    if (!value->is_number()) throw JsonKindError(key, "number", json_kind::kindName(*value));
    const auto amount = fromJson(*value);
    if (!amount) throw JsonKindError(key, "amount", "number out of range");
    return amount;
}

QString Money::toString() const {
    const bool negative = cents_ < 0;
    // Via unsigned so that the smallest value has a magnitude too.
    const quint64 magnitude = negative ? quint64(0) - quint64(cents_) : quint64(cents_);
    // Example: -5 fen gives magnitude 5, whole part "0" and padded fen "05", so the result is
    // "-0.05".
    const QString fen = QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + fen;
}

Json Money::toJson() const {
    if (cents_ % 100 == 0) return Json(cents_ / 100);
    // A double carries 15 significant digits through its shortest text; beyond that the decimal text.
    constexpr qint64 kExactInDouble = 1'000'000'000'000'000;
    // Below 10^15 fen the two-decimal text has at most 15 significant digits. For example, 1250
    // fen becomes 12.5.
    if (cents_ > -kExactInDouble && cents_ < kExactInDouble) return Json(toString().toDouble());
    return Json(json_kind::toStd(toString()));
}

Money Money::operator+(Money other) const {
    qint64 sum = 0;
    if (__builtin_add_overflow(cents_, other.cents_, &sum)) throw std::overflow_error("amount out of range");
    return Money(sum);
}

Money Money::operator-(Money other) const {
    qint64 difference = 0;
    if (__builtin_sub_overflow(cents_, other.cents_, &difference))
        throw std::overflow_error("amount out of range");
    return Money(difference);
}

Money Money::times(qint64 quantity) const {
    qint64 product = 0;
    if (__builtin_mul_overflow(cents_, quantity, &product)) throw std::overflow_error("amount out of range");
    return Money(product);
}

Money Money::discountedBy(Money discount) const {
    if (discount.cents_ <= 0) return *this;
    // A discount at least as large as the amount gives 0. A positive discount therefore also turns
    // a negative amount into 0.
    if (discount.cents_ >= cents_) return Money(0);
    return Money(cents_ - discount.cents_);
}
