#pragma once

#include "commons/json/record_io.h"

// The 49 keys of one rented phone, in reading and writing order. `any` keys are held as sent; the phone
// cache needs them as: id, userId, groupId, skuId, spuId, mark, orderId, uuid, categoryId, icon, channel,
// serial, screen, serveIp, serverUrl, tlrCloudPhoneDisplay text; authorizedId, uphoneId, sort, cityId,
// endDateSort, connect integer; price number.
// One rented phone of the phone list. status 16: being replaced, 17: under maintenance; authType 0 own,
// 1 own and granted to another account, 2 granted to this account.
struct DeviceData {
    std::optional<QString> createTime, updateTime;
    std::optional<Json> id, userId, authorizedId;
    std::optional<QString> name, code;
    std::optional<Json> groupId;
    std::optional<QString> type;
    std::optional<Json> skuId, spuId;
    std::optional<QString> cloudId;
    std::optional<Json> uphoneId;
    std::optional<qint64> accessType, isAuthorizedOperate, status, seconds;
    std::optional<QString> endTime;
    std::optional<Json> mark, sort;
    std::optional<QString> categoryCode, supplierCode, aliasSupplierCode;
    std::optional<Json> orderId;
    std::optional<qint64> orderDetailId, authType, freezeStatus, cloudStatus;
    std::optional<Json> uuid;
    std::optional<QString> nickName;
    std::optional<Json> cityId;
    std::optional<qint64> hasRoot;
    std::optional<QString> now;
    std::optional<Json> categoryId, endDateSort, connect, icon, channel, serial, screen, serveIp, serverUrl,
        tlrCloudPhoneDisplay, price;
    std::optional<qint64> isMacro, isGuardPlan, isProxy, isBindIp;
    std::optional<QString> shiftTime;

    // Reading: a text or integer key with another JSON kind throws JsonKindError. Writing: all 49 keys,
    // absent values as null.
    TLR_RECORD_IO_MEMBERS(DeviceData)
};
