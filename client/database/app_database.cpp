/*
 * Keeps the device cache in SQLite. Opening runs migration, which creates or checks the two
 * tables; after that, every call is handed to the connection as read or write work. Writes go
 * through write(), which wraps the work in inTransaction and then queues a refresh of the watched
 * queries whose tables it touched, followed by the tablesWritten signal. syncDevicesData fetches
 * the service lists first and only then replaces rows in one transaction. Each synchronisation
 * waits on lastSync_ for the one before it. The query methods build SQL through device_queries or
 * fixed strings and map rows with Devices::map or DeviceGroupInfoResult::map.
 */
#include "database/app_database.h"

#include "commons/app_paths.h"
#include "database/device_sync.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QScopeGuard>

namespace {

// The declaration of a column as PRAGMA table_info reports it, in the form the tables are written.
QString declarationOf(const SqlRow& row) {
    // Fields 2, 3 and 4 of a table_info row are the declared type, the not-null flag and the
    // default text. Example: the groups' sort column reports INTEGER, 0 and "0", which gives
    // "INTEGER DEFAULT 0", the same text as its declaration in cache_tables.cpp.
    QString declaration = row.text(2).value_or(QString());
    if (row.integer(3).value_or(0) != 0) declaration += QStringLiteral(" NOT NULL");
    if (const auto defaultValue = row.text(4)) declaration += QStringLiteral(" DEFAULT ") + *defaultValue;
    return declaration;
}

// One column as requireSchema compares it. The defaulted equality compares name, declaration text
// and key flag, and comparing the lists also requires the same order.
struct ColumnShape {
    QString name;
    QString declaration;
    bool key;
    bool operator==(const ColumnShape&) const = default;
};

// Reads the live columns in table order: field 1 is the name, and field 5 is nonzero for a
// primary-key column.
QList<ColumnShape> tableShape(SqlSession& session, const QString& table) {
    return session.select<ColumnShape>(
        QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table}, [](const SqlRow& row) {
            return ColumnShape{row.text(1).value_or(QString()), declarationOf(row),
                               row.integer(5).value_or(0) != 0};
        });
}

QList<ColumnShape> expectedShape(const CacheTable& table) {
    QList<ColumnShape> out;
    // Only the first column gets key true, because out is still empty when it is pushed. This
    // matches createStatement, which makes the first column the primary key.
    for (const CacheColumn& column : table.columns)
        out.push_back({QLatin1String(column.name), QLatin1String(column.declaration), out.isEmpty()});
    return out;
}

// Any difference in column count, order, name, declaration or key fails the open. The group-name
// index must also be found exactly once under its name.
void requireSchema(SqlSession& session) {
    if (tableShape(session, DeviceGroups::tableName) != expectedShape(DeviceGroups::table()))
        throw SqlSchemaError("table device_groups differs from the cache's schema");
    if (tableShape(session, Devices::tableName) != expectedShape(Devices::table()))
        throw SqlSchemaError("table devices differs from the cache's schema");
    const auto index =
        session.integerValue(QStringLiteral("SELECT count(*) FROM pragma_index_list(?) WHERE name = ?"),
                             {DeviceGroups::tableName, DeviceGroups::nameIndex});
    if (index.value_or(0) != 1) throw SqlSchemaError("index idx-grp-name is missing");
}

}  // namespace

QString AppDatabase::databaseFile() {
    return app_paths::executableDirectory() + QStringLiteral("cache.dll");
}

