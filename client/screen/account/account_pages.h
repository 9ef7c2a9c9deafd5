#pragma once

#include "commons/state/plug_point.h"

#include <vector>

class StateContainer;

namespace account_dialogs {

// Makes the registration and second-verification pages what the account dialog opens, for as long as
// the handles live.
[[nodiscard]] std::vector<Registration> plugAccountPages(StateContainer& container);

}  // namespace account_dialogs
