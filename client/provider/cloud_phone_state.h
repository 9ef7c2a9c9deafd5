#pragma once

#include <QColor>
#include <QString>

struct StreamEntry;

#include <optional>

// The preview connection of one phone as the host reports it: the "state" code of the phone's stream
// entry. Codes compare in declaration order.
enum class CloudPhoneState : int {
    expired = -5,
    failed = -4,  // no usable credentials, or the automatic reconnects are used up
    busying = -3,
    closed = -2,  // also after another viewer took the stream over
    paused = -1,  // credentials present, not rendering
    idle = 0,
    starting = 1,
    success = 2,  // rendered
    streaming = 3,
};

namespace cloud_phone_state {
constexpr int code(CloudPhoneState state) {
    return int(state);
}
// The state with that code; idle for no code or an unknown one.
CloudPhoneState fromCode(std::optional<int> code);
// The state of a stream entry's "state"; idle without an entry.
CloudPhoneState ofEntry(const std::optional<StreamEntry>& entry);
QString label(CloudPhoneState state);
QColor color(CloudPhoneState state);
// CloudPhoneState(2, "正常"), for logs and test output.
QString toString(CloudPhoneState state);
}  // namespace cloud_phone_state
