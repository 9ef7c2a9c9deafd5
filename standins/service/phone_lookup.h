#pragma once

#include <string>
#include <vector>

#include "account_session.h"

namespace standin {

// The account's phone with that provider cloud id, or nullptr.
Json* ownPhoneByCloudId(StandinState::Areas& areas, const std::string& accountId, const std::string& cloudId);
// The phones named by `ids` that the account may stream: its own and those granted to it now.
OwnedPhones streamablePhones(StandinState::Areas& areas, const std::string& accountId,
                             const std::vector<std::string>& ids);
// The answer for ids that are missing or not all the account's; nullopt when every phone is known.
std::optional<Answer> phonesFailure(const OwnedPhones& owned);
// "a,b,c" → {"a", "b", "c"}; "" → {""}.
std::vector<std::string> splitComma(const std::string& text);
// A value of a JSON object body; null when absent or when the body is not an object.
Json bodyValue(const Request& request, const char* key);
// A list area of the fixtures (created empty when missing).
Json& listArea(StandinState::Areas& areas, const std::string& name);

// Where phone lists of records point for a phone's icon; served by the grant handlers.
inline constexpr const char* kPhoneIcon = "/icons/transfer_phone.svg";
// A path of the stand-in as a full address on the host the client asked.
std::string servedAddress(const Request& request, const std::string& path);

}  // namespace standin
