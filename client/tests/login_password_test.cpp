/*
 * Drives the login dialog's password page through the shared test_client::Login harness h_. Each
 * slot opens the page with h_.openLogin, types and clicks through the test_client helpers, presses
 * login, and then checks the page's widgets, the settings store, the standin server's request
 * counts and the harness's messages and events. Data-driven slots pair a _data table with a QFETCH
 * body, so each row runs as its own case between init and cleanup. Remembered accounts are seeded
 * from a comma list parsed by accountsOf. openRowOf and removeItem work the account box's list the
 * way a pointer would. Some slots run login() as a coroutine so they can act while it is still
 * waiting.
 */
#include "commons/methods.h"
#include "commons/widgets/lumo_combo_box.h"
#include "commons/widgets/lumo_text_field.h"
#include "screen/account/account_update_password.h"
#include "screen/account/login_agreement_confirmation_dialog.h"
#include "screen/account/weak_password_confirmation_dialog.h"
#include "support/screenshot.h"
#include "support/test_client_dialogs.h"

#include <QAbstractScrollArea>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

using standin::ScriptedAnswer;
using namespace Qt::StringLiterals;
using test_support::child;

namespace {

// "account:password,account:password", oldest first.
QList<QPair<QString, QString>> accountsOf(const QString& text) {
    // Returns the pairs in the order they appear in the text, so the last pair is the newest
    // remembered account.
    QList<QPair<QString, QString>> accounts;
    // SkipEmptyParts makes an empty text give no accounts at all, which is how the "nothing
    // remembered" row seeds an empty list.
    for (const QString& entry : text.split(u',', Qt::SkipEmptyParts)) {
        // The account is the text before the first colon and the password is everything after it.
        // For example, "13800138000:pw-demo" gives ("13800138000", "pw-demo"). A password that
        // contains colons stays whole, and an entry with no colon gets an empty password.
        accounts.append({entry.section(u':', 0, 0), entry.section(u':', 1)});
    }
    return accounts;
}

}  // namespace

// The login dialog's password tab as a user meets it: the remembered accounts, the checks before
// anything is sent, the sign-in and what it stores, the new-device hand-over and the refusals.
class LoginPasswordTest : public QObject {
    Q_OBJECT

    test_client::Login h_;

    // Reads what the password field currently shows, whether the user typed it or the page filled
    // it from a remembered account.
    QString fieldText(AccountLogin* page) {
        return child<PasswordLumoTextField>(page, u"passwordField"_s)->text();
    }
    // Walks from the widget up through its parents. It is true while any of them carries a
    // graphics effect other than a drop shadow, so the screenshot waits until the dialog's grow-in
    // effect is gone while a standing shadow is ignored.
    static bool transitionRunsOver(QWidget* widget) {
        for (QWidget* w = widget; w; w = w->parentWidget()) {
            if (w->graphicsEffect() && !qobject_cast<QGraphicsDropShadowEffect*>(w->graphicsEffect()))
                return true;
        }
        return false;
    }
    // The list row of a remembered account, once the user has opened the list with its arrow.
    QWidget* openRowOf(AccountLogin* page, const QString& account) {
        LumoComboBox* box = child<LumoComboBox>(page, u"accountBox"_s);
        // Clicks the arrow only while the list is closed, so calling this twice does not toggle
        // the list shut again. A click that cannot land yields null.
        if (!box->isOpen() && !test_support::clickWhereShown(box->arrowButton())) return nullptr;
        // The list may open asynchronously, so this polls until it is open. It gives up with null
        // after qWaitFor's default timeout.
        if (!QTest::qWaitFor([box] { return box->isOpen(); })) return nullptr;
        // Rows are taken to line up with items by index. An account not in the list gives -1 and
        // so null.
        const int index = int(box->items().indexOf(account));
        return index < 0 ? nullptr : box->rows().at(index);
    }
    // QVERIFY inside this helper only returns from the helper. The failure is still recorded
    // against the running test.
    void removeItem(AccountLogin* page, const QString& account) {
        QWidget* row = openRowOf(page, account);
        QVERIFY(row);
        auto* remove = row->findChild<QAbstractButton*>(u"comboItemRemove"_s);
        QVERIFY(remove);
        QVERIFY(test_support::clickWhereShown(remove));
        // Polled because the removal may settle after the click's event has been handled.
        QTRY_VERIFY(!child<LumoComboBox>(page, u"accountBox"_s)->items().contains(account));
    }
    // Searches the remembered list in the settings and returns the first entry whose account
    // matches. It is nullopt when the account has no entry.
    std::optional<QString> storedPassword(const QString& account) {
        for (const auto& [key, password] : settings::get(settings::rememberList)) {
            if (key == account) return password;
        }
        return std::nullopt;
    }

