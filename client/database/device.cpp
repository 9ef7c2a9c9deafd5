#include "database/device.h"

#include "database/record_fields.h"

using namespace record_fields;

Device Device::fromJson(const Json& json) {
    json_kind::requireObject(json);
    Device d;
#define TLR_READ(type, name, sql) readJson(json, #name, d.name);
    TLR_DEVICE_COLUMNS(TLR_READ)
#undef TLR_READ
    return d;
}

Json Device::toJson() const {
    Json json = Json::object();
#define TLR_WRITE(type, name, sql) json[#name] = json_kind::value(name);
    TLR_DEVICE_COLUMNS(TLR_WRITE)
#undef TLR_WRITE
    return json;
}

SqlColumns Device::toColumns() const {
    SqlColumns columns;
    columns.values.reserve(46);
    int index = 0;
    // The id goes in even when absent: NULL in an INTEGER PRIMARY KEY column draws a new row id.
#define TLR_COLUMN(type, name, sql) \
    addColumn(columns, index, name, index == 0); \
    ++index;
    TLR_DEVICE_COLUMNS(TLR_COLUMN)
#undef TLR_COLUMN
    return columns;
}

QString Device::toString() const {
    QStringList parts;
#define TLR_TEXT(type, name, sql) parts << QStringLiteral(#name ": ") + textOf(name);
    TLR_DEVICE_COLUMNS(TLR_TEXT)
#undef TLR_TEXT
    return QStringLiteral("Device(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

size_t qHash(const Device& device, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
#define TLR_HASH(type, name, sql) seed = combine(seed, hashOf(device.name, 0));
    TLR_DEVICE_COLUMNS(TLR_HASH)
#undef TLR_HASH
    return seed;
}

const QString Devices::tableName = QStringLiteral("devices");

const QStringList& Devices::columnNames() {
    static const QStringList names = {
#define TLR_NAME(type, name, sql) QStringLiteral(#name),
        TLR_DEVICE_COLUMNS(TLR_NAME)
#undef TLR_NAME
    };
    return names;
}

const QString& Devices::createStatement() {
    static const QString sql = [] {
        QStringList columns;
#define TLR_DECL(type, name, sql) columns << QStringLiteral("\"" #name "\" " sql);
        TLR_DEVICE_COLUMNS(TLR_DECL)
#undef TLR_DECL
        return QStringLiteral("CREATE TABLE IF NOT EXISTS \"devices\" (%1, PRIMARY KEY (\"id\"))")
            .arg(columns.join(QStringLiteral(", ")));
    }();
    return sql;
}

Device Devices::map(const SqlRow& row, const QString& tablePrefix) {
    const QList<int>& at = row.indicesOf(columnNames(), tablePrefix);
    Device d;
    int index = 0;
#define TLR_READ(type, name, sql) readRow(row, at[index++], d.name);
    TLR_DEVICE_COLUMNS(TLR_READ)
#undef TLR_READ
    if (!d.id) throw SqlValueError("a row of devices without id");
    return d;
}
