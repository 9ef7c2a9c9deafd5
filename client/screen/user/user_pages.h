#pragma once

#include "commons/state/plug_point.h"

#include <vector>

class StateContainer;

namespace user_pages {

// Plugs the customer-service page and the message centre into the home shell, and the login events and
// trusted devices pages into the user centre; they stay as long as the handles live.
[[nodiscard]] std::vector<Registration> install(StateContainer& container);

}  // namespace user_pages
