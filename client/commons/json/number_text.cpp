/*
 * Formats a double as its shortest round-trip digits laid out with the service's rules. NaN,
 * infinities and zeros are named directly; other values are split from to_chars's scientific form
 * into a digit string and an exponent, then placed by where the decimal point falls relative to
 * the digits.
 */
#include "commons/json/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace number_text {

QString realToText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Zero is handled first because the layout below expects nonzero digits; signbit keeps -0.0
    // apart from 0.0.
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits and their decimal exponent, from the scientific form "d.ddde±x".
    char buffer[64];
    // The magnitude is formatted, so the digits carry no sign; the sign is added back below.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string sci(buffer, result.ptr);
    const auto e = sci.find('e');
    std::string digits = sci.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(sci.substr(e + 1));
    const int k = int(digits.size());
    const int n = exponent + 1;  // value = 0.digits × 10^n

    std::string out = value < 0 ? "-" : "";
    // 12 gives "1.2e+01", digits "12", k=2, n=2, so "12.0"; 1234.5 gives k=5, n=4, so "1234.5" in
    // the next branch.
    if (k <= n && n <= 21) {
        out += digits + std::string(std::size_t(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, std::size_t(n)) + "." + digits.substr(std::size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(std::size_t(-n), '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += "e";
        out += (n - 1 >= 0 ? "+" : "-");
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromStdString(out);
}

}  // namespace number_text
