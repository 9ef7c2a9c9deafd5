/*
 * Drives the registration page through a test harness and a scripted server. Each test opens the
 * login dialog, follows its register link and types into fields found by object name. It then
 * checks the widgets, the shown messages and the requests the server recorded. Presses return
 * tasks that test_support::runTask drives to their end, so request checks come after it.
 */
#include "screen/account/account_register.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "screen/account/account_pages.h"
#include "screen/account/login_agreement_confirmation_dialog.h"
#include "screen/account/sms_captcha.h"
#include "support/test_client_dialogs.h"

#include <QLabel>
#include <QTest>

using standin::ScriptedAnswer;
using test_support::child;
using namespace Qt::StringLiterals;

namespace {

// The number used for a successful registration; the request rows expect exactly these digits as
// mobile=13700137000.
const QString kNewMobile = u"13700137000"_s;
const QString kNewPassword = u"Fresh2024pw"_s;

// "key=value" per query item, decoded, in the order sent.
QStringList itemsOf(const standin::Request& request) {
    // Items with no value appear as key=(bare), so a bare key never compares equal to one sent
    // with an empty value, which shows as key=.
    QStringList items;
    for (const auto& item : request.query) {
        items << QString::fromStdString(item.key) + u'=' +
                     QString::fromStdString(item.value.value_or("(bare)"));
    }
    return items;
}

}  // namespace

// The registration page as a visitor meets it, opened from the login page's link: the field rules, the
// agreement before anything is sent, the request's shape, the code request with its captcha and the
// way back to the login dialog.
class AccountRegisterTest : public QObject {
    Q_OBJECT

    test_client::Login h_;
    // The registrations from plugAccountPages, held for one test: init refills the vector and
    // cleanup clears it before h_.end().
    std::vector<Registration> pages_;

    AccountRegister* openRegister() {
        AccountLogin* login = h_.openLogin();
        if (!login) return nullptr;
        // Emitting linkActivated directly does what a click on the register link would, without
        // locating the link on screen.
        Q_EMIT child<QLabel>(login, u"registerLink"_s)->linkActivated(u"#"_s);
        // Ready only when the register page shows and the login dialog is gone. A timeout yields
        // nullptr, which the callers' QVERIFY(page) turns into a failure.
        if (!QTest::qWaitFor([this] { return h_.shown<AccountRegister>() && !h_.shown<AccountLogin>(); }))
            return nullptr;
        QCoreApplication::processEvents();
        return h_.shown<AccountRegister>();
    }
    static void fill(AccountRegister* page, const QString& mobile, const QString& invitation = {}) {
        test_client::type(child<MobileLumoTextField>(page, u"phoneField"_s), mobile);
        test_client::type(child<CodeLumoTextField>(page, u"codeField"_s), test_client::kCode);
        test_client::type(child<LumoTextField>(page, u"passwordField"_s), kNewPassword);
        // The invitation field is typed into only for a non-empty code, so the empty row checks a
        // field left untouched.
        if (!invitation.isEmpty())
            test_client::type(child<NormalLumoTextField>(page, u"invitationField"_s), invitation);
    }
    bool captchaShown(AccountRegister* page) {
        // findChild returns null when the input is absent, which counts here as not shown.
        auto* input = page->findChild<NormalLumoTextField*>(u"smsCaptchaInput"_s);
        return input && input->isVisible();
    }
    void scriptCaptcha() {
        const QString svg = QString::fromLatin1(
            QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"30\"/>").toBase64());
        // The code request is refused with a 500 envelope carrying uuid reg-1 and an image. The
        // later request must return that uuid as captchaToken=reg-1.
        h_.server.script("/api/public/sms/send/registerV1",
                         ScriptedAnswer::envelope(500, "请输入图形验证码",
                                                  Json{{"uuid", "reg-1"}, {"img", svg.toStdString()}}));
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

    // The rows fix the rule. An empty code or one of five characters is valid, four characters is
    // not, and typing past five keeps the first five. Characters are counted, not UTF-16 units:
    // five emoji are ten units yet stay whole and valid.
    void invitationCode_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("valid");

