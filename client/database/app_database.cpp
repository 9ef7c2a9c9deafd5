#include "database/app_database.h"

#include "commons/app_paths.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>

namespace {

// The declaration of a column as PRAGMA table_info reports it, in the form the tables are written.
QString declarationOf(const SqlRow& row) {
    QString declaration = row.text(2).value_or(QString());
    if (row.integer(3).value_or(0) != 0) declaration += QStringLiteral(" NOT NULL");
    if (const auto defaultValue = row.text(4)) declaration += QStringLiteral(" DEFAULT ") + *defaultValue;
    return declaration;
}

struct ColumnShape {
    QString name;
    QString declaration;
    bool key;
    bool operator==(const ColumnShape&) const = default;
};

QList<ColumnShape> tableShape(SqlSession& session, const QString& table) {
    return session.select<ColumnShape>(
        QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table}, [](const SqlRow& row) {
            return ColumnShape{row.text(1).value_or(QString()), declarationOf(row),
                               row.integer(5).value_or(0) != 0};
        });
}

QList<ColumnShape> expectedShape(const QStringList& names, const QStringList& declarations) {
    QList<ColumnShape> out;
    for (qsizetype i = 0; i < names.size(); ++i) out.push_back({names[i], declarations[i], i == 0});
    return out;
}

const QStringList& deviceDeclarations() {
    static const QStringList list = {
#define TLR_DECL(type, name, sql) QStringLiteral(sql),
        TLR_DEVICE_COLUMNS(TLR_DECL)
#undef TLR_DECL
    };
    return list;
}

const QStringList& deviceGroupDeclarations() {
    static const QStringList list = {QStringLiteral("TEXT NOT NULL"),
#define TLR_DECL(type, name, sql) QStringLiteral(sql),
                                     TLR_DEVICE_GROUP_COLUMNS(TLR_DECL)
#undef TLR_DECL
    };
    return list;
}

void requireSchema(SqlSession& session) {
    if (tableShape(session, DeviceGroups::tableName) !=
        expectedShape(DeviceGroups::columnNames(), deviceGroupDeclarations()))
        throw SqlSchemaError("table device_groups differs from the cache's schema");
    if (tableShape(session, Devices::tableName) !=
        expectedShape(Devices::columnNames(), deviceDeclarations()))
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
    const qint64 version = session.integerValue(QStringLiteral("PRAGMA user_version")).value_or(0);
    const bool created = version == 0;
    // No upgrade path exists for other versions; the cache is refilled at every start anyway.
    if (!created && version != schemaVersion)
        throw SqlSchemaError("unknown cache schema version " + std::to_string(version));
    if (created) {
        session.execute(DeviceGroups::createStatement());
        session.execute(DeviceGroups::createIndexStatement());
    }
    session.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (created) {
        session.execute(QStringLiteral("DROP TABLE IF EXISTS \"devices\""));
        session.execute(Devices::createStatement());
        session.execute(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
    }
    requireSchema(session);
}

AppDatabase::AppDatabase(const QString& filePath, QObject* parent)
    : QObject(parent), connection_(filePath, &AppDatabase::migration) {}

AppDatabase::~AppDatabase() = default;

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

void AppDatabase::announceWritten(const SqlTables& tables) {
    if (tables.isEmpty()) return;
    QMetaObject::invokeMethod(
        this, [this, tables] { refreshWatched(tables); }, Qt::QueuedConnection);
}

void AppDatabase::refreshWatched(const SqlTables& tables) {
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
    const SqlTables writes = batch.writes();
    return write<void>(writes, [batch = std::move(batch)](SqlSession& s) { batch.run(s); });
}

QCoro::Task<> AppDatabase::clearDevicesData() {
    SqlBatch batch;
    batch.execute(QStringLiteral("DELETE FROM device_groups"), {}, DeviceGroups::tableName);
    batch.execute(QStringLiteral("DELETE FROM devices"), {}, Devices::tableName);
    co_await this->batch(std::move(batch));
}
