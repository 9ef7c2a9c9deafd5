#pragma once

#include "commons/network/model/record_fields.h"

// The 49 keys of one rented phone, in reading and writing order. `any` keys are held as sent; the phone
// cache needs them as: id, userId, groupId, skuId, spuId, mark, orderId, uuid, categoryId, icon, channel,
// serial, screen, serveIp, serverUrl, tlrCloudPhoneDisplay text; authorizedId, uphoneId, sort, cityId,
// endDateSort, connect integer; price number.
// clang-format off
#define TLR_DEVICE_DATA_FIELDS(X)                                                                             \
    X(text, createTime) X(text, updateTime) X(any, id) X(any, userId) X(any, authorizedId) X(text, name)        \
    X(text, code) X(any, groupId) X(text, type) X(any, skuId) X(any, spuId) X(text, cloudId) X(any, uphoneId)  \
    X(integer, accessType) X(integer, isAuthorizedOperate) X(integer, status) X(integer, seconds)              \
    X(text, endTime) X(any, mark) X(any, sort) X(text, categoryCode) X(text, supplierCode)                     \
    X(text, aliasSupplierCode) X(any, orderId) X(integer, orderDetailId) X(integer, authType)                  \
    X(integer, freezeStatus) X(integer, cloudStatus) X(any, uuid) X(text, nickName) X(any, cityId)             \
    X(integer, hasRoot) X(text, now) X(any, categoryId) X(any, endDateSort) X(any, connect) X(any, icon)       \
    X(any, channel) X(any, serial) X(any, screen) X(any, serveIp) X(any, serverUrl)                            \
    X(any, tlrCloudPhoneDisplay) X(any, price) X(integer, isMacro) X(integer, isGuardPlan) X(integer, isProxy) \
    X(integer, isBindIp) X(text, shiftTime)
// clang-format on

// One rented phone of the phone list. status 16: being replaced, 17: under maintenance; authType 0 own,
// 1 own and granted to another account, 2 granted to this account.
struct DeviceData {
    TLR_DEVICE_DATA_FIELDS(TLR_RECORD_DECLARE)

    // A text or integer key with another JSON kind throws JsonKindError.
    static DeviceData fromJson(const Json& map);
    // All 49 keys, absent values as null.
    Json toJson() const;
    bool operator==(const DeviceData&) const = default;
};
