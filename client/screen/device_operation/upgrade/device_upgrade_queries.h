#pragma once

#include "commons/json/json_kind.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace device_upgrade {

// The first element of a list answer when it is a record; null for anything else, so an odd answer reads as
// an empty one.
Json firstRecord(const std::optional<Json>& data);

// The package groups the chosen phones can move to, in the order received. Throws AppException when the
// service refuses, and AppException(0, ...) when it offers none.
QCoro::Task<Json> queryPackageGroups(QStringList ids);

}  // namespace device_upgrade
