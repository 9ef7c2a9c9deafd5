#pragma once

#include "commons/network/model/record_fields.h"

#include <QList>

// One grant record; the grant tables build their rows from its map, so the keys are also row keys.
// clang-format off
#define TLR_AUTH_RECORD_FIELDS(X)                                                                           \
    X(text, createTime) X(text, updateTime) X(text, id) X(text, authId) X(text, authMobile) X(text, authName) \
    X(text, authedId) X(text, authedName) X(text, endTime) X(text, repayTime) X(text, authEndTime)           \
    X(integer, hour) X(text, productId) X(integer, status) X(text, productName) X(text, authedMobile)       \
    X(text, productType) X(text, authedProductId) X(text, spuId) X(text, optImgUrl)
// clang-format on

struct AuthRecordData {
    TLR_AUTH_RECORD_FIELDS(TLR_RECORD_DECLARE)

    static AuthRecordData fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const AuthRecordData&) const = default;
};

// The grant records; the entries are read whatever the code says.
struct DeviceAuthRecordResponse {
    std::optional<QString> msg;
    std::optional<qint64> code;
    std::optional<qint64> total;
    std::optional<QList<AuthRecordData>> data;

    static DeviceAuthRecordResponse fromJson(const Json& answer);
    Json toJson() const;
};
