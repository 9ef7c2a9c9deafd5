#pragma once

#include "database/database_connection.h"
#include "database/device.h"
#include "database/device_group.h"
#include "database/sql_session.h"
#include "database/watched_query.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// The device cache: the signed-in account's phones and groups in `cache.dll` beside the executable.
// One object serves the whole client (Global::database()). All SQLite work runs on the connection's
// own thread; callers on the UI thread await the QFutures (co_await with <QCoro/QCoroFuture>).
class AppDatabase : public QObject {
    Q_OBJECT
  public:
    static constexpr int schemaVersion = 3;

    // `cache.dll` in the executable's directory.
    static QString databaseFile();
    // The opening steps: a new file (version 0) gets the schema; every open turns foreign keys on;
    // a file whose tables are not these fails with SqlSchemaError, so that it is created anew.
    static void migration(SqlSession& session);

    explicit AppDatabase(const QString& filePath = databaseFile(), QObject* parent = nullptr);
    ~AppDatabase() override;

    const QString& filePath() const { return connection_.filePath(); }
    const QThread* workerThread() const { return connection_.thread(); }

    // Work that only reads, run on the database thread.
    template <class R>
    QFuture<R> read(std::function<R(SqlSession&)> work) {
        return connection_.submit<R>(std::move(work));
    }

    // Work that writes, run on the database thread in one transaction (all or nothing). Once it is
    // committed, the watched queries reading any of `writes` run again.
    template <class R>
    QFuture<R> write(SqlTables writes, std::function<R(SqlSession&)> work) {
        return connection_.submit<R>(
            [this, writes = std::move(writes), work = std::move(work)](SqlSession& s) -> R {
                if constexpr (std::is_void_v<R>) {
                    inTransaction(s, [&] { work(s); });
                    announceWritten(writes);
                } else {
                    std::optional<R> result;
                    inTransaction(s, [&] { result.emplace(work(s)); });
                    announceWritten(writes);
                    return std::move(*result);
                }
            });
    }

    // One statement; gives the number of changed rows.
    QFuture<qint64> execute(const QString& sql, SqlArgs args, SqlTables writes);
    QFuture<void> batch(SqlBatch batch);

    template <class T>
    QFuture<QList<T>> select(const QString& sql, SqlArgs args, SqlRowMapper<T> map) {
        return read<QList<T>>([sql, args = std::move(args), map = std::move(map)](SqlSession& s) {
            return s.select<T>(sql, args, map);
        });
    }

    // A query re-run after every committed write to one of `reads`; the first run starts at once.
    template <class T>
    std::shared_ptr<WatchedQuery<T>> watch(SqlTables reads, std::function<T(SqlSession&)> query) {
        QPointer<AppDatabase> self(this);
        auto watched = std::make_shared<WatchedQuery<T>>(std::move(reads), [self, query = std::move(query)] {
            if (!self)
                return QtFuture::makeExceptionalFuture<T>(
                    std::make_exception_ptr(std::runtime_error("database closed")));
            return self->read<T>(query);
        });
        watched_ << QPointer<WatchedQueryBase>(watched.get());
        watched->refresh();
        return watched;
    }

    template <class T>
    std::shared_ptr<WatchedQuery<QList<T>>> watchSelect(SqlTables reads, const QString& sql, SqlArgs args,
                                                        SqlRowMapper<T> map) {
        return watch<QList<T>>(std::move(reads), [sql, args = std::move(args), map = std::move(map)](
                                                     SqlSession& s) { return s.select<T>(sql, args, map); });
    }

    // Empties both tables in one transaction.
    QCoro::Task<> clearDevicesData();

  Q_SIGNALS:
    // On the UI thread, after a write to `tables` was committed.
    void tablesWritten(const SqlTables& tables);

  private:
    static void inTransaction(SqlSession& session, const std::function<void()>& body);
    void announceWritten(const SqlTables& tables);
    void refreshWatched(const SqlTables& tables);

    DatabaseConnection connection_;
    QList<QPointer<WatchedQueryBase>> watched_;
};
