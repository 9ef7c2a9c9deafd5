#include "provider/cloud_phone_state.h"

#include <array>

namespace {

struct StateLook {
    CloudPhoneState state;
    const char* label;
    QRgb color;
};

constexpr QRgb kRed = 0xFFF44336;
constexpr QRgb kOrange = 0xFFFF9800;
constexpr QRgb kGrey = 0xFF9E9E9E;
constexpr QRgb kBlue = 0xFF2196F3;
constexpr QRgb kGreen = 0xFF4CAF50;

constexpr std::array<StateLook, 9> kStates{{
    {CloudPhoneState::expired, "过期", kRed},
    {CloudPhoneState::failed, "失败", kRed},
    {CloudPhoneState::busying, "被占用", kOrange},
    {CloudPhoneState::closed, "已断开", kRed},
    {CloudPhoneState::paused, "已暂停", kOrange},
    {CloudPhoneState::idle, "未连接", kGrey},
    {CloudPhoneState::starting, "加载中", kBlue},
    {CloudPhoneState::success, "正常", kGreen},
    {CloudPhoneState::streaming, "推流中", kOrange},
}};

const StateLook& lookOf(CloudPhoneState state) {
    for (const StateLook& look : kStates)
        if (look.state == state) return look;
    return kStates[5];
}

}  // namespace

namespace cloud_phone_state {

CloudPhoneState fromCode(std::optional<int> code) {
    if (code)
        for (const StateLook& look : kStates)
            if (int(look.state) == *code) return look.state;
    return CloudPhoneState::idle;
}

CloudPhoneState ofEntry(const std::optional<QVariantMap>& entry) {
    if (!entry) return CloudPhoneState::idle;
    bool ok = false;
    const int code = entry->value(QStringLiteral("state")).toInt(&ok);
    return fromCode(ok ? std::optional(code) : std::nullopt);
}

QString label(CloudPhoneState state) {
    return QString::fromUtf8(lookOf(state).label);
}

QColor color(CloudPhoneState state) {
    return QColor::fromRgba(lookOf(state).color);
}

QString toString(CloudPhoneState state) {
    return QStringLiteral("CloudPhoneState(%1, \"%2\")").arg(code(state)).arg(label(state));
}

}  // namespace cloud_phone_state
