#pragma once

class StateContainer;

namespace device_state {

// The device page's holders drive one another one way: DeviceDataNotifier drives
// DeviceManagerNotifier, which asks DeviceSwitchingNotifier through SwitchingTracker. What a lower one
// needs of a higher one is handed to it here as callbacks, so none reaches one that reaches it back.
// Called once on a container before its first device-page holder is made.
void install(StateContainer& container);

}  // namespace device_state
