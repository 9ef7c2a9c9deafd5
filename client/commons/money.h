#pragma once

#include "commons/json/json_kind.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>
#include <string>

// An amount of money in yuan (元), held exactly as a whole number of fen (hundredths of a yuan). Every
// price, amount and discount the client reads, adds or shows goes through this type; binary floating
// point never holds money.
//
// Reading: JSON integers are taken exactly. nlohmann keeps a JSON real only as a double and not the text
// it came from, so a real is first turned back into decimal text with the shortest text that reads back as
// the same double (number_text::realToText): for every price the service writes (at most 15 significant
// digits) that is exactly the text it sent, 0.57 gives "0.57", never 0.56999... That text is then parsed
// as a decimal, digit by digit, into fen. Numeric texts ("19.90") are parsed the same way.
// An amount with more than two decimals is rounded to the fen, halves away from zero (0.575 → 0.58), the
// same rounding the shop uses when it compares amounts in hundredths.
class Money {
  public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }

    constexpr qint64 cents() const { return cents_; }

    // A decimal text: optional sign, digits, optionally "." and digits, optionally an exponent
    // ("12", "0.57", "-3.5", "1.25e2"). Nothing else, no blanks. None when malformed or beyond the range.
    static std::optional<Money> parse(QStringView text);
    // A JSON number (or a numeric JSON text) as described above; none for any other value or out of range.
    static std::optional<Money> fromJson(const Json& value);
    // An amount under `key` of a record: a JSON number. Absent or null gives none; another kind, or a
    // number beyond the range, throws JsonKindError naming the key.
    static std::optional<Money> read(const Json& object, const std::string& key);

    // Two decimals, as the shop shows amounts: "12.50", "0.57", "-3.00".
    QString toString() const;
    // For the records' JSON mirrors: an integer for whole yuan, else the double that reads back as the same
    // decimal, or the decimal text for amounts of more than 15 digits.
    Json toJson() const;

    // Arithmetic throws std::overflow_error rather than wrapping.
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money times(qint64 quantity) const;
    // This amount less a discount, never below zero: a discount can take a price down to 0, not further.
    Money discountedBy(Money discount) const;

    constexpr auto operator<=>(const Money&) const = default;

  private:
    constexpr explicit Money(qint64 cents) : cents_(cents) {}
    qint64 cents_ = 0;
};

// Writing an optional amount into a JSON mirror: none becomes null.
inline Json toJson(const std::optional<Money>& amount) {
    return amount ? amount->toJson() : Json();
}
