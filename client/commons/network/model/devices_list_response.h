#pragma once

#include "commons/network/model/device_data.h"

#include <QList>

// The phone list answer. `data` stays null without a "data" key; otherwise it is a list, filled only when
// code is 200. The answer's "total" is not read.
struct DevicesListResponse {
    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<QList<DeviceData>> data;

    TLR_RECORD_IO_MEMBERS(DevicesListResponse)
};
