/*
 * Maps each preview state to its label and color through one table, and turns the host's raw state
 * codes back into states. Anything the table lacks falls back to idle: an unknown code, a missing
 * code, a missing entry, and for labels and colors a value outside the enum.
 */
#include "provider/cloud_phone_state.h"

#include "provider/phone_status_palette.h"
#include "provider/stream_entry.h"

#include <array>

namespace {

struct StateLook {
    CloudPhoneState state;
    const char* label;
    QColor color;
};

using namespace phone_status_palette;

// One row per enumerator, nine in all; each lookup scans the rows in order.
constexpr std::array<StateLook, 9> kStates{{
    {CloudPhoneState::expired, "过期", stateBad},
    {CloudPhoneState::failed, "失败", stateBad},
    {CloudPhoneState::busying, "被占用", stateWaiting},
    {CloudPhoneState::closed, "已断开", stateBad},
    {CloudPhoneState::paused, "已暂停", stateWaiting},
    {CloudPhoneState::idle, "未连接", stateIdle},
    {CloudPhoneState::starting, "加载中", stateStarting},
    {CloudPhoneState::success, "正常", stateRunning},
    {CloudPhoneState::streaming, "推流中", stateWaiting},
}};

const StateLook& lookOf(CloudPhoneState state) {
    for (const StateLook& look : kStates)
        if (look.state == state) return look;
    // Row five is the idle row, so a value outside the enum gets idle's label and color.
    return kStates[5];
}

}  // namespace

namespace cloud_phone_state {

CloudPhoneState fromCode(std::optional<int> code) {
    // Only codes in the table are accepted: a code of 7, or no code, both give idle.
    if (code)
        for (const StateLook& look : kStates)
            if (int(look.state) == *code) return look.state;
    return CloudPhoneState::idle;
}

CloudPhoneState ofEntry(const std::optional<StreamEntry>& entry) {
    // An entry whose state is missing or unknown is idle as well.
    return entry ? fromCode(entry->state) : CloudPhoneState::idle;
}

QString label(CloudPhoneState state) {
    return QString::fromUtf8(lookOf(state).label);
}

QColor color(CloudPhoneState state) {
    return lookOf(state).color;
}

QString toString(CloudPhoneState state) {
    return QStringLiteral("CloudPhoneState(%1, \"%2\")").arg(code(state)).arg(label(state));
}

}  // namespace cloud_phone_state
