#include "database/device.h"

#include "database/record_fields.h"

Device Device::fromJson(const Json& json) {
    return record_fields::fromJson<Device>(json);
}

Json Device::toJson() const {
    return record_fields::toJson(*this);
}

// NULL for an absent id draws a new row id from the INTEGER PRIMARY KEY.
SqlColumns Device::toColumns() const {
    return record_fields::toColumns(*this);
}

QString Device::toString() const {
    return record_fields::toString(*this, "Device");
}

QStringList Device::differingFields(const Device& other) const {
    QStringList out;
#define TLR_DEVICE_DIFF(type, name, sql) \
    if (name != other.name) out << QStringLiteral(#name);
    TLR_DEVICE_COLUMNS(TLR_DEVICE_DIFF)
#undef TLR_DEVICE_DIFF
    return out;
}

size_t qHash(const Device& device, size_t seed) noexcept {
    return record_fields::hash(device, seed);
}

const QString Devices::tableName = QStringLiteral("devices");

const QStringList& Devices::columnNames() {
    static const QStringList names = record_fields::columnNames<Device>();
    return names;
}

const QString& Devices::createStatement() {
    static const QString sql = [] {
        QStringList columns;
#define TLR_DECL(type, name, declaration) columns << QStringLiteral("\"" #name "\" " declaration);
        TLR_DEVICE_COLUMNS(TLR_DECL)
#undef TLR_DECL
        return QStringLiteral("CREATE TABLE IF NOT EXISTS \"devices\" (%1, PRIMARY KEY (\"id\"))")
            .arg(columns.join(QStringLiteral(", ")));
    }();
    return sql;
}

Device Devices::map(const SqlRow& row, const QString& tablePrefix) {
    return record_fields::map<Device>(row, columnNames(), tablePrefix, "devices");
}