  private Q_SLOTS:
    // The harness is started once for the class, while begin and end run around every test
    // function and every data row.
    void initTestCase() { h_.startOnce(this); }
    void cleanupTestCase() { h_.stopOnce(); }
    void init() { h_.begin(); }
    void cleanup() { h_.end(); }

    // Columns: the remembered list oldest first, the account and password the page should show on
    // opening, the text then typed into the account box, and the password expected after typing.
    void rememberedAccountsFillThePassword_data() {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("firstAccount");
        QTest::addColumn<QString>("firstPassword");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");

        QTest::newRow("nothing remembered") << ""
                                            << ""
                                            << ""
                                            << "13800138000"
                                            << "";
        // Typing the older account, which is not the one shown, must switch the password to that
        // account's own password.
        QTest::newRow("typing the older remembered account") << "13800138000:pw-demo,13900139000:pw-partner"
                                                             << "13900139000"
                                                             << "pw-partner"
                                                             << "13800138000"
                                                             << "pw-demo";
        // An account with no remembered entry leaves the password field empty.
        QTest::newRow("typing an account not remembered") << "13800138000:pw-demo,13900139000:pw-partner"
                                                          << "13900139000"
                                                          << "pw-partner"
                                                          << "13600136000"
                                                          << "";
        // A prefix of a remembered account does not count. Only an exact match fills the password.
        QTest::newRow("typing half of a remembered account") << "13800138000:pw-demo"
                                                             << "13800138000"
                                                             << "pw-demo"
                                                             << "1380013"
                                                             << "";
    }
    void rememberedAccountsFillThePassword() {
        QFETCH(QString, remembered);
        QFETCH(QString, firstAccount);
        QFETCH(QString, firstPassword);
        QFETCH(QString, typed);
        QFETCH(QString, password);
        const auto accounts = accountsOf(remembered);
        // Seeded before the page opens, because the page reads the remembered list when it is
        // built.
        h_.rememberPasswords(accounts);

        AccountLogin* page = h_.openLogin();
        QVERIFY(page);
        QStringList newestFirst;
        // Prepending reverses the order. For example, "A:pa,B:pb" becomes box items [B, A], so the
        // newest account is listed first.
        for (const auto& entry : accounts) newestFirst.prepend(entry.first);
        QCOMPARE(child<LumoComboBox>(page, u"accountBox"_s)->items(), newestFirst);
        // Polled because the page fills the box with the newest account after it is shown, not
        // within openLogin.
        QTRY_COMPARE(child<LumoComboBox>(page, u"accountBox"_s)->field()->text(), firstAccount);
        QTRY_COMPARE(fieldText(page), firstPassword);

        test_client::type(child<LumoComboBox>(page, u"accountBox"_s)->field(), typed);
        // Typing updates page->account_ synchronously, with no wait in between.
        QCOMPARE(page->account_, typed);
        QCOMPARE(fieldText(page), password);
    }

