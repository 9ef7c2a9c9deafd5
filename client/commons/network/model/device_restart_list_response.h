#pragma once

#include "commons/network/model/record_kinds.h"

#include <QList>

// One timed-restart schedule; the schedule table builds its rows from the to-JSON map.
// clang-format off
#define TLR_RESTART_RECORD_FIELDS(X)                                                                       \
    X(text, id) X(text, userId) X(number, status) X(text, restartDate) X(text, createDate)                 \
    X(text, updateDate) X(text, batchNumber) X(number, count) X(number, totalNum) X(number, circulateNum) \
    X(number, deviceNum) X(number, hourDate) X(number, minuteDate) X(number, secondDate)
// clang-format on

struct RestartRecordData {
    TLR_RESTART_RECORD_FIELDS(TLR_KIND_DECLARE)
    TLR_KIND_RECORD_MEMBERS(RestartRecordData)
};

// The account's schedules; the entries are read whatever the code says.
struct DeviceRestartListResponse {
    std::optional<QString> msg;
    std::optional<double> code;
    std::optional<QList<RestartRecordData>> data;

    TLR_KIND_RECORD_MEMBERS(DeviceRestartListResponse)
};
