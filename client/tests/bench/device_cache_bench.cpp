// Filling the device cache with a whole account's phones in one batch and reading them back, at the
// sizes big accounts reach. Each figure is the median of several rounds on a fresh, emptied file.
#include "commons/network/model/devices_list_response.h"
#include "commons/network/request/utils/endpoint_routine.h"
#include "database/app_database.h"
#include "support/test_client.h"
#include "support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QSignalSpy>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#ifdef TLR_BENCH_SIMDJSON
#include <simdjson.h>
#endif

namespace {

// Each overload turns a future or task into a plain value by handing a coroutine to
// test_support::runTask, so the synchronous benchmark steps below can wait on the cache's
// asynchronous calls in sequence.
template <class T>
T await(QFuture<T> future) {
    // The lambda takes the future by value, so the coroutine frame owns it for as long as the task
    // runs.
    return test_support::runTask(
        [](QFuture<T> f) -> QCoro::Task<T> { co_return co_await f; }(std::move(future)));
}

void await(QFuture<void> future) {
    test_support::runTask([](QFuture<void> f) -> QCoro::Task<> { co_await f; }(std::move(future)));
}

// Used for the cache's calls that hand back a task with no value, such as syncDevicesData.
void await(QCoro::Task<> task) {
    test_support::runTask(std::move(task));
}

// One phone as the phone list answer carries it, with every field filled; values derived from `id`
// keep rows distinct, and the explicit nulls exercise the baseline's and the cache's null
// handling.
Json phoneJson(int id) {
    return Json{{"id", std::to_string(id)},
                {"userId", "501"},
                {"authorizedId", nullptr},
                {"name", "云机-" + std::to_string(id)},
                {"code", "VM" + std::to_string(100000 + id)},
                {"groupId", std::to_string(id % 40)},
                {"type", "pad"},
                {"skuId", "sku-3"},
                {"spuId", "spu-" + std::to_string(id % 5)},
                {"cloudId", "AC" + std::to_string(900000 + id)},
                {"uphoneId", id},
                {"accessType", 1},
                {"isAuthorizedOperate", 1},
                {"seconds", 86400},
                {"endTime", "2024-05-01 12:00:00"},
                {"mark", nullptr},
                {"sort", id},
                {"categoryCode", "std"},
                {"supplierCode", "baiduyun"},
                {"aliasSupplierCode", "bd-a"},
                {"orderId", std::to_string(880000 + id)},
                {"orderDetailId", id},
                {"authType", 0},
                {"freezeStatus", 0},
                {"cloudStatus", 1},
                {"uuid", "5f0c7a3e-0000-4000-8000-" + std::to_string(100000000000 + id)},
                {"nickName", nullptr},
                {"cityId", 10},
                {"hasRoot", 0},
                {"now", "2024-04-28 12:00:00"},
                {"categoryId", "31"},
                {"endDateSort", 2},
                {"connect", 1},
                {"icon", "https://files.example/icons/pad.png"},
                {"channel", "c1"},
                {"serial", "s1"},
                {"screen", "720x1280"},
                {"serveIp", "10.0.0.1"},
                {"serverUrl", "https://edge.example/phone"},
                {"tlrCloudPhoneDisplay", "1"},
                {"price", 19.9},
                {"isMacro", 0},
                {"isGuardPlan", 0},
                {"isProxy", 0},
                {"isBindIp", 0},
                {"shiftTime", nullptr}};
}

// Processor time of the whole process (both threads) in ms: on a busy machine wall time mostly
// measures the neighbours.
double cpuMs() {
    // User and system time are summed, seconds to ms and microseconds to ms: 1 s user, 0.5 s
    // system and 250,000 µs in total give 1500 + 250 = 1750 ms.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Wall time and processor time of one phase.
class Phase {
  public:
    // Call start before stop; each start/stop pair appends one wall sample and one processor
    // sample, so after five rounds both lists hold five values.
    void start() {
        clock_.start();
        cpu_ = cpuMs();
    }
    void stop() {
        // nsecsElapsed divided by 1e6 keeps fractions of a millisecond, which elapsed() would
        // round away.
        wall << clock_.nsecsElapsed() / 1e6;
        cpu << cpuMs() - cpu_;
    }
    QList<double> wall, cpu;

  private:
    QElapsedTimer clock_;
    double cpu_ = 0;
};

// Takes its list by value so sorting does not reorder the phase's samples; it needs at least one
// value, and with an even count it picks the upper of the two middle values (4 values give index
// 2).
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The same steps done plainly, as the yardstick: nlohmann parse, one prepared 46-column insert in one
// transaction binding straight from the parsed values, and a SELECT * that reads every column.
class PlainBaseline {
  public:
    // The table is created from the cache's own statement, so both sides store the same columns.
    explicit PlainBaseline(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db_);
        exec(Devices::createStatement().toStdString());
        QStringList marks;
        // One placeholder per column: with 46 column names the statement becomes VALUES (?,?,…)
        // with 46 marks.
        for (qsizetype i = 0; i < Devices::columnNames().size(); ++i) marks << QStringLiteral("?");
        // VALUES without a column list is positional, so the binding order in keys_ must match the
        // column order that createStatement declares.
        const std::string sql =
            QStringLiteral("INSERT INTO devices VALUES (%1)").arg(marks.join(QLatin1Char(','))).toStdString();
        // Prepared once here and reused for every row and every call, so each replace pays only
        // for binding and stepping.
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT * FROM devices", -1, &select_, nullptr);
        // keys_ holds the JSON field name for each column in the same order as the placeholders,
        // so key i binds at position i + 1.
        for (const QString& name : Devices::columnNames()) keys_.push_back(name.toStdString());
    }
    ~PlainBaseline() {
        sqlite3_finalize(insert_);
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }

    // Parses the whole list, then deletes and reinserts every row inside one transaction; a
    // failure of any step is not checked, so a wrong result shows up only in read's count.
    void replace(const std::string& text) {
        const nlohmann::json list = nlohmann::json::parse(text);
        exec("BEGIN");
        // Deleting inside the same transaction means a reader never sees the table half emptied
        // and half refilled.
        exec("DELETE FROM devices");
        for (const nlohmann::json& phone : list) {
            for (std::size_t i = 0; i < keys_.size(); ++i) {
                const auto it = phone.find(keys_[i]);
                const int at = int(i) + 1;
                // A missing key and a JSON null both store NULL.
                if (it == phone.end() || it->is_null()) {
                    sqlite3_bind_null(insert_, at);
                } else if (it->is_string()) {
                    const std::string& v = it->get_ref<const std::string&>();
                    // SQLITE_STATIC avoids a copy: the string lives in `list`, which outlives the
                    // step that uses it.
                    sqlite3_bind_text(insert_, at, v.data(), int(v.size()), SQLITE_STATIC);
                } else if (it->is_number_integer()) {
                    sqlite3_bind_int64(insert_, at, it->get<qint64>());
                } else {
                    // Anything that is neither null, string nor integer is stored as a double, as
                    // the phone's price is.
                    sqlite3_bind_double(insert_, at, it->get<double>());
                }
            }
            sqlite3_step(insert_);
            // Reset readies the statement for the next row; every column is bound again each row,
            // so no value from the previous row is carried over.
            sqlite3_reset(insert_);
        }
        // A single COMMIT makes the whole replace one transaction, which is what the cache's batch
        // is compared against.
        exec("COMMIT");
    }

    // Reads every value of every row; gives the row count.
    int read() {
        int rows = 0;
        std::size_t bytes = 0;
        // Every column of every row is read in its stored type, so the baseline pays for the same
        // value access as the cache's mapping.
        while (sqlite3_step(select_) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < sqlite3_column_count(select_); ++i) {
                switch (sqlite3_column_type(select_, i)) {
                    case SQLITE_INTEGER:
                        // Folding each value into `bytes` gives the loop a result that is used, so
                        // the reads cannot be skipped as dead work.
                        bytes += std::size_t(sqlite3_column_int64(select_, i) & 1);
                        break;
                    case SQLITE_FLOAT:
                        bytes += std::size_t(sqlite3_column_double(select_, i) > 0);
                        break;
                    case SQLITE_TEXT:
                        // Text is copied into a std::string as a mapping into records would copy
                        // it.
                        bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(select_, i)),
                                             std::size_t(sqlite3_column_bytes(select_, i)))
                                     .size();
                        break;
                    default:
                        break;
                }
            }
        }
        // Resetting lets the next call start again from the first row.
        sqlite3_reset(select_);
        // Gives -1 when nothing was read, for example on an empty table, so the callers'
        // comparison against the phone count fails instead of passing on zero rows.
        return bytes > 0 ? rows : -1;
    }

  private:
    void exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    std::vector<std::string> keys_;
};

