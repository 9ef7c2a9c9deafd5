/*
 * Exercises the client's SQLite-backed cache of phones and phone groups (AppDatabase, the Device
 * and DeviceGroup records, DeviceCache) through one Qt Test class. Helpers in the anonymous
 * namespace drive QFuture and QCoro work to completion on the test thread, build insert batches,
 * and read rows and counts back. verifySchema opens a closed file with SQLiteCpp, outside the
 * client's own code. Most tests first create a ScopedExecutableDirectory, so the default cache
 * file starts absent in a fresh directory; they cover the schema, JSON conversion, SQLite's column
 * affinity, atomic batches, replacing unusable files, the worker thread and watched queries.
 */
#include "provider/device_cache.h"
#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "database/app_database.h"
#include "database/record_fields.h"
#include "support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QSignalSpy>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using test_support::ScopedExecutableDirectory;

namespace {

// Wraps the future in a coroutine that co_awaits it and hands that task to test_support::runTask,
// which runs it on this thread and returns the coroutine's value.
template <class T>
T await(QFuture<T> future) {
    return test_support::runTask(
        [](QFuture<T> f) -> QCoro::Task<T> { co_return co_await f; }(std::move(future)));
}

// Overload for futures with no value: the wrapping coroutine only awaits and returns nothing.
inline void await(QFuture<void> future) {
    test_support::runTask([](QFuture<void> f) -> QCoro::Task<> { co_await f; }(std::move(future)));
}

// Runs a QCoro task with no result to completion, so tests can use the same await call for it as
// for futures.
inline void await(QCoro::Task<> task) {
    test_support::runTask(std::move(task));
}

// What the awaited future threw, or nothing.
template <class T>
std::optional<std::string> failureOf(QFuture<T> future) {
    // The future is first wrapped in a Task<> that only awaits it, because test_support::failureOf
    // takes a task, not a future.
    return test_support::failureOf([](QFuture<T> f) -> QCoro::Task<> { co_await f; }(std::move(future)));
}

// A phone record as the service sends it, every field present.
Json fullDeviceJson(const std::string& id) {
    // The id is spliced into the raw JSON text between quotes, so it is always a JSON string;
    // callers pass only digits. The record has 46 keys, one per column, a count that
    // fullRecordRoundTrips and textForms rely on.
    return Json::parse(R"({
        "id": ")" + id +
                       R"(", "userId": "501", "authorizedId": 7, "name": "云机-01", "code": "VM0001",
        "groupId": "12", "type": "pad", "skuId": "sku-1", "spuId": "spu-9", "cloudId": "AC123",
        "uphoneId": 3, "accessType": 1, "isAuthorizedOperate": 1, "seconds": 3600,
        "endTime": "2024-05-01 12:00:00", "mark": "备注", "sort": 4, "categoryCode": "std",
        "supplierCode": "baiduyun", "aliasSupplierCode": "bd-a", "orderId": "8800", "orderDetailId": 91,
        "authType": 0, "freezeStatus": 0, "cloudStatus": 1, "uuid": "u-1", "nickName": "小号",
        "cityId": 10, "hasRoot": 0, "now": "2024-04-28 12:00:00", "categoryId": "31", "endDateSort": 2,
        "connect": 1, "icon": "i.png", "channel": "c1", "serial": "s1", "screen": "720x1280",
        "serveIp": "10.0.0.1", "serverUrl": "https://x", "tlrCloudPhoneDisplay": "1", "price": 12.5,
        "isMacro": 1, "isGuardPlan": 0, "isProxy": 1, "isBindIp": 0, "shiftTime": "2024-01-02 03:04:05"})");
}

// Groups go into the batch before phones. Each insert passes the table's column names alongside
// the record's toColumns, so both lists must follow the same field order (checked in
// tablesListTheRecordsFields).
SqlBatch insertBatch(const QList<Device>& devices, const QList<DeviceGroup>& groups = {}) {
    SqlBatch batch;
    for (const DeviceGroup& g : groups)
        batch.insert(DeviceGroups::tableName, DeviceGroups::columnNames(), g.toColumns());
    for (const Device& d : devices) batch.insert(Devices::tableName, Devices::columnNames(), d.toColumns());
    return batch;
}

// Maps every row of the phone table through Devices::map. There is no ORDER BY, so the rows come
// in SQLite's scan order.
QList<Device> allDevices(AppDatabase& db) {
    return await(db.select<Device>(QStringLiteral("SELECT * FROM devices"), {},
                                   [](const SqlRow& r) { return Devices::map(r); }));
}

// Same as allDevices, for the group table through DeviceGroups::map.
QList<DeviceGroup> allGroups(AppDatabase& db) {
    return await(db.select<DeviceGroup>(QStringLiteral("SELECT * FROM device_groups"), {},
                                        [](const SqlRow& r) { return DeviceGroups::map(r); }));
}

