/*
 * Checks PlugPoint, a named slot holding one callable, and PlugList, an ordered list of callables.
 * Plugging returns a Registration, and resetting or destroying it removes that behaviour. Calling
 * an empty point gives a default value. The slots cover replacement by a later plug, a handle that
 * outlives its point, points returning coroutine tasks, and list order after a removal.
 */
#include "commons/state/plug_point.h"
#include "commons/log/tlr_logs.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTest>

class PlugPointTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void behaviourLeavesWithItsHandle() {
        PlugPoint<int(int)> point(QStringLiteral("doubler"));
        {
            Registration handle = point.plug([](int x) { return 2 * x; });
            QVERIFY(point.isPlugged());
            QCOMPARE(point(21), 42);
        }
        QVERIFY(!point.isPlugged());
        // With nothing plugged, the call yields int's default value, 0.
        QCOMPARE(point(21), 0);
    }

    void aReplacedHandleNoLongerUnplugsItsSuccessor() {
        PlugPoint<int()> point(QStringLiteral("answer"));
        Registration first = point.plug([] { return 1; });
        Registration second = point.plug([] { return 2; });
        // The second plug replaced the first, so resetting the first handle must leave the second
        // behaviour in place.
        first.reset();
        QCOMPARE(point(), 2);
        second.reset();
        QVERIFY(!point.isPlugged());
    }

    void aHandleOutlivingItsPointIsHarmless() {
        Registration handle;
        {
            PlugPoint<void()> point(QStringLiteral("gone"));
            handle = point.plug([] {});
        }
        // Resetting after the point is gone must not reach it; the handle only turns inactive.
        handle.reset();
        QVERIFY(!handle.active());
    }

    void anEmptyTaskPointFinishesWithoutDoingAnything() {
        PlugPoint<QCoro::Task<int>()> point(QStringLiteral("task"));
        // Even empty, a task point returns something awaitable that finishes with the default 0.
        QCOMPARE(QCoro::waitFor(point()), 0);
        Registration handle = point.plug([]() -> QCoro::Task<int> { co_return 7; });
        QCOMPARE(QCoro::waitFor(point()), 7);
    }

    // The behaviour may be unplugged while a task it started still waits; what it captured stays valid.
    void aWaitingTaskOutlivesItsHandle() {
        PlugPoint<QCoro::Task<QString>()> point(QStringLiteral("waiting"));
        auto text = std::make_shared<QString>(QStringLiteral("kept"));
        Registration handle = point.plug([text]() -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            co_return *text;
        });
        auto task = point();
        handle.reset();
        // The test's own copy of text is dropped here, so the only remaining owner is the copy
        // captured by the plugged lambda.
        text.reset();
        QCOMPARE(QCoro::waitFor(std::move(task)), QStringLiteral("kept"));
    }

    void listRunsInOrderAndForgetsLeavers() {
        PlugList<void(QStringList&)> list;
        QStringList seen;
        Registration a = list.add([](QStringList& s) { s << "a"; });
        // Held in an optional so that b can be removed from the middle while a and c stay.
        std::optional<Registration> b(list.add([](QStringList& s) { s << "b"; }));
        Registration c = list.add([](QStringList& s) { s << "c"; });
        b.reset();
        for (const auto& f : list.functions()) f(seen);
        QCOMPARE(seen, (QStringList{"a", "c"}));
    }
};

QTEST_GUILESS_MAIN(PlugPointTest)
#include "plug_point_test.moc"
