/*
 * Gives DeviceGroup its JSON reading and writing through the record macro, and its column list,
 * text form and hash through record_fields, all driven by the field list in the header. It also
 * turns one row of the group list query into a DeviceGroupInfoResult.
 */
#include "database/device_group.h"

#include "database/record_fields.h"

TLR_RECORD_IO_JSON(DeviceGroup)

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
    // The four columns are looked up by the aliases that device_queries::groups gives them, not by
    // position, so the select list can change order.
    const QList<int>& at = row.indicesOf(names);
    return {row.text(at[0]), row.text(at[1]), row.integer(at[2]), row.integer(at[3])};
}

QString DeviceGroupInfoResult::toString() const {
    using record_fields::textOf;
    return QStringLiteral("DeviceGroupInfoResult(grpId: %1, grpName: %2, isDefault: %3, dvsCount: %4)")
        .arg(textOf(grpId), textOf(grpName), textOf(isDefault), textOf(dvsCount));
}
