#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/channel_endpoint.h"
#include "commons/network/request/http_utils.h"
#include "commons/network/service_addresses.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/frame_plugs.h"
#include "provider/session_holder.h"
#include "provider/user_data_notifier.h"
#include "screen/account/session_notice_dialogs.h"
#include "support/test_support.h"

#include "native_host_standin.h"

#include <service_standin.h>

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QTest>
#include <QTextDocumentFragment>

using standin::ScriptedAnswer;

// Registering Json lets whole answers be passed as QTest columns in the data-driven test.
Q_DECLARE_METATYPE(Json)

namespace {

// kMobile is the account the stored token is keyed by, and kToken is what the authorization header
// must carry while signed in.
const QString kMobile = QStringLiteral("13800000000");
const QString kToken = QStringLiteral("tok-3f9a-SECRET");

// The lines as read, whether a label holds plain or rich text.
QStringList plainLines(const QWidget* dialog) {
    QStringList lines;
    // Labels are read in findChildren order, which fixes the order of the lines joined by the
    // callers.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        lines << (label->textFormat() == Qt::PlainText
                      ? label->text()
                      : QTextDocumentFragment::fromHtml(label->text()).toPlainText());
    }
    return lines;
}

// What the open notices say, one entry per dialog: tag, title and lines.
QStringList shownNotices(const QWidget* host) {
    QStringList shown;
    for (const auto* ban : host->findChildren<BanConfirmationDialog*>()) {
        // A ban entry is tag, title and the lines joined with '|'; an offline entry also puts the
        // client name after the title, so one string states the whole dialog.
        shown << QStringList{BanNotice::tag, ban->options().title, plainLines(ban).join(u'|')}.join(u'|');
    }
    for (const auto* offline : host->findChildren<OfflineConfirmationDialog*>()) {
        shown << QStringList{OfflineNotice::tag, offline->options().title, offline->notice().clientName,
                             plainLines(offline).join(u'|')}
                     .join(u'|');
    }
    return shown;
}

Json parsed(const char* text) {
    return Json::parse(text);
}

// Runs the request task to completion, so the test continues only after the answer and anything it
// triggered have been handled.
Json get(const QString& url) {
    return test_support::runTask(HttpUtils::get(url));
}

}  // namespace

// The end of a session as the user meets it: an answer of the service signs the user out through the
// session holder, the login dialog opens, and the notice of the screens tells why.
class SessionEndTest : public QObject {
    Q_OBJECT

  private:
    // Signing out clears the device cache: it must be this program's own, not the one beside the test
    // programs that others running at the same time use.
    std::unique_ptr<test_support::ScopedExecutableDirectory> directory_;
    standin::ServiceStandin server_;
    std::unique_ptr<ScopedServiceAddresses> addresses_;
    QTemporaryDir settingsDir_;
    std::unique_ptr<PersistentDataBox> settings_;
    std::unique_ptr<StateContainer> container_;
    // Each registration keeps its plug in place only while it is held; resetting it removes the
    // plug, as the last test does for the login dialog.
    Registration notices_;
    Registration loginDialog_;
    Registration switchUserStep_;
    std::unique_ptr<QWidget> host_;
    // The order in which clean-up steps and login dialogs happened, cleared after each sign-in in
    // init.
    QStringList events_;
    // While true, the clean-up step does not finish until a second sign-out is waiting on the
    // holder.
    bool holdSignOut_ = false;

    QString api(const char* path) const { return ServiceAddresses::api(QString::fromUtf8(path)); }
    UserDataNotifier& session() { return container_->get<UserDataNotifier>(); }
    SessionHolder& holder() { return container_->get<SessionHolder>(); }

