/*
 * Keeps the app list of the app operation dialog. Loaded entries are numbered by their place in
 * the service list. The search result and the ticked entries are copies of those entries, and
 * ticks are matched by index. Each update copies the state, edits it and publishes the whole
 * value.
 */
#include "provider/device_app_control_notifier.h"

#include <algorithm>

namespace {

std::optional<QString> textField(const Json& item, const char* key) {
    // A non-object, a missing key or a value that is not a string gives none.
    if (!item.is_object()) return std::nullopt;
    const auto at = item.find(key);
    if (at == item.end() || !at->is_string()) return std::nullopt;
    return QString::fromStdString(at->get<std::string>());
}

}  // namespace

bool DeviceAppControlState::isSelected(int index) const {
    return std::any_of(selectAppControlData.begin(), selectAppControlData.end(),
                       [index](const AppControlEntry& e) { return e.index == index; });
}

void DeviceAppControlNotifier::initDeviceAppControl() {
    publish(DeviceAppControlState{});
}

void DeviceAppControlNotifier::updateAppControlData(const Json& items) {
    DeviceAppControlState next = state();
    next.appControlData.clear();
    // Anything but an array clears the list. Every element, object or not, takes the next index,
    // so the indexes match the service list.
    if (items.is_array()) {
        int index = 0;
        for (const Json& item : items)
            next.appControlData.append(
                {textField(item, "applicationName"), index++, textField(item, "packageName")});
    }
    publish(std::move(next));
}

void DeviceAppControlNotifier::updateCustomPackageName(const QString& name) {
    DeviceAppControlState next = state();
    next.customPackageName = name;
    publish(std::move(next));
}

void DeviceAppControlNotifier::updateSelectAppControlData(int index, bool selected) {
    if (index < 0 || index >= state().appControlData.size()) return;
    DeviceAppControlState next = state();
    if (!selected) {
        next.selectAppControlData.removeIf([index](const AppControlEntry& e) { return e.index == index; });
    } else if (!next.isSelected(index)) {
        next.selectAppControlData.append(next.appControlData.at(index));
    }
    publish(std::move(next));
}

void DeviceAppControlNotifier::updateFilterAppControlData(const QString& text) {
    DeviceAppControlState next = state();
    if (text.isEmpty()) {
        next.filterAppControlData = next.appControlData;
    } else {
        // Both sides are lowercased, so "Chat" matches "WeChat".
        const QString query = text.toLower();
        next.filterAppControlData.clear();
        for (const AppControlEntry& e : next.appControlData) {
            if (e.applicationName.value_or(QString()).toLower().contains(query) ||
                e.packageName.value_or(QString()).toLower().contains(query))
                next.filterAppControlData.append(e);
        }
    }
    publish(std::move(next));
}
