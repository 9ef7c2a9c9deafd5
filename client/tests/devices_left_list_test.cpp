#include "screen/device/left/devices_left_list.h"
#include "commons/state/debouncer.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/frame_plugs.h"
#include "support/test_client_device_state.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using test_client::DeviceState;
using namespace Qt::StringLiterals;
using test_support::child;
using test_support::runTask;

// The left column: its tabs and search debounced into one sort or one filter, the sign-in asked
// for by a tab, the tab it starts on, and its two layouts.
class DevicesLeftListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DeviceState& b() { return *bench_; }
    UserDataNotifier& user() { return b().container->get<UserDataNotifier>(); }

    std::unique_ptr<DevicesLeftList> showList() {
        auto list = std::make_unique<DevicesLeftList>(*b().container, b().window.get());
        list->setGeometry(0, 0, 300, 640);
        list->show();
        return list;
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        b().synchronise();
    }
    void cleanup() { b().tearDown(); }

    void tabTaps_data() {
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<int>("tab");
        QTest::newRow("burst 分组 全部 分组") << QList<int>{1, 0, 1} << 1;
        QTest::newRow("burst ending on 全部") << QList<int>{1, 1, 0} << 0;
        QTest::newRow("the tab already shown") << QList<int>{0} << 0;
    }
    // A burst of taps switches once, to the last tapped tab, and tells the host the display order once;
    // tapping the tab already shown still sends it.
    void tabTaps() {
        QFETCH(QList<int>, taps);
        QFETCH(int, tab);
        auto list = showList();
        QSignalSpy states(&b().devices(), &NotifierBase::changed);
        for (int t : taps)
            QTest::mouseClick(child<QPushButton>(list.get(), u"deviceTab%1"_s.arg(t)), Qt::LeftButton);
        QCOMPARE(list->tabIndex_, 0);
        QTRY_COMPARE(b().orderedIdsSent().size(), 1);
        QVERIFY(!Debouncer::instance().isPending(DevicesLeftList::tabTag));
        QCOMPARE(list->tabIndex_, tab);
        QCOMPARE(child<QStackedWidget>(list.get(), u"deviceTrees"_s)->currentIndex(), tab);
        QCOMPARE(b().state().deviceTabIndex, tab);
        QVERIFY(states.size() <= 1);
    }

    // Signed out, a tab opens the login dialog and the strip stays where it was.
    void tabSignedOut() {
        int logins = 0;
        Registration login = b().container->get<FramePlugs>().openLoginDialog.plug([&logins] { ++logins; });
        auto list = showList();
        runTask(user().logoutAndClean());
        QTest::mouseClick(child<QPushButton>(list.get(), u"deviceTab1"_s), Qt::LeftButton);
        QTRY_COMPARE(logins, 1);
        QCOMPARE(list->tabIndex_, 0);
        QCOMPARE(b().state().deviceTabIndex, 0);
    }

    // The column is built anew after it was hidden: it starts on the tab the device state holds.
    void startsOnStateTab() {
        runTask(b().devices().sortDeviceList(1));
        auto list = showList();
        QCOMPARE(list->tabIndex_, 1);
        QCOMPARE(child<QStackedWidget>(list.get(), u"deviceTrees"_s)->currentIndex(), 1);
    }

    // Typing "abc" quickly filters once, by the whole text; the box starts with the keyword in force.
    void searchBurst() {
        auto list = showList();
        QStringList keywords;
        connect(&b().devices(), &NotifierBase::changed, this, [&] {
            if (keywords.value(keywords.size() - 1) != b().state().searchKeyword)
                keywords << b().state().searchKeyword;
        });
        QLineEdit* edit = child<NormalLumoTextField>(list.get(), u"deviceSearch"_s)->findChild<QLineEdit*>();
        QVERIFY(edit);
        // The field puts its initial text in on the loop's next turn.
        QCoreApplication::processEvents();
        QTest::keyClicks(edit, u"abc"_s);
        QTRY_COMPARE(b().state().searchKeyword, u"abc"_s);
        QVERIFY(!Debouncer::instance().isPending(DevicesLeftList::searchTag));
        QCOMPARE(keywords, QStringList{u"abc"_s});
        QCOMPARE(b().shown.count(u"loading 正在切换线路，请稍等..."_s), 1);

        list.reset();
        auto rebuilt = showList();
        QTRY_COMPARE(child<NormalLumoTextField>(rebuilt.get(), u"deviceSearch"_s)->text(), u"abc"_s);
    }

    // Narrow: the search under the strip; wide: to its right, level with it.
    void layouts() {
        auto list = showList();
        QWidget* strip = list->findChild<QWidget*>(u"deviceTabStrip"_s);
        QVERIFY(!list->sideBySide_);
        QTRY_VERIFY(child<NormalLumoTextField>(list.get(), u"deviceSearch"_s)->y() >
                    strip->y() + strip->height());
        user().expandDeviceList(true);
        list->resize(520, 640);
        QTRY_VERIFY(list->sideBySide_);
        QTRY_COMPARE(child<NormalLumoTextField>(list.get(), u"deviceSearch"_s)->y(), strip->y());
        QVERIFY(child<NormalLumoTextField>(list.get(), u"deviceSearch"_s)->x() >=
                strip->x() + strip->width());
        QCOMPARE(child<NormalLumoTextField>(list.get(), u"deviceSearch"_s)->width(), strip->width());
    }
};

QTEST_MAIN(DevicesLeftListTest)
#include "devices_left_list_test.moc"