void AppDatabase::migration(SqlSession& session) {
    // user_version is 0 for a file that never ran this step, and a missing value is treated the
    // same way.
    const qint64 version = session.integerValue(QStringLiteral("PRAGMA user_version")).value_or(0);
    const bool created = version == 0;
    // No upgrade path exists for other versions; the cache is refilled at every start anyway.
    if (!created && version != schemaVersion)
        throw SqlSchemaError("unknown cache schema version " + std::to_string(version));
    if (created) {
        session.execute(DeviceGroups::createStatement());
        session.execute(DeviceGroups::createIndexStatement());
    }
    // SQLite enforces foreign keys per connection, so this is set on every open, not only at
    // creation.
    session.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (created) {
        // device_groups is created only if absent, while a devices table left in a version-0 file
        // is dropped and recreated. Either way, requireSchema below rejects a table that does not
        // match.
        session.execute(QStringLiteral("DROP TABLE IF EXISTS \"devices\""));
        session.execute(Devices::createStatement());
        // The version is written last, so a failure before this point leaves version 0 and the
        // next open repeats creation.
        session.execute(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
    }
    // New files are checked too, so a declaration in cache_tables.cpp that SQLite reports
    // differently fails on the first open.
    requireSchema(session);
}

AppDatabase::AppDatabase(const QString& filePath, QObject* parent)
    : QObject(parent), connection_(filePath, &AppDatabase::migration) {}

AppDatabase::~AppDatabase() = default;

// A throw from body or from COMMIT triggers a rollback and rethrows the first exception. The
// write's future then fails, and write() skips announceWritten.
void AppDatabase::inTransaction(SqlSession& session, const std::function<void()>& body) {
    session.execute(QStringLiteral("BEGIN"));
    try {
        body();
        session.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            session.execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // SQLite may already have rolled back on its own; the original error is what counts.
        }
        throw;
    }
}

// Called on the database thread after a commit. The queued call runs refreshWatched in this
// object's thread, and an empty set posts nothing.
void AppDatabase::announceWritten(const SqlTables& tables) {
    if (tables.isEmpty()) return;
    QMetaObject::invokeMethod(
        this, [this, tables] { refreshWatched(tables); }, Qt::QueuedConnection);
}

void AppDatabase::refreshWatched(const SqlTables& tables) {
    // QPointers to destroyed watched queries read as null and are dropped here, so watched_ does
    // not keep an entry for every released watch() result.
    watched_.removeIf([](const QPointer<WatchedQueryBase>& w) { return w.isNull(); });
    for (const QPointer<WatchedQueryBase>& w : std::as_const(watched_))
        if (w && w->tables().intersects(tables)) w->refresh();
    Q_EMIT tablesWritten(tables);
}

QFuture<qint64> AppDatabase::execute(const QString& sql, SqlArgs args, SqlTables writes) {
    return write<qint64>(std::move(writes),
                         [sql, args = std::move(args)](SqlSession& s) { return s.execute(sql, args); });
}

QFuture<void> AppDatabase::batch(SqlBatch batch) {
    // The tables are taken before the batch is moved into the work, which leaves the local batch
    // empty.
    const SqlTables writes = batch.writes();
    return write<void>(writes, [batch = std::move(batch)](SqlSession& s) { batch.run(s); });
}

QCoro::Task<> AppDatabase::clearDevicesData() {
    SqlBatch batch;
    batch.execute(QStringLiteral("DELETE FROM device_groups"), {}, DeviceGroups::tableName);
    batch.execute(QStringLiteral("DELETE FROM devices"), {}, Devices::tableName);
    // An empty cache, as a run that ended signed out leaves it, is not written: clearing it anyway costs
    // a journal and two waits for the disk on every start.
    const SqlTables writes = batch.writes();
    QFuture<void> clearing = write<void>(writes, [batch = std::move(batch)](SqlSession& s) {
        const QString anyRow =
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM device_groups) OR EXISTS (SELECT 1 FROM devices)");
        // The existence check and the deletes run in the same transaction. If the check gives no
        // value, the tables are cleared anyway.
        if (s.integerValue(anyRow).value_or(1) != 0) batch.run(s);
    });
    co_await clearing;
}

// ---- synchronisation and queries

std::optional<QString> AppDatabase::SyncRequest::partialGroupId() const {
    // Example: a groupId of "  " or "all" gives none, so the sync is full; "g7" gives "g7"
    // unchanged, because only the test trims.
    if (!groupId || groupId->trimmed().isEmpty() || *groupId == QLatin1String("all")) return std::nullopt;
    return groupId;
}

