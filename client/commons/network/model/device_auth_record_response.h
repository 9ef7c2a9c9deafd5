#pragma once

#include "commons/json/record_io.h"

#include <QList>

// One grant record; the grant tables build their rows from its map, so the keys are also row keys.
struct AuthRecordData {
    std::optional<QString> createTime, updateTime, id, authId, authMobile, authName, authedId, authedName,
        endTime, repayTime, authEndTime;
    std::optional<qint64> hour;
    std::optional<QString> productId;
    std::optional<qint64> status;
    std::optional<QString> productName, authedMobile, productType, authedProductId, spuId, optImgUrl;

    TLR_RECORD_IO_MEMBERS(AuthRecordData)
};

// The grant records; the entries are read whatever the code says.
struct DeviceAuthRecordResponse {
    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<qint64> total;
    std::optional<QList<AuthRecordData>> data;

    bool isSuccess() const { return code.succeeded(); }

    TLR_RECORD_IO_MEMBERS(DeviceAuthRecordResponse)
};
