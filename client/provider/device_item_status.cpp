/*
 * Decides, for each picker mode, whether a phone row may be ticked and which note it shows. A
 * frozen phone is blocked first in every mode. Otherwise firstHolding runs the mode's checks in a
 * fixed order and returns the first that holds, either as a fixed blocked note or as a pickable
 * copy of it. When none holds, the plain pickable attribute is used. The fixed notes are built
 * once as function-local statics by a macro over blocked. Time checks compare the record's own
 * `now` with its end or transfer time.
 */
#include "provider/device_item_status.h"

#include "provider/phone_status_palette.h"

#include <QDateTime>

#include <utility>

namespace {

// Every fixed note starts from this: not checkable, with a label and colour, and an icon path only
// when an icon is given.
DeviceItemCheckableAttribute blocked(const char* label, const QColor& color, const char* icon = nullptr) {
    DeviceItemCheckableAttribute attribute;
    attribute.checkable = false;
    attribute.label = QString::fromUtf8(label);
    attribute.color = color;
    if (icon) attribute.iconPath = QString::fromLatin1(icon);
    return attribute;
}

namespace colours = phone_status_palette;

}  // namespace

// Linear scan of the table; a value missing from the table, such as one cast from 4, gives an
// empty string.
QString toText(DeviceTreeType type) {
    static const std::pair<DeviceTreeType, const char*> kNames[] = {
        {DeviceTreeType::unset, "unset"},
        {DeviceTreeType::authorize, "authorize"},
        {DeviceTreeType::transfer, "transfer"},
        {DeviceTreeType::schedule, "schedule"},
        {DeviceTreeType::netdisk, "netdisk"},
        {DeviceTreeType::daemon, "daemon"},
        {DeviceTreeType::bindAgent, "bindAgent"},
        {DeviceTreeType::unbindAgent, "unbindAgent"},
        {DeviceTreeType::resolutionRatio, "resolutionRatio"},
        {DeviceTreeType::exchangeCode, "exchangeCode"},
    };
    for (const auto& [value, name] : kNames) {
        if (value == type) return QStringLiteral("DeviceTreeType.") + QLatin1String(name);
    }
    return {};
}

// Always makes the copy checkable; the colour is replaced only when one is given, so copyWith()
// keeps the note's own colour.
DeviceItemCheckableAttribute DeviceItemCheckableAttribute::copyWith(std::optional<QColor> newColor) const {
    DeviceItemCheckableAttribute copy = *this;
    copy.checkable = true;
    if (newColor) copy.color = newColor;
    return copy;
}

// Default-constructed: checkable, with no label, colour or icon.
const DeviceItemCheckableAttribute& DeviceItemCheckableAttribute::checkableAttribute() {
    static const DeviceItemCheckableAttribute attribute;
    return attribute;
}

// Each expansion defines one accessor whose static is built on first call from blocked(label,
// colour[, icon]).
#define TLR_FIXED_ATTRIBUTE(function, ...)                                          \
    const DeviceItemCheckableAttribute& DeviceItemCheckableAttribute::function() {  \
        static const DeviceItemCheckableAttribute attribute = blocked(__VA_ARGS__); \
        return attribute;                                                           \
    }

// clang-format off
TLR_FIXED_ATTRIBUTE(frozen, "已冻结", colours::markFrozen, "assets/svg/icon_device_frozen.svg")
TLR_FIXED_ATTRIBUTE(authorized, "已授权", colours::markAuthorized, "assets/svg/icon_yj_Authorization.svg")
TLR_FIXED_ATTRIBUTE(operable, "可控制", colours::markOperable, "assets/svg/icon_yj_Control.svg")
TLR_FIXED_ATTRIBUTE(viewable, "可查看", colours::markViewable, "assets/svg/icon_yj_Watch.svg")
TLR_FIXED_ATTRIBUTE(macro, "定时任务", colours::markBlocked)
TLR_FIXED_ATTRIBUTE(guardPlan, "守护任务", colours::markBlocked)
TLR_FIXED_ATTRIBUTE(transferredOnce, "已转移一次", colours::markBlocked)
TLR_FIXED_ATTRIBUTE(lessThan24Hours, "少于24小时", colours::markBlocked)
TLR_FIXED_ATTRIBUTE(agentBound, "已绑定代理", colours::markBlocked)
TLR_FIXED_ATTRIBUTE(agentUnbound, "未绑定代理", colours::markBlocked)
TLR_FIXED_ATTRIBUTE(unavailable, "暂不可选", colours::markUnavailable)
// clang-format on

