#pragma once

#include "commons/json/record_io.h"

#include <QList>

// One phone model of a line: `id` goes out as mbId, `paasBrandId` as the zebyun brandId, `propertyName` to
// zijieyun and `templateId` to aliyun.
struct MobileBrandList {
    std::optional<QString> id, paasBrandId, brandName, propertyName;
    std::optional<qint64> brandLevel, parentId, sort, status, deleted;
    std::optional<QString> createTime, updateTime, templateId;
    std::optional<Json> mobileBrandList;

    TLR_RECORD_IO_MEMBERS(MobileBrandList)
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

    TLR_RECORD_IO_MEMBERS(DeviceBrandData)
};

// The model list of a line; the brands are read whatever the code says.
struct DeviceBrandResponse {
    using Data = DeviceBrandData;

    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<QList<Data>> data;

    TLR_RECORD_IO_MEMBERS(DeviceBrandResponse)
};
