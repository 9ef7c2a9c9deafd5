/*
 * Tests the state layer. StateContainer creates a notifier on first get and returns the same one
 * afterwards, and a child with an override gets its own notifier while other types come from the
 * parent. A notifier emits changed only for a state that differs, unless republish is asked for.
 * The Debouncer singleton runs only the last action given for a tag, and skips an action whose
 * context object was deleted.
 */
#include "commons/state/debouncer.h"
#include "commons/state/notifier.h"
#include "commons/state/state_container.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

using test_support::runTask;

namespace {

// Compares by value, so two states with the same value are equal.
struct CounterState {
    int value = 0;
    bool operator==(const CounterState&) const = default;
};

class CounterNotifier : public Notifier<CounterState> {
  public:
    explicit CounterNotifier(StateContainer& c) : Notifier(c) {}
    void set(int v, bool republish = false) { setState({v}, republish); }
};

class OtherNotifier : public Notifier<CounterState> {
  public:
    explicit OtherNotifier(StateContainer& c) : Notifier(c) {}
};

}  // namespace

class StateTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void containerCreatesOnFirstUseAndChildOverrides() {
        StateContainer root;
        QVERIFY(root.find<CounterNotifier>() == nullptr);
        CounterNotifier& counter = root.get<CounterNotifier>();
        QCOMPARE(&root.get<CounterNotifier>(), &counter);
        counter.set(5);

        StateContainer child(&root);
        // The override makes the child create its own CounterNotifier, starting at 0, instead of
        // finding the root's, which holds 5.
        child.addOverride<CounterNotifier>();
        CounterNotifier& fresh = child.get<CounterNotifier>();
        QVERIFY(&fresh != &counter);
        QCOMPARE(fresh.state().value, 0);
        // A type with no override resolves to the root's instance.
        QCOMPARE(&child.get<OtherNotifier>(), &root.get<OtherNotifier>());
    }

    void notifierPublishesRealChangesOnly() {
        StateContainer root;
        auto& counter = root.get<CounterNotifier>();
        QSignalSpy spy(&counter, &NotifierBase::changed);
        counter.set(1);
        counter.set(1);
        QCOMPARE(spy.count(), 1);
        // republish emits even though the value is still 1.
        counter.set(1, /*republish=*/true);
        QCOMPARE(spy.count(), 2);
    }

    void debouncedTagFiresOnceWithTheLastAction() {
        int fired = 0;
        int lastValue = 0;
        for (int i = 1; i <= 5; ++i) {
            // Five calls under one tag within the 10 ms wait replace one another, so one action
            // fires, and it is the one with i = 5.
            Debouncer::instance().debounce(QStringLiteral("tag"), 10, [&, i] {
                ++fired;
                lastValue = i;
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 2000);
        QCOMPARE(lastValue, 5);
        QVERIFY(!Debouncer::instance().isPending(QStringLiteral("tag")));
    }

    void debounceSkipsActionOfDestroyedContext() {
        bool fired = false;
        auto* context = new QObject;
        // The context is deleted before the wait ends, so the tag stops pending without running
        // its action.
        Debouncer::instance().debounce(QStringLiteral("ctx"), 5, context, [&] { fired = true; });
        delete context;
        QTRY_VERIFY_WITH_TIMEOUT(!Debouncer::instance().isPending(QStringLiteral("ctx")), 2000);
        QVERIFY(!fired);
    }
};

// Generates a main function that runs StateTest.
QTEST_MAIN(StateTest)
#include "state_test.moc"
