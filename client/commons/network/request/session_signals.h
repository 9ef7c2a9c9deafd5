#pragma once

#include "commons/json/json_kind.h"
#include "commons/network/request/session_notices.h"

#include <QCoro/QCoroTask>

#include <optional>

// The service ends a session by answering an ordinary GET or POST with code 113 (banned) or 401 (signed
// out elsewhere, or banned when outType is 4).
namespace session_signals {

// The notice an answer calls for, read from the answer as it stands; none for any other answer.
std::optional<SessionNotice> noticeFor(const Json& answer);

// For an answer that calls for a notice: waits for Global::forceLogout, then opens the notice without
// waiting for it. Other answers pass untouched.
QCoro::Task<> inspect(const Json& answer);

// "PC客户端" for 5 and so on; "未知客户端" for any other value or none.
QString clientKindName(const Json* clientType);

// How many forced sign-outs are waiting for the one in flight to finish.
int forcedLogoutWaiters();

}  // namespace session_signals
