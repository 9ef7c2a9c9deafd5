// Filling the device cache with a whole account's phones in one batch and reading them back, at the
// sizes big accounts reach. Each figure is the median of several rounds on a fresh, emptied file.
#include "database/app_database.h"
#include "support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>

namespace {

template <class T>
T await(QFuture<T> future) {
    return test_support::runTask(
        [](QFuture<T> f) -> QCoro::Task<T> { co_return co_await f; }(std::move(future)));
}

void await(QFuture<void> future) {
    test_support::runTask([](QFuture<void> f) -> QCoro::Task<> { co_await f; }(std::move(future)));
}

void await(QCoro::Task<> task) {
    test_support::runTask(std::move(task));
}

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
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Wall time and processor time of one phase.
class Phase {
  public:
    void start() {
        clock_.start();
        cpu_ = cpuMs();
    }
    void stop() {
        wall << clock_.nsecsElapsed() / 1e6;
        cpu << cpuMs() - cpu_;
    }
    QList<double> wall, cpu;

  private:
    QElapsedTimer clock_;
    double cpu_ = 0;
};

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

class DeviceCacheBench : public QObject {
    Q_OBJECT
  private Q_SLOTS:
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
        await(db.clearDevicesData());

        QList<Json> answer;
        for (int i = 1; i <= phones; ++i) answer << phoneJson(i);

        Phase convert, build, insert, read;
        for (int round = 0; round < kRounds; ++round) {
            await(db.clearDevicesData());
            convert.start();
            QList<Device> devices;
            devices.reserve(phones);
            for (const Json& j : answer) devices << Device::fromJson(j);
            convert.stop();

            build.start();
            SqlBatch batch;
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
            QCOMPARE(back.size(), phones);
            QCOMPARE(back.last(), devices.last());
        }
        auto figure = [](const Phase& p) {
            return QStringLiteral("%1 ms (cpu %2 ms)")
                .arg(median(p.wall), 0, 'f', 1)
                .arg(median(p.cpu), 0, 'f', 1);
        };
        qInfo().noquote() << QStringLiteral(
                                 "%1 phones, median of %2 rounds: fromJson %3; batch build %4; "
                                 "insert in one transaction %5; read back and map %6")
                                 .arg(phones)
                                 .arg(kRounds)
                                 .arg(figure(convert), figure(build), figure(insert), figure(read));
        const double total = median(insert.wall) + median(read.wall);
        QTest::setBenchmarkResult(total, QTest::WalltimeMilliseconds);
    }
};

QTEST_MAIN(DeviceCacheBench)
#include "device_cache_bench.moc"
