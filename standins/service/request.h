#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace standin {

using Json = nlohmann::ordered_json;

struct QueryItem {
    std::string key;
    std::optional<std::string> value;  // nullopt: a bare key, sent without '='
    bool operator==(const QueryItem&) const = default;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as it came over the wire. Handlers read it; the recorder keeps copies of it.
struct Request {
    std::uint64_t seq = 0;  // arrival number, from 1, counted since the recorder was last cleared
    std::string method;
    std::string target;            // the raw request target, e.g. "/api//user/login/device/remove?x=1"
    std::string path;              // the raw path part of target: neither decoded nor normalised
    std::string rawQuery;          // the raw text after the first '?' ("" when there is none)
    std::vector<QueryItem> query;  // decoded, in the order sent
    HeaderList headers;            // names and values as sent, in the order sent
    std::string body;  // empty for an object upload, whose bytes go to the store, not to the recorder
    std::optional<std::uint64_t> bodyLength;  // object uploads only: bytes received
    std::string bodyMd5;                      // object uploads only: their lower-case hexadecimal MD5
    std::optional<Json> json;                 // the body parsed, when it is JSON
    std::string pathRest;                     // prefix routes only: what follows the prefix, percent-decoded

    bool hasQuery() const { return target.find('?') != std::string::npos; }
    // First header of that name (case-insensitive).
    std::optional<std::string> header(std::string_view name) const;
    bool hasParam(std::string_view key) const;
    // First value of the key; nullopt when the key is absent or bare.
    std::optional<std::string> param(std::string_view key) const;
    // Every value of a repeated key, in order (bare occurrences left out).
    std::vector<std::string> params(std::string_view key) const;
    // The session token exactly as sent (no scheme); "" when absent or empty.
    std::string authorization() const;
};

// "%41+b" -> "A b" when plusAsSpace; malformed escapes stay as they are.
std::string percentDecode(std::string_view text, bool plusAsSpace);
std::vector<QueryItem> parseQuery(std::string_view rawQuery);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace standin
