#pragma once

#include "provider/device_manager_part.h"

// aliyun's own connection calls: closing the phones' connections and fetching new tickets for them.
class AliyunConnections : public DeviceManagerPart {
  public:
    using DeviceManagerPart::DeviceManagerPart;

    QCoro::Task<> setAliCloseTokensCache(QList<Device> devices);
    QCoro::Task<> setAliRefreshTokensCache(QList<Device> devices);
};
