#pragma once

#include "commons/json/json_kind.h"
#include "commons/network/request/session_notices.h"

#include <optional>

// The service ends a session by answering an ordinary GET or POST with code 113 (banned) or 401 (signed
// out elsewhere, or banned when outType is 4).
namespace session_signals {

// The notice an answer calls for, read from the answer as it stands; none for any other answer.
std::optional<SessionNotice> noticeFor(const Json& answer);

// "PC客户端" for 5 and so on; "未知客户端" for any other value or none.
QString clientKindName(const Json* clientType);

}  // namespace session_signals