#undef TLR_FIXED_ATTRIBUTE

namespace device_item_status {

namespace {

// An absent or unreadable text gives none, which the hour checks below treat as "cannot be read".
std::optional<QDateTime> parseTime(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString iso = *text;
    // The service writes "yyyy-MM-dd HH:mm:ss"; ISO 8601 wants the "T".
    if (iso.size() > 10 && iso[10] == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
    QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    return time;
}

// Whole hours from the phone's `now` to `time`, truncated toward zero; none when either cannot be read.
std::optional<qint64> hoursFromNow(const Device& device, const std::optional<QString>& time) {
    const auto now = parseTime(device.now);
    const auto then = parseTime(time);
    if (!now || !then) return std::nullopt;
    constexpr qint64 kHourMs = 3'600'000;
    // Integer division truncates toward zero: an end 23.5 hours after now gives 23, and an end 30
    // minutes before now gives 0.
    return now->msecsTo(*then) / kHourMs;
}

bool isFrozen(const Device& d) {
    return d.freezeStatus == 1;
}

bool _isAuthorized(const Device& d) {
    return d.authType == 1;
}

// authType 2 is split by isAuthorizedOperate: any non-zero value counts as operable and zero as
// viewable, so the two never both hold.
bool _isOperable(const Device& d) {
    return d.authType == 2 && d.isAuthorizedOperate != 0;
}

bool _isViewable(const Device& d) {
    return d.authType == 2 && d.isAuthorizedOperate == 0;
}

bool hasMacro(const Device& d) {
    return d.isMacro == 1;
}

bool hasGuardPlan(const Device& d) {
    return d.isGuardPlan == 1;
}

bool hasAgent(const Device& d) {
    return d.isProxy == 1;
}

// A phone whose times cannot be read is not judged safe: the check holds, so the modes that block on
// it block, and no other mode is affected.
bool _isLessThan24Hours(const Device& d) {
    // With an end 23 whole hours ahead this holds; at 24 it does not.
    const auto hours = hoursFromNow(d, d.endTime);
    return !hours || *hours < 24;
}

// A phone with no shift time never holds. Otherwise it holds for unreadable times or a shift less
// than 24 whole hours ago: 23.9 hours ago gives -23 and holds, 24 hours ago gives -24 and does
// not.
bool _isTransferredIn24Hours(const Device& d) {
    if (!d.shiftTime) return false;
    const auto hours = hoursFromNow(d, d.shiftTime);
    return !hours || *hours > -24;
}

// Exact, case-sensitive match on the two line codes; any other code blocks the modes that check
// it.
bool lineAllowed(const Device& d) {
    return d.supplierCode == QLatin1String("baiduyun") || d.supplierCode == QLatin1String("zebyun");
}

using Attr = DeviceItemCheckableAttribute;

// Order matters: an earlier check hides every later one. In transfer mode, for example, an
// authorized phone shows the authorized note even when it was also transferred recently. None
// means nothing holds, and the caller then shows the plain pickable row.
std::optional<Attr> firstHolding(const Device& d, DeviceTreeType type, bool allowAgentBoundSelection) {
    const auto pickable = [](const Attr& attr, std::optional<QColor> color = std::nullopt) {
        return attr.copyWith(color);
    };
    switch (type) {
        // In this mode every note is returned pickable, so nothing but a frozen phone blocks here.
        case DeviceTreeType::unset:
            if (_isViewable(d)) return pickable(Attr::viewable());
            if (_isOperable(d)) return pickable(Attr::operable());
            if (_isAuthorized(d)) return pickable(Attr::authorized());
            return std::nullopt;
        case DeviceTreeType::authorize:
            if (_isAuthorized(d)) return Attr::authorized();
            if (_isOperable(d)) return Attr::operable();
            if (_isViewable(d)) return Attr::viewable();
            if (hasMacro(d)) return Attr::macro();
            if (_isLessThan24Hours(d)) return Attr::lessThan24Hours();
            return std::nullopt;
        case DeviceTreeType::transfer:
            if (_isAuthorized(d)) return Attr::authorized();
            if (_isOperable(d)) return Attr::operable();
            if (_isViewable(d)) return Attr::viewable();
            if (_isTransferredIn24Hours(d)) return Attr::transferredOnce();
            if (hasMacro(d)) return Attr::macro();
            if (hasGuardPlan(d)) return Attr::guardPlan();
            if (_isLessThan24Hours(d)) return Attr::lessThan24Hours();
            // The agent note is pickable here but drawn in the blocked colour.
            if (hasAgent(d)) return pickable(Attr::agentBound(), colours::markBlocked);
            return std::nullopt;
        case DeviceTreeType::schedule:
            if (_isViewable(d)) return Attr::viewable();
            if (_isOperable(d)) return pickable(Attr::operable());
            if (_isAuthorized(d)) return pickable(Attr::authorized());
            // A phone with a macro stays pickable here and is recoloured with the macro colour.
            if (hasMacro(d)) return pickable(Attr::macro(), colours::markMacro);
            return std::nullopt;
        case DeviceTreeType::netdisk:
            if (_isViewable(d)) return Attr::viewable();
            if (_isOperable(d)) return pickable(Attr::operable());
            if (_isAuthorized(d)) return pickable(Attr::authorized());
            return std::nullopt;
        case DeviceTreeType::daemon:
            // Phones on other lines are blocked before any other check in this mode and in both
            // agent modes.
            if (!lineAllowed(d)) return Attr::unavailable();
            if (hasGuardPlan(d)) return Attr::guardPlan();
            if (_isViewable(d)) return Attr::viewable();
            if (_isOperable(d)) return pickable(Attr::operable());
            if (_isAuthorized(d)) return pickable(Attr::authorized());
            return std::nullopt;
        case DeviceTreeType::bindAgent:
            if (!lineAllowed(d)) return Attr::unavailable();
            if (hasAgent(d)) {
                // A bound phone is pickable only when the caller allows it, and then shown in the
                // allowed-agent colour.
                return allowAgentBoundSelection ? pickable(Attr::agentBound(), colours::markAgentAllowed)
                                                : Attr::agentBound();
            }
            if (_isViewable(d)) return Attr::viewable();
            if (_isOperable(d)) return Attr::operable();
            if (_isAuthorized(d)) return pickable(Attr::authorized());
            return std::nullopt;
        case DeviceTreeType::unbindAgent:
            if (!lineAllowed(d)) return Attr::unavailable();
            // A phone without an agent is blocked here. A bound phone with none of the grant
            // states falls through to the pickable agent note, so this mode never returns none.
            if (!hasAgent(d)) return Attr::agentUnbound();
            if (_isViewable(d)) return Attr::viewable();
            if (_isOperable(d)) return Attr::operable();
            if (_isAuthorized(d)) return pickable(Attr::authorized());
            return pickable(Attr::agentBound(), colours::markAgentAllowed);
        case DeviceTreeType::resolutionRatio:
            if (_isAuthorized(d)) return pickable(Attr::authorized());
            if (_isOperable(d)) return pickable(Attr::operable());
            if (_isViewable(d)) return Attr::viewable();
            if (hasMacro(d)) return Attr::macro();
            return std::nullopt;
        case DeviceTreeType::exchangeCode:
            if (_isAuthorized(d)) return pickable(Attr::authorized());
            if (_isOperable(d)) return Attr::operable();
            if (_isViewable(d)) return Attr::viewable();
            if (hasMacro(d)) return Attr::macro();
            return std::nullopt;
    }
    // Reached only for values outside the enum, such as one cast from 4.
    return std::nullopt;
}

}  // namespace

DeviceItemCheckableAttribute getDeviceItemCheckableAttribute(const Device& device, DeviceTreeType type,
                                                             bool allowAgentBoundSelection) {
    // Frozen is checked before the mode, so a frozen phone is blocked even in unset mode.
    if (isFrozen(device)) return DeviceItemCheckableAttribute::frozen();
    return firstHolding(device, type, allowAgentBoundSelection)
        .value_or(DeviceItemCheckableAttribute::checkableAttribute());
}

}  // namespace device_item_status
