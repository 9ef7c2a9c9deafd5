/*
 * Gives the account-bound handlers their shared helpers over the JSON areas: account and phone
 * lookups, issuing session tokens, sign-out answers, local time text, next ids, paging and reading
 * body fields. Each helper takes the areas directly, so callers hold them locked. signedInAccount
 * also turns fixture-relative times into real times before it looks up the token.
 */
#include "account_session.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <random>
#include <string_view>

namespace standin {

namespace {

// Indexing the area adds an empty entry when it is absent; that entry is not an array, so the
// result is nullptr.
Json* findAccount(StandinState::Areas& areas, const std::function<bool(const Json&)>& match) {
    Json& accounts = areas["accounts"];
    if (!accounts.is_array()) return nullptr;
    for (Json& account : accounts) {
        if (match(account)) return &account;
    }
    return nullptr;
}

}  // namespace

// Numbers and other non-text values become their JSON text, so an id stored as 5 and one stored as
// "5" both read as "5".
std::string textOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

// The whole text must parse: "12a" gives the fallback, and so does text that stoll rejects or that
// is out of range.
long long integerOf(const std::optional<std::string>& text, long long fallback) {
    if (!text || text->empty()) return fallback;
    try {
        std::size_t used = 0;
        const long long value = std::stoll(*text, &used);
        return used == text->size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

Json* accountById(StandinState::Areas& areas, const std::string& id) {
    // Ids are compared as text, so numeric and text ids both match.
    return findAccount(areas, [&](const Json& a) { return textOf(a.value("id", Json())) == id; });
}

Json* accountByMobile(StandinState::Areas& areas, const std::string& mobileOrEmail) {
    // An empty value never matches, not even an account whose mobile is empty.
    if (mobileOrEmail.empty()) return nullptr;
    return findAccount(areas, [&](const Json& a) {
        return a.value("mobile", Json()) == mobileOrEmail || a.value("email", Json()) == mobileOrEmail;
    });
}

namespace {

// Fixture phones and grants name their times relative to the stand-in's start ("endInHours" and the like),
// so the demo data never goes stale; the first account-bound request fixes them to times.
void settleRelativeEndTimes(StandinState::Areas& areas) {
    // Each relative key is erased once converted, so later calls leave the phone as it is. For
    // example, endInHours 2 gives seconds 7200 and an endTime two hours from now. A non-integer
    // value counts as 0.
    if (areas["devices"].is_array()) {
        for (Json& phone : areas["devices"]) {
            // When a phone has both keys, endInSeconds is handled second and its endTime wins.
            for (const auto& [key, unit] :
                 {std::pair{"endInHours", 3600LL}, std::pair{"endInSeconds", 1LL}}) {
                const auto it = phone.find(key);
                if (it == phone.end()) continue;
                const long long seconds = (it->is_number_integer() ? it->get<long long>() : 0) * unit;
                phone["endTime"] = timeText(seconds);
                phone["seconds"] = seconds;
                phone.erase(key);
            }
        }
    }
    if (!areas["grants"].is_array()) return;
    // Seconds from now of each relative key, and the time key it becomes.
    static const std::pair<const char*, const char*> kRelative[] = {{"createdMinutesAgo", "createTime"},
                                                                    {"endInMinutes", "endTime"},
                                                                    {"repaidMinutesAgo", "repayTime"},
                                                                    {"phoneEndInMinutes", "authEndTime"}};
    for (Json& grant : areas["grants"]) {
        for (const auto& [relative, key] : kRelative) {
            const auto it = grant.find(relative);
            if (it == grant.end()) continue;
            const long long minutes = it->is_number_integer() ? it->get<long long>() : 0;
            // Keys containing "Ago" lie in the past: createdMinutesAgo 30 becomes a createTime
            // 1800 seconds before now.
            const bool past = std::string_view(relative).find("Ago") != std::string_view::npos;
            grant[key] = timeText((past ? -minutes : minutes) * 60);
            grant.erase(relative);
        }
        // updateTime copies createTime only when the fixture gave no updateTime of its own.
        if (grant.contains("createTime") && !grant.contains("updateTime"))
            grant["updateTime"] = grant["createTime"];
    }
}

}  // namespace

Json* signedInAccount(StandinState::Areas& areas, const Request& request) {
    // Settling runs on every call and costs little once the relative keys are gone.
    settleRelativeEndTimes(areas);
    const std::string token = request.authorization();
    if (token.empty()) return nullptr;
    const Json& sessions = areas["sessions"];
    // The token must be a key of "sessions"; an unknown token gives nullptr and not an error.
    if (!sessions.is_object() || !sessions.contains(token)) return nullptr;
    return accountById(areas, sessions[token].get<std::string>());
}

std::string openSession(StandinState::Areas& areas, const Json& account) {
    // One generator, seeded once, serves every call; the mutex serializes its use across
    // concurrent handlers. Each token has 32 hex characters.
    static std::mt19937_64 random{std::random_device{}()};
    static std::mutex randomMutex;
    std::string token;
    {
        std::lock_guard lock(randomMutex);
        static const char* hex = "0123456789abcdef";
        for (int i = 0; i < 32; ++i) token += hex[random() % 16];
    }
    Json& sessions = areas["sessions"];
    // A "sessions" value that is not an object is replaced, and any earlier content is dropped.
    if (!sessions.is_object()) sessions = Json::object();
    sessions[token] = textOf(account["id"]);
    return token;
}

bool isVerificationCode(StandinState::Areas& areas, const std::optional<std::string>& code) {
    const Json& verification = areas["verification"];
    return code && verification.is_object() && verification.value("code", Json()) == *code;
}

Answer signedOut() {
    return fail(401, "登录已失效，请重新登录");
}

Answer signedOut(StandinState::Areas& areas, const Request& request) {
    const std::string token = request.authorization();
    const Json& ended = areas["endedSessions"];
    // A missing token, a missing area or a token with no entry all fall back to the plain sign-out
    // answer.
    if (token.empty() || !ended.is_object() || !ended.contains(token)) return signedOut();
    const Json& signal = ended[token];
    // An entry needs an integer code; msg defaults to "" and data to null.
    if (!signal.is_object() || !signal.value("code", Json()).is_number_integer()) return signedOut();
    return fail(signal["code"].get<int>(), signal.value("msg", std::string()), signal.value("data", Json()));
}

std::string timeText(long long offsetSeconds) {
    return timeText(offsetSeconds, "%Y-%m-%d %H:%M:%S");
}

// The time is local and takes daylight saving into account through localtime_r.
std::string timeText(long long offsetSeconds, const char* format) {
    const std::time_t at = std::time(nullptr) + offsetSeconds;
    std::tm local{};
    localtime_r(&at, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// The result is one past the largest numeric id, and never below `first`. Ids "2001" and "2003"
// with first 2001 give "2004", and an empty list gives "2001". Non-numeric ids count as 0.
std::string nextId(const Json& list, long long first) {
    long long next = first;
    if (list.is_array()) {
        for (const Json& entry : list) {
            next = std::max(next, integerOf(textOf(entry.value("id", Json())), 0) + 1);
        }
    }
    return std::to_string(next);
}

Json pageOf(const Json& list, const Request& request) {
    if (!list.is_array()) return Json::array();
    // pageNum is clamped to at least 1; a missing or non-positive pageSize returns the whole list.
    const long long pageNum = std::max(1LL, integerOf(request.param("pageNum"), 1));
    const long long pageSize = integerOf(request.param("pageSize"), 0);
    if (pageSize <= 0) return list;
    Json page = Json::array();
    // pageNum 2 with pageSize 10 takes entries 10 through 19. A page past the end is an empty
    // array.
    const long long from = (pageNum - 1) * pageSize;
    for (long long i = from; i < from + pageSize && i < static_cast<long long>(list.size()); ++i)
        page.push_back(list[i]);
    return page;
}

std::string bodyText(const Request& request, const char* key) {
    if (!request.json || !request.json->is_object()) return {};
    const auto it = request.json->find(key);
    return it != request.json->end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<std::string> bodyTexts(const Request& request, const char* key) {
    std::vector<std::string> out;
    if (!request.json || !request.json->is_object()) return out;
    const auto it = request.json->find(key);
    if (it == request.json->end() || !it->is_array()) return out;
    // Elements go through textOf, so 5 becomes "5" and null becomes "".
    for (const Json& element : *it) out.push_back(textOf(element));
    return out;
}

std::string addHours(const std::string& text, long long hours) {
    std::tm at{};
    // The text must parse to its very end; trailing characters count as a failure.
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &at);
    if (!end || *end != '\0') return timeText(hours * 3600);
    // -1 lets mktime decide daylight saving for the parsed time, so adding 24 hours across a
    // change still lands on the same wall-clock hour.
    at.tm_isdst = -1;
    const std::time_t moved = std::mktime(&at) + hours * 3600;
    std::tm local{};
    localtime_r(&moved, &local);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &local);
    return out;
}

std::string defaultGroupId(StandinState::Areas& areas, const std::string& accountId,
                           const std::string& supplierCode) {
    Json& groups = areas["groups"];
    if (!groups.is_array()) groups = Json::array();
    for (const Json& group : groups) {
        // The owner is compared as text. A group without isDefault counts as 1, so it is not taken
        // as the default; only isDefault 0 matches.
        if (textOf(group.value("userId", Json())) == accountId &&
            group.value("supplierCode", Json()) == supplierCode && group.value("isDefault", Json(1)) == 0) {
            return textOf(group["id"]);
        }
    }
    // A new default group gets the next id from 2001 on.
    const std::string id = nextId(groups, 2001);
    groups.push_back(Json{{"createTime", timeText()},
                          {"updateTime", timeText()},
                          {"id", id},
                          {"name", "默认分组"},
                          {"userId", accountId},
                          {"parentId", 0},
                          {"sort", 0},
                          {"status", 0},
                          {"supplierCode", supplierCode},
                          {"categoryId", nullptr},
                          {"isDefault", 0},
                          {"userProducts", nullptr},
                          {"userProductCount", 0}});
    return id;
}

Json* ownPhone(StandinState::Areas& areas, const std::string& accountId, const std::string& phoneId) {
    Json& devices = areas["devices"];
    if (!devices.is_array()) return nullptr;
    for (Json& phone : devices) {
        if (textOf(phone.value("id", Json())) == phoneId &&
            textOf(phone.value("userId", Json())) == accountId)
            return &phone;
    }
    return nullptr;
}

OwnedPhones ownPhones(StandinState::Areas& areas, const std::string& accountId,
                      const std::vector<std::string>& ids) {
    // The scan stops at the first id the account does not own. phones then holds only the ones
    // before it, so callers check unknownId first. An empty id is reported as "(empty)", which
    // keeps unknownId non-empty on every miss.
    OwnedPhones owned;
    for (const std::string& id : ids) {
        Json* phone = ownPhone(areas, accountId, id);
        if (!phone) {
            owned.unknownId = id.empty() ? std::string("(empty)") : id;
            return owned;
        }
        owned.phones.push_back(phone);
    }
    return owned;
}

}  // namespace standin
