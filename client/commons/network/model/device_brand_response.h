#pragma once

#include "commons/network/model/record_kinds.h"

#include <QList>

// One phone model of a line: `id` goes out as mbId, `paasBrandId` as the zebyun brandId, `propertyName` to
// zijieyun and `templateId` to aliyun.
// clang-format off
#define TLR_MOBILE_BRAND_FIELDS(X)                                                                          \
    X(text, id) X(text, paasBrandId) X(text, brandName) X(text, propertyName) X(integer, brandLevel)       \
    X(integer, parentId) X(integer, sort) X(integer, status) X(integer, deleted) X(text, createTime)      \
    X(text, updateTime) X(text, templateId) X(any, mobileBrandList)
// clang-format on

struct MobileBrandList {
    TLR_MOBILE_BRAND_FIELDS(TLR_KIND_DECLARE)
    TLR_KIND_RECORD_MEMBERS(MobileBrandList)
};

// One brand with its models.
struct DeviceBrandData {
    std::optional<QString> id;
    std::optional<QString> brandName;
    std::optional<qint64> brandLevel;
    std::optional<Json> parentId;
    std::optional<qint64> sort;
    std::optional<qint64> status;
    std::optional<qint64> deleted;
    std::optional<QString> createTime;
    std::optional<QString> updateTime;
    std::optional<QList<MobileBrandList>> mobileBrandList;

    TLR_KIND_RECORD_MEMBERS(DeviceBrandData)
};

// The model list of a line; the brands are read whatever the code says.
struct DeviceBrandResponse {
    using Data = DeviceBrandData;

    std::optional<QString> msg;
    std::optional<qint64> code;
    std::optional<QList<Data>> data;

    TLR_KIND_RECORD_MEMBERS(DeviceBrandResponse)
};
