#pragma once

#include "commons/json/record_io.h"

#include <QList>

// The 13 keys of one group, in reading and writing order. The group cache needs id and userId as text,
// parentId, categoryId and userProductCount as integers, userProducts as text.
struct GroupData {
    std::optional<QString> createTime, updateTime;
    std::optional<Json> id;
    std::optional<QString> name;
    std::optional<Json> userId, parentId;
    std::optional<qint64> sort, status;
    std::optional<QString> supplierCode;
    std::optional<Json> categoryId;
    std::optional<qint64> isDefault;
    std::optional<Json> userProducts, userProductCount;

    TLR_RECORD_IO_MEMBERS(GroupData)
};

// The group list answer. One unreadable entry, or a "data" that is no list, empties the list of that
// answer instead of failing it; the envelope keys themselves are strict.
struct GroupResponse {
    std::optional<qint64> total;
    std::optional<QList<GroupData>> data;
    std::optional<Json> rows;  // held, not read
    EnvelopeCode code;
    std::optional<QString> msg;

    TLR_RECORD_IO_MEMBERS(GroupResponse)
};
