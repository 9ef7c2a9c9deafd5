#pragma once

#include "commons/state/plug_point.h"

#include <vector>

class StateContainer;

namespace coupon_screens {

// Plugs in the poller's coupon pop-up and the user centre's coupons page while the handles live.
[[nodiscard]] std::vector<Registration> install(StateContainer& container);

}  // namespace coupon_screens
