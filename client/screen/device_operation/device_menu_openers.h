#pragma once

#include "commons/state/plug_point.h"

#include <vector>

class StateContainer;

namespace device_operations {

// Plugs the model change and the clipboard history into the device page's menus; the handles keep them
// plugged in.
std::vector<Registration> plugDeviceMenus(StateContainer& container);

}  // namespace device_operations
