/*
 * Drives the two-step e-mail change through the real dialogs against a scripted test server.
 * CheckEmailDialog asks for a code sent to the bound address and verifies it, then gives way to
 * BindEmailDialog, which carries the unbind code from the check answer into the bind request. Each
 * test opens a dialog on the shared container and waits until the harness reports it settled. It
 * then types into the dialog's named child widgets and runs the dialog's async steps with runTask.
 * Finally it compares the recorded requests, toasts, notices, dialog heights and the session
 * record. init resets the harness and signs in before every test function.
 */
#include "screen/account/bind_email_dialog.h"
#include "screen/account/check_email_dialog.h"
#include "screen/account/sms_captcha.h"
#include "support/test_client_dialogs.h"

#include "commons/widgets/lumo_text_button.h"

#include <QLabel>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::kCode;
using test_client::kDemoEmail;
using test_client::Sent;
using test_client::type;
using test_support::child;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// Address typed into the bind step; its query-encoded form email=new%40tellura.example is what the
// binding code request has to carry.
const QString kNewEmail = u"new@tellura.example"_s;
// Challenge payload sent back with code 4001 in the captcha test; its uuid k1 reappears as
// captchaToken=k1 in the retried code request.
const standin::Json kChallenge{{"uuid", "k1"}, {"img", "data:image/png;base64,aGVsbG8="}};

}  // namespace

