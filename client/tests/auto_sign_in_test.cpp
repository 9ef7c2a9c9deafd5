#include "adapters/box_codec.h"
#include "commons/async/hi_defend.h"
#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/native/channel_endpoint.h"
#include "commons/network/request/http.h"
#include "commons/network/service_addresses.h"
#include "commons/secret/protected_value.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/frame_plugs.h"
#include "provider/global_data_notifier.h"
#include "provider/session_holder.h"
#include "provider/user_data_notifier.h"
#include "screen/home_startup.h"
#include "support/test_support.h"

#include "native_host_standin.h"

#include <service_standin.h>

#include <QSignalSpy>
#include <QTest>

using standin::ScriptedAnswer;
using namespace Qt::StringLiterals;

// Registers Json with Qt's meta-type system so it can be carried in a QVariant.
Q_DECLARE_METATYPE(Json)

namespace {

const QString kDemoMobile = u"13800138000"_s;
const QString kRememberedToken = u"demo-remembered-session"_s;

// Returns the text of each visible widget of type W under the host, in the order
// test_support::visible yields them; the tests use it to read the toasts and notices on screen.
template <class W>
QStringList shownTexts(QWidget& host) {
    QStringList texts;
    for (W* w : test_support::visible<W>(host)) texts << w->text();
    return texts;
}

}  // namespace

// The start of the client as the user meets it: the version check against the service, then the
// remembered account signed in, or the login dialog.
class AutoSignInTest : public QObject {
    Q_OBJECT

    standin::ServiceStandin server_;
    std::unique_ptr<ScopedServiceAddresses> addresses_;
    std::unique_ptr<test_support::ScopedExecutableDirectory> directory_;
    QTemporaryDir settingsDir_;
    std::unique_ptr<PersistentDataBox> settings_;
    test_support::DialogHost host_;
    std::unique_ptr<StateContainer> container_;
    std::unique_ptr<HomeStartup> startup_;
    std::vector<Registration> plugs_;
    // Records, in order, what the plugged areas and the session change handler saw; the tests
    // compare against it.
    QStringList events_;
    // Holds the last offer the upgrade plug received; upgradeStarts_ is the answer that plug gives
    // back.
    std::optional<UpgradeOffer> offered_;
    bool upgradeStarts_ = false;

    UserDataNotifier& session() { return container_->get<UserDataNotifier>(); }
    std::optional<QString> storedToken() { return settings::userToken(kDemoMobile); }
    // Counts recorded requests whose path matches exactly, in any order.
    qsizetype requestsTo(const std::string& path) {
        qsizetype n = 0;
        for (const auto& request : server_.recorder().requests()) n += request.path == path ? 1 : 0;
        return n;
    }

    // Both settings writes run inside one update call. storeUserToken is evaluated before the ||,
    // so it always runs. Written as changed || storeUserToken, it would be skipped whenever
    // autoLogin had changed.
    void remember(bool autoLogin, const QString& token) {
        container_->get<GlobalDataNotifier>().update([&] {
            bool changed = settings::set(settings::autoLogin, autoLogin);
            return settings::storeUserToken(kDemoMobile, token) || changed;
        });
    }

    // Each plug returns a Registration kept in plugs_; cleanup releases them before startup_ and
    // the container go. The sync recorder reads the session's mobile when it runs and writes
    // "nobody" when there is none.
    void plugAreas() {
        FramePlugs& frame = container_->get<FramePlugs>();
        plugs_.push_back(frame.openLoginDialog.plug([this] { events_ << u"login dialog"_s; }));
        plugs_.push_back(frame.openUpgradeDialog.plug([this](UpgradeOffer offer) -> QCoro::Task<bool> {
            offered_ = offer;
            events_ << u"upgrade dialog"_s;
            co_return upgradeStarts_;
        }));
        plugs_.push_back(frame.syncDevicesData.plug([this]() -> QCoro::Task<> {
            events_ << u"sync as %1"_s.arg(session().state().data->mobile.value_or(u"nobody"_s));
            co_return;
        }));
        plugs_.push_back(frame.dealDeviceExpireConfirmation.plug([this]() -> QCoro::Task<> {
            events_ << u"expiry reminder"_s;
            co_return;
        }));
        plugs_.push_back(session().addCleanUp(UserCleanUp::deviceData, [this]() -> QCoro::Task<> {
            events_ << u"switch user"_s;
            co_return;
        }));
        // wasSignedIn is captured by value and kept across calls, so "signed in as" is logged only
        // on the step from signed out to signed in, not on every later change.
        connect(&session(), &NotifierBase::changed, this, [this, wasSignedIn = false]() mutable {
            const UserDataState& s = session().state();
            if (s.isLoggedIn() && !wasSignedIn) events_ << u"signed in as %1"_s.arg(*s.data->mobile);
            wasSignedIn = s.isLoggedIn();
        });
    }

