/*
 * Tests the title bar's message button against a scripted service: each test signs a session in,
 * scripts the notice-list and unread-statistics paths, then runs AppTitleBar::openMessages or the
 * session's refresh directly. init plugs FramePlugs::openMessageCenter with a handler that records
 * only the size of each notice list it gets, so opened_ shows whether the centre opened and with
 * how many notices.
 */
#include "support/test_client.h"

#include "provider/frame_plugs.h"
#include "provider/user_data_notifier.h"
#include "screen/app_title_bar.h"

#include <QTest>

using namespace test_client;
using standin::ScriptedAnswer;
using standin::Times;

// The title bar's message button against the service stand-in: the announcements, the message centre
// over them, then a fresh unread count.
class TitleBarMessagesTest : public QObject {
    Q_OBJECT

    Account h_;
    test_support::ScopedExecutableDirectory directory_;
    Registration messageCenter_;
    QList<qsizetype> opened_;  // sizes of the lists the message centre was opened with

    // Signs in, logs the session in with the demo mobile and sets the unread count to 0, so any
    // later nonzero count must come from a statistics answer.
    UserDataNotifier& signedIn() {
        h_.signIn();
        UserInfoData user;
        user.mobile = kDemoMobile;
        auto& session = h_.container.get<UserDataNotifier>();
        session.login(h_.token, user);
        session.setMessageUnreadNum(0);
        return session;
    }

  private Q_SLOTS:
    void init() {
        h_.reset();
        // Cleared for each row so the comparison sees only this test's press.
        opened_.clear();
        messageCenter_ = h_.container.get<FramePlugs>().openMessageCenter.plug(
            [this](QList<NoticeData> notices) -> QCoro::Task<> {
                opened_ << notices.size();
                co_return;
            });
    }

    void outcomes_data() {
        QTest::addColumn<QString>("listAnswer");  // "" the stand-in's own, "drop" no answer, else a JSON body
        QTest::addColumn<int>("openedWith");      // -1: the message centre stays closed
        // An empty answer keeps the scripted server's own list, which this row expects to open the
        // centre with two notices; an empty data array still opens it, with 0.
        QTest::newRow("announcements") << "" << 2;
        QTest::newRow("no announcements still opens") << R"({"code":200,"data":[]})" << 0;
        // A body without data, a code of 500 and a dropped connection all leave the centre closed.
        QTest::newRow("no list") << R"({"code":200})" << -1;
        QTest::newRow("service refuses") << R"({"code":500,"msg":"系统繁忙"})" << -1;
        QTest::newRow("transport failure") << "drop" << -1;
    }
    // Whatever the list's outcome, the unread count is asked for afterwards.
    void outcomes() {
        QFETCH(QString, listAnswer);
        QFETCH(int, openedWith);
        auto& session = signedIn();
        if (listAnswer == QLatin1String("drop")) {
            h_.server.script("/api/userNotice/list", ScriptedAnswer::drop(), Times::Sticky);
        } else if (!listAnswer.isEmpty()) {
            h_.server.script("/api/userNotice/list",
                             ScriptedAnswer::json(Json::parse(listAnswer.toStdString())));
        }
        // Every row gets 3 in a 200 envelope, so the count can only move off 0 through this
        // request.
        h_.server.script("/api/userNotice/statistics", ScriptedAnswer::envelope(200, "ok", 3));

        AppTitleBar bar(h_.container);
        run(bar.openMessages());
        // -1 expects no call at all; otherwise exactly one call is expected, so the announcements
        // row expects {2}.
        QCOMPARE(opened_, openedWith < 0 ? QList<qsizetype>{} : QList<qsizetype>{openedWith});
        // Polled, since the count may land after openMessages returns.
        QTRY_COMPARE(session.state().messageUnreadNum, qint64(3));
        QCOMPARE(bar.messageIcon(), QStringLiteral(":/svg/message_center_unread.svg"));
    }

    // An answer that cannot be read ends the press: nothing opens and the count is not asked for.
    void unreadableListEndsThePress() {
        signedIn();
        h_.server.script("/api/userNotice/list", ScriptedAnswer::json(Json("text")));
        AppTitleBar bar(h_.container);
        // Cleared after the bar is built, so only requests made by the press are checked.
        h_.server.recorder().clear();
        QVERIFY_THROWS_EXCEPTION(JsonKindError, run(bar.openMessages()));
        // Gives a late statistics request time to reach the recorder before the loop looks for it.
        QTest::qWait(50);
        QVERIFY(opened_.isEmpty());
        for (const auto& request : h_.server.recorder().requests())
            QVERIFY(request.path != "/api/userNotice/statistics");
    }

    void unreadCountOnlyFromAWholeNumber_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("count");
        // Only a whole number replaces the preset 7: 4.0 gives 4, while text, a missing data field
        // or code 401 keep 7.
        QTest::newRow("integer") << R"({"code":200,"data":0})" << qint64(0);
        QTest::newRow("whole real") << R"({"code":200,"data":4.0})" << qint64(4);
        QTest::newRow("text") << R"({"code":200,"data":"4"})" << qint64(7);
        QTest::newRow("absent") << R"({"code":200})" << qint64(7);
        QTest::newRow("refused") << R"({"code":401,"data":4})" << qint64(7);
    }
    void unreadCountOnlyFromAWholeNumber() {
        QFETCH(QString, answer);
        QFETCH(qint64, count);
        auto& session = signedIn();
        // Preset to 7 rather than 0, so the integer row's 0 shows a real update.
        session.setMessageUnreadNum(7);
        h_.server.script("/api/userNotice/statistics",
                         ScriptedAnswer::json(Json::parse(answer.toStdString())));
        run(session.refreshMessageUnreadNum());
        QCOMPARE(session.state().messageUnreadNum, count);
    }
};

QTEST_MAIN(TitleBarMessagesTest)
#include "title_bar_messages_test.moc"
