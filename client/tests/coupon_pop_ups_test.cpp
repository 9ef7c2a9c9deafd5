#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "provider/user_center_plugs.h"
#include "provider/user_data_notifier.h"
#include "screen/coupon/all_coupon_list.h"
#include "screen/coupon/coupon_list_dialog.h"
#include "screen/coupon/coupon_screens.h"
#include "support/screen_pointer.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

const std::string kCouponPath = "/api/coupon/alert/settings/list";

QString plain(const QString& html) {
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

}  // namespace

// The coupon pop-up the poller opens and the user centre's coupons page, over the demo account's
// coupons fetched from the service.
class CouponPopUpsTest : public QObject {
    Q_OBJECT

    DeviceState b_;
    std::vector<Registration> screens_;
    Registration subPages_;
    QStringList subPagesShown_;

    StateContainer& c() { return *b_.container; }
    ScheduledTaskNotifier& poller() { return c().get<ScheduledTaskNotifier>(); }
    CouponListDialog* popUp() { return b_.window->findChild<CouponListDialog*>(); }
    // The coupon pop-up the screen shows in the middle of the window, where it opens, if any.
    CouponListDialog* popUpShown() {
        for (QWidget* w = screen_pointer::under(b_.window.get(), b_.window->rect().center()); w;
             w = w->parentWidget()) {
            if (auto* dialog = qobject_cast<CouponListDialog*>(w)) return dialog;
        }
        return nullptr;
    }
    // The poller's run over the device page, which opens the pop-up when it finds coupons.
    CouponListDialog* fetchAndPopUp() {
        c().get<HomePageNotifier>().switchActivePage(HomePage::devices);
        test_support::runTask(poller().runCoupon());
        if (!QTest::qWaitFor([this] { return popUp() != nullptr; })) return nullptr;
        popUp()->window()->grab();
        return popUp();
    }
    Json demoCoupons(int count) {
        const Json all = test_support::runTask(device_module::getCouponList()).data->data.value();
        Json some = Json::array();
        for (int i = 0; i < count; ++i) {
            Json coupon = all[std::size_t(i) % all.size()];
            coupon["collectId"] = "K" + std::to_string(i);
            some.push_back(coupon);
        }
        return some;
    }
    AllCouponList* placePage(int gridWidth) {
        auto* page = new AllCouponList(c(), b_.window.get());
        page->move(0, 0);
        page->show();
        // The grid is what the page leaves beside its padding and, when the cards scroll, the bar.
        for (int attempt = 0; attempt < 3 && page->grid()->width() != gridWidth; ++attempt) {
            page->resize(gridWidth + page->width() - page->grid()->width(), 560);
            page->grab();
        }
        return page;
    }
    // The poller's coupons while another page than the device page is shown, so nothing pops up.
    void fetchQuietly() {
        c().get<HomePageNotifier>().switchActivePage(HomePage::cloudDisk);
        test_support::runTask(poller().runCoupon());
    }
    AllCouponItem* cardOf(AllCouponList* page, const QString& collectId) {
        for (AllCouponItem* item : page->items())
            if (item->coupon().collectId == collectId) return item;
        return nullptr;
    }

  private Q_SLOTS:
    void init() {
        b_.setUp();
        subPagesShown_.clear();
        screens_ = coupon_screens::install(c());
        subPages_ = c().get<FramePlugs>().switchPurchaseSubPage.plug([this](QString key) -> QCoro::Task<> {
            subPagesShown_ << key;
            co_return;
        });
    }
    void cleanup() {
        screens_.clear();
        b_.tearDown();
    }

