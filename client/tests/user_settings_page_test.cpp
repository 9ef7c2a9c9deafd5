#include "screen/user_center/user_settings_page.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/native/channel_endpoint.h"
#include "commons/settings.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_bubble_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_switch.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/global_data_notifier.h"
#include "provider/pc_upgrade_notifier.h"
#include "screen/account/check_email_dialog.h"
#include "screen/account/forget_pw_screen.h"
#include "screen/account/security_code_dialog.h"
#include "screen/account/switch_user_dialog.h"
#include "screen/account/verification_config_dialog.h"
#include "screen/user_center/pc_upgrading_dialog.h"
#include "screen/user_center/user_center_screen.h"
#include "support/test_client_dialogs.h"

#include "native_host_standin.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using test_client::kDemoEmail;
using test_client::kDemoMobile;
using namespace Qt::StringLiterals;

using Sizes = QList<QSize>;  // what the host was told, in order

// The settings page of the user centre, signed in with the demo account: the window-size choice
// restored and stored as "index|width|height|flag" with the host told at once, the preview quality,
// the switches and the close behaviour, the version offer and the account header.
class UserSettingsPageTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;
    // Created once in initTestCase with this test object as its Qt parent, so every test shares
    // it; init clears its recorded calls rather than replacing it.
    NativeHostStandin* native_ = nullptr;
    // Replaced by each open() and reset in cleanup, so no page carries over between tests.
    std::unique_ptr<UserCenterScreen> screen_;

    // Builds a fresh screen over the shared container and host, shows it and returns its settings
    // page; assigning screen_ replaces any screen an earlier open() in the same test made.
    UserSettingsPage* open() {
        screen_ = std::make_unique<UserCenterScreen>(*h_.container, h_.host.get());
        screen_->resize(1000, 1400);
        screen_->show();
        // The fields take their first text after one turn of the event loop.
        QCoreApplication::processEvents();
        return screen_->settingsPage();
    }

    Sizes sentSizes() const {
        Sizes sizes;
        for (const auto& call : native_->callsOf(u"TLR-Native_SetFormResolutionRatio"_s)) {
            const QVariantMap map = call.arguments.toMap();
            sizes << QSize(map.value(u"cx"_s).toInt(), map.value(u"cy"_s).toInt());
        }
        return sizes;
    }

    // Same as sentSizes for preview-quality calls, taking only the quality value of each.
    QList<int> sentQualities() const {
        QList<int> out;
        for (const auto& call : native_->callsOf(u"TLR-Native_SetPreviewVideoQuality"_s))
            out << call.arguments.toMap().value(u"quality"_s).toInt();
        return out;
    }

    // Scans the five size boxes (presets 0–3, custom 4) and returns the one ticked index, or -1
    // when none is ticked. It returns -2 as soon as a second ticked box appears, so a row that
    // expects one index also proves the boxes exclude each other. An empty value counts as
    // unticked.
    static int tickedSize(UserSettingsPage* page) {
        int ticked = -1;
        for (int i = 0; i < 5; ++i) {
            if (!page->sizeBox(i)->value().value_or(false)) continue;
            if (ticked >= 0) return -2;  // more than one
            ticked = i;
        }
        return ticked;
    }

    // Presses 8 pixels in from the left edge at half the widget's height.
    static void click(QWidget* w) {
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    }

    // Merges the given fields through update into each stored account whose mobile is the demo
    // mobile. The page sees the change only when it next fetches the user info.
    void setAccount(const standin::Json& changes) {
        h_.server.state().withArea("accounts", [&](standin::Json& accounts) {
            for (auto& a : accounts)
                if (a["mobile"] == kDemoMobile.toStdString()) a.update(changes);
        });
    }

  private Q_SLOTS:
    void initTestCase() {
        h_.startOnce();
        native_ = new NativeHostStandin(NativeHostStandin::Timings{0, 1, 1000}, this);
        native_endpoints::install(BaiduSdkManager::channelName, native_);
        Global::Testing::setVersion(u"1.2.3"_s);
    }
    // Clearing the recorded calls comes last, so anything sign-in sent to the host is dropped and
    // each test sees only the calls its own steps caused.
    void init() {
        h_.reset();
        h_.openSettings();
        h_.signIn();
        native_->clearCalls();
    }
    // The screen is destroyed first, while the harness it was built on is still up.
    void cleanup() {
        screen_.reset();
        h_.tearDown();
    }

    // Stored strings are "index|width|height|flag". A preset leaves the custom fields at their
    // 540×960 defaults, while index 4 fills them even when unticked: "4|700|1200|0" ticks nothing
    // and shows 700 and 1200. A string with three or five parts is read as nothing stored.
    void windowSizeRestored_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("ticked");  // -1: none
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::newRow("nothing stored") << QString() << -1 << u"540"_s << u"960"_s;
        QTest::newRow("preset ticked") << u"1|480|720|1"_s << 1 << u"540"_s << u"960"_s;
        QTest::newRow("preset unticked") << u"2|0|0|0"_s << -1 << u"540"_s << u"960"_s;
        QTest::newRow("custom unticked") << u"4|700|1200|0"_s << -1 << u"700"_s << u"1200"_s;
        QTest::newRow("custom ticked") << u"4|700|1200|1"_s << 4 << u"700"_s << u"1200"_s;
        QTest::newRow("three parts") << u"4|700|1200"_s << -1 << u"540"_s << u"960"_s;
        QTest::newRow("five parts") << u"4|700|1200|1|1"_s << -1 << u"540"_s << u"960"_s;
    }
    // Opening the page restores the choice but tells the host nothing: the device page applies it.
    void windowSizeRestored() {
        QFETCH(QString, stored);
        QFETCH(int, ticked);
        QFETCH(QString, width);
        QFETCH(QString, height);
        // An empty QString stands for no stored choice.
        settings::set(settings::resolutionRadio, stored);
        UserSettingsPage* page = open();
        QVERIFY(page);
        QCOMPARE(tickedSize(page), ticked);
        QCOMPARE(page->customWidthField()->text(), width);
        QCOMPARE(page->customHeightField()->text(), height);
        // One more event-loop turn lets any late send happen before the check that none did.
        QCoreApplication::processEvents();
        QCOMPARE(sentSizes(), Sizes());
        // The stored string is left as it was, even a malformed one.
        QCOMPARE(settings::get(settings::resolutionRadio), stored);
    }

    // sent is the one size the host must be told. Unticking a preset sends 0×0 and stores a zeroed
    // size with flag 0, while unticking custom keeps 700×1200. Ticking custom over "1|480|720|1"
    // uses the field defaults, so it sends 540×960 and stores "4|540|960|1".
    void windowSizeBoxes_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("box");
        QTest::addColumn<QSize>("sent");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<int>("ticked");
        QTest::newRow("tick a preset") << QString() << 2 << QSize(320, 480) << u"2|320|480|1"_s << 2;
        QTest::newRow("untick a preset") << u"2|320|480|1"_s << 2 << QSize(0, 0) << u"2|0|0|0"_s << -1;
        QTest::newRow("tick another preset")
            << u"0|600|1020|1"_s << 3 << QSize(435, 820) << u"3|435|820|1"_s << 3;
        QTest::newRow("tick custom") << u"4|700|1200|0"_s << 4 << QSize(700, 1200) << u"4|700|1200|1"_s << 4;
        QTest::newRow("tick custom over a preset")
            << u"1|480|720|1"_s << 4 << QSize(540, 960) << u"4|540|960|1"_s << 4;
        QTest::newRow("untick custom keeps its size")
            << u"4|700|1200|1"_s << 4 << QSize(0, 0) << u"4|700|1200|0"_s << -1;
    }
    void windowSizeBoxes() {
        QFETCH(QString, stored);
        QFETCH(int, box);
        QFETCH(QSize, sent);
        QFETCH(QString, storedAfter);
        QFETCH(int, ticked);
        settings::set(settings::resolutionRadio, stored);
        UserSettingsPage* page = open();
        click(page->sizeBox(box));
        // QTRY polls while events run, so a send that arrives after the click still counts, but
        // exactly one size must arrive.
        QTRY_COMPARE(sentSizes(), Sizes{sent});
        QCOMPARE(settings::get(settings::resolutionRadio), storedAfter);
        QCOMPARE(tickedSize(page), ticked);

        // The choice outlives the page: the next visit shows it without reading anything new.
        screen_.reset();
        // With the setting blanked, a page that reread it would tick nothing, so a matching result
        // means the choice was kept elsewhere.
        settings::set(settings::resolutionRadio, QString());
        QCOMPARE(tickedSize(open()), ticked);
    }

    // A typed custom value is sent at once, paired with the other field, and stored under index 4
    // with the flag unchanged. With preset 0 ticked, typing 750 sends 750×960, stores
    // "4|750|960|0" and leaves preset 0 ticked. A cleared or non-numeric entry sends and stores
    // nothing.
    void customSizeTyped_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("widthField");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Sizes>("sent");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<int>("ticked");
        QTest::newRow("width while a preset is ticked")
            << u"0|600|1020|1"_s << true << u"750"_s << Sizes{QSize(750, 960)} << u"4|750|960|0"_s << 0;
        QTest::newRow("height while custom is ticked")
            << u"4|700|1200|1"_s << false << u"1300"_s << Sizes{QSize(700, 1300)} << u"4|700|1300|1"_s << 4;
        QTest::newRow("width cleared")
            << u"4|700|1200|1"_s << true << QString() << Sizes() << u"4|700|1200|1"_s << 4;
        QTest::newRow("not a number")
            << u"4|700|1200|1"_s << false << u"12a"_s << Sizes() << u"4|700|1200|1"_s << 4;
    }
    void customSizeTyped() {
        QFETCH(QString, stored);
        QFETCH(bool, widthField);
        QFETCH(QString, typed);
        QFETCH(Sizes, sent);
        QFETCH(QString, storedAfter);
        QFETCH(int, ticked);
        settings::set(settings::resolutionRadio, stored);
        UserSettingsPage* page = open();
        LumoTextField* field = widthField ? page->customWidthField() : page->customHeightField();
        kit_events::userEdit(field->editor(), typed);
        QTRY_COMPARE(sentSizes(), sent);
        QCOMPARE(settings::get(settings::resolutionRadio), storedAfter);
        QCOMPARE(tickedSize(page), ticked);
    }

    // Enter takes the typed size for later but neither sends nor stores it.
    void customSizeEnter() {
        // With preset 2 ticked the custom fields start at 540×960, so 800×960 later can only come
        // from the Enter-confirmed width.
        settings::set(settings::resolutionRadio, u"2|320|480|1"_s);
        UserSettingsPage* page = open();
        // The text is set directly rather than typed, so the Enter press is what hands it to the
        // page.
        page->customWidthField()->editor()->setText(u"800"_s);
        QTest::keyClick(page->customWidthField()->editor(), Qt::Key_Return);
        QCOMPARE(settings::get(settings::resolutionRadio), u"2|320|480|1"_s);
        // Ticking custom then sends and stores the remembered width with the default height.
        click(page->sizeBox(4));
        QTRY_COMPARE(sentSizes(), Sizes{QSize(800, 960)});
        QCOMPARE(settings::get(settings::resolutionRadio), u"4|800|960|1"_s);
    }

    // The values 0 and 1 index the two options directly. Clicking the option already ticked keeps
    // it ticked and sends nothing.
    void previewQuality_data() {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<qint64>("storedAfter");
        QTest::addColumn<QList<int>>("sent");
        QTest::newRow("fast to normal") << qint64(0) << 1 << qint64(1) << QList<int>{1};
        QTest::newRow("normal to fast") << qint64(1) << 0 << qint64(0) << QList<int>{0};
        QTest::newRow("normal again") << qint64(1) << 1 << qint64(1) << QList<int>{};
        QTest::newRow("fast again") << qint64(0) << 0 << qint64(0) << QList<int>{};
    }
    // One choice is always ticked; only a change is stored and sent.
    void previewQuality() {
        QFETCH(qint64, stored);
        QFETCH(int, clicked);
        QFETCH(qint64, storedAfter);
        QFETCH(QList<int>, sent);
        settings::set(settings::previewVideoQuality, stored);
        UserSettingsPage* page = open();
        // Indexing by stored assumes it is 0 or 1, which each row keeps.
        QCOMPARE(page->qualityOption(int(stored))->value(), std::optional(true));
        QCOMPARE(page->qualityOption(1 - int(stored))->value(), std::optional(false));
        click(page->qualityOption(clicked));
        // The setting is checked at once after the click, while the host call and the tick are
        // polled.
        QCOMPARE(settings::get(settings::previewVideoQuality), storedAfter);
        QTRY_COMPARE(sentQualities(), sent);
        QTRY_COMPARE(page->qualityOption(clicked)->value(), std::optional(true));
        QCOMPARE(page->qualityOption(1 - clicked)->value(), std::optional(false));
    }

    // Each click flips the setting, even one that unticks the ticked box: unticking quit turns
    // true into false, and unticking tray turns false into true.
    void closeBehaviour_data() {
        QTest::addColumn<bool>("quitOnClose");
        QTest::addColumn<bool>("clickQuit");  // else the tray box
        QTest::addColumn<bool>("quitOnCloseAfter");
        QTest::newRow("tray to quit") << false << true << true;
        QTest::newRow("quit to tray") << true << false << false;
        QTest::newRow("untick quit") << true << true << false;
        QTest::newRow("untick tray") << false << false << true;
    }
    // The two boxes always show opposite ticks.
    void closeBehaviour() {
        QFETCH(bool, quitOnClose);
        QFETCH(bool, clickQuit);
        QFETCH(bool, quitOnCloseAfter);
        settings::set(settings::quitOnClose, quitOnClose);
        UserSettingsPage* page = open();
        QCOMPARE(page->quitBox()->value(), std::optional(quitOnClose));
        QCOMPARE(page->trayBox()->value(), std::optional(!quitOnClose));
        click(clickQuit ? page->quitBox() : page->trayBox());
        // The setting is checked straight after the click, while the boxes' ticks are polled.
        QCOMPARE(settings::get(settings::quitOnClose), quitOnCloseAfter);
        QTRY_COMPARE(page->quitBox()->value(), std::optional(quitOnCloseAfter));
        QCOMPARE(page->trayBox()->value(), std::optional(!quitOnCloseAfter));
    }

    // The expiry switch stores its new state; the verification switch only opens its dialog and
    // follows the record.
    void switches() {
        // Starts from default settings, where the expiry switch is off.
        UserSettingsPage* page = open();
        QCOMPARE(page->expirySwitch()->isOn(), false);
        click(page->expirySwitch());
        QVERIFY(settings::get(settings::showPreviewExpirationTime));
        QTRY_VERIFY(page->expirySwitch()->isOn());
        QVERIFY(page->expirySwitch()->findChild<QLabel*>()->text() == u"已开启"_s);

        QCOMPARE(page->verificationSwitch()->isOn(), false);
        click(page->verificationSwitch());
        // settled waits for the dialog; the switch stays off because only the user record drives
        // it.
        QVERIFY(h_.settled<VerificationConfigDialog>());
        QCOMPARE(page->verificationSwitch()->isOn(), false);
        // A secondVerifyStatus of 0 turns the switch on with no event-loop turn in between, so
        // here that value means enabled.
        h_.session().updateUserData(Json{{"secondVerifyStatus", 0}});
        QVERIFY(page->verificationSwitch()->isOn());
        QCOMPARE(page->verificationSwitch()->findChild<QLabel*>()->text(), u"已开启"_s);
        // The screen still has its five tabs after both switches were used.
        QCOMPARE(screen_->tabs().size(), 5);
    }

    void versionOffer_data() {
        QTest::addColumn<std::optional<int>>(
            "ahead");  // the release's code less the client's; none: no release
        QTest::addColumn<bool>("offered");
        QTest::newRow("no release known") << std::optional<int>() << false;
        QTest::newRow("same version") << std::optional(0) << false;
        QTest::newRow("older release") << std::optional(-1) << false;
        QTest::newRow("newer release") << std::optional(1) << true;
    }
    // A newer release known to the release state offers "点击更新", which opens the upgrade dialog
    // with the release's texts and the package name.
    void versionOffer() {
        QFETCH(std::optional<int>, ahead);
        QFETCH(bool, offered);
        // ahead is added to the client's code, so 1 makes the release one code newer. With no
        // release, value_or(0) keeps the sum defined, but the value is never written.
        const qint64 releaseCode = Global::getVersionCode() + ahead.value_or(0);
        // The registration lets the click open the upgrade dialog, and it stays in place until the
        // test returns.
        Registration dialog = PcUpgradingDialog::plug(*h_.container);
        UserSettingsPage* page = open();
        // Before any release check, the section shows only the current version.
        QCOMPARE(page->versionSection()->findChild<QLabel*>(u"currentVersion"_s)->text(),
                 u"当前版本 V1.2.3"_s);
        QVERIFY(!page->versionSection()->findChild<QLabel*>(u"newVersion"_s));

        const QString url = u"https://updates.example/pkg/client_1.2.4.exe"_s;
        if (ahead) {
            h_.server.state().withArea("version", [&](standin::Json& v) {
                v["now"]["versionCode"] = releaseCode;
                v["now"]["versionName"] = "1.2.4";
                v["now"]["content"] = "新功能";
                v["now"]["url"] = url.toStdString();
                v["now"]["status"] = 0;
            });
            // runTask drives the notifier's check to its end, so the page knows of the release
            // before shown() is asked.
            test_support::runTask(h_.container->get<PcUpgradeNotifier>().checkForRelease());
        }
        // Returns only a visible widget with that name, since offer widgets can exist yet stay
        // hidden.
        auto shown = [&](const char* name) -> QWidget* {
            for (auto* w : page->versionSection()->findChildren<QWidget*>(QString::fromLatin1(name)))
                if (!w->isHidden()) return w;
            return nullptr;
        };
        QCOMPARE(shown("newVersion") != nullptr, offered);
        QCOMPARE(shown("openUpgrade") != nullptr, offered);
        if (!offered) return;
        QCOMPARE(static_cast<QLabel*>(shown("newVersion"))->text(), u"检测到新版本"_s);
        click(shown("openUpgrade"));
        auto* upgrade = h_.settled<PcUpgradingDialog>();
        QVERIFY(upgrade);
        // The offer carries the release's code as text and a file name equal to the URL's last
        // path part; the final 0 matches the status written above.
        QCOMPARE(upgrade->offer(), (UpgradeOffer{u"1.2.4"_s, u"新功能"_s, url, QString::number(releaseCode),
                                                 u"client_1.2.4.exe"_s, 0}));
    }

    // "检查更新" asks the service; a newer release it knows shows up on the page.
    void checkForUpdate() {
        h_.server.state().withArea("version", [](standin::Json& v) {
            // A code 100 above the client's is always newer.
            v["now"]["versionCode"] = Global::getVersionCode() + 100;
            v["now"]["versionName"] = "1.3.0";
        });
        UserSettingsPage* page = open();
        auto* check = page->versionSection()->findChild<LumoTextButton*>(u"checkUpdate"_s);
        click(check);
        QTRY_VERIFY(page->versionSection()->findChild<QLabel*>(u"newVersion"_s));
        // The button caused exactly one version request.
        QCOMPARE(h_.requests("/api/getVersion").size(), 1u);
    }

    // The links follow the record: emailSettings appears only for a verified, non-blank e-mail,
    // and the e-mail line likewise. A null nickname shows 请设置, and markup in a nickname is shown
    // as literal text.
    void accountHeader_data() {
        QTest::addColumn<QString>("changes");  // JSON
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("email");  // empty: no e-mail line
        QTest::newRow("verified e-mail")
            << u"{\"isCheckEmail\": 1, \"email\": \"demo@tellura.example\", \"userNick\": \"小明\"}"_s
            << QStringList{u"changePassword"_s, u"emailSettings"_s, u"securityCode"_s} << u"小明"_s
            << (u"邮箱: "_s + kDemoEmail);
        QTest::newRow("unverified e-mail")
            << u"{\"isCheckEmail\": 0, \"email\": \"demo@tellura.example\", \"userNick\": null}"_s
            << QStringList{u"changePassword"_s, u"securityCode"_s} << u"请设置"_s << QString();
        QTest::newRow("verified but empty")
            << u"{\"isCheckEmail\": 1, \"email\": \"  \", \"userNick\": \"A\"}"_s
            << QStringList{u"changePassword"_s, u"securityCode"_s} << u"A"_s << QString();
        QTest::newRow("markup in the nickname stays text")
            << u"{\"isCheckEmail\": 0, \"email\": null, \"userNick\": \"<img src=x><b>A</b>\"}"_s
            << QStringList{u"changePassword"_s, u"securityCode"_s} << u"<img src=x><b>A</b>"_s << QString();
    }
    // The header as the refreshed user record has it, once the page's own refresh is in.
    void accountHeader() {
        QFETCH(QString, changes);
        QFETCH(QStringList, links);
        QFETCH(QString, nickname);
        QFETCH(QString, email);
        setAccount(standin::Json::parse(changes.toStdString()));
        UserSettingsPage* page = open();
        // Waits for the page's single user-info request, so the header reflects the record just
        // changed.
        QTRY_COMPARE(h_.requests("/api/user/info").size(), 1u);
        QTRY_COMPARE(page->accountSection()->findChild<QLabel*>(u"nickname"_s)->text(), nickname);
        // Plain-text format is what keeps the markup row from being rendered.
        QCOMPARE(page->accountSection()->findChild<QLabel*>(u"nickname"_s)->textFormat(), Qt::PlainText);
        QStringList shownLinks;
        // Hidden buttons are skipped, and the collected order is the children's order.
        for (auto* b : page->accountSection()->findChildren<QPushButton*>())
            if (!b->isHidden()) shownLinks << b->objectName();
        QCOMPARE(shownLinks, links);
        auto* emailLine = page->accountSection()->findChild<QLabel*>(u"userEmail"_s);
        // A missing e-mail label compares as the empty string.
        QCOMPARE(emailLine ? emailLine->text() : QString(), email);
        QVERIFY(page->accountSection()->findChild<QLabel*>(u"userNumber"_s)->text().startsWith(u"No. "_s));
    }

    // The header's links open the account's dialogs with what the record says.
    void accountLinks() {
        setAccount({{"isCheckEmail", 1}, {"email", kDemoEmail.toStdString()}});
        UserSettingsPage* page = open();
        QTRY_VERIFY(page->accountSection()->findChild<QPushButton*>(u"emailSettings"_s));
        click(page->accountSection()->findChild<QPushButton*>(u"emailSettings"_s));
        QVERIFY(h_.settled<CheckEmailDialog>());
        // Each dialog is dismissed by its tag before the next click, so each settled check sees
        // only the dialog just opened.
        LumoDialog::dismiss(CheckEmailDialog::tag);
        click(page->accountSection()->findChild<QPushButton*>(u"changePassword"_s));
        QVERIFY(h_.settled<ForgetPWScreen>());
        LumoDialog::dismiss(ForgetPWScreen::tag);
        click(page->accountSection()->findChild<QPushButton*>(u"securityCode"_s));
        QVERIFY(h_.settled<SecurityCodeDialog>());
        LumoDialog::dismiss(SecurityCodeDialog::tag);
        click(page->accountSection()->findChild<LumoTextButton*>(u"switchUser"_s));
        QVERIFY(h_.settled<SwitchUserDialog>());
        // Opening the switch-user dialog alone leaves the session signed in.
        QVERIFY(h_.session().state().isLoggedIn());
    }

    // A refusal of the refresh shows the service's message and keeps the record.
    void refreshRefused() {
        // The user-info endpoint answers with a 500 envelope carrying the message.
        h_.server.script("/api/user/info", standin::ScriptedAnswer::envelope(500, "服务繁忙"));
        // A snapshot of the record, compared after the refusal to show nothing was changed.
        const auto before = h_.session().state().data;
        open();
        QTRY_COMPARE(h_.toasts(), QStringList{u"服务繁忙"_s});
        QCOMPARE(h_.session().state().data, before);
        // The loading indicator is gone once the refusal is handled.
        QTRY_VERIFY(!h_.shown<LumoLoadingWidget>());
    }

    // "退出登录" ends the session at once.
    void logout() {
        UserSettingsPage* page = open();
        click(page->accountSection()->findChild<LumoTextButton*>(u"logout"_s));
        QTRY_VERIFY(!h_.session().state().isLoggedIn());
        // Exactly one logout request reached the service.
        QCOMPARE(h_.requests("/api/logout").size(), 1u);
    }

    void tips_data() {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("bubble");
        QTest::addColumn<QString>("text");
        QTest::newRow("preview quality")
            << u"previewQualityTipIcon"_s << u"previewQualityTip"_s << UserSettingsPage::previewQualityTip;
        QTest::newRow("expiry display")
            << u"expiryTipIcon"_s << u"expiryTip"_s << UserSettingsPage::expiryTip;
    }
    // Resting the pointer on an information icon shows its tip; leaving hides it again.
    void tips() {
        QFETCH(QString, icon);
        QFETCH(QString, bubble);
        QFETCH(QString, text);
        // Zero delays let the tip show and hide within the polled event turns while quick is in
        // scope.
        ScopedTimings<UserCenterTimings> quick(UserCenterTimings{.tipShowMs = 0, .tipHideMs = 0});
        UserSettingsPage* page = open();
        auto* iconWidget = page->findChild<QWidget*>(icon);
        auto* bubbleWidget = page->findChild<LumoBubbleContainer*>(bubble);
        QVERIFY(iconWidget && bubbleWidget);
        QCOMPARE(bubbleWidget->label()->text(), text);
        QVERIFY(bubbleWidget->isHidden());
        kit_events::sendEnter(iconWidget);
        QTRY_VERIFY(bubbleWidget->isVisible());
        kit_events::sendLeave(iconWidget);
        QTRY_VERIFY(bubbleWidget->isHidden());
        // After leaving, neither tip reports itself as shown.
        QVERIFY(!page->previewQualityTipShown() && !page->expiryTipShown());
    }

    // A picture of the page to look at: TLR_SCREENSHOT_DIR names the folder to keep it in.
    void screenshot() {
        setAccount({{"isCheckEmail", 1}, {"email", kDemoEmail.toStdString()}, {"userNick", "演示用户"}});
        settings::set(settings::resolutionRadio, u"1|480|720|1"_s);
        // Built directly instead of through open() to use a wider, shorter size for the picture.
        screen_ = std::make_unique<UserCenterScreen>(*h_.container, h_.host.get());
        screen_->resize(1100, 760);
        screen_->show();
        // Waits until the header has the nickname from the record, then until loading ends, so the
        // picture shows settled content.
        QTRY_COMPARE(screen_->settingsPage()->findChild<QLabel*>(u"nickname"_s)->text(), u"演示用户"_s);
        QTRY_VERIFY(!h_.shown<LumoLoadingWidget>());
        const QImage picture = screen_->grab().toImage();
        // grab returns the image at the device pixel ratio, so its size is the screen's size
        // scaled by it.
        QCOMPARE(picture.size(), screen_->size() * picture.devicePixelRatio());
        const QString folder = qEnvironmentVariable("TLR_SCREENSHOT_DIR");
        // The picture is saved only when the folder is named, and a failed save fails the test.
        if (!folder.isEmpty()) QVERIFY(picture.save(QDir(folder).filePath(u"user_center_settings.png"_s)));
    }
};

// Creates the application and runs each private slot as a test, with init and cleanup around each
// one.
QTEST_MAIN(UserSettingsPageTest)
#include "user_settings_page_test.moc"
