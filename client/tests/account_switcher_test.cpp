#include "screen/account/session_notice_dialogs.h"
#include "screen/account/switch_user_dialog.h"
#include "support/test_client_dialogs.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The badge's colours against the white row: its light-orange fill and the orange of the mark.
bool warm(const QColor& c) {
    return c.red() - c.blue() > 24;
}
bool orange(const QColor& c) {
    return c.red() > 220 && c.green() > 90 && c.green() < 190 && c.blue() < 110;
}

}  // namespace

// The account switcher as a user meets it: the remembered logins it offers, a switch that signs the
// chosen account in with its stored token, and one whose token the service no longer accepts.
class AccountSwitcherTest : public QObject {
    Q_OBJECT

    test_client::Login h_;
    static inline const QString kPartnerSession = u"partner-remembered-session"_s;
    static inline const QString kDemoSession = u"demo-remembered-session"_s;
    static inline const QString kGone = u"13600136000"_s;

    // Stores the tokens in this order (the last one the newest).
    void remember(const QList<QPair<QString, QString>>& logins) {
        for (const auto& [account, token] : logins) {
            h_.container().get<GlobalDataNotifier>().update(
                [&] { return settings::storeUserToken(account, token); });
        }
    }
    SwitchUserDialog* openSwitcher() {
        SwitchUserDialog::open(h_.container());
        if (!QTest::qWaitFor([this] { return h_.shown<SwitchUserDialog>() != nullptr; })) return nullptr;
        return h_.shown<SwitchUserDialog>();
    }
    // The rows as shown: "+" for the add-account row, else the account.
    static QStringList rowsOf(const SwitchUserDialog* dialog) {
        QStringList rows;
        for (const SwitchUserRow* row : dialog->rows()) rows << (row->isAddRow() ? u"+"_s : row->account());
        return rows;
    }
    SwitchUserRow* rowFor(SwitchUserDialog* dialog, const QString& account) {
        for (SwitchUserRow* row : dialog->rows()) {
            if (row->account() == account) return row;
        }
        return nullptr;
    }

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(this); }
    void cleanupTestCase() { h_.stopOnce(); }
    void init() {
        h_.begin();
        h_.server.state().withAll([](standin::StandinState::Areas& areas) {
            areas["sessions"][kPartnerSession.toStdString()] = "10002";
            return 0;
        });
    }
    void cleanup() { h_.end(); }

    void offersAllButTheNewest_data() {
        QTest::addColumn<QStringList>("remembered");  // oldest first
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("none") << QStringList() << QStringList{u"+"_s};
        QTest::newRow("one") << QStringList{u"13800138000"_s} << QStringList{u"+"_s};
        QTest::newRow("three") << QStringList{u"13700137000"_s, u"13900139000"_s, u"13800138000"_s}
                               << QStringList{u"+"_s, u"13900139000"_s, u"13700137000"_s};
    }

    void offersAllButTheNewest() {
        QFETCH(QStringList, remembered);
        QFETCH(QStringList, rows);
        for (const QString& account : remembered) remember({{account, u"token-"_s + account}});
        SwitchUserDialog* dialog = openSwitcher();
        QVERIFY(dialog);
        QCOMPARE(rowsOf(dialog), rows);
    }

    // Each account row carries the application's mark in orange on a round, light-orange badge.
    void accountBadgeIsARoundMark() {
        remember({{kGone, u"token-gone"_s}, {test_client::kDemoMobile, kDemoSession}});
        SwitchUserDialog* dialog = openSwitcher();
        QVERIFY(dialog);
        SwitchUserRow* row = rowFor(dialog, kGone);
        QVERIFY(row && row->isVisible());
        const QImage shot = row->grab().toImage();
        QRect badge;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (warm(shot.pixelColor(x, y))) badge |= QRect(x, y, 1, 1);
        QVERIFY2(badge.width() >= 40 && qAbs(badge.width() - badge.height()) <= 1,
                 qPrintable(u"badge %1 x %2"_s.arg(badge.width()).arg(badge.height())));

        const QPoint centre = badge.center();
        bool markAtCentre = false;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) markAtCentre |= orange(shot.pixelColor(centre + QPoint(dx, dy)));
        QVERIFY2(markAtCentre, "no orange mark in the middle of the badge");

        // Round: the corners of the badge's box show the row's white.
        const int in = badge.width() / 12;
        for (const QPoint& corner :
             {badge.topLeft() + QPoint(in, in), badge.topRight() + QPoint(-in, in),
              badge.bottomLeft() + QPoint(in, -in), badge.bottomRight() + QPoint(-in, -in)})
            QVERIFY2(!warm(shot.pixelColor(corner)), "the badge has square corners");
        // A mark, not a filled square: the fill shows around it, diagonally off the centre.
        const int off = badge.width() / 5;
        for (const QPoint& step :
             {QPoint(-off, -off), QPoint(off, -off), QPoint(-off, off), QPoint(off, off)}) {
            const QColor c = shot.pixelColor(centre + step);
            QVERIFY2(warm(c) && !orange(c),
                     qPrintable(u"solid orange at %1,%2"_s.arg(step.x()).arg(step.y())));
        }
    }

    // The user can leave the switcher without choosing: by its close cross or by Esc.
    void closesByItsCrossOrEsc_data() {
        QTest::addColumn<bool>("byEsc");
        QTest::newRow("close cross") << false;
        QTest::newRow("Esc") << true;
    }
    void closesByItsCrossOrEsc() {
        QFETCH(bool, byEsc);
        SwitchUserDialog* dialog = openSwitcher();
        QVERIFY(dialog);
        if (byEsc) {
            QTest::keyClick(h_.host().windowHandle(), Qt::Key_Escape);
        } else {
            QVERIFY(dialog->closeButton() && dialog->closeButton()->isVisible());
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(h_.shown<SwitchUserDialog>() == nullptr);
        QVERIFY(!h_.shown<AccountLogin>());
        QCOMPARE(h_.requestsTo("/api/user/info"), qsizetype(0));
    }

    // Esc while a switch runs under the loading overlay does not cut it short.
    void escDuringASwitchLetsItFinish() {
        remember({{test_client::kPartnerMobile, kPartnerSession}, {test_client::kDemoMobile, kDemoSession}});
        // The account's record comes slowly, so the switch is still running well after the Esc.
        h_.server.script("/api/user/info", standin::ScriptedAnswer::delayed(std::chrono::seconds(1)));
        SwitchUserDialog* dialog = openSwitcher();
        QVERIFY(dialog);
        test_client::Login::click(rowFor(dialog, test_client::kPartnerMobile));
        QTRY_VERIFY(!h_.shownTexts<LumoLoadingWidget>().isEmpty());
        QTest::keyClick(h_.host().windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(h_.messages().contains(u"更新用户数据成功"_s));
        QVERIFY(h_.session().state().isLoggedIn());
        QCOMPARE(h_.session().state().data->mobile, std::optional(test_client::kPartnerMobile));
    }

    void theAddRowOpensTheLoginDialog() {
        SwitchUserDialog* dialog = openSwitcher();
        QVERIFY(dialog);
        test_client::Login::click(dialog->rows().first());
        QTRY_VERIFY(h_.shown<AccountLogin>() != nullptr);
        QTRY_VERIFY(h_.shown<SwitchUserDialog>() == nullptr);
    }

    void aSwitchMakesTheAccountTheNewest() {
        remember({{kGone, u"stale-token"_s},
                  {test_client::kPartnerMobile, kPartnerSession},
                  {test_client::kDemoMobile, kDemoSession}});
        SwitchUserDialog* dialog = openSwitcher();
        QVERIFY(dialog);
        QCOMPARE(rowsOf(dialog), (QStringList{u"+"_s, test_client::kPartnerMobile, kGone}));

        test_client::Login::click(rowFor(dialog, test_client::kPartnerMobile));
        QTRY_VERIFY(h_.shown<SwitchUserDialog>() == nullptr);
        QTRY_VERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
        QCOMPARE(h_.session().state().data->mobile, std::optional(test_client::kPartnerMobile));
        QCOMPARE(h_.session().state().token, std::optional(kPartnerSession));
        QCOMPARE(h_.events, (QStringList{u"sync as "_s + test_client::kPartnerMobile, u"expiry reminder"_s}));
        QVERIFY(h_.messages().contains(u"更新用户数据成功"_s));
        QCOMPARE(*h_.server.recorder().last("/api/user/info")->header("authorization"),
                 kPartnerSession.toStdString());

        // The next opening offers the account that was newest before instead.
        dialog = openSwitcher();
        QVERIFY(dialog);
        QCOMPARE(rowsOf(dialog), (QStringList{u"+"_s, test_client::kDemoMobile, kGone}));
    }

    void aRefusedTokenForgetsTheAccountAndKeepsTheSwitcher() {
        remember({{kGone, u"stale-token"_s},
                  {test_client::kPartnerMobile, kPartnerSession},
                  {test_client::kDemoMobile, kDemoSession}});
        SwitchUserDialog* dialog = openSwitcher();
        QVERIFY(dialog);

        test_client::Login::click(rowFor(dialog, kGone));
        QTRY_VERIFY(h_.messages().contains(u"获取用户信息失败: 登录已失效，请重新登录"_s));
        QTRY_VERIFY(h_.shownTexts<LumoLoadingWidget>().isEmpty());
        QCOMPARE(h_.shown<SwitchUserDialog>(), dialog);
        QCOMPARE(rowsOf(dialog), (QStringList{u"+"_s, test_client::kPartnerMobile}));
        QVERIFY(!settings::userToken(kGone));
        QVERIFY(!h_.session().state().isLoggedIn());
        QVERIFY(h_.events.isEmpty());
    }

    // A token the service ended with a ban: the switch fails as above, and the forced sign-out brings
    // the login dialog and the ban notice with it.
    void aBannedTokenBringsTheBanNotice() {
        const Registration notices =
            h_.container().get<SessionHolder>().showNotice().plug(&session_notices::show);
        remember({{kGone, u"banned-session"_s}, {test_client::kDemoMobile, kDemoSession}});
        SwitchUserDialog* dialog = openSwitcher();
        QVERIFY(dialog);

        test_client::Login::click(rowFor(dialog, kGone));
        QTRY_VERIFY(h_.messages().contains(u"获取用户信息失败: 账号已被封禁"_s));
        QTRY_VERIFY(h_.shown<BanConfirmationDialog>());
        QCOMPARE(h_.shown<BanConfirmationDialog>()->notice(),
                 (BanNotice{u"违规使用"_s, u"2024-05-01 10:20:30"_s}));
        QTRY_VERIFY(h_.shown<AccountLogin>());
        QVERIFY(!settings::userToken(kGone));
        QVERIFY(!h_.session().state().isLoggedIn());
    }
};

QTEST_MAIN(AccountSwitcherTest)
#include "account_switcher_test.moc"
