/*
 * Tests UserCenterScreen on the shared test_client::Dialogs harness: which tabs it lists, which
 * page each tab shows, and how the home shell rebuilds it. Each case resets the harness and opens
 * settings, may sign in, then builds a screen over h_.container. The trusted devices tab follows
 * the account record's secondVerifyStatus, changed either in the server's accounts area before
 * signing in or through the session's updateUserData while the screen lives. Pages of other areas
 * come from UserCenterPlugs builders, whose Registration handles the cases hold in locals until
 * they end.
 */
#include "provider/home_page_notifier.h"
#include "provider/user_center_plugs.h"
#include "screen/commons/tab_buttons.h"
#include "screen/user_center/user_center_screen.h"
#include "support/test_client_dialogs.h"

#include <QLabel>
#include <QTest>

using test_client::kDemoMobile;
using namespace Qt::StringLiterals;

// The user centre's frame: its tabs follow the account's new-device verification, and the pages of the
// other areas come through their plugs, built afresh whenever they are shown.
class UserCenterTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;

    // Edits the demo account's record in the server's accounts area; a null Json stands for a
    // status missing from the record.
    void setSecondVerifyStatus(const standin::Json& status) {
        h_.server.state().withArea("accounts", [&](standin::Json& accounts) {
            for (auto& a : accounts)
                if (a["mobile"] == kDemoMobile.toStdString()) a["secondVerifyStatus"] = status;
        });
    }

    static QStringList labels(const UserCenterScreen& screen) {
        QStringList out;
        // Tab texts in display order, compared as a whole list.
        for (PageLeftTab* tab : screen.tabs()) out << tab->text();
        return out;
    }

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(); }
    void init() {
        h_.reset();
        h_.openSettings();
    }
    void cleanup() { h_.tearDown(); }

    void tabsFollowVerification_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("secondVerifyStatus");  // -1: absent from the record
        QTest::addColumn<QStringList>("tabs");

        const QStringList four = {u"设置"_s, u"订单管理"_s, u"优惠券"_s, u"登录事件"_s};
        QTest::newRow("signed out") << false << 0 << four;
        QTest::newRow("verification on") << true << 0 << (four + QStringList{u"设备管理"_s});
        QTest::newRow("verification off") << true << 1 << four;
        // A missing status gives the same four tabs as verification off.
        QTest::newRow("no status in the record") << true << -1 << four;
    }
    void tabsFollowVerification() {
        QFETCH(bool, signedIn);
        QFETCH(int, secondVerifyStatus);
        QFETCH(QStringList, tabs);
        // Written before signing in, so the session reads it with the account record.
        setSecondVerifyStatus(secondVerifyStatus < 0 ? standin::Json() : standin::Json(secondVerifyStatus));
        if (signedIn) h_.signIn();

        // The screen opens on its first tab and the settings page in every row.
        UserCenterScreen screen(*h_.container, h_.host.get());
        QCOMPARE(labels(screen), tabs);
        QCOMPARE(screen.selectedIndex(), 0);
        QVERIFY(screen.tabs().first()->isSelected());
        QVERIFY(screen.settingsPage());
    }

    // Turning verification on adds the trusted devices tab at once; turning it off while that tab is
    // shown goes back to the settings page.
    void trustedDevicesTabFollowsTheRecord() {
        h_.signIn();
        int built = 0;
        // Counts how often the trusted devices page is built.
        Registration hosts = h_.container->get<UserCenterPlugs>().hostsManagement.plug([&](QWidget* parent) {
            ++built;
            return new QLabel(u"trusted"_s, parent);
        });
        UserCenterScreen screen(*h_.container, h_.host.get());
        QCOMPARE(screen.tabs().size(), 4);

        // Status 0 adds the fifth tab to the screen already shown, without building a new screen.
        h_.session().updateUserData(Json{{"secondVerifyStatus", 0}});
        QCOMPARE(screen.tabs().size(), 5);
        QTest::mouseClick(screen.tabs().last(), Qt::LeftButton);
        QCOMPARE(screen.selectedIndex(), 4);
        QCOMPARE(qobject_cast<QLabel*>(screen.currentPage())->text(), u"trusted"_s);
        // One visit, one build.
        QCOMPARE(built, 1);

        // Turning verification off while its tab is current drops the tab and goes back to index 0
        // and the settings page.
        h_.session().updateUserData(Json{{"secondVerifyStatus", 1}});
        QCOMPARE(screen.tabs().size(), 4);
        QCOMPARE(screen.selectedIndex(), 0);
        QVERIFY(screen.tabs().first()->isSelected());
        QVERIFY(screen.settingsPage());
    }

    // Each tab shows what its area plugged in, built again at every visit; an unplugged tab stays empty.
    void tabsShowTheirAreasPages() {
        h_.signIn();
        auto& plugs = h_.container->get<UserCenterPlugs>();
        QMap<QString, int> built;
        // Each builder captures its name by value and the shared counter map by reference.
        auto builder = [&](QString name) {
            return [&built, name](QWidget* parent) -> QWidget* {
                ++built[name];
                return new QLabel(name, parent);
            };
        };
        std::vector<Registration> handles;
        handles.push_back(plugs.userOrderPage.plug(builder(u"orders"_s)));
        handles.push_back(plugs.logEventsPage.plug(builder(u"events"_s)));

        UserCenterScreen screen(*h_.container, h_.host.get());
        const QList<std::pair<int, QString>> visits = {{1, u"orders"_s}, {3, u"events"_s}, {1, u"orders"_s}};
        for (const auto& [index, name] : visits) {
            QTest::mouseClick(screen.tabs().at(index), Qt::LeftButton);
            QCOMPARE(qobject_cast<QLabel*>(screen.currentPage())->text(), name);
            for (int i = 0; i < screen.tabs().size(); ++i)
                QCOMPARE(screen.tabs()[i]->isSelected(), i == index);
        }
        // Orders was visited twice and built twice, so pages are not kept between visits.
        QCOMPARE(built.value(u"orders"_s), 2);
        QCOMPARE(built.value(u"events"_s), 1);

        // Tab 2 has nothing plugged: some page is shown, yet it is neither a plugged label nor the
        // settings page.
        QTest::mouseClick(screen.tabs().at(2), Qt::LeftButton);
        QVERIFY(screen.currentPage());
        QVERIFY(!qobject_cast<QLabel*>(screen.currentPage()));
        QVERIFY(!screen.settingsPage());
    }

    // The shell's page 4 is a new user centre each time the shell comes back to it, on the settings tab.
    void shellRecreatesTheCentreAtEveryVisit() {
        h_.signIn();
        Registration page = user_center_page::install(*h_.container);
        auto& pages = h_.container->get<HomePageNotifier>();
        pages.switchActivePage(HomePage::userCenter);
        std::unique_ptr<QWidget> holder(
            h_.container->get<FramePlugs>().pageBuilder(HomePage::userCenter)(h_.host.get()));
        QPointer<UserCenterScreen> first = holder->findChild<UserCenterScreen*>();
        QVERIFY(first);
        QTest::mouseClick(first->tabs().at(2), Qt::LeftButton);

        // Switching to the page already active keeps the same screen.
        pages.switchActivePage(HomePage::userCenter);
        QCOMPARE(holder->findChild<UserCenterScreen*>(), first.data());

        pages.switchActivePage(HomePage::devices);
        // Leaving for the devices page and coming back destroys the first screen, which the
        // QPointer then reads as null, and builds a second one on tab 0 though tab 2 was clicked
        // before.
        pages.switchActivePage(HomePage::userCenter);
        QVERIFY(!first);
        auto* second = holder->findChild<UserCenterScreen*>();
        QVERIFY(second);
        QCOMPARE(second->selectedIndex(), 0);
    }
};

QTEST_MAIN(UserCenterTest)
#include "user_center_test.moc"
