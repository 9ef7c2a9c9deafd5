/*
 * Checks the maintenance answer's data all or nothing. tryParse returns a filled
 * DeviceAvailability only when every part matches. A single bad maintenance entry drops the whole
 * result, not just that entry.
 */
#include "commons/network/model/device_availability.h"

std::optional<DeviceAvailability> DeviceAvailability::tryParse(const Json& value) {
    if (!value.is_object() || !value.contains("losslessDeviceList") ||
        !value.contains("maintenanceDeviceList")) {
        return std::nullopt;
    }
    const Json& lossless = value["losslessDeviceList"];
    const Json& maintenance = value["maintenanceDeviceList"];
    // Both keys must be present, but either may be null, which reads as an empty list.
    if (!(lossless.is_null() || lossless.is_array()) || !(maintenance.is_null() || maintenance.is_array())) {
        return std::nullopt;
    }
    DeviceAvailability result;
    if (lossless.is_array()) {
        result.losslessDeviceList_.reserve(qsizetype(lossless.size()));
        // Switched phones are copied as raw JSON entries with no check on their kind.
        for (const Json& entry : lossless) result.losslessDeviceList_.push_back(entry);
    }
    if (maintenance.is_array()) {
        for (const Json& entry : maintenance) {
            if (!entry.is_object()) return std::nullopt;
            const Json id = entry.value("id", Json());
            const Json endTime = entry.value("endTime", Json());
            if (!(id.is_string() || id.is_number())) return std::nullopt;
            // The id, string or number, is keyed by its text from json_kind::textOf. QMap::insert
            // makes a repeated id keep the last end time it carries.
            const QString key = json_kind::textOf(id);
            // An id of only spaces is rejected like a missing one, and so is a blank end time
            // below.
            if (key.trimmed().isEmpty()) return std::nullopt;
            if (!endTime.is_string()) return std::nullopt;
            const QString end = json_kind::toQString(endTime.get<std::string>());
            if (end.trimmed().isEmpty()) return std::nullopt;
            result.maintenanceEndTimes_.insert(key, end);
        }
    }
    return result;
}
