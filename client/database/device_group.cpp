#include "database/device_group.h"

#include "database/record_fields.h"

DeviceGroup DeviceGroup::fromJson(const Json& json) {
    return record_fields::fromJson<DeviceGroup>(json);
}

Json DeviceGroup::toJson() const {
    return record_fields::toJson(*this);
}

SqlColumns DeviceGroup::toColumns() const {
    return record_fields::toColumns(*this);
}

QString DeviceGroup::toString() const {
    return record_fields::toString(*this, "DeviceGroup");
}

size_t qHash(const DeviceGroup& group, size_t seed) noexcept {
    return record_fields::hash(group, seed);
}

QString DeviceGroupInfo::toString() const {
    return QStringLiteral("DeviceGroupInfo(group: %1, deviceCount: %2)")
        .arg(group.toString())
        .arg(deviceCount);
}

DeviceGroupInfoResult DeviceGroupInfoResult::map(const SqlRow& row) {
    static const QStringList names = {QStringLiteral("grpId"), QStringLiteral("grpName"),
                                      QStringLiteral("isDefault"), QStringLiteral("dvsCount")};
    const QList<int>& at = row.indicesOf(names);
    return {row.text(at[0]), row.text(at[1]), row.integer(at[2]), row.integer(at[3])};
}

QString DeviceGroupInfoResult::toString() const {
    using record_fields::textOf;
    return QStringLiteral("DeviceGroupInfoResult(grpId: %1, grpName: %2, isDefault: %3, dvsCount: %4)")
        .arg(textOf(grpId), textOf(grpName), textOf(isDefault), textOf(dvsCount));
}

const QString DeviceGroups::tableName = QStringLiteral("device_groups");
const QString DeviceGroups::nameIndex = QStringLiteral("idx-grp-name");

const QStringList& DeviceGroups::columnNames() {
    static const QStringList names = record_fields::columnNames<DeviceGroup>();
    return names;
}

const QString& DeviceGroups::createStatement() {
    static const QString sql = [] {
        QStringList columns{QStringLiteral("id TEXT NOT NULL")};
#define TLR_DECL(type, name, declaration) columns << QStringLiteral(#name " " declaration);
        TLR_DEVICE_GROUP_COLUMNS(TLR_DECL)
#undef TLR_DECL
        return QStringLiteral("CREATE TABLE IF NOT EXISTS device_groups (%1, PRIMARY KEY(id))")
            .arg(columns.join(QStringLiteral(", ")));
    }();
    return sql;
}

const QString& DeviceGroups::createIndexStatement() {
    static const QString sql = QStringLiteral(
        "CREATE INDEX IF NOT EXISTS \"idx-grp-name\" ON device_groups (name COLLATE NOCASE ASC)");
    return sql;
}

DeviceGroup DeviceGroups::map(const SqlRow& row, const QString& tablePrefix) {
    return record_fields::map<DeviceGroup>(row, columnNames(), tablePrefix, "device_groups");
}
