/*
 * Tests the coroutine helpers. A QCoro task that awaits a QtConcurrent future comes back to the UI
 * thread. offThread work can return a move-only value or throw, and is awaited through spawn while
 * its owner may be deleted mid-flight. HiDefend::spawn writes an exception that escapes after a
 * suspension to the log exactly once. The tests control timing with a semaphore gate and a shared
 * WorkSeen record, then poll with QTRY until the coroutine marks itself done.
 */
#include "commons/async/hi_defend.h"
#include "commons/async/off_thread.h"
#include "commons/log/tlr_logs.h"
#include "support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>
#include <stdexcept>

using test_support::runTask;

namespace {

// The sleep after the future adds a second suspension, so the thread returned is the one the
// coroutine resumed on after both awaits, not just after the worker hop.
QCoro::Task<QThread*> hopToWorkerAndBack() {
    QThread* worker = co_await QtConcurrent::run([] { return QThread::currentThread(); });
    Q_ASSERT(worker != nullptr);
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return QThread::currentThread();
}

// The throw comes only after a suspension, so the exception leaves the coroutine from the event
// loop, not during the spawn call.
QCoro::Task<> failLater() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("boom after suspension");
}

// Shared by the worker lambda, the coroutine and the test. workedOn is atomic because the worker
// writes it while the test thread polls it; the other fields are written only after resumption.
struct WorkSeen {
    std::atomic<QThread*> workedOn{nullptr};
    QThread* resumedOn = nullptr;
    int value = 0;
    QString failure;
    bool ownerAlive = false;
    bool done = false;
};

// Awaits work that waits for `gate` and then returns a value only movable, or throws.
QCoro::Task<> awaitWork(QPointer<QObject> owner, QSemaphore* gate, bool throws, WorkSeen* seen) {
    // gate->acquire holds the worker until the test releases it, so the test can delete the owner
    // while the work is still in flight.
    auto work = offThread([gate, throws, seen]() -> std::unique_ptr<int> {
        seen->workedOn = QThread::currentThread();
        gate->acquire();
        if (throws) throw std::range_error("out of range on the worker");
        return std::make_unique<int>(42);
    });
    try {
        std::unique_ptr<int> value = co_await std::move(work);
        seen->value = *value;
    } catch (const std::range_error& error) {
        seen->failure = QString::fromUtf8(error.what());
    }
    // These are recorded after the try/catch, so they are set on both the value path and the
    // exception path.
    seen->resumedOn = QThread::currentThread();
    // In the deleted-owner row the coroutine still runs to here, because the test waits for done;
    // the QPointer then reads null.
    seen->ownerAlive = !owner.isNull();
    seen->done = true;
}

// Counts every match in the whole log file. It returns 0 when the file cannot be opened, so a
// missing log reads as not logged yet and QTRY keeps polling.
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

    void offThreadWork_data() {
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("ownerDeleted");
        QTest::newRow("a value comes back") << false << false;
        QTest::newRow("an exception comes back as thrown") << true << false;
        QTest::newRow("the owner deleted while the work runs") << false << true;
    }

    void offThreadWork() {
        QFETCH(bool, throws);
        QFETCH(bool, ownerDeleted);
        auto* owner = new QObject();
        const QPointer<QObject> watched(owner);
        // The guard deletes through the QPointer, so it does nothing when the row has already
        // deleted the owner.
        const auto cleanUp = qScopeGuard([watched] { delete watched.data(); });
        QSemaphore gate;
        WorkSeen seen;
        spawn(owner, awaitWork(watched, &gate, throws, &seen));
        // Waits until the work has started on the worker, so the deletion below happens while the
        // work is blocked on the gate.
        QTRY_VERIFY(seen.workedOn.load() != nullptr);
        if (ownerDeleted) delete owner;
        gate.release();
        QTRY_VERIFY(seen.done);

        QVERIFY(seen.workedOn.load() != thread());
        QCOMPARE(seen.resumedOn, thread());
        QCOMPARE(seen.ownerAlive, !ownerDeleted);
        QCOMPARE(seen.value, throws ? 0 : 42);
        QCOMPARE(seen.failure, throws ? QStringLiteral("out of range on the worker") : QString());
    }

    void spawnedFailureIsLoggedOnce() {
        test_support::ScopedExecutableDirectory exeDir;
        HiDefend::spawn(failLater());
        QTRY_COMPARE_WITH_TIMEOUT(countInLog(QStringLiteral("HiDefend report error.")), 1, 5000);
        QCOMPARE(countInLog(QStringLiteral("boom after suspension")), 1);
        // Waits a little longer and counts again, so a second report arriving late fails the test.
        QTest::qWait(20);
        QCOMPARE(countInLog(QStringLiteral("HiDefend report error.")), 1);
    }
};

QTEST_MAIN(AsyncTest)
#include "async_test.moc"