// Wraps an already fetched list as a task, for syncs that must skip fetching and parsing.
QCoro::Task<FetchedList> ready(FetchedList list) {
    co_return list;
}

// Takes the text by pointer so it is not copied into the coroutine frame; the text must outlive
// the task, which holds here because the callers run the task to the end while the string is in
// scope.
QCoro::Task<FetchedList> parsed(const std::string* text) {
    co_return FetchedList{true, Json::parse(*text)};
}

// The phone answer as the synchronisation takes it: parsed and read straight into the cache's records.
QCoro::Task<FetchedList> parsedPhones(const std::string* text) {
    const Json list = Json::parse(*text);
    // The parsed list goes into `phones` and `records` is left empty, so the sync receives ready
    // records rather than JSON.
    FetchedList out{true, std::nullopt, QList<ListedPhone>()};
    // Reserving the full count avoids repeated growth for 20,000 records.
    out.phones->reserve(qsizetype(list.size()));
    for (const Json& phone : list) out.phones->push_back(ListedPhone::fromJson(phone));
    co_return out;
}

// The account's phone list as the service stand-in sends it over loopback.
QCoro::Task<FetchedList> fetchedOverLoopback(const char* path) {
    // The request goes through the client's own transport, so transport, decompression and parsing
    // are inside the measured time.
    const Json answer = co_await Http::_instance().get(endpoint_routine::url(path));
    // An answer that is not an object counts as a failed fetch and carries no list.
    if (!answer.is_object()) {
        qWarning() << path << "answered" << json_kind::kindName(answer);
        co_return FetchedList{false, std::nullopt};
    }
    // Succeeds only when the answer's code equals 200; a missing code compares a null Json and so
    // fails, and the list is whatever "data" holds.
    co_return FetchedList{answer.value("code", Json()) == 200, answer.value("data", Json())};
}

