#pragma once

#include "commons/network/model/record_fields.h"

#include <QList>

// The 13 keys of one group, in reading and writing order. The group cache needs id and userId as text,
// parentId, categoryId and userProductCount as integers, userProducts as text.
// clang-format off
#define TLR_GROUP_DATA_FIELDS(X)                                                                            \
    X(text, createTime) X(text, updateTime) X(any, id) X(text, name) X(any, userId) X(any, parentId)          \
    X(integer, sort) X(integer, status) X(text, supplierCode) X(any, categoryId) X(integer, isDefault)        \
    X(any, userProducts) X(any, userProductCount)
// clang-format on

struct GroupData {
    TLR_GROUP_DATA_FIELDS(TLR_RECORD_DECLARE)

    static GroupData fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const GroupData&) const = default;
};

// The group list answer. One unreadable entry, or a "data" that is no list, empties the list of that
// answer instead of failing it; the envelope keys themselves are strict.
struct GroupResponse {
    std::optional<qint64> total;
    std::optional<QList<GroupData>> data;
    std::optional<Json> rows;  // held, not read
    std::optional<qint64> code;
    std::optional<QString> msg;

    static GroupResponse fromJson(const Json& answer);
    Json toJson() const;
};