QCoro::Task<DeviceSyncResult> AppDatabase::syncDevicesData(SyncRequest request, ListFetch fetchGroups,
                                                           ListFetch fetchPhones) {
    // Their deletes and inserts would interleave: each waits for the one before.
    const QFuture<void> previous = lastSync_;
    // The next sync waits on this promise's future. The scope guard finishes it on every exit,
    // including an early co_return or a thrown error, so a failed sync does not block later ones.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    lastSync_ = done->future();
    const auto finish = qScopeGuard([done] { done->finish(); });
    if (!previous.isFinished()) co_await previous;

    DeviceSyncResult result;
    // Held by shared pointers so that the copyable replace function below shares the fetched lists
    // with this coroutine.
    auto groups = std::make_shared<FetchedList>();
    *groups = co_await fetchGroups();
    // A failed fetch returns with fetched still false and writes nothing. Phones are not fetched
    // when the groups failed.
    if (!groups->succeeded) co_return result;
    auto phones = std::make_shared<FetchedList>();
    if (request.withDetail) {
        *phones = co_await fetchPhones();
        if (!phones->succeeded) co_return result;
    }
    result.fetched = true;

    // device_groups is announced only when groups came with records, and devices whenever detail
    // was asked for, matching what the replace function writes.
    SqlTables writes;
    if (groups->records) writes << DeviceGroups::tableName;
    if (request.withDetail) writes << Devices::tableName;
    const std::optional<QString> partial = request.partialGroupId();
    const bool withDetail = request.withDetail;
    std::function<std::optional<device_sync::PhoneInsertOutcome>(SqlSession&)> replace =
        [groups, phones, partial, withDetail](SqlSession& s) {
            std::optional<device_sync::PhoneInsertOutcome> out;
            if (groups->records) {
                // A partial sync deletes only that group's row, and below only its phones, before
                // inserting the fetched ones. A full sync empties the table first.
                if (partial)
                    s.execute(QStringLiteral("DELETE FROM device_groups WHERE id = ?"), {*partial});
                else
                    s.execute(QStringLiteral("DELETE FROM device_groups"));
                device_sync::insertGroups(s, *groups->records);
            }
            if (!withDetail) return out;
            if (partial)
                s.execute(QStringLiteral("DELETE FROM devices WHERE \"groupId\" = ?"), {*partial});
            else
                s.execute(QStringLiteral("DELETE FROM devices"));
            // A phones list is used in preference to raw records. With neither, the phones are
            // deleted, none are inserted, and the outcome stays empty.
            if (phones->phones)
                out = device_sync::insertPhones(s, *phones->phones);
            else if (phones->records)
                out = device_sync::insertPhones(s, *phones->records);
            return out;
        };
    QFuture<std::optional<device_sync::PhoneInsertOutcome>> replaced =
        write<std::optional<device_sync::PhoneInsertOutcome>>(writes, std::move(replace));
    const auto outcome = co_await replaced;
    // switching and expiry keep their defaults when withDetail was false or no phone list came
    // back.
    if (outcome) {
        result.switching = outcome->switching;
        result.expiry = outcome->expiry;
    }
    co_return result;
}

namespace {

QList<Device> selectDevices(SqlSession& s, const SqlQuery& query) {
    return s.select<Device>(query.sql, query.args, [](const SqlRow& r) { return Devices::map(r); });
}

}  // namespace

QFuture<QList<Device>> AppDatabase::getDeviceList(const DeviceListQuery& query) {
    return read<QList<Device>>(
        [q = device_queries::phones(query)](SqlSession& s) { return selectDevices(s, q); });
}

std::shared_ptr<WatchedDeviceList> AppDatabase::watchDeviceList(const DeviceListQuery& query) {
    auto watched = watch<QList<Device>>(
        {Devices::tableName},
        [q = device_queries::phones(query)](SqlSession& s) { return selectDevices(s, q); });
    return std::make_shared<WatchedDeviceList>(std::move(watched));
}

QFuture<QList<Device>> AppDatabase::getOrderedDevices(const QSet<QString>& ids, const DeviceListQuery& query,
                                                      std::optional<int> count) {
    return read<QList<Device>>(
        [q = device_queries::phones(query, ids, count)](SqlSession& s) { return selectDevices(s, q); });
}

namespace {

QList<DeviceGroupInfo> selectGroupInfos(SqlSession& s, const SqlQuery& query) {
    return s.select<DeviceGroupInfo>(query.sql, query.args, [](const SqlRow& r) {
        return device_queries::groupInfoOf(DeviceGroupInfoResult::map(r));
    });
}

}  // namespace

QFuture<QList<DeviceGroupInfo>> AppDatabase::getDeviceGroupInfoList(const DeviceGroupListQuery& query) {
    return read<QList<DeviceGroupInfo>>(
        [q = device_queries::groups(query)](SqlSession& s) { return selectGroupInfos(s, q); });
}

std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> AppDatabase::watchDeviceGroupInfoList(
    const DeviceGroupListQuery& query) {
    return watch<QList<DeviceGroupInfo>>(
        {Devices::tableName, DeviceGroups::tableName},
        [q = device_queries::groups(query)](SqlSession& s) { return selectGroupInfos(s, q); });
}