// Runs count(*) inside a read on the database's session and dereferences the optional, since
// count(*) always yields exactly one row.
qint64 countRows(AppDatabase& db, const QString& table) {
    return await(db.read<qint64>([table](SqlSession& s) {
        return *s.integerValue(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
    }));
}

// "name type notnull default pk" per column, straight from SQLite, for a file nobody else has open.
QStringList describeTable(SQLite::Database& file, const char* table) {
    QStringList out;
    SQLite::Statement q(file, std::string("PRAGMA table_info(\"") + table + "\")");
    while (q.executeStep()) {
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(q.getColumn(1).getText(), q.getColumn(2).getText())
                   .arg(q.getColumn(3).getInt())
                   .arg(q.getColumn(4).isNull() ? QStringLiteral("-")
                                                : QString::fromUtf8(q.getColumn(4).getText()))
                   .arg(q.getColumn(5).getInt());
    }
    return out;
}

QStringList expectedGroupColumns() {
    // device_groups in declared order: id is the only NOT NULL column and the only key. sort
    // defaults to 0 and status to 1, which absentFieldsReadBack sees when a group is read back.
    return {"id TEXT 1 - 1",
            "name TEXT 0 - 0",
            "sort INTEGER 0 0 0",
            "userId INTEGER 0 - 0",
            "parentId INTEGER 0 - 0",
            "supplierCode TEXT 0 - 0",
            "categoryId INTEGER 0 - 0",
            "isDefault INTEGER 0 - 0",
            "userProducts TEXT 0 - 0",
            "userProductCount INTEGER 0 - 0",
            "createTime TEXT 0 - 0",
            "updateTime TEXT 0 - 0",
            "status INTEGER 0 1 0"};
}

QStringList expectedDeviceColumns() {
    // Only the "name TYPE" pairs are written out; the notnull, default and pk suffixes are
    // appended in the loop below.
    const QStringList declared =
        QStringLiteral(
            "id INTEGER,userId INTEGER,authorizedId INTEGER,name TEXT,code TEXT,groupId TEXT,type TEXT,skuId "
            "TEXT,"
            "spuId TEXT,cloudId TEXT,uphoneId INTEGER,accessType INTEGER,isAuthorizedOperate INTEGER,"
            "seconds INTEGER,endTime TEXT,mark TEXT,sort INTEGER,categoryCode TEXT,supplierCode TEXT,"
            "aliasSupplierCode TEXT,orderId INTEGER,orderDetailId INTEGER,authType INTEGER,freezeStatus "
            "INTEGER,"
            "cloudStatus INTEGER,uuid TEXT,nickName TEXT,cityId INTEGER,hasRoot INTEGER,now TEXT,"
            "categoryId INTEGER,endDateSort INTEGER,connect INTEGER,icon TEXT,channel TEXT,serial TEXT,"
            "screen TEXT,serveIp TEXT,serverUrl TEXT,tlrCloudPhoneDisplay TEXT,price REAL,isMacro INTEGER,"
            "isGuardPlan INTEGER,isProxy INTEGER,isBindIp INTEGER,shiftTime TEXT")
            .split(QLatin1Char(','));
    QStringList out;
    // out is empty only on the first pass, so id alone gets " 1 - 1" (NOT NULL, no default, key)
    // and every later column gets " 0 - 0".
    for (const QString& c : declared)
        out << c + (out.isEmpty() ? QStringLiteral(" 1 - 1") : QStringLiteral(" 0 - 0"));
    return out;
}

// The whole schema of a closed cache file, checked from outside the client's own code.
void verifySchema(const QString& path) {
    // Read-only, so the check cannot change the file it inspects.
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    // The schema version stamped in the file header. unusableFileIsRecreated shows that version 2,
    // or version 3 with other tables, is replaced.
    QCOMPARE(file.execAndGet("PRAGMA user_version").getInt(), 3);
    QCOMPARE(describeTable(file, "device_groups"), expectedGroupColumns());
    QCOMPARE(describeTable(file, "devices"), expectedDeviceColumns());

    SQLite::Statement groupIndexes(file,
                                   "SELECT name, \"unique\", origin FROM pragma_index_list('device_groups')");
    QStringList indexes;
    while (groupIndexes.executeStep())
        indexes << QStringLiteral("%1 %2 %3")
                       .arg(groupIndexes.getColumn(0).getText())
                       .arg(groupIndexes.getColumn(1).getInt())
                       .arg(groupIndexes.getColumn(2).getText());
    indexes.sort();
    QCOMPARE(indexes, QStringList({"idx-grp-name 0 c", "sqlite_autoindex_device_groups_1 1 pk"}));
    // index_xinfo also lists the row id as an auxiliary column. "WHERE key" keeps the key columns
    // only, so exactly one row is expected (name, ascending, NOCASE) and the second executeStep
    // must find none.
    SQLite::Statement indexColumns(
        file, "SELECT name, desc, coll FROM pragma_index_xinfo('idx-grp-name') WHERE key");
    QVERIFY(indexColumns.executeStep());
    QCOMPARE(QString::fromUtf8(indexColumns.getColumn(0).getText()), QStringLiteral("name"));
    QCOMPARE(indexColumns.getColumn(1).getInt(), 0);
    QCOMPARE(QString::fromUtf8(indexColumns.getColumn(2).getText()), QStringLiteral("NOCASE"));
    QVERIFY(!indexColumns.executeStep());
    // `id` is the row id itself, so the phone table needs no index of its own.
    QCOMPARE(file.execAndGet("SELECT count(*) FROM pragma_index_list('devices')").getInt(), 0);
}

}  // namespace

