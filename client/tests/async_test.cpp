#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using test_support::runTask;

namespace {

QCoro::Task<QThread*> hopToWorkerAndBack() {
    QThread* worker = co_await QtConcurrent::run([] { return QThread::currentThread(); });
    Q_ASSERT(worker != nullptr);
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return QThread::currentThread();
}

QCoro::Task<> failLater() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("boom after suspension");
}

int countInLog(const QString& needle) {
    QFile file(TlrLogs::filePath());
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return QString::fromUtf8(file.readAll()).count(needle);
}

}  // namespace

class AsyncTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void coroutineResumesOnUiThreadAfterWorkerFuture() {
        QThread* resumedOn = runTask(hopToWorkerAndBack());
        QCOMPARE(resumedOn, QCoreApplication::instance()->thread());
    }

    void spawnedFailureIsLoggedOnce() {
        test_support::ScopedExecutableDirectory exeDir;
        HiDefend::spawn(failLater());
        QTRY_COMPARE_WITH_TIMEOUT(countInLog(QStringLiteral("HiDefend report error.")), 1, 5000);
        QCOMPARE(countInLog(QStringLiteral("boom after suspension")), 1);
        QTest::qWait(20);
        QCOMPARE(countInLog(QStringLiteral("HiDefend report error.")), 1);
    }
};

QTEST_MAIN(AsyncTest)
#include "async_test.moc"
