/*
 * Runs sign_in_flow::run directly, with a SignInFlow built by storedTokenFlow whose callbacks
 * append markers to h_.events, so the order of its steps can be compared as a list. openDialog
 * shows a small dialog under the same tag the flow uses as closeTag, which lets the tests see
 * whether the flow closed it. The cases cover a full success, a refused user record, and a page
 * deleted while the previous user's data is being cleared.
 */
#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/user_module.h"
#include "screen/account/sign_in_flow.h"
#include "support/test_client_dialogs.h"

#include <QTest>

using standin::ScriptedAnswer;
using namespace Qt::StringLiterals;

// The one sign-in sequence that every login path goes through, here in the shape of a sign-in with a
// stored token: its steps in order, what a refused user record does, and a page that goes away.
class LoginSignInFlowTest : public QObject {
    Q_OBJECT

    test_client::Login h_;
    // The stored token used on the success path, which is expected to become the session token.
    static inline const QString kOpenSession = u"demo-remembered-session"_s;
    // Shared between openDialog and flow.closeTag, so a successful flow closes exactly that
    // dialog.
    static inline const QString kTag = u"switchUserDialog"_s;

    // Builds a flow that starts from a stored token and sends no login request. Each after-step
    // logs a marker, and recordRefusalText adds the server's message after a colon when there is
    // one, or shows the prefix alone.
    SignInFlow storedTokenFlow(QObject* page, const QString& token) {
        SignInFlow flow;
        flow.container = &h_.container();
        flow.page = page;
        flow.account = test_client::kDemoMobile;
        flow.loadingText = u"正在切换用户..."_s;
        flow.loadingFirst = true;
        flow.storedToken = token;
        flow.remindWeakPassword = false;
        flow.afterToken = [this](const QString& t) { h_.events << u"token "_s + t; };
        flow.afterRecord = [this] { h_.events << u"record"_s; };
        flow.recordRefusalText = [](const std::optional<QString>& message) {
            return message ? u"获取用户信息失败: "_s + *message : u"获取用户信息失败"_s;
        };
        flow.afterSync = [this](const QString& t) { h_.events << u"store "_s + t; };
        flow.onSignedIn = [this] { h_.events << u"signed in"_s; };
        flow.closeTag = kTag;
        return flow;
    }
    // Spawns the dialog-showing coroutine on the host and waits until the widget is visible. It
    // returns null if the dialog never appears within the wait.
    QWidget* openDialog() {
        spawn(&h_.host(), LumoDialog::show(
                              [] {
                                  auto* w = new QWidget;
                                  w->setObjectName(u"switcher"_s);
                                  w->setFixedSize(380, 200);
                                  return w;
                              },
                              kTag));
        QWidget* shown = nullptr;
        const bool appeared = QTest::qWaitFor([&] {
            shown = h_.host().findChild<QWidget*>(u"switcher"_s);
            return shown && shown->isVisible();
        });
        return appeared ? shown : nullptr;
    }

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(this); }
    void cleanupTestCase() { h_.stopOnce(); }
    void init() { h_.begin(); }
    void cleanup() { h_.end(); }

    void theStepsInOrder() {
        QWidget* dialog = openDialog();
        QVERIFY(dialog);
        // run yields true when the sign-in completed.
        QVERIFY(test_support::runTask(sign_in_flow::run(storedTokenFlow(dialog, kOpenSession))));

        // Order: the token is applied, the record is fetched, the harness syncs and the token is
        // stored, then the expiry reminder runs, and signed-in comes last.
        QCOMPARE(h_.events, (QStringList{u"token "_s + kOpenSession, u"record"_s, u"sync as 13800138000"_s,
                                         u"store "_s + kOpenSession, u"expiry reminder"_s, u"signed in"_s}));
        QVERIFY(h_.session().state().isLoggedIn());
        QCOMPARE(h_.session().state().token, kOpenSession);
        // The user record was asked for with the new token.
        QCOMPARE(h_.server.recorder().last("/api/user/info")->header("authorization"),
                 std::optional<std::string>(kOpenSession.toStdString()));
        // Starting from a stored token skips the login request entirely.
        QCOMPARE(h_.requestsTo("/api/login/v2"), 0);
        QTRY_VERIFY(!h_.host().findChild<QWidget*>(u"switcher"_s));
        QTRY_VERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
    }

    // Columns: the user-record answer, and the message it must produce.
    void aRefusedRecord_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with a message") << R"({"code":500,"msg":"令牌已失效"})"
                                        << "获取用户信息失败: 令牌已失效";
        QTest::newRow("without one") << R"({"code":500})"
                                     << "获取用户信息失败";
    }
    void aRefusedRecord() {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        h_.container().get<GlobalDataNotifier>().update(
            [] { return settings::storeUserToken(test_client::kDemoMobile, u"stale-token"_s); });
        h_.server.script("/api/user/info", ScriptedAnswer::json(Json::parse(answer.toStdString())));
        QWidget* dialog = openDialog();
        QVERIFY(dialog);

        // A refused record makes run yield false.
        QVERIFY(!test_support::runTask(sign_in_flow::run(storedTokenFlow(dialog, u"stale-token"_s))));

        QTRY_COMPARE(h_.messages(), QStringList{shown});
        // Only the token step ran before the refusal.
        QCOMPARE(h_.events, QStringList{u"token stale-token"_s});
        // The stale stored token is removed.
        QCOMPARE(settings::userToken(test_client::kDemoMobile), std::nullopt);
        QVERIFY(!h_.session().state().isLoggedIn());
        // On failure the dialog is left open.
        QVERIFY(h_.host().findChild<QWidget*>(u"switcher"_s));
        QTRY_VERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
    }

    // A clean-up step deletes the page while the previous user's device data is cleared. The flow
    // must then stop before sending anything, even though a login request is configured.
    void aPageGoneWhileThePreviousUserIsCleared() {
        auto* page = new QObject;
        Registration step = h_.session().addCleanUp(UserCleanUp::deviceData, [page]() -> QCoro::Task<> {
            delete page;
            co_return;
        });
        SignInFlow flow = storedTokenFlow(page, kOpenSession);
        // Replaced with a password login, so the zero request count shows the flow stopped before
        // the request step.
        flow.request = [] {
            return user_module::login({std::nullopt, test_client::kDemoMobile, test_client::kDemoPassword});
        };

        QVERIFY(!test_support::runTask(sign_in_flow::run(std::move(flow))));

        QCOMPARE(h_.requestsTo("/api/login/v2"), 0);
        QCOMPARE(h_.requestsTo("/api/user/info"), 0);
        QVERIFY(h_.events.isEmpty());
        QTRY_VERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
    }
};

QTEST_MAIN(LoginSignInFlowTest)
#include "login_sign_in_flow_test.moc"
