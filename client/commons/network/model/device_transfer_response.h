#pragma once

#include "commons/network/model/record_fields.h"

#include <QList>

// One transfer; the record table builds its rows from its map.
// clang-format off
#define TLR_TRANSFER_RECORD_FIELDS(X)                                                                      \
    X(text, id) X(text, shiftNo) X(text, userId) X(text, shiftUserId) X(integer, cloudCount) X(text, upIds) \
    X(text, createTime) X(text, shiftMobile)
// clang-format on

struct TransferRecordData {
    TLR_TRANSFER_RECORD_FIELDS(TLR_RECORD_DECLARE)

    static TransferRecordData fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const TransferRecordData&) const = default;
};

// The transfer records; the entries are read whatever the code says, "rows" is held unread.
struct DeviceTransferRecordResponse {
    std::optional<qint64> total;
    std::optional<QList<TransferRecordData>> data;
    std::optional<Json> rows;
    std::optional<qint64> code;
    std::optional<QString> msg;

    static DeviceTransferRecordResponse fromJson(const Json& answer);
    Json toJson() const;
};
