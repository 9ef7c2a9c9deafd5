#pragma once

#include <functional>

// For code that has no container at hand: the login dialog of the running client, or nothing when no
// area has plugged it into the container's FramePlugs. Not writable: areas plug into FramePlugs.
namespace frame_seams {

std::function<void()> openLoginDialog();

}  // namespace frame_seams