    void choosingARememberedAccount() {
        h_.rememberPasswords(
            {{test_client::kDemoMobile, u"pw-demo"_s}, {test_client::kPartnerMobile, u"pw-partner"_s}});
        AccountLogin* page = h_.openLogin();
        QTRY_COMPARE(child<LumoComboBox>(page, u"accountBox"_s)->field()->text(),
                     test_client::kPartnerMobile);

        // Opens the list on the older account, so choosing it is a visible change from the partner
        // account that is shown.
        QWidget* row = openRowOf(page, test_client::kDemoMobile);
        QVERIFY(row);
        // Two rows fit: no scroll bar over their remove marks.
        QWidget* list = row;
        while (list && !qobject_cast<QAbstractScrollArea*>(list)) list = list->parentWidget();
        QVERIFY(list);
        QTRY_VERIFY(!static_cast<QAbstractScrollArea*>(list)->verticalScrollBar()->isVisible());
        // The picture once the dialog has finished growing in.
        QTRY_VERIFY(!transitionRunsOver(page));
        // Grabs the whole host window so the picture contains the open list drawn over the dialog.
        h_.host().grab().save(test_support::screenshotPath(u"login_account_list.png"_s));
        // The list lies over the dialog: the row is what the pointer meets there.
        QVERIFY(test_support::clickWhereShown(row, QPoint(10, row->height() / 2)));

        // Choosing a row sets the box text, the page's account and the password together, and it
        // closes the list.
        QCOMPARE(child<LumoComboBox>(page, u"accountBox"_s)->field()->text(), test_client::kDemoMobile);
        QCOMPARE(page->account_, test_client::kDemoMobile);
        QCOMPARE(fieldText(page), u"pw-demo"_s);
        QVERIFY(!child<LumoComboBox>(page, u"accountBox"_s)->isOpen());
    }

    // Columns: the account removed, and the text the box must show afterwards.
    void removingARememberedAccount_data() {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("boxText");
        // Removing the account the box shows also clears the box.
        QTest::newRow("the one the box shows") << "13900139000"
                                               << "";
        // Removing the other account leaves the partner account shown.
        QTest::newRow("another one") << "13800138000"
                                     << "13900139000";
    }
    void removingARememberedAccount() {
        QFETCH(QString, removed);
        QFETCH(QString, boxText);
        h_.rememberPasswords(
            {{test_client::kDemoMobile, u"pw-demo"_s}, {test_client::kPartnerMobile, u"pw-partner"_s}});
        // A token is stored for the account about to be removed, so the test can show that
        // removing it keeps the token.
        h_.container().get<GlobalDataNotifier>().update(
            [&] { return settings::storeUserToken(removed, u"kept-token"_s); });
        AccountLogin* page = h_.openLogin();
        QTRY_COMPARE(child<LumoComboBox>(page, u"accountBox"_s)->field()->text(),
                     test_client::kPartnerMobile);

        removeItem(page, removed);

        QCOMPARE(child<LumoComboBox>(page, u"accountBox"_s)->field()->text(), boxText);
        // In both rows the page's own account is cleared, even when the box still shows text.
        QCOMPARE(page->account_, QString());
        QVERIFY(!page->rememberedAccounts().contains(removed));
        QCOMPARE(storedPassword(removed), std::nullopt);
        // Only the password is forgotten; the stored sign-in stays.
        QCOMPARE(settings::userToken(removed), u"kept-token"_s);

        if (!boxText.isEmpty()) {
            // The box still shows an account, but the page has none until one is typed or chosen.
            test_client::Login::agree(page);
            // Pressed with the account box still showing the partner account.
            h_.pressLogin(page);
            QTRY_COMPARE(h_.messages(), QStringList{u"请输入正确的账号。"_s});
            QCOMPARE(h_.requestsTo("/api/login/v2"), 0);
        }
    }

