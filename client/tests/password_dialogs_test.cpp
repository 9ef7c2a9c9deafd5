/*
 * Drives the password-reset page of a signed-out user and the change-password dialog of a
 * signed-in one through a test client harness whose server records every request and can be
 * scripted per path. Each test opens a widget by the same LumoDialog path the app uses, waits for
 * it to settle, types into its named child fields, then runs the widget's coroutines directly with
 * runTask instead of clicking. The harness starts once per run, resets before each test and tears
 * down after it, so scripts, recorded requests, toasts and sign-in state do not carry over between
 * tests.
 */
#include "screen/account/account_update_password.h"
#include "screen/account/forget_pw_screen.h"
#include "screen/account/sms_captcha.h"
#include "support/test_client_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_text_button.h"

#include <QLabel>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::kCode;
using test_client::kDemoEmail;
using test_client::kDemoMobile;
using test_client::kDemoPassword;
using test_client::Sent;
using test_client::type;
using test_support::child;
using test_support::runTask;
using namespace Qt::StringLiterals;

// Lets QTest data columns carry standin::Json; without this registration addColumn<standin::Json>
// does not compile.
Q_DECLARE_METATYPE(standin::Json)

namespace {

// Typed into both new-password fields, and repeated verbatim in the expected request bodies and
// queries below, so changing it means changing those strings as well.
const QString kNewPassword = u"NewPass2025"_s;
// Resource path the harness must report as the icon of the success toast in checkPasswordChanged.
const QString kSuccessIcon = u":/icons/toast_success.svg"_s;

}  // namespace

