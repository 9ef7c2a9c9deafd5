#pragma once

#include "commons/json/json_kind.h"
#include "database/sql_session.h"

#include <QString>
#include <QStringList>
#include <QTypeInfo>

#include <optional>

// The columns of table `devices`, in table order: field type, name, declared SQL type.
#define TLR_DEVICE_COLUMNS(X)                 \
    X(QString, id, "INTEGER NOT NULL")        \
    X(QString, userId, "INTEGER")             \
    X(qint64, authorizedId, "INTEGER")        \
    X(QString, name, "TEXT")                  \
    X(QString, code, "TEXT")                  \
    X(QString, groupId, "TEXT")               \
    X(QString, type, "TEXT")                  \
    X(QString, skuId, "TEXT")                 \
    X(QString, spuId, "TEXT")                 \
    X(QString, cloudId, "TEXT")               \
    X(qint64, uphoneId, "INTEGER")            \
    X(qint64, accessType, "INTEGER")          \
    X(qint64, isAuthorizedOperate, "INTEGER") \
    X(qint64, seconds, "INTEGER")             \
    X(QString, endTime, "TEXT")               \
    X(QString, mark, "TEXT")                  \
    X(qint64, sort, "INTEGER")                \
    X(QString, categoryCode, "TEXT")          \
    X(QString, supplierCode, "TEXT")          \
    X(QString, aliasSupplierCode, "TEXT")     \
    X(QString, orderId, "INTEGER")            \
    X(qint64, orderDetailId, "INTEGER")       \
    X(qint64, authType, "INTEGER")            \
    X(qint64, freezeStatus, "INTEGER")        \
    X(qint64, cloudStatus, "INTEGER")         \
    X(QString, uuid, "TEXT")                  \
    X(QString, nickName, "TEXT")              \
    X(qint64, cityId, "INTEGER")              \
    X(qint64, hasRoot, "INTEGER")             \
    X(QString, now, "TEXT")                   \
    X(QString, categoryId, "INTEGER")         \
    X(qint64, endDateSort, "INTEGER")         \
    X(qint64, connect, "INTEGER")             \
    X(QString, icon, "TEXT")                  \
    X(QString, channel, "TEXT")               \
    X(QString, serial, "TEXT")                \
    X(QString, screen, "TEXT")                \
    X(QString, serveIp, "TEXT")               \
    X(QString, serverUrl, "TEXT")             \
    X(QString, tlrCloudPhoneDisplay, "TEXT")  \
    X(double, price, "REAL")                  \
    X(qint64, isMacro, "INTEGER")             \
    X(qint64, isGuardPlan, "INTEGER")         \
    X(qint64, isProxy, "INTEGER")             \
    X(qint64, isBindIp, "INTEGER")            \
    X(QString, shiftTime, "TEXT")

// One cached phone: a row of `devices`, and the service's phone record read through its JSON form.
// Every field may be absent; a record read from the table always has its id. Built with designated
// initialisers (`Device{.id = "1024", .name = "..."}`), `fromJson`, or `Devices::map`.
struct Device {
#define TLR_DEVICE_FIELD(type, name, sql) std::optional<type> name{};
    TLR_DEVICE_COLUMNS(TLR_DEVICE_FIELD)
#undef TLR_DEVICE_FIELD

    // Each field from the key of its name; absent or null gives none, a value of another kind than
    // the field's (a numeric id, say) throws JsonKindError.
    static Device fromJson(const Json& json);
    // All 46 keys in table order, absent fields as null.
    Json toJson() const;
    // `id` always (NULL when absent, so the table gives the row a new id), the rest only when present.
    SqlColumns toColumns() const;
    // "Device(id: 1024, userId: null, ...)"
    QString toString() const;
    // The names of the fields whose values differ from `other`'s, in table order.
    QStringList differingFields(const Device& other) const;

    bool operator==(const Device&) const = default;

    // Calls f(name, field) for every field in table order.
    template <class R, class F>
    static void visit(R& record, F&& f) {
#define TLR_DEVICE_VISIT(type, name, sql) f(#name, record.name);
        TLR_DEVICE_COLUMNS(TLR_DEVICE_VISIT)
#undef TLR_DEVICE_VISIT
    }
};

// Its fields hold no pointers into the record itself, so lists of thousands of phones grow by
// moving memory instead of moving 46 fields one by one.
Q_DECLARE_TYPEINFO(Device, Q_RELOCATABLE_TYPE);

size_t qHash(const Device& device, size_t seed = 0) noexcept;

// The table `devices`.
class Devices {
  public:
    static const QString tableName;
    static const QStringList& columnNames();
    static const QString& createStatement();
    // Reads a record from a result row by column name (prefixed with `tablePrefix` and "." when one
    // is given); a row without id is a SqlValueError.
    static Device map(const SqlRow& row, const QString& tablePrefix = {});
};