// Changing the account's e-mail address: the code to the address bound now, then the new address with its
// own code and the unbind code of the first step.
class EmailBindingTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;

    // Opens the check step for the demo address and hands back the dialog the harness finds once
    // opening has settled.
    CheckEmailDialog* openCheck() {
        CheckEmailDialog::open(*h_.container, kDemoEmail);
        return h_.settled<CheckEmailDialog>();
    }
    // Opens the bind step directly with a given unbind code, without passing through the check
    // step, for tests that only concern the second dialog.
    BindEmailDialog* openBind(const QString& unbindCode) {
        BindEmailDialog::open(*h_.container, unbindCode);
        return h_.settled<BindEmailDialog>();
    }

  private Q_SLOTS:
    // The harness starts once for the whole test case; per-test state is handled by init and
    // cleanup.
    void initTestCase() { h_.startOnce(); }
    // Runs before each test function: reset first, then sign in, so every dialog works on a
    // signed-in session of the demo account.
    void init() {
        h_.reset();
        h_.signIn();
    }
    void cleanup() { h_.tearDown(); }

    // Old address checked, new one bound: the record holds it at once and the service keeps it.
    void wholeChange() {
        // Two toasts follow each other here: the first has to make way for the second.
        h_.dialogTimings.reset();
        // Toasts last 1.5 s, notices 60 s, and opening and fading take no time, so dialogs settle
        // at once while toasts still queue behind one another.
        h_.dialogTimings = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 1500, .noticeMs = 60000, .dialogOpenMs = 0, .fadeMs = 0});
        CheckEmailDialog* check = openCheck();
        QVERIFY(check);
        QCOMPARE(check->shownTitle(), u"旧邮箱验证"_s);
        QCOMPARE(check->findChild<QLabel*>(u"boundEmail"_s)->text(), kDemoEmail);

        // getCode completes with no error (nullopt); the unbind code request sends the bare key
        // email with no value because the check step sends no address.
        QCOMPARE(runTask(check->getCode()), std::nullopt);
        QCOMPARE(test_client::sentOf(h_.server.recorder().requests().front()),
                 (Sent{u"GET"_s, u"/api/email/unbind/codeV1"_s, u"email"_s, QString()}));
        QCOMPARE(h_.toasts(), QStringList{u"验证码已发送至您的邮箱，请注意查收"_s});
        QCOMPARE(h_.toastIcon(), u":/icons/toast_success.svg"_s);

        type(child<CodeLumoTextField>(check, u"codeField"_s), u"12345"_s);
        QVERIFY(!child<LumoTextButton>(check, u"verifyButton"_s)->isEnabled());  // six digits first
        type(child<CodeLumoTextField>(check, u"codeField"_s), kCode);
        QVERIFY(child<LumoTextButton>(check, u"verifyButton"_s)->isEnabled());
        // Clearing the recorder makes front() the verify request rather than the earlier code
        // request; the same step precedes each later request check.
        h_.server.recorder().clear();
        runTask(check->verify());
        QCOMPARE(test_client::sentOf(h_.server.recorder().requests().front()),
                 (Sent{u"POST"_s, u"/api/user/email/unbind/check"_s, QString(), uR"({"code":"123456"})"_s}));
        // A successful check closes the check dialog and opens the bind dialog with the unbind
        // code from the check answer, unbind-10001 here.
        QTRY_VERIFY(!h_.shown<CheckEmailDialog>());
        BindEmailDialog* bind = h_.settled<BindEmailDialog>();
        QVERIFY(bind);
        QCOMPARE(bind->unbindCode(), u"unbind-10001"_s);

        QCOMPARE(bind->shownTitle(), u"新邮箱绑定"_s);
        type(child<LumoTextField>(bind, u"emailField"_s), kNewEmail);
        h_.server.recorder().clear();
        QCOMPARE(runTask(bind->getCode()), std::nullopt);
        QCOMPARE(
            test_client::sentOf(h_.server.recorder().requests().front()),
            (Sent{u"GET"_s, u"/api/email/binding/codeV1"_s, u"email=new%40tellura.example"_s, QString()}));
        type(child<CodeLumoTextField>(bind, u"codeField"_s), kCode);
        QVERIFY(child<LumoTextButton>(bind, u"bindButton"_s)->isEnabled());
        h_.server.recorder().clear();
        runTask(bind->bind());
        QCOMPARE(test_client::sentOf(h_.server.recorder().requests().front()),
                 (Sent{u"POST"_s, u"/api/user/email/binding"_s, QString(),
                       uR"({"code":"123456","email":"new@tellura.example","unbindCode":"unbind-10001"})"_s}));
        // The session record already holds the new address when bind() returns, before the success
        // toast or the closing of the dialog.
        QCOMPARE(h_.session().state().data->email, std::optional(kNewEmail));
        // Waits up to 20 s because the success toast comes after the toasts shown earlier in this
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(h_.toasts().contains(u"新邮箱绑定成功"_s), 20000);
        QTRY_VERIFY(!h_.shown<BindEmailDialog>());
        QTRY_VERIFY(!h_.shown<LumoLoadingWidget>());

        // Reading the user info again from the server shows the new address was kept there as well
        // as in the local record.
        const UserInfoResponse user = runTask(user_module::userInfo());
        QCOMPARE(user.data->email, std::optional(kNewEmail));
    }

    // A check answered without an unbind code still opens the next step, which sends it as an empty text.
    void checkWithoutUnbindCode() {
        // The check answer is scripted as a success envelope with no data, so no unbind code
        // reaches the bind dialog.
        h_.server.script("/api/user/email/unbind/check", ScriptedAnswer::envelope(200, "操作成功"));
        CheckEmailDialog* check = openCheck();
        type(child<CodeLumoTextField>(check, u"codeField"_s), kCode);
        runTask(check->verify());
        BindEmailDialog* bind = nullptr;
        // The assignment inside QTRY_VERIFY is retried until the bind dialog has settled, and
        // keeps the pointer for the steps below.
        QTRY_VERIFY((bind = h_.settled<BindEmailDialog>()));
        QCOMPARE(bind->unbindCode(), QString());
        type(child<LumoTextField>(bind, u"emailField"_s), kNewEmail);
        type(child<CodeLumoTextField>(bind, u"codeField"_s), kCode);
        // The bind answer is scripted as well, so only the sent body is under test here.
        h_.server.script("/api/user/email/binding", ScriptedAnswer::envelope(200, "操作成功"));
        h_.server.recorder().clear();
        runTask(bind->bind());
        QCOMPARE(h_.server.recorder().last("/api/user/email/binding")->body,
                 R"({"code":"123456","email":"new@tellura.example","unbindCode":""})");
    }

    // A wrong code leaves the check dialog open with the typed code intact, shows the server's
    // message as a toast and opens no bind dialog.
    void refusedCheckKeepsTheDialog() {
        CheckEmailDialog* check = openCheck();
        type(child<CodeLumoTextField>(check, u"codeField"_s), u"000000"_s);
        runTask(check->verify());
        QCOMPARE(h_.toasts(), QStringList{u"验证码错误"_s});
        QVERIFY(h_.shown<CheckEmailDialog>());
        QVERIFY(!h_.shown<BindEmailDialog>());
        QCOMPARE(child<CodeLumoTextField>(check, u"codeField"_s)->text(), u"000000"_s);
    }

    // An invalid address is flagged on the field; pressing the request button shows an error
    // notice and returns the button to idle without any request reaching the server.
    void invalidAddressAsksForNothing() {
        BindEmailDialog* bind = openBind(u"u1"_s);
        type(child<LumoTextField>(bind, u"emailField"_s), u"not-an-address"_s);
        QCOMPARE(child<LumoTextField>(bind, u"emailField"_s)->errorText(), u"请输入有效的邮箱"_s);
        QTest::mouseClick(child<CodeLumoTextField>(bind, u"codeField"_s)->requestButton(), Qt::LeftButton);
        QTRY_COMPARE(h_.notice(), u"请输入有效的邮箱"_s);
        QCOMPARE(h_.noticeType(), std::optional(NoticeType::error));
        QTRY_COMPARE(child<CodeLumoTextField>(bind, u"codeField"_s)->requestButton()->state(),
                     LumoCodeRequestButton::State::idle);
        QCOMPARE(h_.requestCount(), 0u);
        QVERIFY(!child<LumoTextButton>(bind, u"bindButton"_s)->isEnabled());
    }

    // A challenge makes the dialog taller with no countdown; another address takes the captcha away again.
    void challengeAndAChangedAddress_data() {
        // Runs the captcha test once for each step: the check step needs no address, the bind step
        // types one before asking.
        QTest::addColumn<bool>("checkStep");
        QTest::newRow("check") << true;
        QTest::newRow("bind") << false;
    }
    void challengeAndAChangedAddress() {
        QFETCH(bool, checkStep);
        LumoDialogBox* dialog = nullptr;
        LumoCodeRequestButton* request = nullptr;
        SmsCaptchaField* captcha = nullptr;
        BindEmailDialog* bind = nullptr;
        if (checkStep) {
            auto* check = openCheck();
            dialog = check, request = child<CodeLumoTextField>(check, u"codeField"_s)->requestButton(),
            captcha = child<SmsCaptchaField>(check, u"captchaField"_s);
            h_.server.script("/api/email/unbind/codeV1",
                             ScriptedAnswer::envelope(4001, "需要图形验证码", kChallenge));
        } else {
            bind = openBind(u"u1"_s);
            dialog = bind, request = child<CodeLumoTextField>(bind, u"codeField"_s)->requestButton(),
            captcha = child<SmsCaptchaField>(bind, u"captchaField"_s);
            type(child<LumoTextField>(bind, u"emailField"_s), kNewEmail);
            h_.server.script("/api/email/binding/codeV1",
                             ScriptedAnswer::envelope(4001, "需要图形验证码", kChallenge));
        }
        // Base height is 540; a visible captcha raises it to 600.
        QTRY_COMPARE(dialog->height(), 540);
        // The first click gets the 4001 challenge: the captcha shows, the button returns to idle
        // instead of counting, and no toast is raised.
        QTest::mouseClick(request, Qt::LeftButton);
        QTRY_VERIFY(captcha->isVisible());
        QTRY_COMPARE(request->state(), LumoCodeRequestButton::State::idle);
        QTRY_COMPARE(dialog->height(), 600);
        QVERIFY(h_.toasts().isEmpty());

        // With a captcha code typed, the second click is accepted: the query appends captchaToken
        // from the challenge uuid and captchaCode, and the captcha hides again.
        type(child<NormalLumoTextField>(captcha, u"smsCaptchaInput"_s), u"x9"_s);
        QTest::mouseClick(request, Qt::LeftButton);
        QTRY_COMPARE(request->state(), LumoCodeRequestButton::State::counting);
        const std::string path = checkStep ? "/api/email/unbind/codeV1" : "/api/email/binding/codeV1";
        const std::string query = h_.server.recorder().last(path)->rawQuery;
        QCOMPARE(query, checkStep ? "email&captchaToken=k1&captchaCode=x9"
                                  : "email=new%40tellura.example&captchaToken=k1&captchaCode=x9");
        QTRY_COMPARE(dialog->height(), 540);

        if (bind) {
            // consume shows a challenge directly on the bind dialog; typing a different address
            // afterwards hides the captcha and the height drops back to 540.
            QVERIFY(bind->captcha_->consume(kChallenge));
            QTRY_COMPARE(dialog->height(), 600);
            type(child<LumoTextField>(bind, u"emailField"_s), u"other@tellura.example"_s);
            QVERIFY(!captcha->isVisible());
            QTRY_COMPARE(dialog->height(), 540);
        }
    }
};

QTEST_MAIN(EmailBindingTest)
#include "email_binding_test.moc"
