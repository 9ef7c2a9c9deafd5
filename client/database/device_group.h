#pragma once

#include "commons/json/record_io.h"
#include "database/sql_session.h"

#include <QString>
#include <QStringList>
#include <QTypeInfo>

#include <optional>

// One cached phone group: a row of `device_groups`; the id is always present.
struct DeviceGroup {
    QString id{};
    std::optional<QString> name{};
    std::optional<qint64> sort{};
    std::optional<QString> userId{};
    std::optional<qint64> parentId{};
    std::optional<QString> supplierCode{};
    std::optional<qint64> categoryId{};
    std::optional<qint64> isDefault{};
    std::optional<QString> userProducts{};
    std::optional<qint64> userProductCount{};
    std::optional<QString> createTime{};
    std::optional<QString> updateTime{};
    std::optional<qint64> status{};

    // As Device::fromJson; a missing id is an error as well.
    static DeviceGroup fromJson(const Json& json);
    Json toJson() const;
    SqlColumns toColumns() const;
    // "DeviceGroup(id: 7, name: ..., ...)"
    QString toString() const;

    bool operator==(const DeviceGroup&) const = default;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("id", r.id);
        io.text("name", r.name);
        io.integer("sort", r.sort);
        io.text("userId", r.userId);
        io.integer("parentId", r.parentId);
        io.text("supplierCode", r.supplierCode);
        io.integer("categoryId", r.categoryId);
        io.integer("isDefault", r.isDefault);
        io.text("userProducts", r.userProducts);
        io.integer("userProductCount", r.userProductCount);
        io.text("createTime", r.createTime);
        io.text("updateTime", r.updateTime);
        io.integer("status", r.status);
    }
};

Q_DECLARE_TYPEINFO(DeviceGroup, Q_RELOCATABLE_TYPE);

size_t qHash(const DeviceGroup& group, size_t seed = 0) noexcept;

// A group as group lists show it: only id, name and isDefault of `group` are filled.
struct DeviceGroupInfo {
    DeviceGroup group;
    qint64 deviceCount = 0;

    QString toString() const;
    bool operator==(const DeviceGroupInfo&) const = default;
};

// One row of the group query with its phone count.
struct DeviceGroupInfoResult {
    std::optional<QString> grpId{};
    std::optional<QString> grpName{};
    std::optional<qint64> isDefault{};
    std::optional<qint64> dvsCount{};

    static DeviceGroupInfoResult map(const SqlRow& row);
    QString toString() const;
    bool operator==(const DeviceGroupInfoResult&) const = default;
};