// Setting a new password after a code: the forgotten-password page of a signed-out user and the change
// of password of the signed-in one.
class PasswordDialogsTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;

    // The show coroutine is spawned detached rather than awaited, and settled then waits until the
    // page exists; the lambda captures the raw container pointer, so it does not refer to this
    // stack frame.
    AccountUpdatePassword* openResetPage() {
        StateContainer* container = h_.container.get();
        HiDefend::spawn(
            LumoDialog::show([container]() -> QWidget* { return new AccountUpdatePassword(*container); },
                             AccountUpdatePassword::tag));
        return h_.settled<AccountUpdatePassword>();
    }

    // Route 1 is the e-mail route and 0 the SMS route, as the changeRoute rows and the
    // routeCaption check show.
    ForgetPWScreen* openChangeDialog(int route) {
        ForgetPWScreen::open(*h_.container, route, kDemoMobile, kDemoEmail);
        return h_.settled<ForgetPWScreen>();
    }

    // Edits the server's stored accounts in place, setting isCheckEmail only on entries whose
    // mobile equals kDemoMobile; in resetRoute, 1 makes the code request choose the e-mail route
    // when the server answers from the account.
    void setAccountChecksEmail(int value) {
        h_.server.state().withArea("accounts", [&](standin::Json& accounts) {
            for (auto& a : accounts)
                if (a["mobile"] == kDemoMobile.toStdString()) a["isCheckEmail"] = value;
        });
    }

    // After a new password: nobody signed in, the dialog gone, the user told, the login dialog opened, and
    // the service takes the new password only.
    void checkPasswordChanged() {
        QVERIFY(!h_.session().state().isLoggedIn());
        // Closing is asynchronous, so this polls until neither the reset page nor the change
        // dialog is shown.
        QTRY_VERIFY(!h_.shown<AccountUpdatePassword>() && !h_.shown<ForgetPWScreen>());
        QCOMPARE(h_.toasts(), QStringList{u"修改成功，请重新登录"_s});
        QCOMPARE(h_.toastIcon(), kSuccessIcon);
        QCOMPARE(h_.loginDialogsOpened, 1);
        // The loading overlay may outlive the dialog briefly, hence the polling check.
        QTRY_VERIFY(!h_.shown<LumoLoadingWidget>());
        // Both checks are needed: the new password must work and the old one must be refused.
        QVERIFY(h_.passwordWorks(kNewPassword));
        QVERIFY(!h_.passwordWorks(kDemoPassword));
    }

  private Q_SLOTS:
    // startOnce runs once per test run; init and cleanup then reset and tear down the harness
    // around every test function.
    void initTestCase() { h_.startOnce(); }
    void init() { h_.reset(); }
    void cleanup() { h_.tearDown(); }

    // Each row gives the account's isCheckEmail flag, an optional scripted answer to the code
    // request, the route the page must pick, the notice it must show, and the endpoint the
    // submission must hit.
    void resetRoute_data() {
        QTest::addColumn<int>("accountChecksEmail");
        QTest::addColumn<standin::Json>("codeAnswer");  // null: the stand-in answers from the account
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("submitPath");

        // With isCheckEmail 0 the page stays on route 0, shows no notice and submits to the SMS
        // recovery path.
        QTest::newRow("SMS account") << 0 << standin::Json() << 0 << QString() << u"/api/user/recoverPwd"_s;
        QTest::newRow("e-mail account")
            << 1 << standin::Json() << 1 << u"验证码已发送至：demo@tellura.example"_s
            << u"/api/user/email/reset/pwd"_s;
        // A 200 answer with no data still counts as sent; the page keeps route 0 and shows no
        // notice.
        QTest::newRow("answer without data") << 0 << standin::Json{{"code", 200}, {"msg", "操作成功"}} << 0
                                             << QString() << u"/api/user/recoverPwd"_s;
        // The answer asks for the e-mail route but carries no address, so route 1 is chosen and
        // the notice ends right after its colon.
        QTest::newRow("e-mail route without an address")
            << 0 << standin::Json{{"code", 200}, {"data", {{"isCheckEmail", 1}}}} << 1
            << u"验证码已发送至："_s << u"/api/user/email/reset/pwd"_s;
    }
    void resetRoute() {
        QFETCH(int, accountChecksEmail);
        QFETCH(standin::Json, codeAnswer);
        QFETCH(int, route);
        QFETCH(QString, notice);
        QFETCH(QString, submitPath);
        setAccountChecksEmail(accountChecksEmail);
        // A null Json leaves the server answering from the account set up by
        // setAccountChecksEmail.
        if (!codeAnswer.is_null())
            h_.server.script("/api/public/reset/pwd/codeV1", ScriptedAnswer::json(codeAnswer));
        AccountUpdatePassword* page = openResetPage();
        QVERIFY(page);
        // With every field empty, submission is disabled.
        QVERIFY(!child<LumoTextButton>(page, u"submitButton"_s)->isEnabled());

        type(child<LumoTextField>(page, u"phoneField"_s), kDemoMobile);
        // nullopt is what the page returns once the code went out; false marks a local refusal, as
        // in invalidMobileSendsNothing.
        QCOMPARE(runTask(page->_getResetCode()), std::nullopt);  // sent: the countdown runs
        const auto asked = h_.requests("/api/public/reset/pwd/codeV1");
        QCOMPARE(asked.size(), 1u);
        // The mobile travels in the query string of the code request, not in a body.
        QCOMPARE(asked.front().rawQuery, "mobile=13800138000");
        QCOMPARE(page->route(), route);
        QCOMPARE(page->notice(), notice);
        // The notice label is visible exactly when the notice text is non-empty, so the SMS rows
        // keep it hidden.
        QCOMPARE(child<QLabel>(page, u"resetNotice"_s)->isVisible(), !notice.isEmpty());
        QVERIFY(h_.toasts().isEmpty());  // the page tells nothing else

        type(child<CodeLumoTextField>(page, u"codeField"_s), kCode);
        type(child<LumoTextField>(page, u"passwordField"_s), kNewPassword);
        // One password field alone does not enable submission; the confirmation must be filled
        // too.
        QVERIFY(!child<LumoTextButton>(page, u"submitButton"_s)->isEnabled());
        type(child<LumoTextField>(page, u"confirmField"_s), kNewPassword);
        QVERIFY(child<LumoTextButton>(page, u"submitButton"_s)->isEnabled());
        runTask(page->_resetPasswd());

        // last() returns the newest request recorded for this path; the QVERIFY fails the row if
        // the page posted to the other endpoint.
        const auto submitted = h_.server.recorder().last(submitPath.toStdString());
        QVERIFY(submitted);
        // Both routes post the same JSON body; only the path differs.
        QCOMPARE(test_client::sentOf(*submitted),
                 (Sent{u"POST"_s, submitPath, QString(),
                       uR"({"mobile":"13800138000","code":"123456","password":"NewPass2025"})"_s}));
        checkPasswordChanged();
    }

    // The notice belongs to the number it was sent for; the route stays until the next code.
    void editingTheMobileEmptiesTheNoticeButKeepsTheRoute() {
        setAccountChecksEmail(1);
        AccountUpdatePassword* page = openResetPage();
        type(child<LumoTextField>(page, u"phoneField"_s), kDemoMobile);
        runTask(page->_getResetCode());
        QVERIFY(!page->notice().isEmpty());
        // Dropping the last digit clears the notice at once, while route stays 1 until another
        // code is requested.
        type(child<LumoTextField>(page, u"phoneField"_s), u"1380013800"_s);
        QCOMPARE(page->notice(), QString());
        QVERIFY(!child<QLabel>(page, u"resetNotice"_s)->isVisible());
        QCOMPARE(page->route(), 1);
    }

    void invalidMobileSendsNothing() {
        AccountUpdatePassword* page = openResetPage();
        type(child<LumoTextField>(page, u"phoneField"_s), u"1380013"_s);
        // false with zero recorded requests: the number is rejected locally with an error notice
        // before anything is sent.
        QCOMPARE(runTask(page->_getResetCode()), std::optional<bool>(false));
        QCOMPARE(h_.notice(), u"请输入有效的手机号码"_s);
        QCOMPARE(h_.noticeType(), std::optional(NoticeType::error));
        QCOMPARE(h_.requestCount(), 0u);
    }

    // A captcha asked for by the number goes when the number changes.
    void changedMobileDropsTheCaptcha() {
        AccountUpdatePassword* page = openResetPage();
        type(child<LumoTextField>(page, u"phoneField"_s), kDemoMobile);
        // consume fills the captcha state directly from captcha-shaped JSON, without any request.
        QVERIFY(page->captcha_->consume(standin::Json{{"uuid", "k"}, {"img", "aGVsbG8="}}));
        QVERIFY(child<SmsCaptchaField>(page, u"captchaField"_s)->isVisible());
        // Any edit of the number drops the captcha and hides its row.
        type(child<LumoTextField>(page, u"phoneField"_s), u"13800138001"_s);
        QVERIFY(!page->captcha_->hasCaptcha());
        QVERIFY(!child<SmsCaptchaField>(page, u"captchaField"_s)->isVisible());
    }

    // Each row gives the route, the line shown under the route caption, the expected code request,
    // the success notice and the expected submission.
    void changeRoute_data() {
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("shownLine");
        QTest::addColumn<Sent>("codeRequest");
        QTest::addColumn<QString>("sentMessage");
        QTest::addColumn<Sent>("submission");

        // The e-mail route asks for the code with a bare GET that carries no mobile, and submits
        // code and password as a JSON body.
        QTest::newRow("e-mail") << 1 << u"demo@tellura.example"_s
                                << Sent{u"GET"_s, u"/api/update/pwd/email/codeV1"_s, QString(), QString()}
                                << u"验证码已发送至您的邮箱，请注意查收"_s
                                << Sent{u"POST"_s, u"/api/user/email/update/pwd"_s, QString(),
                                        uR"({"code":"123456","password":"NewPass2025"})"_s};
        // The SMS route sends the mobile in the query of a POST and submits code and password as
        // query parameters with no body.
        QTest::newRow("SMS") << 0 << u"13800138000"_s
                             << Sent{u"POST"_s, u"/api/user/sms/send/resetV1"_s, u"mobile=13800138000"_s,
                                     QString()}
                             << u"验证码已发送至您的手机，请注意查收"_s
                             << Sent{u"POST"_s, u"/api/user/resetPwd"_s,
                                     u"code=123456&password=NewPass2025"_s, QString()};
    }
    void changeRoute() {
        QFETCH(int, route);
        QFETCH(QString, shownLine);
        QFETCH(Sent, codeRequest);
        QFETCH(QString, sentMessage);
        QFETCH(Sent, submission);
        // The change dialog is for a signed-in user, so the session is signed in first.
        h_.signIn();
        ForgetPWScreen* dialog = openChangeDialog(route);
        QVERIFY(dialog);
        // Polled because the route line is filled in after the dialog opens: the address for
        // e-mail, the number for SMS.
        QTRY_COMPARE(dialog->findChild<QLabel*>(u"routeValue"_s)->text(), shownLine);
        QCOMPARE(dialog->findChild<QLabel*>(u"routeCaption"_s)->text(),
                 route == 1 ? u"验证邮箱"_s : u"验证手机"_s);

        QCOMPARE(runTask(dialog->_getForgetCode()), std::nullopt);
        // Exactly one request, the code request, has been recorded at this point.
        QCOMPARE(h_.server.recorder().requests().size(), 1u);
        QCOMPARE(test_client::sentOf(h_.server.recorder().requests().front()), codeRequest);
        QCOMPARE(h_.notice(), sentMessage);
        QCOMPARE(h_.noticeType(), std::optional(NoticeType::success));

        type(child<CodeLumoTextField>(dialog, u"codeField"_s), kCode);
        type(child<LumoTextField>(dialog, u"passwordField"_s), kNewPassword);
        type(child<LumoTextField>(dialog, u"confirmField"_s), kNewPassword);
        QVERIFY(child<LumoTextButton>(dialog, u"submitButton"_s)->isEnabled());
        // Cleared so that front() below is the submission rather than the code request.
        h_.server.recorder().clear();
        runTask(dialog->_resetPasswd());
        QCOMPARE(test_client::sentOf(h_.server.recorder().requests().front()), submission);
        checkPasswordChanged();
    }

    // A confirmation that matched before the new password changed is caught on "确认修改".
    void mismatchSendsNothing_data() {
        QTest::addColumn<bool>("signedIn");  // the change dialog; else the forgotten-password page
        QTest::newRow("forgotten password") << false;
        QTest::newRow("change of password") << true;
    }
    void mismatchSendsNothing() {
        QFETCH(bool, signedIn);
        LumoTextField *password = nullptr, *confirm = nullptr, *code = nullptr;
        LumoTextButton* submit = nullptr;
        std::function<QCoro::Task<>()> resetPasswd;
        if (signedIn) {
            h_.signIn();
            auto* d = openChangeDialog(0);
            // Comma operators chain the three assignments into one statement; each field is still
            // found by object name.
            password = child<LumoTextField>(d, u"passwordField"_s),
            confirm = child<LumoTextField>(d, u"confirmField"_s),
            code = child<CodeLumoTextField>(d, u"codeField"_s);
            submit = child<LumoTextButton>(d, u"submitButton"_s);
            resetPasswd = [d] { return d->_resetPasswd(); };
        } else {
            auto* p = openResetPage();
            type(child<LumoTextField>(p, u"phoneField"_s), kDemoMobile);
            password = child<LumoTextField>(p, u"passwordField"_s),
            confirm = child<LumoTextField>(p, u"confirmField"_s),
            code = child<CodeLumoTextField>(p, u"codeField"_s);
            submit = child<LumoTextButton>(p, u"submitButton"_s);
            resetPasswd = [p] { return p->_resetPasswd(); };
        }
        type(code, kCode);
        type(password, kNewPassword);
        type(confirm, kNewPassword);
        // Changing the password after the confirmation matched leaves submission enabled, so only
        // the check inside _resetPasswd can catch the mismatch.
        type(password, kNewPassword + u"x"_s);
        QVERIFY(submit->isEnabled());
        // Cleared so the request count below covers only the submission attempt.
        h_.server.recorder().clear();
        runTask(resetPasswd());
        QCOMPARE(h_.notice(), u"两次输入的密码不一致"_s);
        QCOMPARE(h_.noticeType(), std::optional(NoticeType::error));
        QCOMPARE(h_.requestCount(), 0u);
        // The old password still works, so nothing changed on the server.
        QVERIFY(h_.passwordWorks(kDemoPassword));
    }

    void refusedChangeKeepsEverything() {
        h_.signIn();
        ForgetPWScreen* dialog = openChangeDialog(0);
        // A code other than kCode, which the server refuses with a toast.
        type(child<CodeLumoTextField>(dialog, u"codeField"_s), u"654321"_s);
        type(child<LumoTextField>(dialog, u"passwordField"_s), kNewPassword);
        type(child<LumoTextField>(dialog, u"confirmField"_s), kNewPassword);
        runTask(dialog->_resetPasswd());
        QCOMPARE(h_.toasts(), QStringList{u"验证码错误"_s});
        QVERIFY(h_.shown<ForgetPWScreen>());
        // The typed code is kept so the user can correct it, and the session stays signed in with
        // no login dialog.
        QCOMPARE(child<CodeLumoTextField>(dialog, u"codeField"_s)->text(), u"654321"_s);
        QVERIFY(h_.session().state().isLoggedIn());
        QCOMPARE(h_.loginDialogsOpened, 0);
        QTRY_VERIFY(!h_.shown<LumoLoadingWidget>());
    }

    // The dialog grows for the captcha row and shrinks when it goes.
    void captchaMakesTheDialogTaller() {
        h_.signIn();
        ForgetPWScreen* dialog = openChangeDialog(0);
        // The height is polled because the layout settles after the dialog is shown.
        QTRY_COMPARE(dialog->height(), 540);
        // Scripts the SMS code endpoint to answer with an envelope that carries captcha data, a
        // uuid and an image.
        h_.server.script("/api/user/sms/send/resetV1",
                         ScriptedAnswer::envelope(
                             4001, "请输入图形验证码",
                             standin::Json{{"uuid", "k1"}, {"img", "data:image/png;base64,aGVsbG8="}}));
        // false with no toast: the page shows the captcha row instead of a message.
        QCOMPARE(runTask(dialog->_getForgetCode()), std::optional<bool>(false));
        QVERIFY(h_.toasts().isEmpty());
        QVERIFY(child<SmsCaptchaField>(dialog, u"captchaField"_s)->isVisible());
        QTRY_COMPARE(dialog->height(), 600);

        // Untyped, the captcha stops the request; typed, it travels with it.
        QCOMPARE(runTask(dialog->_getForgetCode()), std::optional<bool>(false));
        // Without a typed captcha the page refuses and asks for it in a toast.
        QCOMPARE(h_.toasts(), QStringList{u"请输入图形验证码"_s});
        type(child<NormalLumoTextField>(dialog, u"smsCaptchaInput"_s), u"ab12"_s);
        QCOMPARE(runTask(dialog->_getForgetCode()), std::nullopt);
        // The captcha uuid goes as captchaToken and the typed text as captchaCode, appended after
        // the mobile.
        QCOMPARE(h_.server.recorder().last("/api/user/sms/send/resetV1")->rawQuery,
                 "mobile=13800138000&captchaToken=k1&captchaCode=ab12");
        // A successful send hides the captcha row, so the dialog shrinks back.
        QVERIFY(!child<SmsCaptchaField>(dialog, u"captchaField"_s)->isVisible());
        QTRY_COMPARE(dialog->height(), 540);
    }
};

// QTEST_MAIN creates the application object the widgets need and runs every private slot as a
// test.
QTEST_MAIN(PasswordDialogsTest)
#include "password_dialogs_test.moc"
