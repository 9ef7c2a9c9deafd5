#pragma once

#include "commons/state/plug_point.h"

#include <vector>

class StateContainer;

namespace payment_screens {

// Plugs in the pop-ups of the poller, the coupons page and the expiry dialogs; they stay plugged while the
// handles live.
[[nodiscard]] std::vector<Registration> install(StateContainer& container);

}  // namespace payment_screens
