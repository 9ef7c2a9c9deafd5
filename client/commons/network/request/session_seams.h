#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where the transport reads the session token. By default it is the token of the signed-in session
// (UserDataNotifier, through Global::ref); a reader installed here takes its place, which is how tests
// that exercise endpoints without signing in give their requests a token.
namespace session_seams {

using TokenReader = std::function<std::optional<QString>()>;
void setTokenReader(TokenReader reader);
// Empty before the state container exists, before the first sign-in and after a user switch.
QString currentToken();

}  // namespace session_seams