// Failure messages show the records.
char* toString(const Device& d) {
    // QTest uses these overloads to print both sides of a failed QCOMPARE. The string comes from
    // qstrdup because QTest deletes it afterwards.
    return qstrdup(qPrintable(d.toString()));
}
char* toString(const DeviceGroup& g) {
    return qstrdup(qPrintable(g.toString()));
}
char* toString(const DeviceGroupInfoResult& r) {
    return qstrdup(qPrintable(r.toString()));
}

namespace {

// Reads the client's whole log file, or returns an empty string if it cannot be opened.
// unusableFileIsRecreated looks in it for the replacement message.
QString readLog() {
    QFile f(TlrLogs::filePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class DeviceCacheTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // A record stored in a column of another name would be read back empty.
    void tablesListTheRecordsFields() {
        // A field whose name differs from its column would be written and read under different
        // names; this checks that both lists match in the same order.
        QCOMPARE(Devices::columnNames(), record_fields::fieldNames<Device>());
        QCOMPARE(DeviceGroups::columnNames(), record_fields::fieldNames<DeviceGroup>());
    }
    void newFileHasTheSchema() {
        ScopedExecutableDirectory exeDir;
        {
            AppDatabase db;
            // With no path given, the database sits in the directory exeDir provides, under the
            // name cache.dll.
            QCOMPARE(db.filePath(), exeDir.filePath(QStringLiteral("cache.dll")));
            // Nothing touches the disk before the first statement.
            QVERIFY(!QFileInfo::exists(db.filePath()));
            // The clear is the first statement, so the file and its schema are created here. The
            // scope then closes the database before verifySchema opens the file.
            await(db.clearDevicesData());
        }
        verifySchema(exeDir.filePath(QStringLiteral("cache.dll")));
    }

    void reopeningKeepsRows() {
        ScopedExecutableDirectory exeDir;
        const Device phone = Device::fromJson(fullDeviceJson("1024"));
        const DeviceGroup group{
            .id = QStringLiteral("12"), .name = QStringLiteral("默认分组"), .isDefault = 0};
        {
            // The scope ends this connection, so the second AppDatabase below can read back only
            // what reached the file.
            AppDatabase db;
            await(db.batch(insertBatch({phone}, {group})));
        }
        AppDatabase db;
        QCOMPARE(allDevices(db), QList<Device>{phone});
        QCOMPARE(allGroups(db).value(0).name, group.name);
    }

    // What SQLite's column types make of the texts the service sends for numeric ids.
    void storedIdForms_data() {
        // Both id and userId are INTEGER columns. SQLite stores a text that looks like an integer
        // as an integer, so "01024" comes back as "1024". A text such as "u-501" cannot convert
        // and stays text.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("storedIdType");
        QTest::addColumn<QString>("readId");
        QTest::addColumn<QString>("readUserId");
        QTest::newRow("digits") << "1024"
                                << "501"
                                << "integer"
                                << "1024"
                                << "501";
        QTest::newRow("leading zeros are lost") << "01024"
                                                << "0501"
                                                << "integer"
                                                << "1024"
                                                << "501";
        QTest::newRow("non-numeric user stays text") << "7"
                                                     << "u-501"
                                                     << "integer"
                                                     << "7"
                                                     << "u-501";
    }
    void storedIdForms() {
        QFETCH(QString, id);
        QFETCH(QString, userId);
        QFETCH(QString, storedIdType);
        QFETCH(QString, readId);
        QFETCH(QString, readUserId);
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        Json json = Json::object();
        json["id"] = id.toStdString();
        json["userId"] = userId.toStdString();
        await(db.batch(insertBatch({Device::fromJson(json)})));

        // typeof reports the storage class SQLite picked for id. Only id is probed; userId is
        // judged by its read-back text.
        const QString type = await(db.read<QString>([](SqlSession& s) {
            QString t;
            s.forEachRow(QStringLiteral("SELECT typeof(id) FROM devices"), {},
                         [&](const SqlRow& r) { t = *r.text(0); });
            return t;
        }));
        QCOMPARE(type, storedIdType);
        const QList<Device> read = allDevices(db);
        QCOMPARE(read.size(), 1);
        // Ids are held as optional QString, so an integer stored in the file reads back as its
        // decimal text.
        QCOMPARE(read[0].id, std::optional<QString>(readId));
        QCOMPARE(read[0].userId, std::optional<QString>(readUserId));
    }

    // Row after row, a column's text is SQLite's own text form of that row's value, also where one
    // row repeats the previous value or gives it in another kind.
    void textOfEachRowIsItsOwn() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        // Fourteen values, one per row. The same 7 or "云机" appears twice in a row, sometimes as
        // another kind, so a text left over from the previous row would show. Index 5 is the
        // smallest 64-bit integer, index 7 is NULL and index 11 is a null QString.
        const SqlArgs values{qint64(7),
                             QStringLiteral("7"),
                             QStringLiteral("7"),
                             qint64(7),
                             qint64(7),
                             std::numeric_limits<qint64>::min(),
                             2.5,
                             nullptr,
                             QStringLiteral("云机"),
                             QStringLiteral("云机"),
                             qint64(0),
                             QString(),
                             qint64(120),
                             QStringLiteral("120")};
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i) marks << QStringLiteral("(?)");
        // Each bound value becomes a row of the CTE. With three values the SQL reads VALUES
        // (?),(?),(?). CAST(x AS TEXT) supplies SQLite's own text form to compare r.text(0)
        // against.
        const QString sql = QStringLiteral("WITH v(x) AS (VALUES %1) SELECT x, CAST(x AS TEXT) FROM v")
                                .arg(marks.join(QLatin1Char(',')));
        using Pair = std::pair<std::optional<QString>, std::optional<QString>>;
        const QList<Pair> rows = await(db.select<Pair>(sql, values, [](const SqlRow& r) {
            return Pair{r.text(0), r.text(1)};
        }));
        QCOMPARE(rows.size(), values.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].first, rows[i].second);
            // Only the NULL at index 7 reads back as no text. The null QString at index 11 comes
            // back as present text.
            QCOMPARE(rows[i].first.has_value(), i != 7);
        }
        // The extreme value must keep its minus sign and all nineteen digits.
        QCOMPARE(rows[5].first, std::optional<QString>(QStringLiteral("-9223372036854775808")));
    }

    void phoneWithoutIdGetsTheNextId() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        // The second phone has no id. Since id is the row id, SQLite gives the new row one above
        // the largest present: 40 exists, so it gets 41.
        await(db.batch(
            insertBatch({Device{.id = QStringLiteral("40")}, Device{.name = QStringLiteral("新")}})));
        const QList<Device> read = allDevices(db);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[1].id, std::optional<QString>(QStringLiteral("41")));
        QCOMPARE(read[1].name, std::optional<QString>(QStringLiteral("新")));
    }

    void batchIsAllOrNothing_data() {
        // Two ways for the second insert to fail: "5" collides with the first phone's key, and
        // "abc" cannot be stored in the integer row-id column.
        QTest::addColumn<QString>("secondId");
        QTest::newRow("repeated id") << "5";
        QTest::newRow("id that is not an integer") << "abc";
    }
    void batchIsAllOrNothing() {
        QFETCH(QString, secondId);
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        // The group comes first in the batch and so succeeds before the failing phone. Finding it
        // gone proves the whole batch was rolled back, not just the failed statement.
        const auto failure =
            failureOf(db.batch(insertBatch({Device{.id = QStringLiteral("5")}, Device{.id = secondId}},
                                           {DeviceGroup{.id = QStringLiteral("g")}})));
        QVERIFY(failure.has_value());
        QCOMPARE(countRows(db, Devices::tableName), 0);
        QCOMPARE(countRows(db, DeviceGroups::tableName), 0);
        // The connection is still usable after the rollback.
        await(db.batch(insertBatch({Device{.id = QStringLiteral("5")}})));
        QCOMPARE(countRows(db, Devices::tableName), 1);
    }

    void absentFieldsReadBack() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        // The group JSON carries only id and name, so every other field is none.
        const DeviceGroup group = DeviceGroup::fromJson(Json::parse(R"({"id": "3", "name": "g"})"));
        await(db.batch(insertBatch({Device::fromJson(Json::parse(R"({"id": "9"})"))}, {group})));
        const QList<DeviceGroup> groups = allGroups(db);
        QCOMPARE(groups.size(), 1);
        // Absent sort and status take the column defaults 0 and 1. isDefault has no default and
        // reads back as none.
        QCOMPARE(groups[0].sort, std::optional<qint64>(0));
        QCOMPARE(groups[0].status, std::optional<qint64>(1));
        QVERIFY(!groups[0].isDefault);
        const QList<Device> devices = allDevices(db);
        // The phone table declares no defaults, so an absent sort stays none. The record read back
        // therefore equals one holding only the id.
        QVERIFY(!devices.value(0).sort);
        QCOMPARE(devices.value(0), Device{.id = QStringLiteral("9")});
    }

    void fullRecordRoundTrips() {
        const Json json = fullDeviceJson("1024");
        const Device phone = Device::fromJson(json);
        // toJson gives back exactly what fromJson read, key for key. The price stays the double
        // 12.5.
        QCOMPARE(phone.toJson(), json);
        QCOMPARE(phone.toJson().size(), std::size_t(46));
        QCOMPARE(phone.price, std::optional<double>(12.5));

        const Json groupJson = Json::parse(R"({"id": "7", "name": "分组", "sort": 2, "userId": "501",
            "parentId": 0, "supplierCode": "zijieyun", "categoryId": 31, "isDefault": 1, "userProducts": "1,2",
            "userProductCount": 2, "createTime": "2024-01-01 00:00:00", "updateTime": "2024-01-02 00:00:00",
            "status": 1})");
        const DeviceGroup group = DeviceGroup::fromJson(groupJson);
        QCOMPARE(group.toJson(), groupJson);

        // The same records then survive a write and read through SQLite unchanged.
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        await(db.batch(insertBatch({phone}, {group})));
        QCOMPARE(allDevices(db), QList<Device>{phone});
        QCOMPARE(allGroups(db), QList<DeviceGroup>{group});
    }

    void absentKeysAndNullsAreNone() {
        // A JSON null counts as absent, so this record equals the default-constructed Device.
        const Device phone = Device::fromJson(Json::parse(R"({"name": null})"));
        QCOMPARE(phone, Device{});
        const Json written = phone.toJson();
        QStringList keys;
        // toJson writes every field, null when none. The collected key order must equal the
        // table's column order from expectedDeviceColumns.
        for (const auto& [key, value] : written.items()) {
            keys << QString::fromStdString(key);
            QVERIFY2(value.is_null(), key.c_str());
        }
        QStringList tableOrder;
        for (const QString& column : expectedDeviceColumns())
            tableOrder << column.section(QLatin1Char(' '), 0, 0);
        QCOMPARE(keys, tableOrder);
        // Integer-valued prices are numbers too.
        QCOMPARE(Device::fromJson(Json::parse(R"({"price": 3})")).price, std::optional<double>(3.0));
    }

    void wrongKindFails_data() {
        // Each row gives JSON whose value at one key has the wrong kind. Ids must be JSON strings,
        // even for a group. Integer fields reject text, reals (even 2.0) and booleans. price
        // rejects text, and text fields reject numbers. A group without an id fails on "id".
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("numeric phone id") << "device"
                                          << R"({"id": 1024})"
                                          << "id";
        QTest::newRow("text in integer field") << "device"
                                               << R"({"id": "1", "sort": "4"})"
                                               << "sort";
        QTest::newRow("real in integer field") << "device"
                                               << R"({"id": "1", "authType": 2.0})"
                                               << "authType";
        QTest::newRow("boolean in integer field") << "device"
                                                  << R"({"isMacro": true})"
                                                  << "isMacro";
        QTest::newRow("text price") << "device"
                                    << R"({"price": "12.5"})"
                                    << "price";
        QTest::newRow("number in text field") << "device"
                                              << R"({"endTime": 20240501})"
                                              << "endTime";
        QTest::newRow("group without id") << "group"
                                          << R"({"name": "g"})"
                                          << "id";
        QTest::newRow("numeric group id") << "group"
                                          << R"({"id": 7})"
                                          << "id";
        QTest::newRow("group text sort") << "group"
                                         << R"({"id": "7", "sort": "1"})"
                                         << "sort";
    }
    void wrongKindFails() {
        QFETCH(QString, record);
        QFETCH(QString, json);
        QFETCH(QString, key);
        const Json value = Json::parse(json.toStdString());
        // The catch takes only JsonKindError. Any other exception escapes and fails the test, and
        // no exception at all reaches QFAIL.
        try {
            if (record == QLatin1String("device"))
                Device::fromJson(value);
            else
                DeviceGroup::fromJson(value);
            QFAIL("conversion succeeded");
        } catch (const JsonKindError& e) {
            // The error must name the offending key, not just fail.
            QCOMPARE(QString::fromStdString(e.key()), key);
        }
    }

    void equalityAndHash() {
        const Device a = Device::fromJson(fullDeviceJson("1024"));
        Device b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.shiftTime = QStringLiteral("2024-01-02 03:04:06");
        QVERIFY(a != b);
        Device c = a;
        c.shiftTime.reset();
        QVERIFY(a != c);
        // The set is built from a, a copy of a, and b. The two equal records hash alike and merge,
        // leaving two entries.
        QCOMPARE(QSet<Device>({a, Device(a), b}).size(), 2);

        // A sort of 0 and a sort of none must differ both in equality and, up to this point, in
        // nothing else.
        DeviceGroup g{.id = QStringLiteral("1"), .sort = 0};
        DeviceGroup h = g;
        QCOMPARE(qHash(g), qHash(h));
        h.sort.reset();
        QVERIFY(g != h);
    }

    void textForms() {
        const DeviceGroup group{
            .id = QStringLiteral("7"), .name = QStringLiteral("分组"), .sort = 0, .status = 1};
        // Every field is printed in declaration order as "name: value", with null for none.
        QCOMPARE(group.toString(),
                 QStringLiteral("DeviceGroup(id: 7, name: 分组, sort: 0, userId: null, parentId: null, "
                                "supplierCode: null, categoryId: null, isDefault: null, userProducts: null, "
                                "userProductCount: null, createTime: null, updateTime: null, status: 1)"));
        const QString phone = Device::fromJson(fullDeviceJson("1024")).toString();
        QVERIFY2(phone.startsWith(
                     QStringLiteral("Device(id: 1024, userId: 501, authorizedId: 7, name: 云机-01, ")),
                 qPrintable(phone));
        QVERIFY(phone.contains(QStringLiteral(", price: 12.5, isMacro: 1, ")));
        QVERIFY(phone.endsWith(QStringLiteral(", isBindIp: 0, shiftTime: 2024-01-02 03:04:05)")));
        // One ": " per field gives 46, since no value in fullDeviceJson contains ": ".
        QCOMPARE(phone.count(QStringLiteral(": ")), 46);
        QVERIFY(Device{}.toString().startsWith(QStringLiteral("Device(id: null, userId: null, ")));
        const DeviceGroupInfo info{.group = group, .deviceCount = 3};
        QCOMPARE(info.toString(),
                 QStringLiteral("DeviceGroupInfo(group: %1, deviceCount: 3)").arg(group.toString()));
    }

    // Joined and aggregated SELECTs map their rows by column name.
    void rowsMapByName() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        await(db.batch(insertBatch(
            {Device{.id = QStringLiteral("1"), .name = QStringLiteral("a"), .groupId = QStringLiteral("g")},
             Device{.id = QStringLiteral("2"), .groupId = QStringLiteral("g")}},
            {DeviceGroup{.id = QStringLiteral("g"), .name = QStringLiteral("G"), .isDefault = 0}})));
        // The aliased columns "d.id" and "d.name" are read through Devices::map with prefix "d".
        // The joined "g.name" is ignored, so the group's name never lands in the phone's name.
        const QList<Device> prefixed = await(db.select<Device>(
            QStringLiteral("SELECT d.id AS \"d.id\", d.name AS \"d.name\", g.name AS \"g.name\" "
                           "FROM devices d LEFT JOIN device_groups g ON g.id = d.groupId ORDER BY d.id"),
            {}, [](const SqlRow& r) { return Devices::map(r, QStringLiteral("d")); }));
        QCOMPARE(prefixed, QList<Device>({Device{.id = QStringLiteral("1"), .name = QStringLiteral("a")},
                                          Device{.id = QStringLiteral("2")}}));

        // DeviceGroupInfoResult::map reads the aliases grpId, grpName, isDefault and dvsCount.
        // count(d.id) over the left join counts both phones in group g, giving 2.
        const QList<DeviceGroupInfoResult> groups = await(db.select<DeviceGroupInfoResult>(
            QStringLiteral(
                "SELECT g.id AS grpId, g.name AS grpName, g.isDefault AS isDefault, "
                "count(d.id) AS dvsCount FROM device_groups g LEFT JOIN devices d ON d.groupId = g.id "
                "WHERE g.name = ? GROUP BY g.id"),
            {QStringLiteral("G")}, &DeviceGroupInfoResult::map));
        const DeviceGroupInfoResult expected{QStringLiteral("g"), QStringLiteral("G"), 0, 2};
        QCOMPARE(groups, QList<DeviceGroupInfoResult>{expected});

        // Devices::map needs an id column; a SELECT without it fails with a message containing
        // "without id".
        const auto missingId = failureOf(db.select<Device>(QStringLiteral("SELECT name FROM devices"), {},
                                                           [](const SqlRow& r) { return Devices::map(r); }));
        QVERIFY(missingId && missingId->find("without id") != std::string::npos);
    }

    void clearEmptiesBothTables() {
        ScopedExecutableDirectory exeDir;
        // unowned() hands back the same AppDatabase on every call, and it uses the default cache
        // path.
        AppDatabase& db = DeviceCache::unowned();
        QCOMPARE(&DeviceCache::unowned(), &db);
        QCOMPARE(db.filePath(), exeDir.filePath(QStringLiteral("cache.dll")));
        await(db.batch(insertBatch({Device{.id = QStringLiteral("1")}, Device{.id = QStringLiteral("2")}},
                                   {DeviceGroup{.id = QStringLiteral("g")}})));
        QCOMPARE(countRows(db, Devices::tableName), 2);
        await(db.clearDevicesData());
        QCOMPARE(countRows(db, Devices::tableName), 0);
        QCOMPARE(countRows(db, DeviceGroups::tableName), 0);
    }

    // A start after a run that ended signed out finds the cache empty; the file is then not written at
    // all (SQLite counts every committed write in the file's header).
    void clearingAnEmptyCacheLeavesTheFileAsItIs() {
        ScopedExecutableDirectory exeDir;
        const QString path = exeDir.filePath(QStringLiteral("cache.dll"));
        // The file's raw bytes, or empty if it cannot be read.
        auto bytesOf = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        {
            AppDatabase db(path);
            // The first clear creates the file with its schema, so there are bytes to compare.
            await(db.clearDevicesData());
        }
        const QByteArray before = bytesOf();
        QVERIFY(!before.isEmpty());
        {
            AppDatabase db(path);
            await(db.clearDevicesData());
        }
        // Clearing tables that are already empty must not commit anything, so every byte, the
        // header included, stays the same.
        QCOMPARE(bytesOf(), before);
        {
            AppDatabase db(path);
            // With a row present, the clear does write and empties the table.
            await(db.batch(insertBatch({Device{.id = QStringLiteral("1")}})));
            await(db.clearDevicesData());
            QCOMPARE(countRows(db, Devices::tableName), 0);
        }
    }

    void unusableFileIsRecreated_data() {
        // Four kinds of unusable file: not SQLite at all, an unparsable schema, a devices table
        // with other columns at version 3, and the same table at version 2.
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("damaged schema") << "malformed";
        QTest::newRow("other tables at version 3") << "foreign";
        QTest::newRow("unknown version") << "version";
    }
    void unusableFileIsRecreated() {
        QFETCH(QString, kind);
        ScopedExecutableDirectory exeDir;
        const QString path = exeDir.filePath(QStringLiteral("cache.dll"));
        if (kind == QLatin1String("garbage")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Writes 200 copies of a 36-byte block that is not an SQLite file. The explicit size
            // keeps the embedded zero byte from cutting the block short.
            f.write(QByteArray("MZ\x90\x00 this is a program, not a cache", 36).repeated(200));
        } else {
            // The other kinds start from a real SQLite file with a devices table whose columns
            // differ from the client's.
            SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            file.exec("CREATE TABLE devices (id TEXT, label TEXT)");
            if (kind == QLatin1String("malformed")) {
                // writable_schema lets the stored CREATE statement be replaced with an
                // unterminated one, so SQLite cannot parse the schema.
                file.exec("PRAGMA writable_schema = ON");
                file.exec(
                    "UPDATE sqlite_master SET sql = 'CREATE TABLE devices (id TEXT,' WHERE name = 'devices'");
            } else {
                file.exec(kind == QLatin1String("foreign") ? "PRAGMA user_version = 3"
                                                           : "PRAGMA user_version = 2");
            }
        }
        {
            // The client must replace the file, then write and count a row in it.
            AppDatabase db(path);
            await(db.batch(insertBatch({Device{.id = QStringLiteral("1")}})));
            QCOMPARE(countRows(db, Devices::tableName), 1);
        }
        // The replaced file must carry the full current schema, and the log must record the
        // replacement.
        verifySchema(path);
        QVERIFY2(readLog().contains(QStringLiteral("cache.dll is not a usable cache and is created anew")),
                 qPrintable(readLog()));
    }

    void fileThatCannotBeOpenedIsTriedAgain() {
        ScopedExecutableDirectory exeDir;
        const QString dir = exeDir.filePath(QStringLiteral("later"));
        // The "later" directory does not exist yet, so the file cannot be created and the first
        // statement fails.
        AppDatabase db(dir + QStringLiteral("/cache.dll"));
        QVERIFY(test_support::failureOf(db.clearDevicesData()).has_value());
        QVERIFY(QDir().mkpath(dir));
        // After the directory is made, the same object opens the file, so a failed open is tried
        // again rather than kept.
        await(db.clearDevicesData());
        QVERIFY(QFileInfo::exists(db.filePath()));
    }

    void statementsRunOnTheDatabaseThread() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        QThread* const ui = QThread::currentThread();
        // The same callable serves for read and write, and reports the thread it ran on.
        auto where = [](SqlSession& s) {
            s.execute(QStringLiteral("SELECT count(*) FROM devices"));
            return QThread::currentThread();
        };
        QThread* readThread = await(db.read<QThread*>(where));
        // A write names the tables it changes; watched queries on those tables re-run after it
        // commits.
        QThread* writeThread = await(db.write<QThread*>({Devices::tableName}, where));
        QVERIFY(readThread != ui);
        QCOMPARE(readThread, db.workerThread());
        // Reads and writes share one worker thread, not the UI thread.
        QCOMPARE(writeThread, readThread);

        // Watched results come back to the UI thread.
        auto watched = db.watch<QThread*>({Devices::tableName}, where);
        QThread* deliveredOn = nullptr;
        connect(watched.get(), &WatchedQueryBase::updated, this,
                [&] { deliveredOn = QThread::currentThread(); });
        QTRY_VERIFY_WITH_TIMEOUT(deliveredOn != nullptr, 10000);
        QCOMPARE(deliveredOn, ui);
        QCOMPARE(*watched->value(), db.workerThread());
    }

    void uiLoopRunsDuringLargeBatch() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        await(db.clearDevicesData());
        QList<Device> devices;
        // Ten thousand full records, large enough that the batch takes a while.
        for (int i = 1; i <= 10000; ++i) {
            Device d = Device::fromJson(fullDeviceJson(std::to_string(i)));
            devices << d;
        }
        // batch returns a future at once. A zero-interval timer fires each time the event loop
        // turns while await waits, and counts only the turns before the batch finished. At least
        // one turn proves the UI loop kept running.
        QFuture<void> running = db.batch(insertBatch(devices));
        int ticksWhileRunning = 0;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (!running.isFinished()) ++ticksWhileRunning;
        });
        ticker.start();
        await(running);
        ticker.stop();
        QVERIFY(ticksWhileRunning > 0);
        QCOMPARE(countRows(db, Devices::tableName), 10000);
    }

    void watchedQueriesFollowCommittedWrites() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        // Builds a count query for the given table. The table the watch listens to and the table
        // it counts are passed separately.
        auto countOf = [](const QString& table) {
            return [table](SqlSession& s) {
                return *s.integerValue(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
            };
        };
        // Each watch lists the tables whose committed writes re-run it.
        auto phones = db.watch<qint64>({Devices::tableName}, countOf(Devices::tableName));
        auto groups = db.watch<qint64>({DeviceGroups::tableName}, countOf(DeviceGroups::tableName));
        QSignalSpy phoneRuns(phones.get(), &WatchedQueryBase::updated);
        QSignalSpy groupRuns(groups.get(), &WatchedQueryBase::updated);
        // Each watch runs once on creation, before any write.
        QVERIFY(phoneRuns.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(groupRuns.size(), 1, 10000);
        QCOMPARE(*phones->value(), qint64(0));

        // Inserting into devices re-runs only the phone watch, bringing it to two runs.
        await(db.batch(insertBatch({Device{.id = QStringLiteral("1")}, Device{.id = QStringLiteral("2")}})));
        QTRY_COMPARE_WITH_TIMEOUT(phoneRuns.size(), 2, 10000);
        QCOMPARE(phones->result(), qint64(2));

        // A write that rolled back changed nothing and re-runs nothing. Any re-run would have been
        // queued ahead of this read, so once the read is back the counts are final.
        QVERIFY(failureOf(db.batch(insertBatch(
                              {Device{.id = QStringLiteral("3")}, Device{.id = QStringLiteral("1")}})))
                    .has_value());
        // Any re-run would be queued before this read, and processEvents then delivers queued
        // signals, so the counts below are final.
        countRows(db, Devices::tableName);
        QCoreApplication::processEvents();
        QCOMPARE(phoneRuns.size(), 2);
        QCOMPARE(groupRuns.size(), 1);

        // Clearing both tables re-runs both watches.
        await(db.clearDevicesData());
        QTRY_COMPARE_WITH_TIMEOUT(phoneRuns.size(), 3, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(groupRuns.size(), 2, 10000);
        QCOMPARE(phones->result(), qint64(0));

        // Several writes in a row end with a result that reflects the last of them.
        for (int i = 10; i < 15; ++i) await(db.batch(insertBatch({Device{.id = QString::number(i)}})));
        QTRY_COMPARE_WITH_TIMEOUT(phones->result(), qint64(5), 10000);

        // Watches devices but counts a missing table. It still emits updated, then reports the
        // error, and result() rethrows it.
        auto broken = db.watch<qint64>({Devices::tableName}, countOf(QStringLiteral("no_such_table")));
        QSignalSpy brokenRuns(broken.get(), &WatchedQueryBase::updated);
        QVERIFY(brokenRuns.wait(10000));
        QVERIFY(broken->error());
        QVERIFY_THROWS_EXCEPTION(std::exception, broken->result());
    }
};

QTEST_MAIN(DeviceCacheTest)
#include "device_cache_test.moc"