    void popUpHeight_data() {
        QTest::addColumn<int>("coupons");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("none") << 0 << 204 << false;
        QTest::newRow("one") << 1 << 264 << false;
        QTest::newRow("three") << 3 << 392 << false;
        QTest::newRow("five") << 5 << 420 << true;
    }
    // The pop-up grows with its coupons up to three and scrolls from four on.
    void popUpHeight() {
        QFETCH(int, coupons);
        QFETCH(int, height);
        QFETCH(bool, scrolls);
        b_.server.script(kCouponPath, ScriptedAnswer::envelope(200, "ok", demoCoupons(coupons)),
                         standin::Times::Sticky);
        test_support::runTask(poller().runCoupon());
        HiDefend::spawn(LumoDialog::show([this] { return new CouponListDialog(c()); },
                                         QString::fromLatin1(CouponListDialog::tag)));
        QTRY_VERIFY(popUp());
        CouponListDialog* dialog = popUp();
        dialog->window()->grab();
        QCOMPARE(dialog->items().size(), coupons);
        QTRY_COMPARE(dialog->size(), QSize(300, height));
        for (auto* item : dialog->items()) QCOMPARE(item->height(), 60);
        QCOMPARE(dialog->list()->verticalScrollBar()->maximum() > 0, scrolls);
    }

    // An open pop-up follows the poller's coupons: a used coupon leaves it and it shrinks.
    void followsThePoller() {
        b_.server.script(kCouponPath, ScriptedAnswer::envelope(200, "ok", demoCoupons(4)),
                         standin::Times::Sticky);
        CouponListDialog* dialog = fetchAndPopUp();
        QVERIFY(dialog);
        QCOMPARE(dialog->height(), CouponListDialog::heightFor(4));
        poller().removeCoupon(u"K0"_s);
        QTRY_COMPARE(dialog->items().size(), 3);
        QTRY_COMPARE(dialog->height(), CouponListDialog::heightFor(3));
        QVERIFY(dialog->height() < CouponListDialog::heightFor(4));
    }

    void restartedBySignIn_data() {
        QTest::addColumn<QString>("answer");  // the coupon list's answer to the restarted poller
        QTest::addColumn<int>("shown");       // the coupons the pop-up then shows; 0: none is open
        QTest::newRow("refused") << u"refused"_s << 0;
        QTest::newRow("server error") << u"server error"_s << 0;
        QTest::newRow("two coupons") << u"two coupons"_s << 2;
    }
    // A start signs in with the stored token and again once the user's record arrives; the second sign-in
    // starts the poller afresh, which empties the coupons. The pop-up of the first answer does not stay
    // open without coupons when the next list fails.
    void restartedBySignIn() {
        QFETCH(QString, answer);
        QFETCH(int, shown);
        const ScriptedAnswer next = answer == u"refused"_s ? ScriptedAnswer::envelope(500, "服务繁忙")
                                    : answer == u"server error"_s
                                        ? ScriptedAnswer::httpStatus(502)
                                        : ScriptedAnswer::envelope(200, "ok", demoCoupons(2));
        auto& session = c().get<UserDataNotifier>();
        session.login(b_.token);
        QTRY_VERIFY(popUpShown());
        const std::size_t asked = b_.server.recorder().count(kCouponPath);
        b_.server.script(kCouponPath, next, standin::Times::Sticky);
        UserInfoData user;
        user.mobile = test_client::kDemoMobile;
        session.login(std::nullopt, user);
        QTRY_COMPARE(b_.server.recorder().count(kCouponPath), asked + 1);
        if (shown == 0) {
            QCoreApplication::processEvents();
            QVERIFY(!popUpShown());
            QVERIFY(poller().state().couponData.isEmpty());
        } else {
            QTRY_VERIFY(popUpShown() && popUpShown()->items().size() == shown);
        }
    }

