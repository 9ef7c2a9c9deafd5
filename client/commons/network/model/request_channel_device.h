#pragma once

// The value kept per phone id in the control-window data module's channel map, from which entries are only
// ever removed; nothing fills or reads a field of it.
struct RequestChannelDevice {
    bool operator==(const RequestChannelDevice&) const = default;
};
