#pragma once

#include <QString>

#include <functional>
#include <optional>

class StateContainer;

// How the settings accessors learn the signed-in user's account (the `mobile` of the session's user
// record). The session holder installs the reader; it is asked only while Global::ref is set, and
// until a reader is installed nobody counts as signed in.
namespace global_settings {

using SignedInAccountReader = std::function<std::optional<QString>(StateContainer&)>;
void setSignedInAccountReader(SignedInAccountReader reader);

}  // namespace global_settings
