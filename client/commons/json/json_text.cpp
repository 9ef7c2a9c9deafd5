/*
 * Parses outside JSON text without exceptions, first scanning the raw characters for nesting depth
 * so a text that nests too deep is rejected before any value is built. The scan tracks only
 * quoting and bracket depth, not validity; parse leaves syntax checking to the library and reports
 * both failures as a discarded value.
 */
#include "commons/json/json_text.h"

namespace json_text {

bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool quoted = false;
    bool escaped = false;
    for (const char c : text) {
        if (quoted) {
            // A backslash inside a text makes the next character literal, so \" does not end the
            // quote.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                quoted = true;
                break;
            case '[':
            case '{':
                // Stops at the first bracket past the limit: with limit 256 the 257th nested
                // opener returns true.
                if (++depth > limit) return true;
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

Json parse(std::string_view text) {
    if (nestsDeeperThan(text)) return Json(Json::value_t::discarded);
    // With exceptions off, a syntax error yields a discarded value instead of throwing.
    return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace json_text