        QTest::newRow("empty") << ""
                               << "" << true;
        QTest::newRow("four letters") << "AB12"
                                      << "AB12" << false;
        QTest::newRow("five letters") << "AB12C"
                                      << "AB12C" << true;
        QTest::newRow("five Chinese characters") << u"邀请码五个"_s << u"邀请码五个"_s << true;
        QTest::newRow("four Chinese characters") << u"邀请码四"_s << u"邀请码四"_s << false;
        QTest::newRow("five emoji of two code units each") << u"😀😁😂😃😄"_s << u"😀😁😂😃😄"_s << true;
        QTest::newRow("seven letters stop at five") << "ABCDEFG"
                                                    << "ABCDE" << true;
    }

    void invitationCode() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, valid);
        AccountRegister* page = openRegister();
        QVERIFY(page);
        fill(page, kNewMobile, typed);
        QCOMPARE(child<NormalLumoTextField>(page, u"invitationField"_s)->text(), shown);
        QCOMPARE(child<NormalLumoTextField>(page, u"invitationField"_s)->errorText(),
                 valid ? QString() : AccountRegister::invitationMessage);
        // Because fill has typed a valid phone, code and password, the register button follows the
        // invitation's validity alone.
        QCOMPARE(child<LumoTextButton>(page, u"registerButton"_s)->isEnabled(), valid);
        // The clear button shows only when the field holds text. Clicking it must empty the field
        // and re-enable registering, since an empty code is valid.
        QCOMPARE(child<LumoFieldIconButton>(page, u"invitationClearButton"_s)->isVisible(), !shown.isEmpty());
        if (!shown.isEmpty()) {
            test_client::Login::click(child<LumoFieldIconButton>(page, u"invitationClearButton"_s));
            QCOMPARE(child<NormalLumoTextField>(page, u"invitationField"_s)->text(), QString());
            QVERIFY(child<LumoTextButton>(page, u"registerButton"_s)->isEnabled());
        }
    }

    void theRegistrationRequest_data() {
        QTest::addColumn<QString>("invitation");
        QTest::addColumn<QStringList>("query");

        // Query items come in sent order. invitationCode sits between code and mobile and is left
        // out entirely when none was typed. inviterType=2 is sent in both rows.
        QTest::newRow("without invitation code")
            << QString()
            << QStringList{u"code=123456"_s, u"mobile=13700137000"_s, u"password=Fresh2024pw"_s,
                           u"inviterType=2"_s};
        QTest::newRow("with invitation code")
            << u"邀请码五个"_s
            << QStringList{u"code=123456"_s, u"invitationCode=邀请码五个"_s, u"mobile=13700137000"_s,
                           u"password=Fresh2024pw"_s, u"inviterType=2"_s};
    }

    void theRegistrationRequest() {
        QFETCH(QString, invitation);
        QFETCH(QStringList, query);
        AccountRegister* page = openRegister();
        QVERIFY(page);
        fill(page, kNewMobile, invitation);
        // Ticking the box makes agreed() true before the press, unlike theAgreementComesFirst,
        // where the page is pressed unagreed.
        test_client::Login::click(child<LumoCheckbox>(page, u"agreementBox"_s));
        QVERIFY(page->agreed());

        test_support::runTask(page->pressRegister());

        const auto sent = h_.server.recorder().last("/api/register/v2");
        QVERIFY(sent);
        QCOMPARE(sent->method, std::string("POST"));
        // Every field travels in the query, compared decoded, while the body stays empty.
        QCOMPARE(itemsOf(*sent), query);
        QCOMPARE(sent->body, std::string());
        // Not signed in: the login dialog opens on its password tab instead.
        QTRY_VERIFY(h_.messages().contains(u"注册成功。"_s));
        QTRY_VERIFY(!h_.shown<AccountRegister>());
        QTRY_VERIFY(h_.shown<AccountLogin>());
        QCOMPARE(h_.shown<AccountLogin>()->tab(), int(AccountLogin::passwordTab));
        QVERIFY(!h_.session().state().isLoggedIn());
        QVERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
    }

    void aRefusedRegistrationKeepsThePage() {
        AccountRegister* page = openRegister();
        QVERIFY(page);
        // kDemoMobile is a number the scripted server refuses. The refusal message must show while
        // the page stays open with that number still typed.
        fill(page, test_client::kDemoMobile);
        test_client::Login::click(child<LumoCheckbox>(page, u"agreementBox"_s));
        test_support::runTask(page->pressRegister());
        QTRY_VERIFY(h_.messages().contains(u"该手机号已注册"_s));
        QCOMPARE(h_.shown<AccountRegister>(), page);
        QCOMPARE(child<MobileLumoTextField>(page, u"phoneField"_s)->text(), test_client::kDemoMobile);
        QTRY_VERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
    }

    void theAgreementComesFirst_data() {
        QTest::addColumn<bool>("agree");
        QTest::newRow("cancelled") << false;
        QTest::newRow("agreed") << true;
    }

    void theAgreementComesFirst() {
        QFETCH(bool, agree);
        AccountRegister* page = openRegister();
        QVERIFY(page);
        fill(page, kNewMobile);
        QVERIFY(!page->agreed());

        // The task is kept rather than run, so the confirmation dialog can be answered first;
        // runTask then finishes the press.
        auto pressed = page->pressRegister();
        QTRY_VERIFY(h_.shown<LoginAgreementConfirmationDialog>());
        auto* dialog = h_.shown<LoginAgreementConfirmationDialog>();
        test_client::Login::click(agree ? child<LumoTextButton>(dialog, u"agreeButton"_s)
                                        : child<LumoTextButton>(dialog, u"cancelButton"_s));
        test_support::runTask(std::move(pressed));

        // Agreeing sends exactly one registration request. Cancelling sends none and leaves the
        // box at an explicit false, not an empty value.
        QCOMPARE(h_.requestsTo("/api/register/v2"), agree ? 1 : 0);
        if (!agree) {
            QVERIFY(!page->agreed());
            QCOMPARE(child<LumoCheckbox>(page, u"agreementBox"_s)->value(), std::optional(false));
        }
    }

    void anInvalidNumberSendsNoCodeRequest() {
        AccountRegister* page = openRegister();
        QVERIFY(page);
        // Four digits fail the number check: the press returns false, shows a message and no code
        // request reaches the server.
        test_client::type(child<MobileLumoTextField>(page, u"phoneField"_s), u"1234"_s);
        QCOMPARE(test_support::runTask(page->_getRegisterCode()), std::optional<bool>(false));
        QTRY_VERIFY(h_.messages().contains(u"请输入有效的电话号码"_s));
        QCOMPARE(h_.requestsTo("/api/public/sms/send/registerV1"), 0);
    }

    void theCodeRequestWithItsCaptcha() {
        AccountRegister* page = openRegister();
        QVERIFY(page);
        test_client::type(child<MobileLumoTextField>(page, u"phoneField"_s), kNewMobile);
        scriptCaptcha();

        // The first press meets the scripted 500. It returns false and shows the captcha input,
        // and the refusal text is not shown as a message.
        QCOMPARE(test_support::runTask(page->_getRegisterCode()), std::optional<bool>(false));
        QTRY_VERIFY(captchaShown(page));
        QVERIFY(h_.messages().isEmpty());

        test_client::type(child<NormalLumoTextField>(page, u"smsCaptchaInput"_s), u"8888"_s);
        // With the captcha typed, success is an empty optional, distinct from the false returned
        // above.
        QCOMPARE(test_support::runTask(page->_getRegisterCode()), std::optional<bool>());
        const auto sent = h_.server.recorder().last("/api/public/sms/send/registerV1");
        QVERIFY(sent);
        // The captcha follows the mobile as captchaToken, the scripted uuid, and captchaCode, the
        // typed text.
        QCOMPARE(itemsOf(*sent),
                 (QStringList{u"mobile=13700137000"_s, u"captchaToken=reg-1"_s, u"captchaCode=8888"_s}));
        QTRY_VERIFY(h_.messages().contains(u"验证码已发送至您的手机，请注意查收"_s));
        QTRY_VERIFY(!captchaShown(page));
    }

    void aChangedNumberDropsTheCaptcha() {
        AccountRegister* page = openRegister();
        QVERIFY(page);
        test_client::type(child<MobileLumoTextField>(page, u"phoneField"_s), kNewMobile);
        scriptCaptcha();
        QCOMPARE(test_support::runTask(page->_getRegisterCode()), std::optional<bool>(false));
        QTRY_VERIFY(captchaShown(page));

        test_client::type(child<MobileLumoTextField>(page, u"phoneField"_s),
                          kNewMobile);  // the same number again
        // Re-typing the same number keeps the captcha, checked at once. Only a different number
        // drops it, checked with QTRY.
        QVERIFY(captchaShown(page));
        test_client::type(child<MobileLumoTextField>(page, u"phoneField"_s), u"13700137001"_s);
        QTRY_VERIFY(!captchaShown(page));
    }

    void backToLogin() {
        AccountRegister* page = openRegister();
        QVERIFY(page);
        // The back link works like the register link: emitting linkActivated closes this page and
        // brings the login dialog back.
        Q_EMIT child<QLabel>(page, u"backToLoginLink"_s)->linkActivated(u"#"_s);
        QTRY_VERIFY(!h_.shown<AccountRegister>());
        QTRY_VERIFY(h_.shown<AccountLogin>());
    }
};

QTEST_MAIN(AccountRegisterTest)
#include "account_register_test.moc"
