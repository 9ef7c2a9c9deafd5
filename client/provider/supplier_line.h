#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The provider lines a phone can run on. The service, the local cache and the native host name a
// line by its code ("baiduyun", ...); inside the client it is this enum.
enum class SupplierLine : int { baiduyun, huaweiyun, zijieyun, aliyun, zebyun };

// The code the service and the host use for the line.
QString supplierCodeOf(SupplierLine line);
// The line of a code, exactly as spelled; nothing for an unknown code.
std::optional<SupplierLine> supplierLineOf(QStringView code);
