#pragma once

#include <string>

#include "answer.h"
#include "request.h"
#include "routes.h"
#include "standin_state.h"

namespace standin {

// Shared pieces of the account-bound handler families. The area "sessions" maps issued tokens to account ids;
// "accounts" is the list of accounts; "verification" holds the one code every code request "sends".

// The account signed in with the request's token, or nullptr. Call with the areas locked (withAll).
Json* signedInAccount(StandinState::Areas& areas, const Request& request);
Json* accountByMobile(StandinState::Areas& areas, const std::string& mobileOrEmail);
Json* accountById(StandinState::Areas& areas, const std::string& id);
// Issues a token for the account and records the sign-in.
std::string openSession(StandinState::Areas& areas, const Json& account);
bool isVerificationCode(StandinState::Areas& areas, const std::optional<std::string>& code);

// The answer for a request that needs an account and has none: the service's sign-out code without data,
// which makes the client show the message and nothing more.
Answer signedOut();
// The same for a request whose token the service ended: the answer recorded for it in the area
// "endedSessions" (token → {code, msg, data}: 113 for a ban, 401 with outType for a sign-out elsewhere).
Answer signedOut(StandinState::Areas& areas, const Request& request);

// A handler that runs fn(request, areas, account) for the signed-in account, with every area locked, and
// answers the sign-out code without one.
template <class Fn>
Handler forAccount(Fn fn) {
    return [fn](const Request& request, StandinState& state) {
        return state.withAll([&](StandinState::Areas& areas) {
            Json* account = signedInAccount(areas, request);
            if (!account) return signedOut(areas, request);
            return fn(request, areas, *account);
        });
    };
}

// "yyyy-MM-dd HH:mm:ss" of the local time, offsetSeconds from now.
std::string timeText(long long offsetSeconds = 0);
// The local time offsetSeconds from now in a strftime format.
std::string timeText(long long offsetSeconds, const char* format);
// The next id of a list whose entries have numeric-text ids, starting at `first`.
std::string nextId(const Json& list, long long first);
// The slice of `list` the request's pageNum (from 1) and pageSize ask for; everything without them.
Json pageOf(const Json& list, const Request& request);
// A text field of a JSON body, "" when absent or of another kind.
std::string bodyText(const Request& request, const char* key);
// The texts of a list field of a JSON body (numbers in decimal).
std::vector<std::string> bodyTexts(const Request& request, const char* key);
std::string textOf(const Json& value);
// `text` ("yyyy-MM-dd HH:mm:ss") moved by `hours`; now + hours when it does not parse.
std::string addHours(const std::string& text, long long hours);

// The account's default group of a provider line, created when it has none; returns its id.
std::string defaultGroupId(StandinState::Areas& areas, const std::string& accountId,
                           const std::string& supplierCode);
// The phone with that id when the account owns it.
Json* ownPhone(StandinState::Areas& areas, const std::string& accountId, const std::string& phoneId);
// The account's phones named by `ids` (rental ids); `unknownId` names the first id it does not own.
struct OwnedPhones {
    std::vector<Json*> phones;
    std::string unknownId;
};
OwnedPhones ownPhones(StandinState::Areas& areas, const std::string& accountId,
                      const std::vector<std::string>& ids);
long long integerOf(const std::optional<std::string>& text, long long fallback);

}  // namespace standin