QFuture<void> AppDatabase::removeDevices(const QSet<QString>& ids) {
    // An empty set writes nothing: there is no transaction and no announcement.
    if (ids.isEmpty()) return QtFuture::makeReadyFuture();
    QStringList marks;
    SqlArgs args;
    // Placeholders and arguments come from one loop, so they stay paired whatever order the set
    // yields. Ids {a, b} give IN (?,?) with args a, b.
    for (const QString& id : ids) {
        marks << QStringLiteral("?");
        args << id;
    }
    SqlBatch batch;
    batch.execute(
        QStringLiteral("DELETE FROM devices WHERE \"id\" IN (%1)").arg(marks.join(QLatin1Char(','))),
        std::move(args), Devices::tableName);
    return this->batch(std::move(batch));
}

QFuture<void> AppDatabase::saveLocalDevicesOrder(const QList<Device>& devices) {
    SqlBatch batch;
    qint64 position = 0;
    // Positions start at 1 through the prefix increment, so [A, B, C] gets sort 1, 2, 3. An empty
    // list still runs an empty transaction.
    for (const Device& d : devices)
        batch.execute(QStringLiteral("UPDATE devices SET \"sort\" = ? WHERE \"id\" = ?"),
                      {++position, sqlValue(d.id)}, Devices::tableName);
    return this->batch(std::move(batch));
}

QFuture<void> AppDatabase::saveLocalDeviceGroupsOrder(const QList<DeviceGroup>& groups) {
    SqlBatch batch;
    qint64 position = 0;
    for (const DeviceGroup& g : groups)
        batch.execute(QStringLiteral("UPDATE device_groups SET sort = ? WHERE id = ?"), {++position, g.id},
                      DeviceGroups::tableName);
    return this->batch(std::move(batch));
}

namespace {

// Puts each row's id, read as text, and sort, read as integer, into a JSON array in the query's
// order. A missing id becomes an empty string and a missing sort becomes 0.
QFuture<Json> orderUpload(AppDatabase& db, const QString& sql) {
    return db.read<Json>([sql](SqlSession& s) {
        Json out = Json::array();
        s.forEachRow(sql, {}, [&](const SqlRow& row) {
            out.push_back(Json{{"id", json_kind::toStd(row.text(0).value_or(QString()))},
                               {"sort", row.integer(1).value_or(0)}});
        });
        return out;
    });
}

}  // namespace

QFuture<Json> AppDatabase::deviceGroupsOrderUpload() {
    return orderUpload(*this, QStringLiteral("SELECT id, sort FROM device_groups WHERE sort IS NOT NULL "
                                             "ORDER BY rowid"));
}

QFuture<Json> AppDatabase::devicesOrderUpload() {
    return orderUpload(*this, QStringLiteral("SELECT \"id\", \"sort\" FROM devices WHERE \"sort\" IS NOT "
                                             "NULL ORDER BY \"id\""));
}

namespace {

// SQLite sorts NULL before any text in ascending order, so phones without a series come first.
const QString kUpgradeOrder = QStringLiteral("SELECT * FROM devices ORDER BY \"spuId\" ASC, \"name\" ASC");

}  // namespace

QFuture<QList<Device>> AppDatabase::getUpgradeDeviceList() {
    return read<QList<Device>>([](SqlSession& s) { return selectDevices(s, {kUpgradeOrder, {}}); });
}

QFuture<QList<std::pair<QString, QList<Device>>>> AppDatabase::getUpgradeDeviceListGroupBySpuId() {
    using Grouped = QList<std::pair<QString, QList<Device>>>;
    return read<Grouped>([](SqlSession& s) {
        Grouped out;
        QHash<QString, qsizetype> at;
        // at maps each series to its index in out, so a series keeps the slot of its first phone.
        // A null spuId and an empty one share the "" entry. With rows NULL, "", "A" the result is
        // "" with two phones, then "A" with one.
        for (Device& d : selectDevices(s, {kUpgradeOrder, {}})) {
            const QString series = d.spuId.value_or(QString());
            auto it = at.constFind(series);
            if (it == at.constEnd()) {
                it = at.insert(series, out.size());
                out.push_back({series, {}});
            }
            out[it.value()].second.push_back(std::move(d));
        }
        return out;
    });
}
