#pragma once

#include "commons/json/json_kind.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The phones being switched and those under maintenance (with the end of their maintenance), read from the
// data of the maintenance answer.
class DeviceAvailability {
  public:
    // nullopt for any value it does not accept: not a map, a key missing, a list of another kind, or one
    // maintenance entry without an id or an end time.
    static std::optional<DeviceAvailability> tryParse(const Json& value);

    const QList<Json>& losslessDeviceList() const { return losslessDeviceList_; }
    // Phone id (text form) to end time, both as the answer gives them.
    const QMap<QString, QString>& maintenanceEndTimes() const { return maintenanceEndTimes_; }

    bool operator==(const DeviceAvailability&) const = default;

  private:
    DeviceAvailability() = default;
    QList<Json> losslessDeviceList_;
    QMap<QString, QString> maintenanceEndTimes_;
};
