#pragma once

#include "database/device.h"

#include <QColor>
#include <QString>

#include <optional>

// The operation a phone picker is opened for; each decides differently which phones may be picked.
// The values keep their numbers (4 is unused).
enum class DeviceTreeType : int {
    unset = 0,
    authorize = 1,
    transfer = 2,
    schedule = 3,
    netdisk = 5,
    daemon = 6,
    bindAgent = 7,
    unbindAgent = 8,
    resolutionRatio = 9,
    exchangeCode = 10,
};

// "DeviceTreeType.authorize"
QString toText(DeviceTreeType type);

// Whether a picker row may be ticked, and the short note it shows in place of the remaining time.
struct DeviceItemCheckableAttribute {
    bool checkable = true;
    std::optional<QString> label;
    std::optional<QColor> color;
    std::optional<QString> iconPath;

    // The same note made pickable, in `color` when one is given.
    DeviceItemCheckableAttribute copyWith(std::optional<QColor> color = std::nullopt) const;

    bool operator==(const DeviceItemCheckableAttribute&) const = default;

    // Pickable without a note.
    static const DeviceItemCheckableAttribute& checkableAttribute();
    // The fixed notes; none of them is pickable as it stands.
    static const DeviceItemCheckableAttribute& frozen();           // 已冻结
    static const DeviceItemCheckableAttribute& authorized();       // 已授权
    static const DeviceItemCheckableAttribute& operable();         // 可控制
    static const DeviceItemCheckableAttribute& viewable();         // 可查看
    static const DeviceItemCheckableAttribute& macro();            // 定时任务
    static const DeviceItemCheckableAttribute& guardPlan();        // 守护任务
    static const DeviceItemCheckableAttribute& transferredOnce();  // 已转移一次
    static const DeviceItemCheckableAttribute& lessThan24Hours();  // 少于24小时
    static const DeviceItemCheckableAttribute& agentBound();       // 已绑定代理
    static const DeviceItemCheckableAttribute& agentUnbound();     // 未绑定代理
    static const DeviceItemCheckableAttribute& unavailable();      // 暂不可选
};

namespace device_item_status {

// The one rule for every picker: whether `device` may be picked for `type`, and what its row says.
// Hours are counted against the phone's own `now` (the service's clock at the last synchronisation),
// so the answer depends on the record alone.
DeviceItemCheckableAttribute getDeviceItemCheckableAttribute(const Device& device,
                                                             DeviceTreeType type = DeviceTreeType::unset,
                                                             bool allowAgentBoundSelection = false);

}  // namespace device_item_status
