/*
 * Decodes query strings and looks up the resulting items and headers of a Request. parseQuery
 * splits on '&' and percent-decodes each key and value. Request's lookups walk the decoded items
 * or the header list in sent order, so the first occurrence wins.
 */
#include "request.h"

#include <algorithm>
#include <cctype>

namespace standin {

namespace {

// Value of one hexadecimal digit in either case; -1 marks a non-digit, which percentDecode treats
// as a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Compares decoded keys exactly, case included, and returns the earliest match.
const QueryItem* findItem(const std::vector<QueryItem>& query, std::string_view key) {
    auto it = std::find_if(query.begin(), query.end(), [&](const QueryItem& q) { return q.key == key; });
    return it == query.end() ? nullptr : &*it;
}

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string percentDecode(std::string_view text, bool plusAsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+' && plusAsSpace) {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // Both digits are checked before decoding, so "%4" at the end or "%zz" anywhere is
            // copied literally; "%41" becomes 4*16+1 = 65, 'A'.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<QueryItem> parseQuery(std::string_view rawQuery) {
    std::vector<QueryItem> items;
    size_t start = 0;
    // The <= keeps the loop going past the last '&', so the final piece is read; an empty query
    // yields one empty piece, which is skipped, giving an empty result.
    while (start <= rawQuery.size()) {
        size_t end = rawQuery.find('&', start);
        if (end == std::string_view::npos) end = rawQuery.size();
        std::string_view piece = rawQuery.substr(start, end - start);
        // Empty pieces from "a&&b" or a trailing '&' are skipped; "a=" gives the value "" while a
        // bare "a" gives nullopt.
        if (!piece.empty()) {
            size_t eq = piece.find('=');
            if (eq == std::string_view::npos) {
                items.push_back({percentDecode(piece, true), std::nullopt});
            } else {
                items.push_back(
                    {percentDecode(piece.substr(0, eq), true), percentDecode(piece.substr(eq + 1), true)});
            }
        }
        start = end + 1;
    }
    return items;
}

std::optional<std::string> Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // Names match case-insensitively, but the value is returned exactly as sent.
        if (equalsIgnoreCase(key, name)) return value;
    }
    return std::nullopt;
}

bool Request::hasParam(std::string_view key) const {
    return findItem(query, key) != nullptr;
}

std::optional<std::string> Request::param(std::string_view key) const {
    const QueryItem* item = findItem(query, key);
    return item ? item->value : std::nullopt;
}

std::vector<std::string> Request::params(std::string_view key) const {
    std::vector<std::string> values;
    for (const auto& item : query) {
        // Bare items are skipped: "k=1&k&k=2" gives {"1", "2"}.
        if (item.key == key && item.value) values.push_back(*item.value);
    }
    return values;
}

std::string Request::authorization() const {
    return header("authorization").value_or(std::string());
}

}  // namespace standin
