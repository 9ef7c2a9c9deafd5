/*
 * Walks a guarded account's password login into the second verification page and drives that page
 * against a scripted server. Each test signs in with the guarded mobile and password, and the
 * server hands over to this page. The test then runs the page's code and verify tasks through
 * runTask. Checks cover the recorded requests, the remembered password and token in the settings,
 * the session and the harness's event list.
 */
#include "screen/account/account_second_verify.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_combo_box.h"
#include "screen/account/account_pages.h"
#include "screen/account/weak_password_confirmation_dialog.h"
#include "support/test_client_dialogs.h"

#include <QLabel>
#include <QTest>

using standin::ScriptedAnswer;
using test_support::child;
using namespace Qt::StringLiterals;

// The second verification of a new device, reached from a real password login of the account the
// service guards: the route by the account's record, the order in which the sign-in completes and what
// a wrong code or a refused user record leaves behind.
class AccountSecondVerifyTest : public QObject {
    Q_OBJECT

    test_client::Login h_;
    std::vector<Registration> pages_;

    // Marks the guarded account as checked by e-mail in the server's records, which moves the page
    // to its e-mail route; it is called before openByLogin.
    void guardByEmail() {
        h_.server.state().withAll([](standin::StandinState::Areas& areas) {
            for (Json& account : areas["accounts"]) {
                if (account.value("mobile", Json()) == test_client::kGuardedMobile.toStdString())
                    account["isCheckEmail"] = 1;
            }
            return 0;
        });
    }
    // The password login of the guarded account, answered with 110, hands over to the page.
    AccountSecondVerify* openByLogin() {
        AccountLogin* login = h_.openLogin();
        if (!login) return nullptr;
        test_client::type(child<LumoComboBox>(login, u"accountBox"_s)->field(), test_client::kGuardedMobile);
        test_client::type(child<PasswordLumoTextField>(login, u"passwordField"_s),
                          test_client::kGuardedPassword);
        test_client::Login::agree(login);
        h_.pressLogin(login);
        // Ready only when the verification page shows and the login dialog has closed; a timeout
        // returns nullptr.
        if (!QTest::qWaitFor([this] { return h_.shown<AccountSecondVerify>() && !h_.shown<AccountLogin>(); }))
            return nullptr;
        return h_.shown<AccountSecondVerify>();
    }
    std::optional<QString> storedPassword(const QString& account) {
        // Scans the remembered accounts for this one. It returns nullopt when the account is
        // absent, so "not stored" is told apart from a stored empty password.
        for (const auto& [key, password] : settings::get(settings::rememberList)) {
            if (key == account) return password;
        }
        return std::nullopt;
    }
    static QString queryOf(const std::optional<standin::Request>& request) {
        // A missing request yields (none), so a comparison fails with readable text instead of
        // reading an empty optional.
        return request ? QString::fromStdString(request->rawQuery) : u"(none)"_s;
    }

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(this); }
    void cleanupTestCase() { h_.stopOnce(); }
    void init() {
        h_.begin();
        pages_ = account_dialogs::plugAccountPages(h_.container());
    }
    void cleanup() {
        pages_.clear();
        h_.end();
    }

    void theRouteFollowsTheAccount_data() {
        QTest::addColumn<bool>("byEmail");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("codePath");
        QTest::addColumn<QString>("codeQuery");
        QTest::addColumn<QString>("sentNotice");
        QTest::addColumn<QString>("verifyPath");

        // Both routes verify with the same query, mobile and code. They differ in label, address,
        // code path and query, notice and verify path. The e-mail code query also carries the
        // address, with its @ percent-encoded as %40.
        QTest::newRow("sms") << false << u"验证手机"_s << test_client::kGuardedMobile
                             << u"/api/public/mobile/newDeviceV1"_s << u"mobile=13500135000"_s
                             << u"验证码已发送至您的手机，请注意查收"_s << u"/api/newDevice/smsLogin"_s;
        QTest::newRow("e-mail") << true << u"验证邮箱"_s << u"guard@tellura.example"_s
                                << u"/api/public/email/send/thirdLoginV1"_s
                                << u"mobile=13500135000&email=guard%40tellura.example"_s
                                << u"验证码已发送至您的邮箱，请注意查收"_s << u"/api/loginEmailCheck"_s;
    }

    void theRouteFollowsTheAccount() {
        QFETCH(bool, byEmail);
        QFETCH(QString, label);
        QFETCH(QString, address);
        QFETCH(QString, codePath);
        QFETCH(QString, codeQuery);
        QFETCH(QString, sentNotice);
        QFETCH(QString, verifyPath);
        if (byEmail) guardByEmail();
        AccountSecondVerify* page = openByLogin();
        QVERIFY(page);
        QCOMPARE(child<QLabel>(page, u"routeLabel"_s)->text(), label);
        QCOMPARE(child<QLabel>(page, u"addressLabel"_s)->text(), address);

        // An empty optional means the code was sent. The query is read from the last request
        // recorded on the route's own path.
        QCOMPARE(test_support::runTask(page->_getVerificationCode()), std::optional<bool>());
        QCOMPARE(queryOf(h_.server.recorder().last(codePath.toStdString())), codeQuery);
        QTRY_VERIFY(h_.messages().contains(sentNotice));

        test_client::type(child<CodeLumoTextField>(page, u"codeField"_s), test_client::kCode);
        test_support::runTask(page->_verification());
        // On either route the verify request is a POST with mobile and code in its query. Once it
        // succeeds, the page closes and the session holds the guarded mobile.
        QCOMPARE(queryOf(h_.server.recorder().last(verifyPath.toStdString())),
                 u"mobile=13500135000&code=123456"_s);
        QCOMPARE(h_.server.recorder().last(verifyPath.toStdString())->method, std::string("POST"));
        QTRY_VERIFY(!h_.shown<AccountSecondVerify>());
        QCOMPARE(h_.session().state().data->mobile, std::optional(test_client::kGuardedMobile));
    }

    void verifyWaitsForSixDigits() {
        AccountSecondVerify* page = openByLogin();
        QVERIFY(page);
        // The verify button stays disabled until the code has six digits: an empty field and five
        // digits leave it off, six turn it on.
        QVERIFY(!child<LumoTextButton>(page, u"verifyButton"_s)->isEnabled());
        test_client::type(child<CodeLumoTextField>(page, u"codeField"_s), u"12345"_s);
        QVERIFY(!child<LumoTextButton>(page, u"verifyButton"_s)->isEnabled());
        test_client::type(child<CodeLumoTextField>(page, u"codeField"_s), u"123456"_s);
        QVERIFY(child<LumoTextButton>(page, u"verifyButton"_s)->isEnabled());
    }

    void completionOrderAndFailures_data() {
        QTest::addColumn<bool>("remember");  // "rememberMe" and "autoLogin" both
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("recordRefused");
        QTest::addColumn<QString>("failure");  // empty: signed in
        QTest::addColumn<bool>("passwordKept");
        QTest::addColumn<QString>(
            "token");  // "new": the session's; "old": the one stored before; empty: none

        // A remembered success stores the password and replaces the old token with the session's.
        // Remembering nothing stores no password and leaves the old token untouched. A wrong code,
        // even while remembering, stores no password and leaves no token, the old one included. A
        // refused user record keeps the password but leaves no token.
        QTest::newRow("accepted, remembering")
            << true << u"123456"_s << false << QString() << true << u"new"_s;
        QTest::newRow("accepted, remembering nothing")
            << false << u"123456"_s << false << QString() << false << u"old"_s;
        QTest::newRow("wrong code") << true << u"654321"_s << false << u"验证码错误"_s << false << QString();
        // The password is remembered before the user record is asked for, the token only after it.
        QTest::newRow("user record refused")
            << true << u"123456"_s << true << u"用户信息读取失败"_s << true << QString();
    }

    void completionOrderAndFailures() {
        QFETCH(bool, remember);
        QFETCH(QString, code);
        QFETCH(bool, recordRefused);
        QFETCH(QString, failure);
        QFETCH(bool, passwordKept);
        QFETCH(QString, token);
        // Both switches take one value, so each row remembers either everything or nothing.
        h_.setting(settings::rememberMe, remember);
        h_.setting(settings::autoLogin, remember);
        AccountSecondVerify* page = openByLogin();
        QVERIFY(page);
        // A token stored for the account before: only a completed verification stores one again.
        h_.container().get<GlobalDataNotifier>().update(
            [] { return settings::storeUserToken(test_client::kGuardedMobile, u"old-token"_s); });
        // Only the user record request made after the code is checked meets this refusal;
        // closingLeavesNobodySignedIn shows that opening the page asks for none.
        if (recordRefused)
            h_.server.script("/api/user/info", ScriptedAnswer::envelope(500, "用户信息读取失败"));

        test_client::type(child<CodeLumoTextField>(page, u"codeField"_s), code);
        test_support::runTask(page->_verification());

        // Waiting for the loading overlay to clear lets the verification finish its storing steps
        // before the settings are read.
        QTRY_VERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
        QCOMPARE(storedPassword(test_client::kGuardedMobile).has_value(), passwordKept);
        if (passwordKept)
            QCOMPARE(*storedPassword(test_client::kGuardedMobile), test_client::kGuardedPassword);
        const std::optional<QString> stored = settings::userToken(test_client::kGuardedMobile);
        // Each token value picks one check: empty expects nothing stored, old expects the token
        // stored above, and new expects the session's own token.
        if (token.isEmpty()) QCOMPARE(stored, std::nullopt);
        if (token == u"old"_s) QCOMPARE(stored, std::optional(u"old-token"_s));
        if (token == u"new"_s) QCOMPARE(stored, h_.session().state().token);
        if (failure.isEmpty()) {
            QTRY_VERIFY(!h_.shown<AccountSecondVerify>());
            QVERIFY(h_.session().state().isLoggedIn());
            // The phone lists are synchronised; no expiry reminder follows.
            QCOMPARE(h_.events, QStringList{u"sync as "_s + test_client::kGuardedMobile});
        } else {
            QTRY_VERIFY(h_.messages().contains(failure));
            QCOMPARE(h_.shown<AccountSecondVerify>(), page);
            QVERIFY(!h_.session().state().isLoggedIn());
            QVERIFY(h_.events.isEmpty());
        }
    }

    void aWeakPasswordIsPointedOut_data() {
        QTest::addColumn<bool>("listed");  // on the no-reminder list
        QTest::newRow("reminded") << false;
        QTest::newRow("not reminded again") << true;
    }

    void aWeakPasswordIsPointedOut() {
        QFETCH(bool, listed);
        // Registers guard-session in the server's sessions. The SMS login is then scripted to
        // answer with that token and isWeakPwd 1, so the sign-in succeeds and carries the
        // weak-password flag.
        h_.server.state().withAll([](standin::StandinState::Areas& areas) {
            areas["sessions"]["guard-session"] = "10003";
            return 0;
        });
        h_.server.script(
            "/api/newDevice/smsLogin",
            ScriptedAnswer::envelope(200, "ok", Json{{"token", "guard-session"}, {"isWeakPwd", 1}}));
        // Putting the mobile on the no-reminder list beforehand suppresses the reminder dialog;
        // unlisted, the dialog appears once sign-in completes.
        if (listed) {
            h_.container().get<GlobalDataNotifier>().update(
                [] { return settings::add(settings::noWeakPasswordList, test_client::kGuardedMobile); });
        }
        AccountSecondVerify* page = openByLogin();
        QVERIFY(page);
        test_client::type(child<CodeLumoTextField>(page, u"codeField"_s), test_client::kCode);
        test_support::runTask(page->_verification());

        // The sign-in completes with the reminder on top.
        QTRY_VERIFY(!h_.shown<AccountSecondVerify>());
        QVERIFY(h_.session().state().isLoggedIn());
        QCOMPARE(h_.shown<WeakPasswordConfirmationDialog>() != nullptr, !listed);
    }

    void closingLeavesNobodySignedIn() {
        AccountSecondVerify* page = openByLogin();
        QVERIFY(page);
        // Closing the page abandons the sign-in: the page goes, nobody is signed in and the user
        // record is never requested.
        page->closeButton()->click();
        QTRY_VERIFY(!h_.shown<AccountSecondVerify>());
        QVERIFY(!h_.session().state().isLoggedIn());
        QCOMPARE(h_.requestsTo("/api/user/info"), 0);
    }
};

QTEST_MAIN(AccountSecondVerifyTest)
#include "account_second_verify_test.moc"
