#pragma once

#include "commons/state/plug_point.h"

#include <vector>

class StateContainer;

namespace cloud_disk {

// The cloud disk's part in the rest of the client: its page, its file picker and the local file dialog. Its
// holders exist from the start (so the selection is cleared on page switches and sign-outs, and archives an
// earlier run left behind are deleted), and the device page's toolbar empties the chosen files through it.
std::vector<Registration> install(StateContainer& container);

}  // namespace cloud_disk
