/*
 * Describes the two cache tables as ordered lists of column names and SQL declarations. From these
 * lists it derives the CREATE TABLE text and the column lists used to map rows into Device and
 * DeviceGroup. The first column of each list is the primary key. The declaration texts are
 * compared verbatim against what SQLite reports when the database opens, so a change here without
 * a new schema version makes existing files fail that check. Each table, its name list and its
 * statement are built once in function-local statics and then shared.
 */
#include "database/cache_tables.h"

#include "database/record_fields.h"

namespace {

// Double quotes make SQLite read each table and column name as an identifier, keeping its case.
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

}  // namespace

// Names come in declaration order, the same list later passed to record_fields::map.
QStringList CacheTable::columnNames() const {
    QStringList out;
    for (const CacheColumn& column : columns) out << QLatin1String(column.name);
    return out;
}

QStringList CacheTable::declarations() const {
    QStringList out;
    for (const CacheColumn& column : columns) out << QLatin1String(column.declaration);
    return out;
}

// Needs at least one column, since first() names the primary key. For devices the result starts
// CREATE TABLE IF NOT EXISTS "devices" ("id" INTEGER NOT NULL, "userId" INTEGER, ... and ends
// PRIMARY KEY ("id")).
QString CacheTable::createStatement() const {
    QStringList parts;
    for (const CacheColumn& column : columns)
        parts << quoted(QLatin1String(column.name)) + QLatin1Char(' ') + QLatin1String(column.declaration);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (%3))")
        .arg(quoted(name), parts.join(QStringLiteral(", ")), quoted(QLatin1String(columns.first().name)));
}

const QString Devices::tableName = QStringLiteral("devices");

const CacheTable& Devices::table() {
    // The order here becomes the column order of the created table and of the open-time check.
    // Appending, removing, reordering or retyping a column changes the schema that check expects.
    static const CacheTable devices{tableName,
                                    {
                                        {"id", "INTEGER NOT NULL"},
                                        {"userId", "INTEGER"},
                                        {"authorizedId", "INTEGER"},
                                        {"name", "TEXT"},
                                        {"code", "TEXT"},
                                        {"groupId", "TEXT"},
                                        {"type", "TEXT"},
                                        {"skuId", "TEXT"},
                                        {"spuId", "TEXT"},
                                        {"cloudId", "TEXT"},
                                        {"uphoneId", "INTEGER"},
                                        {"accessType", "INTEGER"},
                                        {"isAuthorizedOperate", "INTEGER"},
                                        {"seconds", "INTEGER"},
                                        {"endTime", "TEXT"},
                                        {"mark", "TEXT"},
                                        {"sort", "INTEGER"},
                                        {"categoryCode", "TEXT"},
                                        {"supplierCode", "TEXT"},
                                        {"aliasSupplierCode", "TEXT"},
                                        {"orderId", "INTEGER"},
                                        {"orderDetailId", "INTEGER"},
                                        {"authType", "INTEGER"},
                                        {"freezeStatus", "INTEGER"},
                                        {"cloudStatus", "INTEGER"},
                                        {"uuid", "TEXT"},
                                        {"nickName", "TEXT"},
                                        {"cityId", "INTEGER"},
                                        {"hasRoot", "INTEGER"},
                                        {"now", "TEXT"},
                                        {"categoryId", "INTEGER"},
                                        {"endDateSort", "INTEGER"},
                                        {"connect", "INTEGER"},
                                        {"icon", "TEXT"},
                                        {"channel", "TEXT"},
                                        {"serial", "TEXT"},
                                        {"screen", "TEXT"},
                                        {"serveIp", "TEXT"},
                                        {"serverUrl", "TEXT"},
                                        {"tlrCloudPhoneDisplay", "TEXT"},
                                        {"price", "REAL"},
                                        {"isMacro", "INTEGER"},
                                        {"isGuardPlan", "INTEGER"},
                                        {"isProxy", "INTEGER"},
                                        {"isBindIp", "INTEGER"},
                                        {"shiftTime", "TEXT"},
                                    }};
    return devices;
}

// Computed on first use and shared afterwards; C++ makes the initialisation of a function-local
// static thread-safe.
const QStringList& Devices::columnNames() {
    static const QStringList names = table().columnNames();
    return names;
}

const QString& Devices::createStatement() {
    static const QString sql = table().createStatement();
    return sql;
}

// The prefix and the "devices" label go to record_fields::map together with the full column name
// list.
Device Devices::map(const SqlRow& row, const QString& tablePrefix) {
    return record_fields::map<Device>(row, columnNames(), tablePrefix, "devices");
}

const QString DeviceGroups::tableName = QStringLiteral("device_groups");
const QString DeviceGroups::nameIndex = QStringLiteral("idx-grp-name");

const CacheTable& DeviceGroups::table() {
    // Default clauses belong in the declarations because table_info reports them. For example,
    // sort reads back as INTEGER DEFAULT 0, and the open-time check compares that with this text.
    static const CacheTable groups{tableName,
                                   {
                                       {"id", "TEXT NOT NULL"},
                                       {"name", "TEXT"},
                                       {"sort", "INTEGER DEFAULT 0"},
                                       {"userId", "INTEGER"},
                                       {"parentId", "INTEGER"},
                                       {"supplierCode", "TEXT"},
                                       {"categoryId", "INTEGER"},
                                       {"isDefault", "INTEGER"},
                                       {"userProducts", "TEXT"},
                                       {"userProductCount", "INTEGER"},
                                       {"createTime", "TEXT"},
                                       {"updateTime", "TEXT"},
                                       {"status", "INTEGER DEFAULT 1"},
                                   }};
    return groups;
}

const QStringList& DeviceGroups::columnNames() {
    static const QStringList names = table().columnNames();
    return names;
}

const QString& DeviceGroups::createStatement() {
    static const QString sql = table().createStatement();
    return sql;
}

const QString& DeviceGroups::createIndexStatement() {
    // The index name in this statement must equal nameIndex, because the open-time check counts
    // indexes by that name. NOCASE orders names without regard to ASCII letter case.
    static const QString sql = QStringLiteral(
        "CREATE INDEX IF NOT EXISTS \"idx-grp-name\" ON device_groups (name COLLATE NOCASE ASC)");
    return sql;
}

// Same mapping as Devices::map, using the group column list and the "device_groups" label.
DeviceGroup DeviceGroups::map(const SqlRow& row, const QString& tablePrefix) {
    return record_fields::map<DeviceGroup>(row, columnNames(), tablePrefix, "device_groups");
}