QString figure(const Phase& p) {
    // One decimal for each median: wall 12.34 and processor 20.06 print as "12.3 ms (cpu 20.1
    // ms)".
    return QStringLiteral("%1 ms (cpu %2 ms)").arg(median(p.wall), 0, 'f', 1).arg(median(p.cpu), 0, 'f', 1);
}

}  // namespace

class DeviceCacheBench : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Two account sizes; the other benchmarks except syncOverLoopback reuse these rows through
    // their own _data functions.
    void fillAndRead_data() {
        QTest::addColumn<int>("phones");
        QTest::newRow("5000 phones") << 5000;
        QTest::newRow("20000 phones") << 20000;
    }
    void fillAndRead() {
        QFETCH(int, phones);
        constexpr int kRounds = 5;
        test_support::ScopedExecutableDirectory exeDir;
        AppDatabase db;
        // Emptied once before the answer is built, and again at the start of every round below.
        await(db.clearDevicesData());

        QList<Json> answer;
        // The answer is built once outside the rounds, so building the JSON is never timed.
        for (int i = 1; i <= phones; ++i) answer << phoneJson(i);

        Phase convert, build, insert, read;
        for (int round = 0; round < kRounds; ++round) {
            await(db.clearDevicesData());
            convert.start();
            // Each round converts the same JSON afresh, so conversion is timed on every round
            // rather than served from an earlier one.
            QList<Device> devices;
            devices.reserve(phones);
            for (const Json& j : answer) devices << Device::fromJson(j);
            convert.stop();

            build.start();
            SqlBatch batch;
            // The batch only collects the inserts; nothing touches the file until db.batch runs
            // it.
            for (const Device& d : devices)
                batch.insert(Devices::tableName, Devices::columnNames(), d.toColumns());
            build.stop();

            insert.start();
            await(db.batch(std::move(batch)));
            insert.stop();

            read.start();
            const QList<Device> back =
                await(db.select<Device>(QStringLiteral("SELECT * FROM devices"), {},
                                        [](const SqlRow& r) { return Devices::map(r); }));
            read.stop();
            // Both the count and the last record are compared, so a round that dropped rows or
            // mapped a field differently fails rather than being timed.
            QCOMPARE(back.size(), phones);
            QCOMPARE(back.last(), devices.last());
        }
        qInfo().noquote() << QStringLiteral(
                                 "%1 phones, median of %2 rounds: fromJson %3; batch build %4; "
                                 "insert in one transaction %5; read back and map %6")
                                 .arg(phones)
                                 .arg(kRounds)
                                 .arg(figure(convert), figure(build), figure(insert), figure(read));
        // The reported result is the sum of the insert and read medians; conversion and batch
        // building are printed but not included.
        const double total = median(insert.wall) + median(read.wall);
        QTest::setBenchmarkResult(total, QTest::WalltimeMilliseconds);
    }

    // A whole synchronisation (answer text parsed, rows replaced, the watched list read again) and
    // a read of every phone, each against the plain baseline in the same run.
    void syncAgainstPlain_data() { fillAndRead_data(); }
    void syncAgainstPlain() {
        QFETCH(int, phones);
        constexpr int kRounds = 5;
        test_support::ScopedExecutableDirectory exeDir;
        Json answer = Json::array();
        for (int i = 1; i <= phones; ++i) answer.push_back(phoneJson(i));
        const std::string text = answer.dump();
        const std::string noGroups = "[]";

        PlainBaseline plain(exeDir.filePath(QStringLiteral("plain.db")));
        AppDatabase db;
        await(db.clearDevicesData());
        // The watched list stands for a screen showing every phone; the sync counts as finished
        // only once that list has been read again.
        auto watched = db.watchDeviceList({.groupId = QStringLiteral("all")});
        QSignalSpy runs(watched.get(), &WatchedDeviceList::updated);
        // Waits for the watched list's first update before timing, so its opening read does not
        // count as the first round's sync.
        QVERIFY(runs.wait(10000));

        Phase plainSync, cacheSync, plainRead, cacheRead;
        for (int round = 0; round < kRounds; ++round) {
            plainSync.start();
            // The baseline replace is followed by a full read so its sync includes reading the
            // list back, as the cache's sync includes the watched list's re-read.
            plain.replace(text);
            QCOMPARE(plain.read(), phones);
            plainSync.stop();

            // The count before the sync makes the wait below need a new update after this sync,
            // not one left over from the round before.
            const qsizetype before = runs.size();
            cacheSync.start();
            // Groups come from the empty list text and phones from parsedPhones, so parsing the
            // answer text is inside the cache's timed sync.
            test_support::runTask(db.syncDevicesData(
                {}, [&] { return parsed(&noGroups); }, [&] { return parsedPhones(&text); }));
            // The update count alone is not enough: the watched list must also hold every phone,
            // since an update can arrive before the rows are all written.
            QTRY_VERIFY_WITH_TIMEOUT(runs.size() > before && watched->value()->size() == phones, 60000);
            cacheSync.stop();

            plainRead.start();
            QCOMPARE(plain.read(), phones);
            plainRead.stop();

            // The same statement as the baseline's, so only the reading and mapping differ.
            cacheRead.start();
            const QList<Device> back =
                await(db.select<Device>(QStringLiteral("SELECT * FROM devices"), {},
                                        [](const SqlRow& r) { return Devices::map(r); }));
            cacheRead.stop();
            QCOMPARE(back.size(), phones);
        }
        // Ratios above 1 mean the cache is slower: cache 150 ms against baseline 100 ms prints
        // 1.50x.
        auto ratio = [](const Phase& cache, const Phase& base) {
            return QStringLiteral("%1x wall, %2x cpu")
                .arg(median(cache.wall) / median(base.wall), 0, 'f', 2)
                .arg(median(cache.cpu) / median(base.cpu), 0, 'f', 2);
        };
        qInfo().noquote() << QStringLiteral(
                                 "%1 phones, median of %2 rounds: sync %3 vs plain %4 (%5); "
                                 "read and map %6 vs plain read %7 (%8)")
                                 .arg(phones)
                                 .arg(kRounds)
                                 .arg(figure(cacheSync), figure(plainSync), ratio(cacheSync, plainSync),
                                      figure(cacheRead), figure(plainRead), ratio(cacheRead, plainRead));
        QTest::setBenchmarkResult(median(cacheSync.wall), QTest::WalltimeMilliseconds);
    }

    // How much of a synchronisation the parse of the answer text is, and what other parsers take for
    // the same text. Each parser's figure is text to a tree (or tape) of every value; the "walked"
    // figures also touch every value once, as the conversion into rows has to.
    void parseFloor_data() { fillAndRead_data(); }
    void parseFloor() {
        QFETCH(int, phones);
        constexpr int kRounds = 7;
        test_support::ScopedExecutableDirectory exeDir;
        Json answer = Json::array();
        for (int i = 1; i <= phones; ++i) answer.push_back(phoneJson(i));
        const std::string text = answer.dump();
        const QByteArray bytes = QByteArray::fromStdString(text);
        const std::string noGroups = "[]";

        PlainBaseline plain(exeDir.filePath(QStringLiteral("plain.db")));
        AppDatabase db;
        await(db.clearDevicesData());
        auto watched = db.watchDeviceList({.groupId = QStringLiteral("all")});
        QSignalSpy runs(watched.get(), &WatchedDeviceList::updated);
        QVERIFY(runs.wait(10000));

        // Built once outside the rounds, so the records phase times only the reading of the
        // envelope into phone records.
        const Json envelope = {{"msg", "ok"}, {"code", 200}, {"data", answer}};
        Phase ordered, plainParse, qtParse, qtWalked, plainSync, cacheSync, records, backToJson;
#ifdef TLR_BENCH_SIMDJSON
        Phase simdParse, simdWalked;
        simdjson::dom::parser simd;
#endif
        // Every parser's result adds to `touched`, and the check after the rounds uses it, so no
        // parse can be dropped as unused.
        std::size_t touched = 0;
        for (int round = 0; round < kRounds; ++round) {
            ordered.start();
            // Json::parse is the order-keeping parse the client uses; the figure below calls it
            // parsing "as the client does".
            touched += Json::parse(text).size();
            ordered.stop();

            plainParse.start();
            touched += nlohmann::json::parse(text).size();
            plainParse.stop();

            // The phone list answer read into its records and those written out again as a list.
            records.start();
            // The envelope is read as the service answer type, so this times record reading apart
            // from parsing text.
            const DevicesListResponse response = DevicesListResponse::fromJson(envelope);
            records.stop();
            backToJson.start();
            Json list = Json::array();
            for (const DeviceData& phone : *response.data) list.push_back(phone.toJson());
            backToJson.stop();
            touched += list.size();

            qtParse.start();
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            qtParse.stop();
            qtWalked.start();
            // Walks every field once and counts string lengths, as a conversion into rows would
            // have to touch them.
            for (const QJsonValue& phone : document.array()) {
                const QJsonObject object = phone.toObject();
                for (auto it = object.begin(); it != object.end(); ++it)
                    touched += it->isString() ? std::size_t(it->toString().size()) : 1;
            }
            qtWalked.stop();

#ifdef TLR_BENCH_SIMDJSON
            simdParse.start();
            simdjson::dom::element root = simd.parse(text);
            simdParse.stop();
            simdWalked.start();
            // The simdjson figures exist only when the build defines the switch; the walk mirrors
            // the Qt walk above.
            for (simdjson::dom::object phone : root.get_array()) {
                for (auto field : phone)
                    touched += field.value.is_string() ? std::string_view(field.value).size() : 1;
            }
            simdWalked.stop();
#endif

            plainSync.start();
            plain.replace(text);
            QCOMPARE(plain.read(), phones);
            plainSync.stop();

            const qsizetype before = runs.size();
            cacheSync.start();
            // The cache's sync runs on the same text as the baseline, so the shares printed below
            // compare the parse's part of two syncs of equal work.
            test_support::runTask(db.syncDevicesData(
                {}, [&] { return parsed(&noGroups); }, [&] { return parsedPhones(&text); }));
            QTRY_VERIFY_WITH_TIMEOUT(runs.size() > before && watched->value()->size() == phones, 60000);
            cacheSync.stop();
        }
        QVERIFY(touched > 0);
        // The share of processor time a parse takes of a whole sync: 30 ms out of 120 ms prints
        // "25%".
        auto share = [](const Phase& part, const Phase& whole) {
            return QStringLiteral("%1%").arg(100 * median(part.cpu) / median(whole.cpu), 0, 'f', 0);
        };
        QString other = QStringLiteral(
                            "answer read into phone records %1, those written back as a list %2; "
                            "QJsonDocument %3, its values walked +%4")
                            .arg(figure(records), figure(backToJson), figure(qtParse), figure(qtWalked));
#ifdef TLR_BENCH_SIMDJSON
        other += QStringLiteral("; simdjson DOM %1, its values walked +%2")
                     .arg(figure(simdParse), figure(simdWalked));
#endif
        qInfo().noquote()
            << QStringLiteral(
                   "%1 phones, median of %2 rounds: parse as the client does (order-keeping) %3 "
                   "= %4 of the cache's sync %5; plain nlohmann parse %6 = %7 of the plain sync %8; %9")
                   .arg(phones)
                   .arg(kRounds)
                   .arg(figure(ordered), share(ordered, cacheSync), figure(cacheSync), figure(plainParse),
                        share(plainParse, plainSync), figure(plainSync), other);
        // The reported result is the client parser's median alone.
        QTest::setBenchmarkResult(median(ordered.wall), QTest::WalltimeMilliseconds);
    }

    // A whole synchronisation with the lists fetched from the service stand-in over loopback (its
    // answer built, compressed, sent, received and parsed by the transport), against the same
    // synchronisation handed the parsed list directly. Processor time here includes the stand-in's
    // own threads: it compresses the answer at its encoder's highest setting, which dominates.
    // Not 20,000: the stand-in's answer of that size compresses by more than the transport's
    // decompression check allows, so the list arrives empty.
    void syncOverLoopback_data() {
        QTest::addColumn<int>("phones");
        QTest::newRow("5000 phones") << 5000;
    }
    void syncOverLoopback() {
        QFETCH(int, phones);
        constexpr int kRounds = 3;
        constexpr auto kWatchdog = std::chrono::minutes(3);
        test_client::Account service;
        // Compressed answers make the transport decompress on every fetch, which the timed figures
        // include.
        service.server.setCompressAnswers(true);
        service.server.state().addManyPhones(std::size_t(phones));
        // Signing in first so the fetches below are answered for this account.
        service.signIn();
        test_support::ScopedExecutableDirectory exeDir;

        Phase fetch;
        Json list;
        for (int round = 0; round < kRounds; ++round) {
            fetch.start();
            // The fetch is timed alone first, and the last round's list is kept to hand to the
            // sync later.
            const FetchedList fetched =
                test_support::runTask(fetchedOverLoopback("/api/userProduct/rewShiftList"), kWatchdog);
            fetch.stop();
            QVERIFY(fetched.succeeded);
            list = *fetched.records;
        }
        const int total = int(list.size());
        // The fetched total, not `phones`, is used from here on, since the check allows the list
        // to hold more than the phones added.
        QVERIFY(total >= phones);

        AppDatabase db;
        await(db.clearDevicesData());
        auto watched = db.watchDeviceList({.groupId = QStringLiteral("all")});
        QSignalSpy runs(watched.get(), &WatchedDeviceList::updated);
        // Timing starts only after the watched list's first update, as in syncAgainstPlain.
        QVERIFY(runs.wait(10000));
        Phase overLoopback, handed;
        for (int round = 0; round < kRounds; ++round) {
            qsizetype before = runs.size();
            overLoopback.start();
            // Both lists are fetched over loopback inside the timed sync; kWatchdog bounds how
            // long runTask waits for it.
            test_support::runTask(db.syncDevicesData(
                                      {}, [] { return fetchedOverLoopback("/api/mobileGroup/list"); },
                                      [] { return fetchedOverLoopback("/api/userProduct/rewShiftList"); }),
                                  kWatchdog);
            QTRY_VERIFY_WITH_TIMEOUT(runs.size() > before && watched->value()->size() == total, 60000);
            overLoopback.stop();

            before = runs.size();
            handed.start();
            // Same sync, but handed an empty group list and the already parsed phone list, so the
            // difference between the two figures is the fetching and parsing.
            test_support::runTask(db.syncDevicesData(
                {},
                [] {
                    // An empty group list, matching the "[]" text used by the other benchmarks.
                    return ready(FetchedList{true, Json::array()});
                },
                [&] {
                    return ready(FetchedList{true, list});
                }));
            QTRY_VERIFY_WITH_TIMEOUT(runs.size() > before && watched->value()->size() == total, 60000);
            handed.stop();
        }
        qInfo().noquote() << QStringLiteral(
                                 "%1 phones, median of %2 rounds: the list fetched over loopback %3; "
                                 "sync with both lists fetched over loopback %4; the same sync handed "
                                 "the parsed list %5")
                                 .arg(total)
                                 .arg(kRounds)
                                 .arg(figure(fetch), figure(overLoopback), figure(handed));
        QTest::setBenchmarkResult(median(overLoopback.wall), QTest::WalltimeMilliseconds);
    }

    // Only the read of every phone, over more rounds: the cache's select and mapping into records
    // against the baseline's SELECT * over the same rows.
    void readAndMap_data() {
        fillAndRead_data();
    }
    void readAndMap() {
        QFETCH(int, phones);
        // More rounds than the others because each round is only a read, and reads are short
        // enough to be noisy.
        constexpr int kRounds = 15;
        test_support::ScopedExecutableDirectory exeDir;
        Json answer = Json::array();
        for (int i = 1; i <= phones; ++i) answer.push_back(phoneJson(i));
        const std::string text = answer.dump();
        const std::string noGroups = "[]";

        PlainBaseline plain(exeDir.filePath(QStringLiteral("plain.db")));
        // Both sides are filled once before the rounds, and no round writes, so every round reads
        // the same rows.
        plain.replace(text);
        AppDatabase db;
        await(db.clearDevicesData());
        // Here the phones arrive as parsed JSON through `parsed`, not as ready records, since only
        // the reads below are timed.
        test_support::runTask(db.syncDevicesData(
            {}, [&] { return parsed(&noGroups); }, [&] { return parsed(&text); }));

        Phase plainRead, cacheRead;
        for (int round = 0; round < kRounds; ++round) {
            plainRead.start();
            // Reading the baseline first in each round puts the two reads side by side under the
            // same machine load.
            QCOMPARE(plain.read(), phones);
            plainRead.stop();

            cacheRead.start();
            const QList<Device> back =
                await(db.select<Device>(QStringLiteral("SELECT * FROM devices"), {},
                                        [](const SqlRow& r) { return Devices::map(r); }));
            cacheRead.stop();
            QCOMPARE(back.size(), phones);
        }
        qInfo().noquote() << QStringLiteral(
                                 "%1 phones, median of %2 rounds: read and map %3 vs plain read %4 "
                                 "(%5x wall, %6x cpu)")
                                 .arg(phones)
                                 .arg(kRounds)
                                 .arg(figure(cacheRead), figure(plainRead))
                                 .arg(median(cacheRead.wall) / median(plainRead.wall), 0, 'f', 2)
                                 .arg(median(cacheRead.cpu) / median(plainRead.cpu), 0, 'f', 2);
        // The reported result is the cache's read and map median; the ratios appear only in the
        // printed line.
        QTest::setBenchmarkResult(median(cacheRead.wall), QTest::WalltimeMilliseconds);
    }
};

QTEST_MAIN(DeviceCacheBench)
#include "device_cache_bench.moc"
