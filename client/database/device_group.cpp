#include "database/device_group.h"

#include "database/record_fields.h"

using namespace record_fields;

DeviceGroup DeviceGroup::fromJson(const Json& json) {
    json_kind::requireObject(json);
    const std::optional<QString> id = json_kind::text(json, "id");
    if (!id) throw JsonKindError("id", "text", "nothing");
    DeviceGroup g{.id = *id};
#define TLR_READ(type, name, sql) readJson(json, #name, g.name);
    TLR_DEVICE_GROUP_COLUMNS(TLR_READ)
#undef TLR_READ
    return g;
}

Json DeviceGroup::toJson() const {
    Json json = Json::object();
    json["id"] = json_kind::toStd(id);
#define TLR_WRITE(type, name, sql) json[#name] = json_kind::value(name);
    TLR_DEVICE_GROUP_COLUMNS(TLR_WRITE)
#undef TLR_WRITE
    return json;
}

SqlColumns DeviceGroup::toColumns() const {
    SqlColumns columns;
    columns.values.reserve(13);
    addColumn(columns, 0, std::optional<QString>(id));
    int index = 1;
#define TLR_COLUMN(type, name, sql) addColumn(columns, index++, name);
    TLR_DEVICE_GROUP_COLUMNS(TLR_COLUMN)
#undef TLR_COLUMN
    return columns;
}

QString DeviceGroup::toString() const {
    QStringList parts{QStringLiteral("id: ") + id};
#define TLR_TEXT(type, name, sql) parts << QStringLiteral(#name ": ") + textOf(name);
    TLR_DEVICE_GROUP_COLUMNS(TLR_TEXT)
#undef TLR_TEXT
    return QStringLiteral("DeviceGroup(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

size_t qHash(const DeviceGroup& group, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, qHash(group.id));
#define TLR_HASH(type, name, sql) seed = combine(seed, hashOf(group.name, 0));
    TLR_DEVICE_GROUP_COLUMNS(TLR_HASH)
#undef TLR_HASH
    return seed;
}

QString DeviceGroupInfo::toString() const {
    return QStringLiteral("DeviceGroupInfo(group: %1, deviceCount: %2)").arg(group.toString()).arg(deviceCount);
}

DeviceGroupInfoResult DeviceGroupInfoResult::map(const SqlRow& row) {
    static const QStringList names = {QStringLiteral("grpId"), QStringLiteral("grpName"),
                                      QStringLiteral("isDefault"), QStringLiteral("dvsCount")};
    const QList<int>& at = row.indicesOf(names);
    return {row.text(at[0]), row.text(at[1]), row.integer(at[2]), row.integer(at[3])};
}

QString DeviceGroupInfoResult::toString() const {
    return QStringLiteral("DeviceGroupInfoResult(grpId: %1, grpName: %2, isDefault: %3, dvsCount: %4)")
        .arg(textOf(grpId), textOf(grpName), textOf(isDefault), textOf(dvsCount));
}

const QString DeviceGroups::tableName = QStringLiteral("device_groups");
const QString DeviceGroups::nameIndex = QStringLiteral("idx-grp-name");

const QStringList& DeviceGroups::columnNames() {
    static const QStringList names = {
        QStringLiteral("id"),
#define TLR_NAME(type, name, sql) QStringLiteral(#name),
        TLR_DEVICE_GROUP_COLUMNS(TLR_NAME)
#undef TLR_NAME
    };
    return names;
}

const QString& DeviceGroups::createStatement() {
    static const QString sql = [] {
        QStringList columns{QStringLiteral("id TEXT NOT NULL")};
#define TLR_DECL(type, name, sql) columns << QStringLiteral(#name " " sql);
        TLR_DEVICE_GROUP_COLUMNS(TLR_DECL)
#undef TLR_DECL
        return QStringLiteral("CREATE TABLE IF NOT EXISTS device_groups (%1, PRIMARY KEY(id))")
            .arg(columns.join(QStringLiteral(", ")));
    }();
    return sql;
}

const QString& DeviceGroups::createIndexStatement() {
    static const QString sql =
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"idx-grp-name\" ON device_groups (name COLLATE NOCASE ASC)");
    return sql;
}

DeviceGroup DeviceGroups::map(const SqlRow& row, const QString& tablePrefix) {
    const QList<int>& at = row.indicesOf(columnNames(), tablePrefix);
    const std::optional<QString> id = row.text(at[0]);
    if (!id) throw SqlValueError("a row of device_groups without id");
    DeviceGroup g{.id = *id};
    int index = 1;
#define TLR_READ(type, name, sql) readRow(row, at[index++], g.name);
    TLR_DEVICE_GROUP_COLUMNS(TLR_READ)
#undef TLR_READ
    return g;
}
