#pragma once

#include "commons/json/record_io.h"

#include <QList>

// One transfer; the record table builds its rows from its map.
struct TransferRecordData {
    std::optional<QString> id, shiftNo, userId, shiftUserId;
    std::optional<qint64> cloudCount;
    std::optional<QString> upIds, createTime, shiftMobile;

    TLR_RECORD_IO_MEMBERS(TransferRecordData)
};

// The transfer records; the entries are read whatever the code says, "rows" is held unread.
struct DeviceTransferRecordResponse {
    std::optional<qint64> total;
    std::optional<QList<TransferRecordData>> data;
    std::optional<Json> rows;
    EnvelopeCode code;
    std::optional<QString> msg;

    TLR_RECORD_IO_MEMBERS(DeviceTransferRecordResponse)
};
