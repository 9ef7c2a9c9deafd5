#pragma once

#include "database/cache_tables.h"
#include "database/database_connection.h"
#include "database/device_queries.h"
#include "database/sql_session.h"
#include "database/watched_device_list.h"
#include "database/watched_query.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// The device cache: the signed-in account's phones and groups in `cache.dll` beside the executable.
// One object serves the whole client: the app root opens it and hands it to the holders (DeviceCache). All
// SQLite work runs on the connection's own thread; callers on the UI thread await the QFutures (co_await with
// <QCoro/QCoroFuture>).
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

    // What a synchronisation replaces: one group and its phones when `groupId` is given (and not
    // blank or "all"), otherwise everything; with `withDetail` false only the groups.
    struct SyncRequest {
        std::optional<QString> groupId;
        bool withDetail = true;

        // The group a partial synchronisation is about, none for a full one.
        std::optional<QString> partialGroupId() const;
    };
    // Fetches one of the service's lists; the caller holds the transport and the query parameters.
    using ListFetch = std::function<QCoro::Task<FetchedList>()>;

    // Fetches the groups (and, with detail, the phones) first and then replaces the rows in one
    // transaction, so a failed request leaves the tables as they were. A synchronisation started
    // while another runs waits for it. Records that do not convert or rows that break a constraint
    // fail the synchronisation with that error and change nothing.
    QCoro::Task<DeviceSyncResult> syncDevicesData(SyncRequest request, ListFetch fetchGroups,
                                                  ListFetch fetchPhones);

    QFuture<QList<Device>> getDeviceList(const DeviceListQuery& query);
    // Rerun after every write to `devices`.
    std::shared_ptr<WatchedDeviceList> watchDeviceList(const DeviceListQuery& query);
    // Only the phones of `ids` (none for an empty set), at most `count` when it is 1 or more.
    QFuture<QList<Device>> getOrderedDevices(const QSet<QString>& ids, const DeviceListQuery& query,
                                             std::optional<int> count = std::nullopt);

    QFuture<QList<DeviceGroupInfo>> getDeviceGroupInfoList(const DeviceGroupListQuery& query);
    // Rerun after every write to `devices` or `device_groups`.
    std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> watchDeviceGroupInfoList(
        const DeviceGroupListQuery& query);

    QFuture<void> removeDevices(const QSet<QString>& ids);
    // Writes `sort` 1, 2, 3 ... in list order; rows not in the list keep theirs.
    QFuture<void> saveLocalDevicesOrder(const QList<Device>& devices);
    QFuture<void> saveLocalDeviceGroupsOrder(const QList<DeviceGroup>& groups);
    // The custom order as the service takes it: [{"id": text, "sort": integer}] of every row with a
    // `sort`, groups in stored order and phones by id. The service is only told when there are two
    // or more rows of a kind.
    QFuture<Json> deviceGroupsOrderUpload();
    QFuture<Json> devicesOrderUpload();

    // Every phone, by goods series and then name.
    QFuture<QList<Device>> getUpgradeDeviceList();
    // The same phones under their series id ("" for none), series in first-appearance order.
    QFuture<QList<std::pair<QString, QList<Device>>>> getUpgradeDeviceListGroupBySpuId();

  Q_SIGNALS:
    // On the UI thread, after a write to `tables` was committed.
    void tablesWritten(const SqlTables& tables);

  private:
    static void inTransaction(SqlSession& session, const std::function<void()>& body);
    void announceWritten(const SqlTables& tables);
    void refreshWatched(const SqlTables& tables);

    DatabaseConnection connection_;
    // Completes when the latest synchronisation has ended.
    QFuture<void> lastSync_;
    QList<QPointer<WatchedQueryBase>> watched_;
};
