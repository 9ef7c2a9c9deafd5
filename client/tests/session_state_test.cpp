/*
 * Tests the session state that screens read between sign-ins, using UserDataState directly or a
 * UserDataNotifier taken from a fresh StateContainer per test. The tests cover the id sent to the
 * native side, the device list width steps and how many changes they publish, and how a partial
 * record merges into the user data. They also check that each sign-in call drives the pop-up
 * poller. Change counts come from a QSignalSpy on the notifier's changed signal.
 */
#include "commons/state/state_container.h"
#include "provider/user_data_notifier.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Registering the optional string lets it serve as a QTest column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

UserInfoData userWith(std::optional<QString> mobile) {
    UserInfoData user;
    user.mobile = std::move(mobile);
    // The fixed nickname lets the merge test see whether an update replaced it.
    user.userNick = u"小明"_s;
    return user;
}

}  // namespace

// What the session holds between sign-ins, as the screens and the other areas read it.
class SessionStateTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void nativeUserIdIsNeverTheToken_data() {
        QTest::addColumn<std::optional<QString>>("connectUserId");
        QTest::addColumn<std::optional<QString>>("mobile");  // none: no user record
        QTest::addColumn<QString>("sent");
        // A non-empty service id is sent as it is; an empty or absent id falls back to the
        // account's mobile, and with no record the result is an empty string, so the token set
        // below is never sent.
        QTest::newRow("the service's id")
            << std::optional<QString>(u"cu-7"_s) << std::optional<QString>(u"13800000000"_s) << u"cu-7"_s;
        QTest::newRow("empty id, the account")
            << std::optional<QString>(QString()) << std::optional<QString>(u"13800000000"_s)
            << u"13800000000"_s;
        QTest::newRow("no id, the account")
            << std::optional<QString>() << std::optional<QString>(u"13800000000"_s) << u"13800000000"_s;
        QTest::newRow("no id, no record")
            << std::optional<QString>() << std::optional<QString>() << QString();
    }
    void nativeUserIdIsNeverTheToken() {
        QFETCH(std::optional<QString>, connectUserId);
        QFETCH(std::optional<QString>, mobile);
        QFETCH(QString, sent);
        UserDataState session;
        session.token = u"tok-SECRET"_s;
        if (mobile) session.data = userWith(mobile);
        QCOMPARE(nativeUserId(session, connectUserId), sent);
    }

    void widthSteps_data() {
        QTest::addColumn<QList<bool>>("presses");  // true widens
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("published");
        // As the rows show, widening from normal reaches 520 and narrowing reaches 0, while widen
        // then narrow returns to 300. A press past either end changes nothing and publishes
        // nothing: two widens publish once, three narrows once.
        QTest::newRow("widest") << QList<bool>{true, true} << 520.0 << 1;
        QTest::newRow("hidden") << QList<bool>{false, false, false} << 0.0 << 1;
        QTest::newRow("back to normal") << QList<bool>{true, false} << 300.0 << 2;
    }
    void widthSteps() {
        QFETCH(QList<bool>, presses);
        QFETCH(double, width);
        QFETCH(int, published);
        StateContainer container;
        auto& session = container.get<UserDataNotifier>();
        QSignalSpy changes(&session, &NotifierBase::changed);
        for (bool widen : presses) session.expandDeviceList(widen);
        QCOMPARE(session.state().deviceListWidth(), width);
        QCOMPARE(changes.size(), published);
    }

    void recordMerges_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("nick");  // empty: no record
        // A known key replaces the nickname and an unknown key is not kept; an empty map changes
        // nothing; without a signed-in record, updating does not create one.
        QTest::newRow("a known key") << true << R"({"userNick":"新名字","unknown":1})" << u"新名字"_s;
        QTest::newRow("an empty map") << true << "{}" << u"小明"_s;
        QTest::newRow("no record") << false << R"({"userNick":"新名字"})" << QString();
    }
    void recordMerges() {
        QFETCH(bool, signedIn);
        QFETCH(QString, map);
        QFETCH(QString, nick);
        StateContainer container;
        auto& session = container.get<UserDataNotifier>();
        if (signedIn) session.login(u"tok"_s, userWith(u"13800000000"_s));
        const UserDataState before = session.state();

        // The map text is parsed into Json, the form the notifier takes for partial updates.
        session.updateUserData(Json::parse(map.toStdString()));

        QCOMPARE(session.state().data.has_value(), signedIn);
        if (signedIn) {
            QCOMPARE(session.state().data->userNick.value_or(QString()), nick);
            // Fields absent from the map, such as the mobile, keep their earlier values.
            QCOMPARE(session.state().data->mobile, before.data->mobile);
            QCOMPARE(session.state().data->toJson().contains("unknown"), false);
        }
    }

    // The pop-up poller runs exactly while a session is being set up or held.
    void loginDrivesThePoller() {
        StateContainer container;
        auto& session = container.get<UserDataNotifier>();
        QList<bool> poller;
        Registration plugged = session.popupPoller().plug([&](bool start) { poller << start; });

        // A token alone starts the poller, and adding the user with no token keeps the session and
        // reports true again. The call with no arguments reports false, yet the state compared
        // next is still the signed-in one.
        session.login(u"tok"_s);
        session.login(std::nullopt, userWith(u"13800000000"_s));
        const UserDataState signedIn = session.state();
        session.login();

        QCOMPARE(poller, (QList<bool>{true, true, false}));
        QCOMPARE(session.state(), signedIn);
        QVERIFY(signedIn.isLoggedIn());
    }
};

QTEST_MAIN(SessionStateTest)
#include "session_state_test.moc"