    // Runs the sign-in to completion. It then requires exactly one signInFinished, the busy flag
    // cleared, and, after polling, no loading widget left on screen.
    void runSignIn() {
        QSignalSpy finished(startup_.get(), &HomeStartup::signInFinished);
        test_support::runTask(startup_->getUserInfo());
        QCOMPARE(finished.size(), 1);
        QVERIFY(!startup_->signInBusy());
        QTRY_VERIFY(shownTexts<LumoLoadingWidget>(*host_).isEmpty());
    }

  private Q_SLOTS:
    void initTestCase() {
        directory_ = std::make_unique<test_support::ScopedExecutableDirectory>();
        server_.start();
        addresses_ = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server_.baseUrl()));
        settings_ = PersistentDataBox::open(u"cache"_s, settingsDir_.path());
        Global::Testing::setPersistentDataBox(settings_.get());
        Global::Testing::setChannel(u"pc"_s);
        Global::Testing::setVersion(u"1.2.3"_s);
        Http::_instance().setClientIdentity(Global::clientIdentity());
        native_endpoints::install(QStringLiteral("com.tlr.sdk_manager/methods"),
                                  new NativeHostStandin(NativeHostStandin::Timings{0, 1, 1000}, this));
    }

    // Detaches the global from settings_ before the test object's members are destroyed.
    void cleanupTestCase() { Global::Testing::setPersistentDataBox(nullptr); }

    // Each test starts from the demo fixtures, with no scripts and an empty request record. setRef
    // comes before the SessionHolder and HomeStartup are created from the container.
    void init() {
        server_.clearScripts();
        server_.state().clear();
        server_.state().loadFixtures(standin::shippedFixtures() / "demo");
        server_.recorder().clear();
        host_ = test_support::dialogHost({1200, 800});
        container_ = std::make_unique<StateContainer>();
        Global::Testing::setRef(container_.get());
        container_->get<SessionHolder>();  // hands the session's token to the transport
        startup_ = std::make_unique<HomeStartup>(*container_, HomeStartup::Timings{std::chrono::seconds(15)});
        plugAreas();
        // Clears anything recorded while the objects were being built and plugged.
        events_.clear();
        offered_.reset();
        upgradeStarts_ = false;
        // Drops the demo token at the start of every test, so nothing carries over; the tests that
        // need a remembered account call remember themselves.
        container_->get<GlobalDataNotifier>().update([] { return settings::dropUserToken(kDemoMobile); });
    }

    // Order matters: the registrations go first, then the startup that uses the container, and the
    // global ref is cleared before the container is destroyed.
    void cleanup() {
        plugs_.clear();
        startup_.reset();
        Global::Testing::setRef(nullptr);
        container_.reset();
        host_.reset();
    }

    void versionCheck_data() {
        QTest::addColumn<QString>("answer");  // JSON body; "drop" closes the connection; "deep" nests
        QTest::addColumn<bool>("upgradeStarts");
        QTest::addColumn<QString>("shown");     // toast or notice
        QTest::addColumn<QString>("fileName");  // of the offered upgrade; "-" none offered
        QTest::addColumn<bool>("signInFollows");

        QTest::newRow("no release") << R"({"code":200,"data":{}})" << false << "您当前使用的已是最新版本"
                                    << "-" << true;
        QTest::newRow("release not newer")
            << R"({"code":200,"data":{"now":{"versionCode":1020300,"url":"http:\/\/h/a/b.exe"}}})" << false
            << ""
            << "-" << true;
        QTest::newRow("release without a version code")
            << R"({"code":200,"data":{"now":{"versionName":"9.9.9"}}})" << false << ""
            << "-" << true;
        QTest::newRow("newer release declined")
            << R"({"code":200,"data":{"now":{"versionCode":1030000,"url":"https:\/\/h/dl/v1.3/Tlr_1.3.exe"}}})"
            << false << ""
            << "Tlr_1.3.exe" << true;
        QTest::newRow("newer minimum release, no address")
            << R"({"code":200,"data":{"min":{"versionCode":2000000}}})" << false << ""
            << "" << true;
        QTest::newRow("newer release started")
            << R"({"code":200,"data":{"now":{"versionCode":1030000}}})" << true << ""
            << "" << false;
        QTest::newRow("service refuses")
            << R"({"code":500,"msg":" 维护中 "})" << false << "获取PC版本失败：维护中"
            << "-" << false;
        QTest::newRow("no answer") << "drop" << false << "获取PC版本失败"
                                   << "-" << false;
        QTest::newRow("answer nested 100,000 deep") << "deep" << false << "获取PC版本失败"
                                                    << "-" << false;
    }
    void versionCheck() {
        QFETCH(QString, answer);
        QFETCH(bool, upgradeStarts);
        QFETCH(QString, shown);
        QFETCH(QString, fileName);
        QFETCH(bool, signInFollows);
        // The dropped connection is scripted as Sticky, so every later call to the path also gets
        // no answer; the other answers are scripted once.
        if (answer == QLatin1String("drop")) {
            server_.script("/api/getVersion", ScriptedAnswer::drop(), standin::Times::Sticky);
        } else if (answer == QLatin1String("deep")) {
            server_.script("/api/getVersion",
                           ScriptedAnswer::raw(test_support::deeplyNestedAnswer(), "application/json"));
        } else {
            server_.script("/api/getVersion", ScriptedAnswer::json(Json::parse(answer.toStdString())));
        }
        upgradeStarts_ = upgradeStarts;
        QSignalSpy finished(startup_.get(), &HomeStartup::signInFinished);

        // Through the shell's plug point, as the home shell starts it.
        test_support::runTask(container_->get<FramePlugs>().startupCheck());

        QCOMPARE(shownTexts<LumoToastWidget>(*host_) + shownTexts<LumoNotifyWidget>(*host_),
                 shown.isEmpty() ? QStringList{} : QStringList{shown});
        QCOMPARE(offered_.has_value(), fileName != QLatin1String("-"));
        if (offered_) QCOMPARE(offered_->fileName, fileName);
        if (signInFollows) {
            // Nothing remembered: the sign-in ends in the login dialog.
            QTRY_COMPARE(finished.size(), 1);
            QCOMPARE(events_.last(), u"login dialog"_s);
        } else {
            // Two rounds of events give a queued sign-in the chance to start, so the check for no
            // signInFinished is meaningful.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QCOMPARE(finished.size(), 0);
            QVERIFY(!events_.contains(u"login dialog"_s));
        }
        // No row may reach the user record, because init dropped the remembered token.
        QCOMPARE(requestsTo("/api/user/info"), 0);
    }

    void theOfferCarriesTheRelease() {
        server_.script("/api/getVersion",
                       ScriptedAnswer::json(Json::parse(
                           R"({"code":200,"data":{"now":{"versionCode":1030000,"versionName":"1.3.0",)"
                           R"("content":"修复","status":1,"url":"https:\/\/h/x/setup.exe"}}})")));
        test_support::runTask(startup_->checkVersion());
        QVERIFY(offered_);
        // The escaped url comes back unescaped, the numeric versionCode comes back as a string,
        // the file name is the url's last segment, and status is carried as given.
        QCOMPARE(*offered_, (UpgradeOffer{u"1.3.0"_s, u"修复"_s, u"https://h/x/setup.exe"_s, u"1030000"_s,
                                          u"setup.exe"_s, 1}));
    }

    void rememberedAccountSignsIn() {
        remember(true, kRememberedToken);

        runSignIn();

        // The user-switch clean-up runs before the session is published as signed in, and the
        // device sync and expiry reminder follow it in that order.
        QCOMPARE(events_, (QStringList{u"switch user"_s, u"signed in as 13800138000"_s,
                                       u"sync as 13800138000"_s, u"expiry reminder"_s}));
        QVERIFY(session().state().isLoggedIn());
        QCOMPARE(session().state().token, kRememberedToken);
        QCOMPARE(storedToken(), kRememberedToken);
        const auto userInfo = server_.recorder().requests();
        bool carried = false;
        for (const auto& request : userInfo) {
            // The loop keeps the result for the last user-info request, and the token is expected
            // as the raw authorization header value.
            if (request.path == "/api/user/info")
                carried = request.header("authorization") == kRememberedToken.toStdString();
        }
        QVERIFY(carried);
        QVERIFY(shownTexts<LumoToastWidget>(*host_).isEmpty());
        // Polled because the notice statistics request is sent after the sign-in has finished.
        QTRY_COMPARE(requestsTo("/api/userNotice/statistics"), 1);
    }

    // An earlier client left the token and the password in the clear: the start that signs in with
    // them leaves neither readable in the file.
    void plainSecretsOfAnEarlierClientAreProtectedByTheStart() {
        const QString password = u"Tellura2024"_s;
        QTemporaryDir keyDir;
        // Keys go to a temporary directory for this test only; the guard restores the default.
        protected_value::setKeyDirectoryForTesting(keyDir.path());
        const auto keyBack = qScopeGuard([] { protected_value::setKeyDirectoryForTesting({}); });
        QTemporaryDir dir;
        const QString hive = dir.filePath(u"cache.hive"_s);
        // Writes the record directly through the box codec, so the file holds token and password
        // as an earlier client left them.
        PersistentData earlier;
        earlier.autoLogin = true;
        earlier.loginList = {{kDemoMobile, kRememberedToken}};
        earlier.rememberList = {{kDemoMobile, password}};
        {
            QFile file(hive);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const auto value = box_codec::BoxValue::ofRecord(earlier);
            file.write(box_codec::encodeFrame(PersistentDataBox::recordKey, &value));
        }

        auto box = test_support::runTask(PersistentDataBox::openForStartup(dir.path()));
        Global::Testing::setPersistentDataBox(box.get());
        // Puts the shared test box back even if a check below fails.
        const auto boxBack = qScopeGuard([this] { Global::Testing::setPersistentDataBox(settings_.get()); });
        runSignIn();
        // Waits for the box to finish writing, so the file read below already holds the rewritten
        // record.
        test_support::runTask(box->whenWritten());

        QVERIFY(session().state().isLoggedIn());
        QCOMPARE(session().state().token, kRememberedToken);
        QFile file(hive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The mobile must still be readable, so the two absence checks cannot pass on an empty or
        // unreadable file.
        QVERIFY(bytes.contains(kDemoMobile.toUtf8()));
        QVERIFY(!bytes.contains(kRememberedToken.toUtf8()));
        QVERIFY(!bytes.contains(password.toUtf8()));
    }

    void nothingToSignInWith_data() {
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<QString>("token");
        QTest::newRow("automatic sign-in off") << false << kRememberedToken;
        QTest::newRow("empty token") << true << QString();
    }
    void nothingToSignInWith() {
        QFETCH(bool, autoLogin);
        QFETCH(QString, token);
        remember(autoLogin, token);

        runSignIn();

        QCOMPARE(events_, QStringList{u"login dialog"_s});
        QVERIFY(server_.recorder().requests().empty());
    }

    void failedSignIn_data() {
        QTest::addColumn<QString>("answer");  // JSON body; "refused": nothing listens
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("tokenKept");
        QTest::addColumn<bool>("loginDialog");

        QTest::newRow("session expired") << R"({"code":401,"msg":"登录已失效"})"
                                         << "会话已过期，请重新登录" << false << true;
        QTest::newRow("service refuses") << R"({"code":500,"msg":"服务繁忙"})"
                                         << "服务繁忙" << false << false;
        QTest::newRow("refusal without a message") << R"({"code":503})"
                                                   << "未定义错误" << false << false;
        QTest::newRow("connection refused") << "refused"
                                            << "连接异常" << false << false;
    }
    // Every row drops the token and leaves the session signed out; only the 401 row also opens the
    // login dialog.
    void failedSignIn() {
        QFETCH(QString, answer);
        QFETCH(QString, toast);
        QFETCH(bool, tokenKept);
        QFETCH(bool, loginDialog);
        remember(true, kRememberedToken);
        std::unique_ptr<ScopedServiceAddresses> nowhere;
        if (answer == QLatin1String("refused")) {
            standin::ServiceStandin gone;
            gone.start();
            const QString address = QString::fromStdString(gone.baseUrl());
            gone.stop();
            nowhere = std::make_unique<ScopedServiceAddresses>(address);
        } else {
            server_.script("/api/user/info", ScriptedAnswer::json(Json::parse(answer.toStdString())));
        }

        runSignIn();

        QCOMPARE(shownTexts<LumoToastWidget>(*host_), QStringList{toast});
        QCOMPARE(storedToken().has_value(), tokenKept);
        QCOMPARE(events_.contains(u"login dialog"_s), loginDialog);
        QVERIFY(!session().state().isLoggedIn());
        QVERIFY(!events_.contains(u"sync as 13800138000"_s));
    }

    // The user record does not come within the limit: the session is cleared and the token stays for
    // the next start.
    void slowUserRecordTimesOut() {
        remember(true, kRememberedToken);
        // Replaces the startup with a 50 ms limit against a reply delayed by 1500 ms, so the limit
        // always fires first.
        startup_ =
            std::make_unique<HomeStartup>(*container_, HomeStartup::Timings{std::chrono::milliseconds(50)});
        server_.script("/api/user/info", ScriptedAnswer::delayed(std::chrono::milliseconds(1500)));

        runSignIn();

        QCOMPARE(shownTexts<LumoToastWidget>(*host_), QStringList{u"自动登录超时，请手动重试"_s});
        QCOMPARE(storedToken(), kRememberedToken);
        // The user-switch clean-up runs twice: once when the sign-in starts and once when the
        // session is cleared after the timeout.
        QCOMPARE(events_, (QStringList{u"switch user"_s, u"switch user"_s, u"login dialog"_s}));
        QCOMPARE(session().state().token, QString());
        QVERIFY(!session().state().isLoggedIn());
    }

    void aSecondSignInWhileBusyDoesNothing() {
        remember(true, kRememberedToken);
        server_.script("/api/user/info", ScriptedAnswer::delayed(std::chrono::milliseconds(200)));
        QSignalSpy finished(startup_.get(), &HomeStartup::signInFinished);

        // The first sign-in stays suspended on the 200 ms reply. The second, run to completion
        // while busy, must return without a request or a user switch of its own.
        spawn(startup_.get(), startup_->getUserInfo());
        QVERIFY(startup_->signInBusy());
        test_support::runTask(startup_->getUserInfo());

        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(events_.count(u"switch user"_s), 1);
        QCOMPARE(requestsTo("/api/user/info"), 1);
        QVERIFY(session().state().isLoggedIn());
    }

    // The user's own sign-out goes out with the session's token; afterwards nothing of it is left.
    void signingOutSendsTheTokenAndForgetsIt() {
        remember(true, kRememberedToken);
        runSignIn();
        session().expandDeviceList(true);
        QVERIFY(session().state().isLoggedIn());
        QStringList cleared;
        // Each step records whether the token was still stored when its clean-up ran.
        auto step = [&](UserCleanUp place, QString name) {
            return session().addCleanUp(place, [this, &cleared, name]() -> QCoro::Task<> {
                cleared << u"%1 token %2"_s.arg(name, storedToken() ? u"stored"_s : u"gone"_s);
                co_return;
            });
        };
        std::vector<Registration> steps;
        steps.push_back(step(UserCleanUp::exchangeSelection, u"exchange"_s));
        steps.push_back(step(UserCleanUp::controlSelection, u"control"_s));
        steps.push_back(step(UserCleanUp::renewalSelection, u"renewal"_s));
        steps.push_back(step(UserCleanUp::deviceData, u"devices"_s));

        test_support::runTask(session().logoutAndClean());

        // The exchange-code selection waits for the next sign-in's user switch.
        QCOMPARE(cleared,
                 (QStringList{u"renewal token stored"_s, u"devices token gone"_s, u"control token gone"_s}));

        // After sign-out the session equals a default-built state, and the stored token is gone.
        QCOMPARE(session().state(), UserDataState{});
        QVERIFY(!storedToken());
        // Polled because the logout request goes out after logoutAndClean has returned.
        QTRY_COMPARE(requestsTo("/api/logout"), 1);
        for (const auto& request : server_.recorder().requests()) {
            if (request.path == "/api/logout")
                QCOMPARE(request.header("authorization"),
                         std::optional<std::string>(kRememberedToken.toStdString()));
        }
    }
};

QTEST_MAIN(AutoSignInTest)
#include "auto_sign_in_test.moc"
