#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace device_id {

inline constexpr char kNamespacePrefix[] = "lno-ws-anchor-v9";

QString _normalized(const nlohmann::ordered_json* value);
// A name-based UUID (version 5 layout, SHA-256) over this computer's hardware ids; empty when there
// are none.
QString buildPcDeviceId(const std::optional<nlohmann::ordered_json>& map);

}  // namespace device_id
