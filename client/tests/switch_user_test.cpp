/*
 * Checks that switching the user clears what the previous account left, using a device cache in a
 * temporary folder set up once for the whole program. Each test builds its own StateContainer,
 * signs in with a token and a demo mobile, and writes one phone and one group into the cache. It
 * then drives switchUser to its end with runTask. One test checks that the cache tables end empty.
 * The other registers clean-ups out of order and checks the order they run in, whether the session
 * is still signed in, and how many phones each one sees.
 */
#include "commons/global.h"
#include "commons/state/state_container.h"
#include "database/app_database.h"
#include "database/device.h"
#include "database/device_group.h"
#include "provider/device_cache.h"
#include "provider/user_data_notifier.h"
#include "support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs the count through the cache's read and waits on the event loop for it. The name goes quoted
// into the SQL text, and the tests pass only the cache's own table-name constants.
qint64 rowsOf(const QString& table) {
    return test_support::runTask([](QString name) -> QCoro::Task<qint64> {
        auto counting = DeviceCache::unowned().read<qint64>(
            [name](SqlSession& s) { return *s.integerValue(u"SELECT count(*) FROM \"%1\""_s.arg(name)); });
        co_return co_await std::move(counting);
    }(table));
}

// Writes one group and one phone of that group in a single batch, so both counts start at 1 before
// the switch.
void cachePhoneAndGroup() {
    SqlBatch batch;
    const DeviceGroup group{.id = u"12"_s, .name = u"默认分组"_s};
    const Device phone{.id = u"1024"_s, .name = u"云机-01"_s, .groupId = u"12"_s};
    batch.insert(DeviceGroups::tableName, DeviceGroups::columnNames(), group.toColumns());
    batch.insert(Devices::tableName, Devices::columnNames(), phone.toColumns());
    test_support::runTask([](SqlBatch b) -> QCoro::Task<> {
        co_await DeviceCache::unowned().batch(std::move(b));
    }(std::move(batch)));
}

UserInfoData account() {
    UserInfoData user;
    user.mobile = u"13800000000"_s;
    return user;
}

}  // namespace

// Switching the user leaves nothing of the previous account behind.
class SwitchUserTest : public QObject {
    Q_OBJECT

    // The device cache lives beside the executable; here in a folder of this test's own.
    std::unique_ptr<test_support::ScopedExecutableDirectory> directory_;

  private Q_SLOTS:
    // Set once, so every test shares the same cache folder until the test object is destroyed.
    void initTestCase() { directory_ = std::make_unique<test_support::ScopedExecutableDirectory>(); }

    void thePreviousAccountsPhonesLeaveTheCache() {
        StateContainer container;
        auto& session = container.get<UserDataNotifier>();
        session.login(u"tok"_s, account());
        cachePhoneAndGroup();
        QCOMPARE(rowsOf(Devices::tableName), 1);
        QCOMPARE(rowsOf(DeviceGroups::tableName), 1);

        test_support::runTask(session.switchUser());

        QVERIFY(!session.state().isLoggedIn());
        QCOMPARE(rowsOf(Devices::tableName), 0);
        QCOMPARE(rowsOf(DeviceGroups::tableName), 0);
    }

    // The areas clear their state in a fixed order whatever order they came in, the phones leave the
    // cache after the device data was reset, and the session is emptied last. An area that went has
    // nothing left to run.
    void cleanUpsRunInTheirPlaceWhileTheSessionIsStillThere() {
        StateContainer container;
        auto& session = container.get<UserDataNotifier>();
        session.login(u"tok"_s, account());
        cachePhoneAndGroup();
        QStringList ran;
        // Each step records its name, whether the session is still signed in, and the phone count
        // at the moment it runs; rowsOf spins its own event loop inside the step.
        auto step = [&](UserCleanUp place, QString name) {
            return session.addCleanUp(place, [&ran, &session, name]() -> QCoro::Task<> {
                ran << u"%1 %2 phones:%3"_s
                           .arg(name, session.state().isLoggedIn() ? u"signed-in"_s : u"out"_s)
                           .arg(rowsOf(Devices::tableName));
                co_return;
            });
        };
        std::vector<Registration> steps;
        steps.push_back(step(UserCleanUp::exchangeSelection, u"exchange"_s));
        steps.push_back(step(UserCleanUp::controlSelection, u"control"_s));
        steps.push_back(step(UserCleanUp::cloudSelection, u"cloud"_s));
        steps.push_back(step(UserCleanUp::deviceData, u"devices"_s));
        steps.push_back(step(UserCleanUp::renewalSelection, u"renewal"_s));
        // Registered, then dropped before the switch, so "gone" must never appear in ran.
        auto gone = std::make_unique<Registration>(step(UserCleanUp::cloudSelection, u"gone"_s));
        gone.reset();

        test_support::runTask(session.switchUser());

        // Renewal and devices still see 1 phone, and cloud onward see 0, so the rows leave between
        // the device-data step and the cloud step.
        QCOMPARE(ran, (QStringList{u"renewal signed-in phones:1"_s, u"devices signed-in phones:1"_s,
                                   u"cloud signed-in phones:0"_s, u"control signed-in phones:0"_s,
                                   u"exchange signed-in phones:0"_s}));
        QVERIFY(!session.state().isLoggedIn());
        // The token ends as an empty string held in the optional, not as no value.
        QCOMPARE(session.state().token, std::optional<QString>(QString()));
    }
};

QTEST_MAIN(SwitchUserTest)
#include "switch_user_test.moc"
