#pragma once

class StateContainer;

namespace device_state {

// The device page's holders drive one another one way: DeviceDataNotifier drives
// DeviceManagerNotifier, which tells and asks DeviceSwitchingNotifier through SwitchingTracker. The
// tracker's news reaches the holder as a signal subscribed here; the reads and reconnects a lower one
// awaits of a higher one are handed to it here as callbacks, so none reaches one that reaches it back.
// Called once on a container before its first device-page holder is made.
void install(StateContainer& container);

}  // namespace device_state
