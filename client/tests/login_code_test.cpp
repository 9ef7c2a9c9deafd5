/*
 * Tests for the login dialog's code tab, driven through the test_client::Login harness and its
 * test server. openCodeTab opens the dialog, switches to the code tab and types a phone number.
 * The tests then call requestCode, fill in the captcha or code fields and press login, and check
 * the requests the server recorded, the messages shown, the notice label and the stored settings.
 * The harness is started once for the class, and init and cleanup wrap each test with begin and
 * end so state does not carry over.
 */
#include "commons/timings.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_combo_box.h"
#include "commons/widgets/lumo_text_field.h"
#include "screen/account/sms_captcha.h"
#include "support/test_client_dialogs.h"

#include <QLabel>
#include <QTest>

using standin::ScriptedAnswer;
using test_support::child;
using namespace Qt::StringLiterals;

// The login dialog's code tab: asking for a code (with the image captcha the service may want first),
// the e-mail and SMS routes, and a code login, which stores nothing.
class LoginCodeTest : public QObject {
    Q_OBJECT

    test_client::Login h_;

    // Returns nullptr if the dialog did not open or the tab did not switch; callers check the
    // result.
    AccountLogin* openCodeTab(const QString& phone) {
        AccountLogin* page = h_.openLogin();
        if (!page) return nullptr;
        test_client::Login::click(child<AccountLoginTab>(page, u"codeTab"_s));
        if (page->tab() != AccountLogin::codeTab) return nullptr;
        // Lets pending events run after the switch before the phone field is looked up.
        QCoreApplication::processEvents();
        test_client::type(child<MobileLumoTextField>(page, u"phoneField"_s), phone);
        return page;
    }
    // runTask waits for the request's result. The tests treat nullopt as a code sent and false as
    // a refusal.
    std::optional<bool> requestCode(AccountLogin* page) { return test_support::runTask(page->requestCode()); }
    // A missing captcha field and a hidden one both count as not shown.
    bool captchaShown(AccountLogin* page) {
        auto* input = page->findChild<NormalLumoTextField*>(u"smsCaptchaInput"_s);
        return input && input->isVisible();
    }
    // Changes the field on every server-side account whose mobile is 13800138000; the lambda's
    // return value is not used here.
    void setAccountField(const char* key, const Json& value) {
        h_.server.state().withAll([&](standin::StandinState::Areas& areas) {
            for (Json& account : areas["accounts"]) {
                if (account["mobile"] == "13800138000") account[key] = value;
            }
            return 0;
        });
    }

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(this); }
    void cleanupTestCase() { h_.stopOnce(); }
    void init() { h_.begin(); }
    void cleanup() { h_.end(); }

    // Each row gives the route, the notice expected after sending, and the login path that must be
    // hit once.
    void aCodeLoginStoresNothing_data() {
        QTest::addColumn<bool>("byEmail");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("loginPath");
        QTest::newRow("SMS") << false << "验证码已发送至：13800138000"
                             << "/api/smsLogin/v2";
        QTest::newRow("e-mail") << true << "验证码已发送至：demo@tellura.example"
                                << "/api/emailLogin";
    }
    void aCodeLoginStoresNothing() {
        QFETCH(bool, byEmail);
        QFETCH(QString, notice);
        QFETCH(QString, loginPath);
        // isCheckEmail set to 1 on the account sends the code by e-mail instead of SMS.
        if (byEmail) setAccountField("isCheckEmail", 1);
        // Both boxes are switched on to show that a code login stores nothing even when they are
        // ticked.
        h_.setting(settings::autoLogin, true);
        h_.setting(settings::rememberMe, true);
        AccountLogin* page = openCodeTab(test_client::kDemoMobile);
        QVERIFY(page);
        // The notice label stays hidden until a code has been sent.
        QVERIFY(!child<QLabel>(page, u"loginNoticeText"_s)->isVisibleTo(page));

        QCOMPARE(requestCode(page), std::nullopt);  // sent: the countdown starts
        QCOMPARE(page->notice(), notice);
        QVERIFY(child<QLabel>(page, u"loginNoticeText"_s)->isVisibleTo(page));
        QCOMPARE(child<QLabel>(page, u"loginNoticeText"_s)->text(), notice);
        // Login stays disabled until a code is typed.
        QVERIFY(!child<LumoTextButton>(page, u"loginButton"_s)->isEnabled());
        test_client::type(child<CodeLumoTextField>(page, u"codeField"_s), test_client::kCode);
        QVERIFY(child<LumoTextButton>(page, u"loginButton"_s)->isEnabled());
        test_client::Login::agree(page);

        h_.pressLogin(page);

        // Exactly one request went to the route's login path.
        QCOMPARE(h_.requestsTo(loginPath.toStdString()), 1);
        QVERIFY(h_.session().state().isLoggedIn());
        // The session's follow-up events, in the order they happened.
        QCOMPARE(h_.events, (QStringList{u"sync as 13800138000"_s, u"expiry reminder"_s}));
        // QTRY is used because the dialog closes some time after the login finishes.
        QTRY_VERIFY(!h_.shown<AccountLogin>());
        // Whatever the boxes say: no token for the next start, no password.
        QCOMPARE(settings::userToken(test_client::kDemoMobile), std::nullopt);
        QVERIFY(settings::get(settings::rememberList).isEmpty());
    }

    void aRefusedCodeLoginDropsTheStoredToken() {
        // A token is stored first, so the refused login has something to drop.
        h_.container().get<GlobalDataNotifier>().update(
            [] { return settings::storeUserToken(test_client::kDemoMobile, u"earlier-token"_s); });
        AccountLogin* page = openCodeTab(test_client::kDemoMobile);
        // The server refuses the code "000000".
        test_client::type(child<CodeLumoTextField>(page, u"codeField"_s), u"000000"_s);
        test_client::Login::agree(page);

        h_.pressLogin(page);

        // The error message is shown; the dialog stays open and the loading indicator goes away.
        QTRY_COMPARE(h_.messages(), QStringList{u"验证码错误"_s});
        QCOMPARE(settings::userToken(test_client::kDemoMobile), std::nullopt);
        QVERIFY(!h_.session().state().isLoggedIn());
        QVERIFY(h_.shown<AccountLogin>());
        QTRY_VERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
    }

    void anInvalidPhoneSendsNothing() {
        // Seven digits is too short for a phone number, so requestCode refuses locally.
        AccountLogin* page = openCodeTab(u"1380013"_s);
        QCOMPARE(requestCode(page), std::optional<bool>(false));
        QTRY_COMPARE(h_.messages(), QStringList{u"请输入有效的手机号码"_s});
        // Nothing reaches the server.
        QCOMPARE(h_.requestsTo("/api/public/sms/send/login/v4"), 0);
    }

    // Four requests in turn: the first is sent; the second is refused with a picture; the third is
    // stopped on the client because the picture code is empty; the fourth carries the typed code
    // and is sent.
    void theServiceAsksForTheImageCaptcha() {
        AccountLogin* page = openCodeTab(test_client::kDemoMobile);
        QCOMPARE(requestCode(page), std::nullopt);
        QVERIFY(!captchaShown(page));

        // A second code for the same number: refused with a picture to solve, and nothing said.
        QCOMPARE(requestCode(page), std::optional<bool>(false));
        QTRY_VERIFY(captchaShown(page));
        QVERIFY(h_.messages().isEmpty());
        QCOMPARE(page->notice(), QString());
        // Both of the first two requests reached the server; the third (below) does not add one.
        QCOMPARE(h_.requestsTo("/api/public/sms/send/login/v4"), 2);

        // Not typed: refused before anything is sent.
        QCOMPARE(requestCode(page), std::optional<bool>(false));
        QTRY_COMPARE(h_.messages(), QStringList{u"请输入图形验证码"_s});
        QCOMPARE(h_.requestsTo("/api/public/sms/send/login/v4"), 2);

        // The key is read before typing, so the request can be checked against the captcha shown.
        const QString key = page->captcha_->uuid();
        // The spaces around the code are expected to be trimmed away before sending.
        test_client::type(child<NormalLumoTextField>(page, u"smsCaptchaInput"_s), u" 8888 "_s);
        QCOMPARE(requestCode(page), std::nullopt);
        const auto sent = h_.server.recorder().last("/api/public/sms/send/login/v4");
        QCOMPARE(sent->param("captchaToken"), std::optional<std::string>(key.toStdString()));
        QCOMPARE(sent->param("captchaCode"), std::optional<std::string>("8888"));
        QTRY_VERIFY(!captchaShown(page));
        QCOMPARE(page->notice(), u"验证码已发送至：13800138000"_s);
    }

    void aRefusalWithAPicture_data() {
        QTest::addColumn<QString>("img");
        QTest::addColumn<bool>("captcha");
        // A tiny SVG as Base64, used both with the data-URL prefix and bare.
        const QString svg = QString::fromLatin1(
            QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"30\"/>").toBase64());
        // The first two rows should show a picture; an empty value, bad Base64 or a bare prefix
        // should not.
        QTest::newRow("data URL") << u"data:image/svg+xml;base64,"_s + svg << true;
        QTest::newRow("bare Base64") << svg << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not Base64") << "data:image/png;base64,@@@" << false;
        QTest::newRow("nothing after the prefix") << "data:image/png;base64," << false;
    }
    void aRefusalWithAPicture() {
        QFETCH(QString, img);
        QFETCH(bool, captcha);
        // Every send is answered with a 500 envelope carrying uuid k-1 and the row's image.
        h_.server.script(
            "/api/public/sms/send/login/v4",
            ScriptedAnswer::envelope(500, "发送过于频繁", Json{{"uuid", "k-1"}, {"img", img.toStdString()}}));
        AccountLogin* page = openCodeTab(test_client::kDemoMobile);

        QCOMPARE(requestCode(page), std::optional<bool>(false));

        QTRY_COMPARE(captchaShown(page), captcha);
        // A picture to solve is all the user is told; anything else is an ordinary refusal.
        QTRY_COMPARE(h_.messages(), captcha ? QStringList{} : QStringList{u"发送过于频繁"_s});
        // The uuid is kept only when the picture could be shown.
        QCOMPARE(page->captcha_->uuid(), captcha ? u"k-1"_s : QString());
    }

    void aNewPictureEmptiesTheCaptchaField() {
        AccountLogin* page = openCodeTab(test_client::kDemoMobile);
        // The second request for the same number brings up the captcha, as in
        // theServiceAsksForTheImageCaptcha.
        requestCode(page);
        requestCode(page);
        QTRY_VERIFY(captchaShown(page));
        const int before = page->captcha_->version();
        test_client::type(child<NormalLumoTextField>(page, u"smsCaptchaInput"_s), u"1234"_s);

        // Clicking the picture asks for a new one.
        test_client::Login::click(child<QWidget>(page, u"smsCaptchaPicture"_s));

        // One new picture: the version goes up by 1, the field is emptied, and there is one
        // captchaImage request.
        QTRY_COMPARE(page->captcha_->version(), before + 1);
        QTRY_COMPARE(child<NormalLumoTextField>(page, u"smsCaptchaInput"_s)->text(), QString());
        QCOMPARE(h_.requestsTo("/api/sms/captchaImage"), 1);
    }

    void changingThePhoneHidesTheCaptchaAndTheNotice() {
        AccountLogin* page = openCodeTab(test_client::kDemoMobile);
        requestCode(page);
        QVERIFY(child<QLabel>(page, u"loginNoticeText"_s)->isVisibleTo(page));
        requestCode(page);
        QTRY_VERIFY(captchaShown(page));

        // A different number drops the captcha, its key and the notice.
        test_client::type(child<MobileLumoTextField>(page, u"phoneField"_s), u"13800138001"_s);

        QTRY_VERIFY(!captchaShown(page));
        QVERIFY(!page->captcha_->hasCaptcha());
        QCOMPARE(page->notice(), QString());
        QVERIFY(!child<QLabel>(page, u"loginNoticeText"_s)->isVisibleTo(page));
    }

    // Back on the code tab after a visit to the password tab the code field is made anew: empty, and
    // so is the code the page would send. A countdown goes on where it was.
    void theCodeTabAfterATabSwitch_data() {
        QTest::addColumn<bool>("whileSending");
        QTest::newRow("while counting down") << false;
        QTest::newRow("while the code is being sent") << true;
    }
    void theCodeTabAfterATabSwitch() {
        QFETCH(bool, whileSending);
        using State = LumoCodeRequestButton::State;
        const std::string sendPath = "/api/public/sms/send/login/v4";
        // Long enough to outlast the test, with ticks it can see.
        ScopedTimings<LumoFieldTimings> countdown({.codeCountdownSeconds = 1000, .codeCountdownTickMs = 20});
        if (whileSending)
            h_.server.script(sendPath, ScriptedAnswer::delayed(std::chrono::milliseconds(1000)));
        AccountLogin* page = openCodeTab(test_client::kDemoMobile);
        LumoCodeRequestButton* button = child<CodeLumoTextField>(page, u"codeField"_s)->requestButton();
        QVERIFY(test_support::clickWhereShown(button));
        // The countdown has not started while sending, so 1000 is the upper bound.
        int left = 1000;
        if (!whileSending) {
            // Waits for at least one tick, then records where the countdown stands.
            QTRY_VERIFY(button->state() == State::counting && button->secondsLeft() < 1000);
            left = button->secondsLeft();
        }
        test_client::type(child<CodeLumoTextField>(page, u"codeField"_s), test_client::kCode);
        QVERIFY(child<LumoTextButton>(page, u"loginButton"_s)->isEnabled());

        QVERIFY(test_support::clickWhereShown(child<AccountLoginTab>(page, u"passwordTab"_s)));
        // While sending, the test waits on the password tab for the delayed reply to set the
        // notice.
        if (whileSending) QTRY_COMPARE(page->notice(), u"验证码已发送至：13800138000"_s);
        QVERIFY(test_support::clickWhereShown(child<AccountLoginTab>(page, u"codeTab"_s)));

        QCOMPARE(page->tab(), AccountLogin::codeTab);
        QTRY_COMPARE(child<MobileLumoTextField>(page, u"phoneField"_s)->text(), test_client::kDemoMobile);
        QCOMPARE(child<CodeLumoTextField>(page, u"codeField"_s)->text(), QString());
        QVERIFY(!child<LumoTextButton>(page, u"loginButton"_s)->isEnabled());
        // The code field was rebuilt, so the button pointer is fetched again; the old one is
        // stale.
        button = child<CodeLumoTextField>(page, u"codeField"_s)->requestButton();
        QTRY_COMPARE(button->state(), State::counting);
        // The countdown carries on rather than restarting, so no more seconds are left than
        // before.
        QVERIFY(button->secondsLeft() <= left);
        // Only the first click sent a request.
        QCOMPARE(h_.requestsTo(sendPath), 1);
    }

    void switchingTabs() {
        // Two remembered passwords: partner first, demo second.
        h_.rememberPasswords(
            {{test_client::kPartnerMobile, u"pw-partner"_s}, {test_client::kDemoMobile, u"pw-demo"_s}});
        AccountLogin* page = h_.openLogin();
        // The password tab opens on pw-demo.
        QTRY_COMPARE(child<PasswordLumoTextField>(page, u"passwordField"_s)->text(), u"pw-demo"_s);
        test_client::type(child<LumoComboBox>(page, u"accountBox"_s)->field(), test_client::kPartnerMobile);
        test_client::type(child<PasswordLumoTextField>(page, u"passwordField"_s), u"typed"_s);

        test_client::Login::click(child<AccountLoginTab>(page, u"codeTab"_s));
        QVERIFY(child<AccountLoginTab>(page, u"codeTab"_s)->isActive());
        QVERIFY(!page->findChild<LumoComboBox*>(u"accountBox"_s));
        // The number typed in the account box carries over to the code tab's phone field.
        QTRY_COMPARE(child<MobileLumoTextField>(page, u"phoneField"_s)->text(), test_client::kPartnerMobile);

        // Back on the password tab the fields start as at opening: the newest remembered password.
        test_client::Login::click(child<AccountLoginTab>(page, u"passwordTab"_s));
        QVERIFY(child<AccountLoginTab>(page, u"passwordTab"_s)->isActive());
        QVERIFY(!page->findChild<MobileLumoTextField*>(u"phoneField"_s));
        QTRY_COMPARE(child<LumoComboBox>(page, u"accountBox"_s)->field()->text(),
                     test_client::kPartnerMobile);
        // The typed number stays, but the password goes back to pw-demo instead of "typed".
        QTRY_COMPARE(child<PasswordLumoTextField>(page, u"passwordField"_s)->text(), u"pw-demo"_s);
    }
};

// QTEST_MAIN creates the application object and runs every private slot.
QTEST_MAIN(LoginCodeTest)
#include "login_code_test.moc"
