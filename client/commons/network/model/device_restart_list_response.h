#pragma once

#include "commons/json/record_io.h"

#include <QList>

// One timed-restart schedule; the schedule table builds its rows from the to-JSON map.
struct RestartRecordData {
    std::optional<QString> id, userId;
    std::optional<double> status;
    std::optional<QString> restartDate, createDate, updateDate, batchNumber;
    std::optional<double> count, totalNum, circulateNum, deviceNum, hourDate, minuteDate, secondDate;

    TLR_RECORD_IO_MEMBERS(RestartRecordData)
};

// The account's schedules; the entries are read whatever the code says.
struct DeviceRestartListResponse {
    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<QList<RestartRecordData>> data;

    TLR_RECORD_IO_MEMBERS(DeviceRestartListResponse)
};
