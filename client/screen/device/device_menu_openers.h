#pragma once

#include "commons/state/plug_point.h"

#include <vector>

class StateContainer;

namespace device_operations {

// Plugs the model change, app control, resolution, clipboard, upgrade, grant, transfer and proxy binding
// dialogs into the device page's tile menu and toolbar and into the proxy lines' links; the handles keep
// them plugged in.
std::vector<Registration> plugDeviceMenus(StateContainer& container);

}  // namespace device_operations
