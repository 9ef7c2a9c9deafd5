#pragma once

#include "commons/state/plug_point.h"

class StateContainer;

namespace upload_holders {

// Gives the uploads and the uploader's events this container's transfer list, disk list and phone cache.
[[nodiscard]] Registration install(StateContainer& container);

}  // namespace upload_holders
