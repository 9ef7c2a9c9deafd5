#pragma once

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

// What the device-information library reported about this computer: sections "os", "baseboard" and
// "cpu", or nothing when it answered JSON null.
class LumoDeviceInfo {
  public:
    LumoDeviceInfo() = default;
    explicit LumoDeviceInfo(std::optional<nlohmann::ordered_json> map) : map_(std::move(map)) {}

    const std::optional<nlohmann::ordered_json>& map() const { return map_; }
    // A value of the "os" section; with an empty key the whole section.
    std::optional<nlohmann::ordered_json> get(const std::string& key) const;
    QString toString() const;

  private:
    std::optional<nlohmann::ordered_json> map_;
};

class DeviceInfoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class LumoDeviceInfoCollector {
  public:
    // Loads the library by its plain name (the executable's directory first) and asks it.
    static QCoro::Task<LumoDeviceInfo> collect();
    static LumoDeviceInfo collectFrom(const QString& libraryName);
    static LumoDeviceInfo parse(const char* text);
    static QString libraryName();
};
