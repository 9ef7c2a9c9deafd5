/*
 * Tests the security code dialog and the new-device login verification dialog through one Dialogs
 * harness, started once and reset before each test. Each test first edits the demo account record
 * on the scripted server, then signs in, opens a dialog and waits for it to settle. It types into
 * fields found by object name and calls the dialog's request coroutines directly through runTask.
 * Outcomes are read back from the recorded requests, notices, toasts, the server's account record,
 * the session state and whether the dialog is still shown.
 */
#include "screen/account/security_code_dialog.h"
#include "screen/account/sms_captcha.h"
#include "screen/account/verification_config_dialog.h"
#include "support/test_client_dialogs.h"

#include "commons/widgets/lumo_text_button.h"

#include <QLabel>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::kCode;
using test_client::kDemoEmail;
using test_client::kDemoMobile;
using test_client::Sent;
using test_client::type;
using test_support::child;
using test_support::runTask;
using namespace Qt::StringLiterals;

// The signed-in account's security code and its new-device login verification, each confirmed by a code.
class SecuritySettingsDialogsTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;

    // Edits only the record whose mobile matches the demo mobile. An empty email is stored as a
    // default-constructed Json rather than an empty string, which is how the row without an
    // address removes it.
    void setAccount(int isCheckEmail, const QString& email) {
        h_.server.state().withArea("accounts", [&](standin::Json& accounts) {
            for (auto& a : accounts) {
                if (a["mobile"] != kDemoMobile.toStdString()) continue;
                a["isCheckEmail"] = isCheckEmail;
                a["email"] = email.isEmpty() ? standin::Json() : standin::Json(email.toStdString());
            }
        });
    }

    // open only starts the dialog; settled waits until it is shown and returns it, and the route
    // test checks the result for null.
    SecurityCodeDialog* openSecurityCode() {
        SecurityCodeDialog::open(*h_.container);
        return h_.settled<SecurityCodeDialog>();
    }

    // Both dialogs name their route label routeCaption, so this one lookup serves both.
    QString routeCaption(QWidget* dialog) { return dialog->findChild<QLabel*>(u"routeCaption"_s)->text(); }

  private Q_SLOTS:
    // The harness starts once for the run; reset and tearDown bracket each test.
    void initTestCase() { h_.startOnce(); }
    void init() { h_.reset(); }
    void cleanup() { h_.tearDown(); }

    // The e-mail route needs an address as well; the verification dialog takes the route it is given.
    void securityCodeRoute_data() {
        QTest::addColumn<int>("isCheckEmail");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("codePath");
        QTest::addColumn<QString>("sentMessage");
        QTest::addColumn<int>("codeType");

        // isCheckEmail 1 with an address selects the e-mail route and codeType 1. The same flag
        // without an address falls back to the SMS route and codeType 0, as does 0 even when an
        // address is set.
        QTest::newRow("e-mail account")
            << 1 << kDemoEmail << u"邮箱验证"_s << kDemoEmail << u"请输入邮箱验证码"_s
            << u"/api/email/securityCodeV1"_s << u"验证码已发送至您的邮箱，请注意查收"_s << 1;
        QTest::newRow("e-mail account without an address")
            << 1 << QString() << u"手机验证"_s << kDemoMobile << u"请输入手机验证码"_s
            << u"/api/mobile/securityCodeV1"_s << u"验证码已发送至您的手机，请注意查收"_s << 0;
        QTest::newRow("SMS account with an address")
            << 0 << kDemoEmail << u"手机验证"_s << kDemoMobile << u"请输入手机验证码"_s
            << u"/api/mobile/securityCodeV1"_s << u"验证码已发送至您的手机，请注意查收"_s << 0;
    }
    void securityCodeRoute() {
        QFETCH(int, isCheckEmail);
        QFETCH(QString, email);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(QString, hint);
        QFETCH(QString, codePath);
        QFETCH(QString, sentMessage);
        QFETCH(int, codeType);
        setAccount(isCheckEmail, email);
        // Signing in happens after setAccount so the session sees the edited record.
        h_.signIn();
        SecurityCodeDialog* dialog = openSecurityCode();
        QVERIFY(dialog);
        QCOMPARE(dialog->shownTitle(), u"安全码管理"_s);
        QCOMPARE(routeCaption(dialog), caption);
        // The route value may fill in after the dialog settles, hence the retrying compare.
        QTRY_COMPARE(dialog->findChild<QLabel*>(u"routeValue"_s)->text(), shown);
        QCOMPARE(child<CodeLumoTextField>(dialog, u"codeField"_s)->editor()->placeholderText(), hint);

        // A successful code request returns nullopt and records exactly one GET to the route's
        // path, with the two remaining Sent fields empty.
        QCOMPARE(runTask(dialog->_getSecurityCode()), std::nullopt);
        QCOMPARE(h_.server.recorder().requests().size(), 1u);
        QCOMPARE(test_client::sentOf(h_.server.recorder().requests().front()),
                 (Sent{u"GET"_s, codePath, QString(), QString()}));
        // The sent-code notice names the route and is typed as a success.
        QCOMPARE(h_.notice(), sentMessage);
        QCOMPARE(h_.noticeType(), std::optional(NoticeType::success));

        type(child<CodeLumoTextField>(dialog, u"codeField"_s), kCode);
        type(child<LumoTextField>(dialog, u"securityCodeField"_s), u"abC123"_s);
        type(child<LumoTextField>(dialog, u"repeatField"_s), u"abC123"_s);
        QVERIFY(child<LumoTextButton>(dialog, u"submitButton"_s)->isEnabled());
        // Cleared so the submit request is the first one recorded.
        h_.server.recorder().clear();
        runTask(dialog->_modifySecurityCode());
        // The body carries codeType from the row, then the new security code, then the typed
        // verification code, in that key order.
        QCOMPARE(test_client::sentOf(h_.server.recorder().requests().front()),
                 (Sent{u"POST"_s, u"/api/user/securityCode"_s, QString(),
                       uR"({"codeType":%1,"securityCode":"abC123","code":"123456"})"_s.arg(codeType)}));
        QCOMPARE(h_.toasts(), QStringList{u"安全码设置成功"_s});
        // The success toast carries no icon.
        QCOMPARE(h_.toastIcon(), QString());
        // On success the dialog closes, the server's account takes the new code and the session
        // stays signed in.
        QTRY_VERIFY(!h_.shown<SecurityCodeDialog>());
        QCOMPARE(h_.account()["securityCode"], "abC123");
        QVERIFY(h_.session().state().isLoggedIn());
    }

    void securityCodeRules_data() {
        QTest::addColumn<QString>("securityCode");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("error");  // under the repeat field
        QTest::addColumn<bool>("enabled");

        // A valid code is exactly six ASCII letters or digits. Five characters, a symbol or an
        // accented letter each give the format error under the repeat field, a mismatched repeat
        // gives the mismatch error, and every one of these disables submit.
        QTest::newRow("six digits and letters") << u"a1B2c3"_s << u"a1B2c3"_s << QString() << true;
        QTest::newRow("five characters")
            << u"a1B2c"_s << u"a1B2c"_s << u"安全码必须为6位数字或字母"_s << false;
        QTest::newRow("a sign") << u"a1B2c!"_s << u"a1B2c!"_s << u"安全码必须为6位数字或字母"_s << false;
        QTest::newRow("a letter outside Latin")
            << u"a1B2cé"_s << u"a1B2cé"_s << u"安全码必须为6位数字或字母"_s << false;
        QTest::newRow("repeat differs") << u"a1B2c3"_s << u"a1B2c4"_s << u"两次输入的安全码不一致"_s << false;
    }
    void securityCodeRules() {
        QFETCH(QString, securityCode);
        QFETCH(QString, repeat);
        QFETCH(QString, error);
        QFETCH(bool, enabled);
        h_.signIn();
        SecurityCodeDialog* dialog = openSecurityCode();
        type(child<CodeLumoTextField>(dialog, u"codeField"_s), kCode);
        type(child<LumoTextField>(dialog, u"securityCodeField"_s), securityCode);
        type(child<LumoTextField>(dialog, u"repeatField"_s), repeat);
        // The error shows under the repeat field even when the fault is in the first field.
        QCOMPARE(child<LumoTextField>(dialog, u"repeatField"_s)->errorText(), error);
        QCOMPARE(child<LumoTextButton>(dialog, u"submitButton"_s)->isEnabled(), enabled);
    }

    // Editing the first field after the repeat matched leaves submit enabled, so
    // _modifySecurityCode has to recheck the pair itself. It reports the mismatch as an error
    // notice, sends no request and keeps the dialog.
    void changedSecurityCodeSendsNothing() {
        h_.signIn();
        SecurityCodeDialog* dialog = openSecurityCode();
        type(child<CodeLumoTextField>(dialog, u"codeField"_s), kCode);
        type(child<LumoTextField>(dialog, u"securityCodeField"_s), u"a1B2c3"_s);
        type(child<LumoTextField>(dialog, u"repeatField"_s), u"a1B2c3"_s);
        type(child<LumoTextField>(dialog, u"securityCodeField"_s), u"a1B2c9"_s);
        QVERIFY(child<LumoTextButton>(dialog, u"submitButton"_s)->isEnabled());
        runTask(dialog->_modifySecurityCode());
        QCOMPARE(h_.notice(), u"两次输入的安全码不一致"_s);
        QCOMPARE(h_.noticeType(), std::optional(NoticeType::error));
        QCOMPARE(h_.requestCount(), 0u);
        QVERIFY(h_.shown<SecurityCodeDialog>());
    }

    // The server refuses code 000000: the error toast shows, the dialog stays, and the account
    // keeps its earlier security code. The loading widget must still be taken down after the
    // refusal.
    void refusedSecurityCodeKeepsTheDialog() {
        h_.signIn();
        SecurityCodeDialog* dialog = openSecurityCode();
        type(child<CodeLumoTextField>(dialog, u"codeField"_s), u"000000"_s);
        type(child<LumoTextField>(dialog, u"securityCodeField"_s), u"a1B2c3"_s);
        type(child<LumoTextField>(dialog, u"repeatField"_s), u"a1B2c3"_s);
        runTask(dialog->_modifySecurityCode());
        QCOMPARE(h_.toasts(), QStringList{u"验证码错误"_s});
        QVERIFY(h_.shown<SecurityCodeDialog>());
        QCOMPARE(h_.account()["securityCode"], "246810");
        QTRY_VERIFY(!h_.shown<LumoLoadingWidget>());
    }

    void verificationSwitch_data() {
        QTest::addColumn<int>("route");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("codePath");
        QTest::addColumn<int>("sentStatus");

        // On the server, status 0 means verification is on. A row with on set stores 0, shows the
        // close title and button, requests a code from the close path and submits status 1; off
        // rows do the reverse. Route 1 is e-mail and 0 is SMS.
        QTest::newRow("e-mail, on") << 1 << true << u"关闭新设备登录验证"_s << u"关闭"_s << u"邮箱验证"_s
                                    << u"/api/email/second/verify/close/codeV1"_s << 1;
        QTest::newRow("e-mail, off") << 1 << false << u"开启新设备登录验证"_s << u"开启"_s << u"邮箱验证"_s
                                     << u"/api/email/second/verify/open/codeV1"_s << 0;
        QTest::newRow("SMS, on") << 0 << true << u"关闭新设备登录验证"_s << u"关闭"_s << u"手机验证"_s
                                 << u"/api/sms/second/verify/close/codeV1"_s << 1;
        QTest::newRow("SMS, off") << 0 << false << u"开启新设备登录验证"_s << u"开启"_s << u"手机验证"_s
                                  << u"/api/sms/second/verify/open/codeV1"_s << 0;
    }
    void verificationSwitch() {
        QFETCH(int, route);
        QFETCH(bool, on);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, codePath);
        QFETCH(int, sentStatus);
        // Seeds the server to match the switch the dialog is told about: 0 when on, 1 when off.
        h_.server.state().withArea("accounts", [&](standin::Json& accounts) {
            for (auto& a : accounts)
                if (a["mobile"] == kDemoMobile.toStdString()) a["secondVerifyStatus"] = on ? 0 : 1;
        });
        h_.signIn();
        VerificationConfigDialog::open(*h_.container, route, kDemoMobile, kDemoEmail, on);
        // The same settled wait as openSecurityCode, checked for null below.
        auto* dialog = h_.settled<VerificationConfigDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(u"verificationTitle"_s)->text(), title);
        QCOMPARE(child<LumoTextButton>(dialog, u"submitButton"_s)->text(), button);
        QCOMPARE(routeCaption(dialog), caption);
        // Submit stays disabled until a code is typed.
        QVERIFY(!child<LumoTextButton>(dialog, u"submitButton"_s)->isEnabled());

        // Like the security code request, a successful code request returns nullopt and records
        // one GET with the two remaining fields empty.
        QCOMPARE(runTask(dialog->_getVerificationCode()), std::nullopt);
        QCOMPARE(test_client::sentOf(h_.server.recorder().requests().front()),
                 (Sent{u"GET"_s, codePath, QString(), QString()}));
        // The notice follows the route number passed to open, not the account's flag.
        QCOMPARE(h_.notice(), route == 1 ? u"验证码已发送至您的邮箱，请注意查收"_s
                                         : u"验证码已发送至您的手机，请注意查收"_s);

        type(child<CodeLumoTextField>(dialog, u"codeField"_s), kCode);
        QVERIFY(child<LumoTextButton>(dialog, u"submitButton"_s)->isEnabled());
        // Cleared so the status change is the first recorded request.
        h_.server.recorder().clear();
        runTask(dialog->_verification());
        QCOMPARE(test_client::sentOf(h_.server.recorder().requests().front()),
                 (Sent{u"POST"_s, u"/api/user/second/verify/status"_s, QString(),
                       uR"({"secondVerifyStatus":%1,"code":"123456"})"_s.arg(sentStatus)}));
        // The session's record follows at once, and so does the service's.
        QCOMPARE(h_.session().state().data->secondVerifyStatus, std::optional<qint64>(sentStatus));
        // The server's account record holds the sent status too.
        QCOMPARE(h_.account()["secondVerifyStatus"], sentStatus);
        // Both the dialog and its loading widget must be gone after a successful switch.
        QTRY_VERIFY(!h_.shown<VerificationConfigDialog>());
        QTRY_VERIFY(!h_.shown<LumoLoadingWidget>());
    }

    void refusedSwitchChangesNothing() {
        h_.signIn();
        // The session's status is captured before the refused attempt to prove it is left as it
        // was.
        const auto before = h_.session().state().data->secondVerifyStatus;
        VerificationConfigDialog::open(*h_.container, 0, kDemoMobile, kDemoEmail, false);
        auto* dialog = h_.settled<VerificationConfigDialog>();
        type(child<CodeLumoTextField>(dialog, u"codeField"_s), u"000000"_s);
        runTask(dialog->_verification());
        // The refusal surfaces as a toast, not a notice.
        QCOMPARE(h_.toasts(), QStringList{u"验证码错误"_s});
        QCOMPARE(h_.session().state().data->secondVerifyStatus, before);
        QVERIFY(h_.shown<VerificationConfigDialog>());
    }

    // A challenge on the way to a code: the captcha row (44 high) and the taller dialog, no countdown.
    void challengeShowsTheCaptcha() {
        h_.signIn();
        SecurityCodeDialog* dialog = openSecurityCode();
        // Before any challenge the dialog settles at 540 high.
        QTRY_COMPARE(dialog->height(), 540);
        // Scripts the SMS code endpoint to answer with envelope code 4001 and a uuid and img
        // payload, which the dialog takes as a captcha challenge.
        h_.server.script("/api/mobile/securityCodeV1",
                         ScriptedAnswer::envelope(4001, "请输入图形验证码",
                                                  standin::Json{{"uuid", "k1"}, {"img", "aGVsbG8="}}));
        QTest::mouseClick(child<CodeLumoTextField>(dialog, u"codeField"_s)->requestButton(), Qt::LeftButton);
        QTRY_VERIFY(child<SmsCaptchaField>(dialog, u"captchaField"_s)->isVisible());
        // The request button goes back to idle instead of counting down.
        QTRY_COMPARE(child<CodeLumoTextField>(dialog, u"codeField"_s)->requestButton()->state(),
                     LumoCodeRequestButton::State::idle);
        QCOMPARE(child<SmsCaptchaField>(dialog, u"captchaField"_s)->height(), 44);
        // The dialog grows by 60, from 540 to 600, while the captcha row itself is 44 high.
        QTRY_COMPARE(dialog->height(), 600);
        // A challenge is not reported through a toast.
        QVERIFY(h_.toasts().isEmpty());
    }
};

QTEST_MAIN(SecuritySettingsDialogsTest)
#include "security_settings_dialogs_test.moc"