    // Columns: what is typed, whether the login button must be enabled, and whether a press must
    // still be refused by the account check.
    void theButtonAndTheAccountRule_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("refusedOnPress");
        QTest::newRow("empty") << ""
                               << "" << false << false;
        QTest::newRow("no password") << "13800138000"
                                     << "" << false << false;
        // Ten digits, one short of a mobile number, so the button stays disabled.
        QTest::newRow("too short") << "1380013800"
                                   << "x" << false << false;
        QTest::newRow("starts 12") << "12800138000"
                                   << "x" << false << false;
        // This number passes the button's check, but the press rejects it before any request is
        // sent.
        QTest::newRow("no operator uses 154") << "15400000000"
                                              << "x" << true << true;
        // A wrong password is still sent. Only the request count is checked here; the refusal
        // itself is covered by refusalsDropTheStoredToken.
        QTest::newRow("a mobile number") << "13800138000"
                                         << "wrong" << true << false;
    }
    void theButtonAndTheAccountRule() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        QFETCH(bool, refusedOnPress);
        AccountLogin* page = h_.openLogin();
        test_client::type(child<LumoComboBox>(page, u"accountBox"_s)->field(), account);
        test_client::type(child<PasswordLumoTextField>(page, u"passwordField"_s), password);
        // The button state follows the typed text before anything is pressed.
        QCOMPARE(child<LumoTextButton>(page, u"loginButton"_s)->isEnabled(), enabled);
        // For disabled rows there is nothing to press.
        if (!enabled) return;

        test_client::Login::agree(page);
        h_.pressLogin(page);
        if (refusedOnPress) {
            QTRY_COMPARE(h_.messages(), QStringList{u"请输入正确的账号。"_s});
            QCOMPARE(h_.requestsTo("/api/login/v2"), 0);
            QCOMPARE(h_.session().state().token, std::nullopt);  // the session was not even switched
        } else {
            QCOMPARE(h_.requestsTo("/api/login/v2"), 1);
        }
    }

    // All four combinations of the automatic sign-in and remember-password boxes.
    void signInStoresWhatTheBoxesSay_data() {
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<bool>("rememberMe");
        QTest::newRow("neither") << false << false;
        QTest::newRow("automatic sign-in") << true << false;
        QTest::newRow("remembered password") << false << true;
        QTest::newRow("both") << true << true;
    }
    void signInStoresWhatTheBoxesSay() {
        QFETCH(bool, autoLogin);
        QFETCH(bool, rememberMe);
        AccountLogin* page = h_.openLogin();
        // The boxes write the settings the moment they change.
        if (autoLogin) test_client::Login::click(child<LumoCheckbox>(page, u"autoLoginBox"_s));
        if (rememberMe) test_client::Login::click(child<LumoCheckbox>(page, u"rememberMeBox"_s));
        // Checked before the press, which shows that clicking a box alone changes the setting.
        QCOMPARE(settings::get(settings::autoLogin), autoLogin);
        QCOMPARE(settings::get(settings::rememberMe), rememberMe);
        test_client::type(child<LumoComboBox>(page, u"accountBox"_s)->field(), test_client::kDemoMobile);
        test_client::type(child<PasswordLumoTextField>(page, u"passwordField"_s), test_client::kDemoPassword);
        test_client::Login::agree(page);

        h_.pressLogin(page);

        // Checked without waiting, so by the time pressLogin returns the sign-in has finished.
        QVERIFY(h_.session().state().isLoggedIn());
        QCOMPARE(h_.session().state().data->mobile, test_client::kDemoMobile);
        // The harness records the sync and then the expiry reminder as the sign-in's after-steps,
        // in that order.
        QCOMPARE(h_.events, (QStringList{u"sync as 13800138000"_s, u"expiry reminder"_s}));
        QTRY_VERIFY(!h_.shown<AccountLogin>());
        QTRY_VERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
        const auto login = h_.server.recorder().last("/api/login/v2");
        // The login request carries the device token.
        QCOMPARE(login->param("deviceToken"), std::optional<std::string>("pc-device-1"));

        // A stored token is what the next start signs in with.
        QCOMPARE(settings::userToken(test_client::kDemoMobile).has_value(), autoLogin);
        // With automatic sign-in, the account becomes the active user and keeps the session's own
        // token.
        if (autoLogin) {
            QCOMPARE(settings::activeUser(), test_client::kDemoMobile);
            QCOMPARE(settings::userToken(test_client::kDemoMobile), h_.session().state().token);
        }
        // The password is kept only when the remember-password box was ticked.
        QCOMPARE(storedPassword(test_client::kDemoMobile),
                 rememberMe ? std::optional<QString>(test_client::kDemoPassword) : std::nullopt);
        if (rememberMe) {
            // At rest only in its protected form: not in the record, not in the file.
            const PersistentData* record = h_.box().get(PersistentDataBox::recordKey);
            // Nothing was remembered before this case, so the last entry is the one this sign-in
            // just wrote.
            const QString stored = record->rememberList.last().second.value_or(QString());
            QVERIFY(protected_value::isProtected(stored));
            QVERIFY(!stored.contains(test_client::kDemoPassword));
            // Waits for the pending write to finish, so the file on disk matches the record before
            // it is read.
            test_support::runTask(h_.box().whenWritten());
            QFile file(h_.box().filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The raw file bytes must not hold the plain password in UTF-8 anywhere.
            QVERIFY(!bytes.contains(test_client::kDemoPassword.toUtf8()));
        }
    }

    // The guarded account is refused as a new device and handed over to the second-verification
    // page instead of signing in.
    void aNewDeviceGoesToSecondVerification() {
        // Both boxes are set in advance, so the later checks show that nothing is stored even when
        // storing was asked for.
        h_.setting(settings::autoLogin, true);
        h_.setting(settings::rememberMe, true);
        AccountLogin* page = h_.openLogin();
        test_client::type(child<LumoComboBox>(page, u"accountBox"_s)->field(), test_client::kGuardedMobile);
        test_client::type(child<PasswordLumoTextField>(page, u"passwordField"_s),
                          test_client::kGuardedPassword);
        test_client::Login::agree(page);

        h_.pressLogin(page);

        QTRY_COMPARE(h_.messages(), QStringList{u"新设备首次登录，请进行安全验证"_s});
        QVERIFY(h_.secondVerify);
        // The hand-over carries the account, its e-mail address and the typed password to the
        // verification page.
        QCOMPARE(*h_.secondVerify,
                 (SecondVerifyOrder{0, test_client::kGuardedMobile, u"guard@tellura.example"_s,
                                    test_client::kGuardedPassword}));
        QTRY_VERIFY(!h_.shown<AccountLogin>());
        auto* frame = h_.shown<AccountCorrelationDialog>();
        QVERIFY(frame);
        // The frame that replaces the login dialog hosts the second-verification page.
        QCOMPARE(frame->page()->objectName(), u"secondVerifyPage"_s);
        QVERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
        // Nobody is signed in and nothing is stored.
        QVERIFY(!h_.session().state().isLoggedIn());
        // No user record is requested, because the flow stops at the hand-over.
        QCOMPARE(h_.requestsTo("/api/user/info"), 0);
        QCOMPARE(settings::userToken(test_client::kGuardedMobile), std::nullopt);
        QCOMPARE(storedPassword(test_client::kGuardedMobile), std::nullopt);
        QVERIFY(h_.events.isEmpty());
    }

    // Columns: the password typed, a server path to script and its answer, the message expected,
    // and whether the session is left holding a token.
    void refusalsDropTheStoredToken_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("scriptedPath");
        QTest::addColumn<QString>("scripted");  // a JSON answer, or "drop"
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("tokenSet");
        // No script here: the server itself rejects the wrong password.
        QTest::newRow("wrong password") << "wrong"
                                        << ""
                                        << ""
                                        << "账号或密码错误" << false;
        QTest::newRow("login refused without a message") << test_client::kDemoPassword << "/api/login/v2"
                                                         << R"({"code":500})"
                                                         << "未定义错误" << false;
        QTest::newRow("no answer to the login") << test_client::kDemoPassword << "/api/login/v2"
                                                << "drop"
                                                << "连接异常" << false;
        // The login succeeds and the user record is refused, so only this row leaves a token in
        // the session.
        QTest::newRow("user record refused") << test_client::kDemoPassword << "/api/user/info"
                                             << R"({"code":500,"msg":"账号已冻结"})"
                                             << "账号已冻结" << true;
    }
    void refusalsDropTheStoredToken() {
        QFETCH(QString, password);
        QFETCH(QString, scriptedPath);
        QFETCH(QString, scripted);
        QFETCH(QString, shown);
        QFETCH(bool, tokenSet);
        // An earlier token is stored first, so each row can show that a refusal removes it.
        h_.container().get<GlobalDataNotifier>().update(
            [] { return settings::storeUserToken(test_client::kDemoMobile, u"earlier-token"_s); });
        if (!scriptedPath.isEmpty()) {
            h_.server.script(scriptedPath.toStdString(),
                             scripted == u"drop"_s
                                 ? ScriptedAnswer::drop()
                                 : ScriptedAnswer::json(Json::parse(scripted.toStdString())),
                             standin::Times::Sticky);
        }
        AccountLogin* page = h_.openLogin();
        test_client::type(child<LumoComboBox>(page, u"accountBox"_s)->field(), test_client::kDemoMobile);
        test_client::type(child<PasswordLumoTextField>(page, u"passwordField"_s), password);
        test_client::Login::agree(page);

        h_.pressLogin(page);

        // The message shown depends on where the refusal came from.
        QTRY_COMPARE(h_.messages(), QStringList{shown});
        QTRY_VERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
        // The earlier stored token is removed after every kind of refusal.
        QCOMPARE(settings::userToken(test_client::kDemoMobile), std::nullopt);
        QVERIFY(!h_.session().state().isLoggedIn());
        // A token without a record counts as signed out.
        QCOMPARE(!h_.session().state().token.value_or(QString()).isEmpty(), tokenSet);
        // The login dialog stays open so the user can try again.
        QVERIFY(h_.shown<AccountLogin>());
        QVERIFY(h_.events.isEmpty());
    }

    void theAgreementIsAskedForFirst_data() {
        // Columns: how the user answers the agreement dialog.
        QTest::addColumn<QString>("answer");  // "agree", "cancel" or "close"
        QTest::newRow("agreed") << "agree";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("closed") << "close";
    }
    void theAgreementIsAskedForFirst() {
        QFETCH(QString, answer);
        // The agreement is not ticked here, so pressing login must ask for it first.
        AccountLogin* page = h_.openLogin();
        test_client::type(child<LumoComboBox>(page, u"accountBox"_s)->field(), test_client::kDemoMobile);
        test_client::type(child<PasswordLumoTextField>(page, u"passwordField"_s), u"wrong"_s);
        bool ended = false;
        // Runs login() as a coroutine held in pressed, so the test can answer the dialog while
        // login waits on it. ended turns true once login() returns.
        auto pressed = [](AccountLogin* p, bool& done) -> QCoro::Task<> {
            co_await p->login();
            done = true;
        }(page, ended);

        QTRY_VERIFY(h_.shown<LoginAgreementConfirmationDialog>());
        auto* dialog = h_.shown<LoginAgreementConfirmationDialog>();
        if (answer == u"agree"_s) {
            test_client::Login::click(child<LumoTextButton>(dialog, u"agreeButton"_s));
        } else if (answer == u"cancel"_s) {
            test_client::Login::click(child<LumoTextButton>(dialog, u"cancelButton"_s));
        } else {
            // Closes the dialog with its title-bar button rather than one of its own buttons.
            dialog->closeButton()->click();
        }
        // Login must finish whichever way the dialog was answered.
        QTRY_VERIFY(ended);

        const bool agreed = answer == u"agree"_s;
        QTRY_VERIFY(!h_.shown<LoginAgreementConfirmationDialog>());
        // Agreeing ticks the page's agreement box and lets exactly one login request go out.
        // Cancelling or closing leaves the box at false, not unset, and sends nothing.
        QCOMPARE(page->agreed(), agreed);
        QCOMPARE(child<LumoCheckbox>(page, u"agreementBox"_s)->value(), std::optional<bool>(agreed));
        QCOMPARE(h_.requestsTo("/api/login/v2"), agreed ? 1 : 0);
    }

    // Columns: whether the links are on the login page or in the agreement dialog, and which page
    // the link names.
    void theAgreementLinksOpenTheirPages_data() {
        QTest::addColumn<QString>("where");  // the login page or the agreement dialog
        QTest::addColumn<QString>("page");
        QTest::newRow("login page, user agreement") << "page"
                                                    << "vipagreement.html";
        QTest::newRow("login page, privacy policy") << "page"
                                                    << "privacy.html";
        QTest::newRow("dialog, user agreement") << "dialog"
                                                << "vipagreement.html";
        QTest::newRow("dialog, privacy policy") << "dialog"
                                                << "privacy.html";
    }
    void theAgreementLinksOpenTheirPages() {
        QFETCH(QString, where);
        QFETCH(QString, page);
        QList<QUrl> opened;
        // The substitute opener records each URL instead of opening it. The returned registration
        // is held for the whole test.
        Registration opener = methods::substituteUrlOpenerForTesting([&](const QUrl& url) {
            opened << url;
            return true;
        });
        AccountLogin* login = h_.openLogin();
        QWidget* container = login;
        // For the dialog rows, pressing login without agreeing brings up the confirmation dialog
        // that holds the same links.
        if (where == u"dialog"_s) {
            test_client::type(child<LumoComboBox>(login, u"accountBox"_s)->field(), test_client::kDemoMobile);
            test_client::type(child<PasswordLumoTextField>(login, u"passwordField"_s), u"x"_s);
            // Clicks the button directly, because pressLogin would tick the agreement first.
            test_client::Login::click(child<LumoTextButton>(login, u"loginButton"_s));
            QTRY_VERIFY(h_.shown<LoginAgreementConfirmationDialog>());
            container = h_.shown<LoginAgreementConfirmationDialog>();
        }
        QLabel* links = nullptr;
        // Finds the label holding the privacy-policy link text. When several match, the last one
        // found is kept.
        for (QLabel* label : container->findChildren<QLabel*>()) {
            if (label->text().contains(u"《隐私政策》"_s)) links = label;
        }
        QVERIFY(links);
        QVERIFY(links->text().contains(u"href=\""_s + page));

        // The label's signal is emitted with the relative page name, as its href would give it.
        Q_EMIT links->linkActivated(page);

        QTRY_COMPARE(opened.size(), 1);
        // The opened URL is the service's agreement-page base followed by the page name.
        QCOMPARE(opened.first(), QUrl(ServiceAddresses::current().agreementPages + page));
    }

    void aWeakPasswordIsRemindedUntilToldNotTo() {
        // Changes the demo account's password on the standin server to "weak", so signing in with
        // it triggers the reminder.
        h_.server.state().withAll([](standin::StandinState::Areas& areas) {
            for (Json& account : areas["accounts"]) {
                if (account["mobile"] == "13800138000") account["password"] = "weak";
            }
            return 0;
        });
        // Round 0 expects the reminder and ticks "do not remind again". Round 1 signs in again and
        // expects no reminder.
        for (int round = 0; round < 2; ++round) {
            h_.events.clear();
            AccountLogin* page = h_.openLogin();
            test_client::type(child<LumoComboBox>(page, u"accountBox"_s)->field(), test_client::kDemoMobile);
            test_client::type(child<PasswordLumoTextField>(page, u"passwordField"_s), u"weak"_s);
            test_client::Login::agree(page);
            h_.pressLogin(page);

            // The sign-in goes on behind the reminder.
            QCOMPARE(h_.events, (QStringList{u"sync as 13800138000"_s, u"expiry reminder"_s}));
            auto* reminder = h_.shown<WeakPasswordConfirmationDialog>();
            // In the second round the earlier tick must have suppressed the reminder.
            if (round == 1) {
                QVERIFY(!reminder);
                break;
            }
            QVERIFY(reminder);
            test_client::Login::click(child<LumoCheckbox>(reminder, u"noReminderBox"_s));
            test_client::Login::click(child<LumoTextButton>(reminder, u"confirmButton"_s));
            QTRY_VERIFY(!h_.shown<WeakPasswordConfirmationDialog>());
            // The choice is stored per account in the settings.
            QVERIFY(settings::isNoWeakPassword(test_client::kDemoMobile));
        }
    }

    // Columns: the link's text, and whether a registration page is plugged in.
    void theLinksOpenTheirPages_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("built");
        QTest::newRow("registration") << "注册新账号" << true;
        QTest::newRow("registration not built in") << "注册新账号" << false;
        QTest::newRow("forgotten password") << "忘记密码" << true;
    }
    void theLinksOpenTheirPages() {
        QFETCH(QString, link);
        QFETCH(bool, built);
        const bool registration = link == u"注册新账号"_s;
        // Left empty unless the registration page is plugged in, so the "not built in" row has
        // nothing to open.
        Registration plugged;
        if (registration && built) {
            // The plugged factory builds a named widget, so the frame can be checked for showing
            // this exact page.
            plugged = h_.container().get<AccountPages>().registerPage.plug([] {
                auto* page = new QWidget;
                page->setObjectName(u"pluggedPage"_s);
                return page;
            });
        }
        AccountLogin* page = h_.openLogin();
        QLabel* label = registration ? child<QLabel>(page, u"registerLink"_s)
                                     : child<QLabel>(page, u"forgotPasswordLink"_s);
        QVERIFY(label->text().contains(link));

        // The link's own target "#" is passed as it stands. The page decides what to open.
        Q_EMIT label->linkActivated(u"#"_s);

        if (!built) {
            // Nothing to open: the login dialog stays.
            QCoreApplication::processEvents();
            QCOMPARE(h_.shown<AccountLogin>(), page);
            return;
        }
        QTRY_VERIFY(!h_.shown<AccountLogin>());
        auto* frame = h_.shown<AccountCorrelationDialog>();
        QVERIFY(frame);
        if (registration) {
            QCOMPARE(frame->page()->objectName(), u"pluggedPage"_s);
        } else {
            QVERIFY(qobject_cast<AccountUpdatePassword*>(frame->page()));
        }
        // The picture on the left half, the page on the right one.
        QCOMPARE(frame->size(), QSize(880, 500));
        QCOMPARE(frame->page()->geometry(), QRect(440, 0, 440, 500));
    }

    void closingThePageWhileTheLoginRuns() {
        // Holds the login answer for 500 ms, which leaves time to close the dialog while the
        // request is still open.
        h_.server.script("/api/login/v2", ScriptedAnswer::delayed(std::chrono::milliseconds(500)));
        AccountLogin* page = h_.openLogin();
        test_client::type(child<LumoComboBox>(page, u"accountBox"_s)->field(), test_client::kDemoMobile);
        test_client::type(child<PasswordLumoTextField>(page, u"passwordField"_s), test_client::kDemoPassword);
        test_client::Login::agree(page);
        bool ended = false;
        // Runs login() as a coroutine, as in theAgreementIsAskedForFirst, so the dialog can be
        // closed mid-request.
        auto pressed = [](AccountLogin* p, bool& done) -> QCoro::Task<> {
            co_await p->login();
            done = true;
        }(page, ended);
        // Waits until the request has actually gone out before closing.
        QTRY_COMPARE(h_.requestsTo("/api/login/v2"), 1);

        // Closes the login dialog by its tag while the answer is still held back.
        LumoDialog::dismiss(u"loginDialog"_s);
        QTRY_VERIFY(ended);

        QTRY_VERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
        // Once the page is gone the flow stops after the login answer: no user record is requested
        // and no one is signed in.
        QCOMPARE(h_.requestsTo("/api/user/info"), 0);
        QVERIFY(!h_.session().state().isLoggedIn());
        QVERIFY(h_.events.isEmpty());
    }
};

// Generates main() for this test class. The .moc include is needed because Q_OBJECT is declared in
// this .cpp file.
QTEST_MAIN(LoginPasswordTest)
#include "login_password_test.moc"
