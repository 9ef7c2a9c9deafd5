/*
 * Lookup helpers for request handlers that work on the fixture areas. They find an account's
 * phones by cloud id or by a list of ids, turn a failed lookup into an error answer, split comma
 * lists, read fields of a JSON body and fetch list areas. A phone belongs to an account when its
 * "userId" matches the account id. For streaming, a phone also counts when the account holds an
 * unrepaid grant for it. The Json pointers returned point into the areas themselves, not into
 * copies.
 */
#include "phone_lookup.h"

#include <set>

namespace standin {

Json* ownPhoneByCloudId(StandinState::Areas& areas, const std::string& accountId,
                        const std::string& cloudId) {
    Json& phones = areas["devices"];
    if (!phones.is_array()) return nullptr;
    for (Json& phone : phones) {
        // Both the cloud id and the owner must match, so a phone of another account that has the
        // same cloud id is not returned.
        if (textOf(phone.value("cloudId", Json())) == cloudId &&
            textOf(phone.value("userId", Json())) == accountId) {
            return &phone;
        }
    }
    return nullptr;
}

std::string servedAddress(const Request& request, const std::string& path) {
    return "http://" + request.header("Host").value_or("127.0.0.1") + path;
}

OwnedPhones streamablePhones(StandinState::Areas& areas, const std::string& accountId,
                             const std::vector<std::string>& ids) {
    std::set<std::string> granted;
    // A grant counts only while its repayTime is null or absent and its authedId is the account.
    // Its productId is then compared against the phone ids.
    for (const Json& grant : areas["grants"].is_array() ? areas["grants"] : Json::array()) {
        if (grant.value("repayTime", Json()).is_null() &&
            textOf(grant.value("authedId", Json())) == accountId)
            granted.insert(textOf(grant.value("productId", Json())));
    }
    OwnedPhones found;
    Json& devices = areas["devices"];
    // A non-array devices area is replaced with an empty array, which makes every requested id
    // unknown.
    if (!devices.is_array()) devices = Json::array();
    for (const std::string& id : ids) {
        Json* match = nullptr;
        for (Json& phone : devices) {
            // Only the first phone with this id is considered. If it is neither owned nor granted,
            // the search stops without a match, even when a later duplicate would qualify.
            if (textOf(phone.value("id", Json())) != id) continue;
            if (textOf(phone.value("userId", Json())) == accountId || granted.count(id)) match = &phone;
            break;
        }
        if (!match) {
            // The first unmatched id ends the lookup. An empty id is reported as "(empty)" so that
            // unknownId is never empty when something failed. For example, ids {"p1", ""} with p1
            // owned give unknownId "(empty)" and phones holding p1.
            found.unknownId = id.empty() ? std::string("(empty)") : id;
            return found;
        }
        found.phones.push_back(match);
    }
    return found;
}

std::optional<Answer> phonesFailure(const OwnedPhones& owned) {
    // An unknown id is checked before an empty list. Both cases answer with status 500.
    if (!owned.unknownId.empty()) return fail(500, "云机不存在");
    if (owned.phones.empty()) return fail(500, "请选择云机");
    return std::nullopt;
}

std::vector<std::string> splitComma(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // Adjacent commas give empty parts, so "a,,b" becomes {"a", "", "b"}, and a trailing comma
        // adds a final "".
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

Json bodyValue(const Request& request, const char* key) {
    if (!request.json || !request.json->is_object()) return Json();
    return request.json->value(key, Json());
}

Json& listArea(StandinState::Areas& areas, const std::string& name) {
    Json& area = areas[name];
    // A value that is not an array is overwritten with an empty array, which discards whatever was
    // stored under that name.
    if (!area.is_array()) area = Json::array();
    return area;
}

}  // namespace standin
