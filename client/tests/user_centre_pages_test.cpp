/*
 * Checks that user_pages::install plugs the account pages into their hosts: log events and hosts
 * management behind the user centre's tabs, and customer service among the frame's page builders.
 * Verification is turned on so the devices tab exists, and tab positions are looked up by label
 * through tabLabels. Clearing the returned registrations unplugs them, after which the
 * customer-service builder gives null.
 */
#include "screen/user/customer_screen.h"
#include "screen/user/hosts_management.h"
#include "screen/user/log_events_page.h"
#include "screen/user/message_center_dialog.h"
#include "screen/user/user_pages.h"
#include "screen/user_center/user_center_screen.h"
#include "support/test_client_dialogs.h"

#include "screen/commons/tab_buttons.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Where the account's pages appear: the user centre's tabs, the home shell's customer-service page and
// the frame's message centre.
class UserCentrePagesTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(); }
    void init() {
        h_.reset();
        h_.openSettings();
        h_.signIn();
    }
    void cleanup() { h_.tearDown(); }

    void pagesArePluggedIn() {
        std::vector<Registration> plugged = user_pages::install(*h_.container);
        // Status 0 turns verification on, so the devices tab is listed.
        h_.session().updateUserData(Json{{"secondVerifyStatus", 0}});
        UserCenterScreen screen(*h_.container, h_.host.get());
        const QStringList labels = UserCenterScreen::tabLabels(*h_.container);
        QTest::mouseClick(screen.tabs().at(labels.indexOf(u"登录事件"_s)), Qt::LeftButton);
        QVERIFY(qobject_cast<LogEventsPage*>(screen.currentPage()));
        QTest::mouseClick(screen.tabs().at(labels.indexOf(u"设备管理"_s)), Qt::LeftButton);
        QVERIFY(qobject_cast<HostsManagement*>(screen.currentPage()));

        std::unique_ptr<QWidget> customer(
            h_.container->get<FramePlugs>().pageBuilder(HomePage::customerService)(h_.host.get()));
        QVERIFY(qobject_cast<CustomerScreen*>(customer.get()));

        plugged.clear();
        QVERIFY(!h_.container->get<FramePlugs>().pageBuilder(HomePage::customerService)(h_.host.get()));
    }
};

QTEST_MAIN(UserCentrePagesTest)
#include "user_centre_pages_test.moc"
