#pragma once

#include "commons/network/model/device_upgrade_info.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace device_upgrade {

// The package groups the chosen phones can move to, in the order received. Throws AppException when the
// service refuses, and AppException(0, ...) when it offers none.
QCoro::Task<QList<UpgradeGroup>> queryPackageGroups(QStringList ids);

}  // namespace device_upgrade
