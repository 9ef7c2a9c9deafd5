#pragma once

#include "commons/json/json_kind.h"
#include "database/sql_session.h"

#include <QString>
#include <QStringList>
#include <QTypeInfo>

#include <optional>

// The columns of table `device_groups` after `id` (TEXT NOT NULL), in table order.
#define TLR_DEVICE_GROUP_COLUMNS(X)        \
    X(QString, name, "TEXT")               \
    X(qint64, sort, "INTEGER DEFAULT 0")   \
    X(QString, userId, "INTEGER")          \
    X(qint64, parentId, "INTEGER")         \
    X(QString, supplierCode, "TEXT")       \
    X(qint64, categoryId, "INTEGER")       \
    X(qint64, isDefault, "INTEGER")        \
    X(QString, userProducts, "TEXT")       \
    X(qint64, userProductCount, "INTEGER") \
    X(QString, createTime, "TEXT")         \
    X(QString, updateTime, "TEXT")         \
    X(qint64, status, "INTEGER DEFAULT 1")

// One cached phone group: a row of `device_groups`; the id is always present.
struct DeviceGroup {
    QString id{};
#define TLR_DEVICE_GROUP_FIELD(type, name, sql) std::optional<type> name{};
    TLR_DEVICE_GROUP_COLUMNS(TLR_DEVICE_GROUP_FIELD)
#undef TLR_DEVICE_GROUP_FIELD

    // As Device::fromJson; a missing id is an error as well.
    static DeviceGroup fromJson(const Json& json);
    Json toJson() const;
    SqlColumns toColumns() const;
    // "DeviceGroup(id: 7, name: ..., ...)"
    QString toString() const;

    bool operator==(const DeviceGroup&) const = default;

    template <class R, class F>
    static void visit(R& record, F&& f) {
        f("id", record.id);
#define TLR_DEVICE_GROUP_VISIT(type, name, sql) f(#name, record.name);
        TLR_DEVICE_GROUP_COLUMNS(TLR_DEVICE_GROUP_VISIT)
#undef TLR_DEVICE_GROUP_VISIT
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
    std::optional<QString> grpId;
    std::optional<QString> grpName;
    std::optional<qint64> isDefault;
    std::optional<qint64> dvsCount;

    static DeviceGroupInfoResult map(const SqlRow& row);
    QString toString() const;
    bool operator==(const DeviceGroupInfoResult&) const = default;
};

// The table `device_groups` and its index `idx-grp-name`.
class DeviceGroups {
  public:
    static const QString tableName;
    static const QString nameIndex;
    static const QStringList& columnNames();
    static const QString& createStatement();
    static const QString& createIndexStatement();
    static DeviceGroup map(const SqlRow& row, const QString& tablePrefix = {});
};
