#pragma once

#include "commons/json/json_kind.h"

#include <string_view>

// Reading JSON texts that come from outside: the service's answers and texts inside them.
namespace json_text {

// Far deeper than anything the service sends, and shallow enough that copying, comparing or writing a
// value (each recursing once per level) stays well inside any thread's stack.
inline constexpr int kMaxDepth = 256;

// Whether `text` opens lists and maps inside one another more than `limit` deep; brackets inside
// quoted texts do not count.
bool nestsDeeperThan(std::string_view text, int limit = kMaxDepth);

// `text` parsed as JSON, or a discarded value (`is_discarded()`) when it does not parse or nests deeper
// than kMaxDepth. Nothing is built for a text that nests too deep.
Json parse(std::string_view text);

}  // namespace json_text