    void useNow_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }
    // "立即使用" leads a signed-in user to the shop's purchase page; the pop-up closes either way.
    void useNow() {
        QFETCH(bool, signedIn);
        QPointer<CouponListDialog> dialog = fetchAndPopUp();
        QVERIFY(dialog);
        // Signed out without stopping the poller, which would take the coupons and so the pop-up away.
        if (!signedIn) c().get<UserDataNotifier>().updateUserData(Json{{"mobile", nullptr}});
        QVERIFY(test_support::clickWhereShown(dialog->useButton()));
        QTRY_VERIFY(!dialog);
        QCOMPARE(c().get<HomePageNotifier>().state().activePage,
                 signedIn ? HomePage::purchase : HomePage::devices);
        QTRY_COMPARE(subPagesShown_, signedIn ? QStringList{u"purchase"_s} : QStringList());
    }

    void closeIcon() {
        QPointer<CouponListDialog> dialog = fetchAndPopUp();
        QVERIFY(dialog);
        QVERIFY(test_support::clickWhereShown(dialog->closeButton()));
        QTRY_VERIFY(!dialog);
        QCOMPARE(c().get<HomePageNotifier>().state().activePage, HomePage::devices);
    }

    void popUpRows_data() {
        QTest::addColumn<QString>("collectId");
        QTest::addColumn<QString>("second");
        QTest::newRow("amount off without threshold or scope") << u"C9006"_s << u"无门槛 | "_s;
        QTest::newRow("amount off, threshold 0") << u"C9004"_s << u"无门槛 | 全部商品"_s;
        QTest::newRow("amount off from 50") << u"C9001"_s << u"满50可用 | 全部商品"_s;
        QTest::newRow("discount") << u"C9002"_s << u"百度云标准版"_s;
    }
    // The second line of a pop-up row: the threshold before the scope only for an amount off.
    void popUpRows() {
        QFETCH(QString, collectId);
        QFETCH(QString, second);
        CouponListDialog* dialog = fetchAndPopUp();
        QVERIFY(dialog);
        const auto& coupons = poller().state().couponData;
        QCOMPARE(dialog->items().size(), coupons.size());
        for (int i = 0; i < coupons.size(); ++i) {
            if (coupons[i].collectId != collectId) continue;
            QCOMPARE(dialog->items()[i]->lines()[1], second);
            return;
        }
        QFAIL("no such coupon among the demo coupons");
    }

    void pageColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("900") << 900 << 2 << 442;
        QTest::newRow("431") << 431 << 1 << 431;
        QTest::newRow("864") << 864 << 2 << 424;
        QTest::newRow("1300") << 1300 << 3 << 422;
    }
    // Columns of at least 432, 16 apart, filling the width.
    void pageColumns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cardWidth);
        fetchQuietly();
        AllCouponList* page = placePage(width);
        QTRY_COMPARE(page->grid()->width(), width);
        const auto items = page->items();
        QVERIFY(items.size() > columns);
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i]->width(), cardWidth);
            QCOMPARE(items[i]->x(), (i % columns) * (cardWidth + 16));
        }
        QCOMPARE(items[columns]->y(), items[0]->height() + 16);
    }

    void cards_data() {
        QTest::addColumn<QString>("collectId");
        QTest::addColumn<QString>("subPage");
        QTest::addColumn<QString>("scene");
        QTest::newRow("nowhere") << u"C9006"_s << QString() << u"使用场景：禁用"_s;
        QTest::newRow("renewal") << u"C9003"_s << u"renew"_s << u"使用场景：续费"_s;
        QTest::newRow("purchase") << u"C9002"_s << u"purchase"_s << u"使用场景：购买"_s;
        QTest::newRow("both") << u"C9001"_s << u"purchase"_s << u"使用场景：全部"_s;
        QTest::newRow("orders not named") << u"C9005"_s << u"purchase"_s << u"使用场景：全部"_s;
    }
    // A card unfolds to its scene, and its button leads to the shop page where it applies.
    void cards() {
        QFETCH(QString, collectId);
        QFETCH(QString, subPage);
        QFETCH(QString, scene);
        if (QTest::currentDataTag() == QByteArrayView("orders not named")) {
            b_.server.state().withArea("coupons", [&](Json& coupons) {
                for (Json& coupon : coupons)
                    if (coupon.value("collectId", "") == collectId.toStdString()) coupon.erase("applyOrder");
            });
        }
        fetchQuietly();
        AllCouponList* page = placePage(900);
        QTRY_COMPARE(page->grid()->width(), 900);
        AllCouponItem* card = cardOf(page, collectId);
        QVERIFY(card);
        const int folded = card->height();
        QVERIFY(!card->sceneLine()->isVisible());
        QCOMPARE(card->foldLine()->text(), CouponTexts::of(card->coupon()).scope);

        QVERIFY(test_support::clickWhereShown(card->foldLine(), QPoint(4, card->foldLine()->height() / 2)));
        QVERIFY(card->isUnfolded());
        QCOMPARE(page->unfolded(), QSet<QString>{collectId});
        QTRY_VERIFY(!card->isAnimating());
        QVERIFY(card->height() > folded);
        QCOMPARE(card->y() + card->height() + 16, [&] {
            // The next row starts under the taller card of this row.
            const int index = int(page->items().indexOf(card));
            return page->items()[index - index % 2 + 2]->y();
        }());
        QVERIFY(card->sceneLine()->isVisible());
        QCOMPARE(plain(card->sceneLine()->text()), scene);

        if (subPage.isEmpty()) {
            QVERIFY(!card->useButton());
        } else {
            QVERIFY(test_support::clickWhereShown(card->useButton()));
            QCOMPARE(c().get<HomePageNotifier>().state().activePage, HomePage::purchase);
            QTRY_COMPARE(subPagesShown_, QStringList{subPage});
        }

        QVERIFY(test_support::clickWhereShown(card->foldLine(), QPoint(4, card->foldLine()->height() / 2)));
        QTRY_VERIFY(!card->isAnimating());
        QCOMPARE(card->height(), folded);
        QVERIFY(page->unfolded().isEmpty());
    }

    // The user centre's "优惠券" tab is the coupons page, built afresh each time.
    void userCentreTab() {
        fetchQuietly();
        auto& plugs = c().get<UserCenterPlugs>();
        QVERIFY(plugs.allCouponList.isPlugged());
        QWidget* first = plugs.allCouponList(b_.window.get());
        QWidget* second = plugs.allCouponList(b_.window.get());
        auto* page = qobject_cast<AllCouponList*>(first);
        QVERIFY(page);
        QVERIFY(second != first);
        QCOMPARE(page->items().size(), poller().state().couponData.size());
        QVERIFY(page->unfolded().isEmpty());
    }

    // No coupons: the empty panel.
    void emptyPage() {
        b_.server.script(kCouponPath, ScriptedAnswer::envelope(200, "ok", Json::array()),
                         standin::Times::Sticky);
        fetchQuietly();
        AllCouponList* page = placePage(900);
        QVERIFY(page->items().isEmpty());
        QVERIFY(page->isVisible());
    }

    // The pop-up after sign-in and the coupons page with one card unfolded, as the demo account.
    void pictures() {
        b_.window->resize(1000, 700);
        QVERIFY(fetchAndPopUp());
        QCoreApplication::processEvents();
        QVERIFY(test_support::keepPicture(*b_.window, u"coupon_pop_up.png"_s));
        LumoDialog::dismiss(QString::fromLatin1(CouponListDialog::tag));
        QTRY_VERIFY(!popUp());

        AllCouponList* page = placePage(900);
        QTRY_COMPARE(page->grid()->width(), 900);
        AllCouponItem* card = cardOf(page, u"C9001"_s);
        QVERIFY(card);
        QVERIFY(test_support::clickWhereShown(card->foldLine(), QPoint(4, card->foldLine()->height() / 2)));
        QTRY_VERIFY(!card->isAnimating());
        QCoreApplication::processEvents();
        QVERIFY(test_support::keepPicture(*b_.window, u"coupons_page.png"_s));
    }
};

QTEST_MAIN(CouponPopUpsTest)
#include "coupon_pop_ups_test.moc"