    // Both the live session and the persisted userToken entry are set, so a later stored=gone
    // shows that signing out also dropped the persisted token.
    void signIn() {
        UserInfoData user;
        user.mobile = kMobile;
        session().login(kToken, user);
        Global::setPersistentData(
            QStringLiteral("userToken"),
            QVariantMap{{QStringLiteral("user"), kMobile}, {QStringLiteral("token"), kToken}});
    }
    // An invalid QVariant here means the userToken entry for kMobile has been removed.
    QVariant storedToken() { return Global::getPersistentData(QStringLiteral("userToken"), kMobile); }

    Registration plugLoginDialog() {
        // The token is printed as "none" only when absent; the expected events show token= with
        // nothing after it, so at that moment the token is present but empty. The notice count
        // shows whether any notice came before the dialog.
        return container_->get<FramePlugs>().openLoginDialog.plug([this] {
            // What the user has at the moment the login dialog opens.
            events_ << QStringLiteral("loginDialog token=%1 stored=%2 notices=%3")
                           .arg(session().state().token.value_or(QStringLiteral("none")))
                           .arg(storedToken().isValid() ? QStringLiteral("kept") : QStringLiteral("gone"))
                           .arg(shownNotices(host_.get()).size());
        });
    }

  private Q_SLOTS:
    void initTestCase() {
        // The executable directory comes first so the cache that signing out clears belongs to
        // this program; the server starts before its base URL is taken.
        directory_ = std::make_unique<test_support::ScopedExecutableDirectory>();
        server_.start();
        addresses_ = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server_.baseUrl()));
        server_.on("GET", "/api/test/echo", [](const standin::Request&, standin::StandinState&) {
            return standin::ok(Json{{"echo", true}});
        });
        settings_ = PersistentDataBox::open(QStringLiteral("cache"), settingsDir_.path());
        Global::Testing::setPersistentDataBox(settings_.get());
        native_endpoints::install(QStringLiteral("com.tlr.sdk_manager/methods"),
                                  new NativeHostStandin(NativeHostStandin::Timings{0, 1, 1000}, this));
    }

    void cleanupTestCase() {
        // Teardown runs opposite to setup: the settings box is unhooked before its directory goes.
        Global::Testing::setPersistentDataBox(nullptr);
        directory_.reset();
    }

    void init() {
        // Scripts and recorded requests from the previous test are cleared so last() and queued
        // answers belong to this test.
        server_.clearScripts();
        server_.recorder().clear();
        auto host = std::make_unique<QWidget>();
        host->resize(1600, 900);
        // The new host is installed before any dialog can open, so notices land on this test's
        // widget and are found by shownNotices.
        LumoDialog::setHost(host.get());
        host_ = std::move(host);
        container_ = std::make_unique<StateContainer>();
        // The container becomes the global reference before its notifiers are used, so code
        // outside the screens reaches this container.
        Global::Testing::setRef(container_.get());
        // Notices from the holder go to the real dialogs, which is what shownNotices later reads.
        notices_ = holder().showNotice().plug(&session_notices::show);
        loginDialog_ = plugLoginDialog();
        switchUserStep_ = session().addCleanUp(UserCleanUp::deviceData, [this]() -> QCoro::Task<> {
            events_ << QStringLiteral("switchUser");
            // Held until a second sign-out has come in and is waiting for this one.
            while (holdSignOut_ && holder().forcedLogoutWaiters() == 0) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            }
        });
        signIn();
        // Cleared after sign-in so only what the test itself causes is compared.
        events_.clear();
        holdSignOut_ = false;
    }

    void cleanup() {
        // The global reference is dropped before the container is destroyed, and the dialog host
        // before its widget, so neither is reached after it is gone.
        notices_.reset();
        Global::Testing::setRef(nullptr);
        container_.reset();
        LumoDialog::setHost(nullptr);
        host_.reset();
    }

    void requestsCarryTheSessionsToken() {
        get(api("/api/test/echo"));
        // Signed in, the header carries the raw token; after switchUser it is empty; with no
        // container at all it is empty too.
        QCOMPARE(*server_.recorder().last()->header("authorization"), kToken.toStdString());
        test_support::runTask(session().switchUser());
        get(api("/api/test/echo"));
        QCOMPARE(*server_.recorder().last()->header("authorization"), std::string());
        signIn();
        container_.reset();  // the holder goes with its container, and its token with it
        // Cleared so nothing reaches the destroyed container before init builds a new one.
        Global::Testing::setRef(nullptr);
        get(api("/api/test/echo"));
        QCOMPARE(*server_.recorder().last()->header("authorization"), std::string());
    }

    void sessionSignals_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("notice");  // empty: the session stays

        // The rows cover each path to a notice: 113 shows the ban with its ISO time written as
        // date and time, a time that does not parse leaves the time empty, and 401 with outType 4
        // is a ban that shows operateTime instead of createTime.
        QTest::newRow("113 bans with reason and time")
            << parsed(
                   R"({"code":113,"msg":"x","data":{"remark":"违规","createTime":"2024-05-01T10:20:30.000Z"}})")
            << QStringLiteral(
                   "BanConfirmationDialog|封禁提醒|您的账号已被封禁!|如需申诉请联系客服|封禁原因:  "
                   "违规|封禁时间:  2024-05-01 10:20:30");
        QTest::newRow("113 with a time that does not parse")
            << parsed(R"({"code":113,"data":{"remark":"r","createTime":"yesterday"}})")
            << QStringLiteral(
                   "BanConfirmationDialog|封禁提醒|您的账号已被封禁!|如需申诉请联系客服|封禁原因:  "
                   "r|封禁时间:  ");
        QTest::newRow("401 outType 4 bans with operateTime")
            << parsed(
                   R"({"code":401,"data":{"outType":4,"remark":"r","createTime":"2020-01-01 00:00:00","operateTime":"2024-06-02 08:09:10"}})")
            << QStringLiteral(
                   "BanConfirmationDialog|封禁提醒|您的账号已被封禁!|如需申诉请联系客服|封禁原因:  "
                   "r|封禁时间:  2024-06-02 08:09:10");
        // The remaining 401 rows give offline notices whose wording depends on outType and whose
        // client name depends on clientType; an unlisted clientType falls back to the
        // unknown-client name. Null data and other codes leave the session alone.
        QTest::newRow("401 outType 1 from an Android phone")
            << parsed(R"({"code":401,"data":{"outType":1,"clientType":2,"deviceName":"Mi 11"}})")
            << QStringLiteral(
                   "OfflineConfirmationDialog|下线通知|Android客户端|"
                   "本设备登录的账号已被下线，如不是您在常用设备"
                   "Mi 11(Android客户端)上对本设备操作下线，请尽快修改密码以保证您账号的安全。");
        QTest::newRow("401 outType 2, no device name")
            << parsed(R"({"code":401,"data":{"outType":2,"clientType":5}})")
            << QStringLiteral(
                   "OfflineConfirmationDialog|下线通知|PC客户端|您的密码在设备(PC客户端)"
                   "上被修改，请重新登录。");
        QTest::newRow("401 outType 3")
            << parsed(R"({"code":401,"data":{"outType":3,"clientType":1}})")
            << QStringLiteral(
                   "OfflineConfirmationDialog|下线通知|iOS客户端|您的密码已被管理员修改，请重新登录。");
        QTest::newRow("401 without outType, unknown client")
            << parsed(R"({"code":401,"data":{"clientType":9}})")
            << QStringLiteral(
                   "OfflineConfirmationDialog|下线通知|未知客户端|本设备登录的账号已被下线，请重新登录。");
        QTest::newRow("401 with null data") << parsed(R"({"code":401,"data":null})") << QString();
        QTest::newRow("other code") << parsed(R"({"code":500,"data":{"outType":4}})") << QString();
    }

    void sessionSignals() {
        QFETCH(Json, answer);
        QFETCH(QString, notice);
        server_.script("/api/test/echo", ScriptedAnswer::json(answer));
        QCOMPARE(get(api("/api/test/echo")), answer);  // the routine still gets the answer
        if (notice.isEmpty()) {
            // With no notice expected, nothing may happen: no clean-up, no login dialog, no
            // dialog, and both the live and the stored token are kept.
            QVERIFY(events_.isEmpty());
            QVERIFY(shownNotices(host_.get()).isEmpty());
            QCOMPARE(session().state().token, std::optional(kToken));
            QVERIFY(storedToken().isValid());
            return;
        }
        // Signed out (session emptied, stored token dropped) before the login dialog, the notice after it.
        QCOMPARE(events_, QStringList({QStringLiteral("switchUser"),
                                       QStringLiteral("loginDialog token= stored=gone notices=0")}));
        // Exactly one notice is shown, and its text must match the row.
        QCOMPARE(shownNotices(host_.get()), QStringList{notice});
        QVERIFY(!session().state().isLoggedIn());
    }

    void forceLogoutIsTheHolders() {
        // The same sign-out path runs without an answer, so the clean-up and login dialog happen
        // but no notice is shown.
        test_support::runTask(Global::forceLogout());
        QCOMPARE(events_, QStringList({QStringLiteral("switchUser"),
                                       QStringLiteral("loginDialog token= stored=gone notices=0")}));
        QVERIFY(shownNotices(host_.get()).isEmpty());  // a notice only follows an answer
    }

    void twoSignOutsAtOnceClearTheSessionOnce() {
        holdSignOut_ = true;
        // The two scripts are queued for the same route, so the first request gets the 113 answer
        // and the second the 401 answer.
        server_.script("/api/test/echo",
                       ScriptedAnswer::json(parsed(R"({"code":113,"data":{"remark":"a"}})")));
        server_.script("/api/test/echo",
                       ScriptedAnswer::json(parsed(R"({"code":401,"data":{"outType":3}})")));

        auto both = [](QString url) -> QCoro::Task<QList<Json>> {
            // Both tasks are created before the first is awaited, so the second answer can arrive
            // while the first sign-out is still held in its clean-up step.
            auto first = HttpUtils::get(url);
            auto second = HttpUtils::get(url);
            QList<Json> bodies;
            bodies << co_await std::move(first);
            bodies << co_await std::move(second);
            co_return bodies;
        };
        const auto bodies = test_support::runTask(both(api("/api/test/echo")));
        QCOMPARE(bodies.size(), 2);
        // The second sign-out joined the first: one clean-up, one login dialog, then both notices.
        QCOMPARE(events_, QStringList({QStringLiteral("switchUser"),
                                       QStringLiteral("loginDialog token= stored=gone notices=0")}));
        QCOMPARE(shownNotices(host_.get()),
                 QStringList({QStringLiteral("BanConfirmationDialog|封禁提醒|您的账号已被封禁!|"
                                             "如需申诉请联系客服|封禁原因:  a|封禁时间:  "),
                              QStringLiteral("OfflineConfirmationDialog|下线通知|未知客户端|"
                                             "您的密码已被管理员修改，请重新登录。")}));
        // Once the joined sign-out has finished, no waiter may be left on the holder.
        QCOMPARE(holder().forcedLogoutWaiters(), 0);
    }

    void signOutWithoutLoginDialogSaysSo() {
        // A directory of its own gives this test a fresh log file, so the message found is from
        // this sign-out.
        test_support::ScopedExecutableDirectory directory;
        // With the login dialog unplugged the sign-out still completes and the notice still shows,
        // but the missing dialog must be logged.
        loginDialog_.reset();
        server_.script("/api/test/echo", ScriptedAnswer::json(parsed(R"({"code":113,"data":{}})")));
        get(api("/api/test/echo"));
        QVERIFY(!session().state().isLoggedIn());
        QCOMPARE(shownNotices(host_.get()).size(), 1);
        QFile log(TlrLogs::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("login dialog is not available")));
    }
};

QTEST_MAIN(SessionEndTest)
#include "session_end_test.moc"
