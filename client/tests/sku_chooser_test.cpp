/*
 * Checks the package chooser's texts and widget against records shaped as the service sends them,
 * and over the demo shop held by DeviceState. Data-driven slots build SkuList records through
 * skuFrom and ladders and compare the static SkuItem and AccelerateSkuItem texts. Widget slots
 * first switch the purchase holder to a sub-page with openOn and wait for the loading overlay to
 * go. They then place a SelectSkuList in the window and drive it with clicks, reading the holders'
 * state back. init and cleanup set up and tear down the shared DeviceState around each slot.
 */
#include "commons/methods.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_bulk_renew_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_renew_notifier.h"
#include "provider/device_trade_notifier.h"
#include "screen/commons/tab_buttons.h"
#include "screen/purchase/purchase_screen.h"
#include "screen/shop_kit/arrow_scroll_row.h"
#include "screen/shop_kit/catalogue_selectors.h"
#include "screen/shop_kit/select_sku_list.h"
#include "screen/user/real_name_auth_dialog.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

using test_client::DeviceState;
using test_client::zebraPhone;
using namespace Qt::StringLiterals;

namespace {

// Local time shifted by offsetSeconds, in the date layout the activity fields use, so badge rows
// can place a window around the moment the test runs; now(-3600) is an hour ago.
QString now(qint64 offsetSeconds) {
    return QDateTime::currentDateTime().addSecs(offsetSeconds).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// An offer as the service writes it, with `extra` keys merged in.
SkuList skuFrom(const Json& extra) {
    // Base keys go in first and each key of extra then overwrites or adds, so a row could replace
    // id or slogan; the "热销" slogan here is what the badge rows expect when no activity badge
    // applies.
    Json sku{{"id", "s1"}, {"goodsName", "标准版"}, {"slogan", "热销"}};
    for (const auto& [key, value] : extra.items()) sku[key] = value;
    return SkuList::fromJson(sku);
}

// Ladders in the order given, with ids L1, L2 and so on; a null price leaves discountsPrice out of
// that ladder, which is how the "without price" row is built.
Json ladders(std::initializer_list<Json> prices) {
    Json list = Json::array();
    int id = 0;
    for (const Json& price : prices) {
        Json ladder{{"ladderId", "L" + std::to_string(++id)}};
        if (!price.is_null()) ladder["discountsPrice"] = price;
        list.push_back(ladder);
    }
    return list;
}

}  // namespace

// The package chooser and the accelerator add-on, from the service's records and over the demo shop.
class SkuChooserTest : public QObject {
    Q_OBJECT

    DeviceState b_;
    // A member, not set in init, so these short page-controller timings stay in place for the
    // whole life of the test object and cover every slot.
    ScopedTimings<methods::PageControllerTimings> pageTimings_{
        methods::PageControllerTimings{.pollMs = 5, .giveUpMs = 50}};

    DevicePurchaseNotifier& purchase() { return b_.container->get<DevicePurchaseNotifier>(); }
    // Runs the switch to its end, then waits until the loading overlay is gone, so the sub-page's
    // catalogue is in the holder before a chooser is built over it.
    void openOn(const QString& key) {
        test_support::runTask(purchase().switchActivePage(key));
        QTRY_VERIFY(!b_.loadingShown());
    }
    // Parents, sizes, places and shows the list so that clickWhereShown finds its cards on screen;
    // it returns the same pointer so it can wrap a new expression.
    SelectSkuList* place(SelectSkuList* list) {
        list->setParent(b_.window.get());
        list->setFixedSize(900, 520);  // room for the cards, the add-on and its note
        list->move(10, 10);
        list->show();
        return list;
    }

  private Q_SLOTS:
    void init() { b_.setUp(); }
    void cleanup() { b_.tearDown(); }

    void typeNames() {
        // The string form is the enum's qualified name, and only the two bulk types count as bulk.
        QCOMPARE(toString(SkuListType::purchase), u"SkuListType.purchase"_s);
        QCOMPARE(toString(SkuListType::bulkRenew), u"SkuListType.bulkRenew"_s);
        QVERIFY(isBulk(SkuListType::bulkPurchase) && isBulk(SkuListType::bulkRenew));
        QVERIFY(!isBulk(SkuListType::purchase) && !isBulk(SkuListType::renew));
    }

    void cardTexts_data() {
        QTest::addColumn<bool>("bulk");
        QTest::addColumn<Json>("sku");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("hint");
        // The price is lowPrice as sent and the hint is price per day: 30 over 2592000 seconds (30
        // days) gives ≈1.00/天, and 1 over 43200 seconds (half a day) gives ≈2.00/天.
        QTest::newRow("30 days at 30") << false << Json{{"seconds", 2592000}, {"lowPrice", 30}} << "30"
                                       << "≈1.00/天";
        QTest::newRow("30.0 as sent") << false << Json{{"seconds", 2592000}, {"lowPrice", 30.0}} << "30.0"
                                      << "≈1.00/天";
        QTest::newRow("12 hours at 1") << false << Json{{"seconds", 43200}, {"lowPrice", 1}} << "1"
                                       << "≈2.00/天";
        // Under an hour, or without seconds, there is no per-day hint; a flodSlogan replaces the
        // computed one.
        QTest::newRow("under an hour") << false << Json{{"seconds", 1800}, {"lowPrice", 1}} << "1"
                                       << "";
        QTest::newRow("no duration") << false << Json{{"lowPrice", 0.57}} << "0.57"
                                     << "";
        QTest::newRow("own hint") << false
                                  << Json{{"seconds", 86400}, {"lowPrice", 6.5}, {"flodSlogan", "30天超值"}}
                                  << "6.5"
                                  << "30天超值";
        // A missing price reads as 0.0, and with a duration the hint still shows ≈0.00/天.
        QTest::newRow("no price") << false << Json{{"seconds", 86400}} << "0.0"
                                  << "≈0.00/天";
        // For bulk the lowest ladder price replaces lowPrice: 6.5 over ten days is ≈0.65/天. With
        // ladders 8, 7.0 and 7 the expected text is "7.0", the form of the first of the equal
        // lowest prices. Without ladders lowPrice is used.
        QTest::newRow("bulk: lowest ladder")
            << true << Json{{"seconds", 86400 * 10}, {"lowPrice", 9}, {"ladderVOList", ladders({7.5, 6.5})}}
            << "6.5"
            << "≈0.65/天";
        QTest::newRow("bulk: a ladder without price")
            << true << Json{{"lowPrice", 9}, {"ladderVOList", ladders({7.5, 6.5, nullptr})}} << "0.0"
            << "";
        QTest::newRow("bulk: whole ladder price")
            << true << Json{{"ladderVOList", ladders({8, 7.0, 7})}} << "7.0"
            << "";
        QTest::newRow("bulk without ladders") << true << Json{{"lowPrice", 30}} << "30"
                                              << "";
    }
    void cardTexts() {
        QFETCH(bool, bulk);
        QFETCH(Json, sku);
        QFETCH(QString, price);
        QFETCH(QString, hint);
        const SkuList read = skuFrom(sku);
        const SkuListType type = bulk ? SkuListType::bulkPurchase : SkuListType::purchase;
        QCOMPARE(SkuItem::priceText(type, read), price);
        // Bulk prices carry the " 起" suffix; single ones have none.
        QCOMPARE(SkuItem::priceSuffix(type), bulk ? u" 起"_s : QString());
        QCOMPARE(SkuItem::hintText(type, read), hint);
    }

    void basePrices_data() {
        QTest::addColumn<Json>("basePrice");
        QTest::addColumn<QString>("text");
        // Whole numbers keep the form they were sent in (45 stays 45, 128.0 stays 128.0), and a
        // missing base price reads as 0.0.
        QTest::newRow("45") << Json(45) << "原价45";
        QTest::newRow("128.0") << Json(128.0) << "原价128.0";
        QTest::newRow("12.9") << Json(12.9) << "原价12.9";
        QTest::newRow("missing") << Json() << "原价0.0";
    }
    void basePrices() {
        QFETCH(Json, basePrice);
        QFETCH(QString, text);
        QCOMPARE(SkuItem::basePriceText(skuFrom(Json{{"basePrice", basePrice}})), text);
    }

    void badges_data() {
        QTest::addColumn<Json>("activity");
        QTest::addColumn<QString>("badge");
        // The running activity has both flags at 0 and a window from an hour ago to an hour ahead.
        // Each row below copies it and changes one key, and any such change brings back the sku's
        // own slogan.
        const Json running{{"isBuyActivityStart", 0},
                           {"isBuyPc", 0},
                           {"buyPcStartDate", now(-3600).toStdString()},
                           {"buyPcEndDate", now(3600).toStdString()},
                           {"buyPcSlogan", "买10送1"}};
        QTest::newRow("running") << running << "买10送1";
        Json ended = running;
        ended["buyPcEndDate"] = now(-60).toStdString();
        QTest::newRow("ended") << ended << "热销";
        Json notYet = running;
        notYet["buyPcStartDate"] = now(600).toStdString();
        QTest::newRow("not started") << notYet << "热销";
        Json app = running;
        app["isBuyPc"] = 1;
        QTest::newRow("not for this client") << app << "热销";
        Json started = running;
        started["isBuyActivityStart"] = 1;
        QTest::newRow("isBuyActivityStart 1") << started << "热销";
        Json undated = running;
        undated.erase("buyPcEndDate");
        QTest::newRow("without end") << undated << "热销";
        Json unreadable = running;
        unreadable["buyPcStartDate"] = "soon";
        QTest::newRow("unreadable start") << unreadable << "热销";
        Json silent = running;
        silent.erase("buyPcSlogan");
        // Inside a running activity a missing buyPcSlogan gives an empty badge rather than the
        // sku's slogan.
        QTest::newRow("running without slogan") << silent << "";
        QTest::newRow("no activity") << Json() << "热销";
    }
    void badges() {
        QFETCH(Json, activity);
        QFETCH(QString, badge);
        QCOMPARE(SkuItem::badgeText(skuFrom(Json{{"goodsSkuActivity", activity}})), badge);
    }

    void addOnQuantity_data() {
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("shown");
        // Quantities below 1 show as "x 1".
        QTest::newRow("0") << qint64(0) << "x 1";
        QTest::newRow("-2") << qint64(-2) << "x 1";
        QTest::newRow("1") << qint64(1) << "x 1";
        QTest::newRow("12") << qint64(12) << "x 12";
    }
    void addOnQuantity() {
        QFETCH(qint64, quantity);
        QFETCH(QString, shown);
        AccelerateSku accelerator;
        accelerator.accelerateSkuName = u"  "_s;
        // A blank name (spaces only) falls back to "加速包", and an accelerator without price shows
        // 0.00.
        AccelerateSkuItem item(accelerator, false, true, quantity, u"￥"_s);
        QCOMPARE(item.quantityText(), shown);
        QCOMPARE(item.nameText(), u"加速包"_s);
        QCOMPARE(item.priceText(), u"0.00"_s);
    }

    // Over the demo shop: a tap picks a package; the add-on of a package that has one toggles on a tap;
    // its real-name badge asks an unverified user to verify instead.
    void purchaseChooser() {
        openOn(u"purchase"_s);
        auto* list = place(new SelectSkuList(*b_.container, SkuListType::purchase));
        // The opened purchase page offers four packages with the first selected; the add-on
        // appears only once the package at index 2, which has one, is picked.
        QTRY_COMPARE(list->cards().size(), 4);
        QVERIFY(list->cards()[0]->isSelectedCard());
        QVERIFY(!list->addOn());
        QVERIFY(test_support::clickWhereShown(list->cards()[2]));
        QCOMPARE(purchase().state().skuIndex, 2);
        QTRY_VERIFY(list->addOn());
        QVERIFY(list->cards()[2]->isSelectedCard() && !list->cards()[0]->isSelectedCard());
        AccelerateSkuItem* addOn = list->addOn();
        QVERIFY(!addOn->isChosen());
        QCOMPARE(addOn->quantityText(), u"x 1"_s);

        // Aims at the real-name badge's centre: for this unverified user the tap opens the
        // verification dialog and leaves useAccelerateSku off.
        QVERIFY(test_support::clickWhereShown(addOn, addOn->realNameRect().center()));
        QTRY_VERIFY(!test_support::visible<RealNameAuthDialog>(*b_.window).isEmpty());
        QVERIFY(!purchase().state().useAccelerateSku);
        // The dialog must be gone before the next tap, or that tap could land on it.
        LumoDialog::dismiss(u"realNameAuthDialog"_s);
        QTRY_VERIFY(test_support::visible<RealNameAuthDialog>(*b_.window).isEmpty());
        QTRY_VERIFY(!LumoDialog::isAnyOpen());

        // A tap outside the badge toggles the add-on. The holder flips at once, while the widget's
        // chosen look follows later, hence QTRY; the second tap turns it off again.
        QVERIFY(test_support::clickWhereShown(list->addOn(), QPoint(30, 70)));
        QVERIFY(purchase().state().useAccelerateSku);
        QTRY_VERIFY(list->addOn() && list->addOn()->isChosen());
        QVERIFY(test_support::clickWhereShown(list->addOn(), QPoint(30, 70)));
        QVERIFY(!purchase().state().useAccelerateSku);
    }

    // While the bulk renewal is in use, the single renewal's chooser highlights nothing and offers no
    // add-on; back on the single renewal its package is highlighted again.
    void renewWhileBulkInUse() {
        StateContainer& c = *b_.container;
        // One device is chosen for renewal, so the renew sub-page has something to renew.
        test_support::runTask(c.get<DeviceTradeNotifier>().selectDevices({zebraPhone(u"701"_s)}, true));
        openOn(u"renew"_s);
        // Picking a bulk package is what puts the bulk renewal in use, as the next check shows.
        c.get<DeviceBulkRenewNotifier>().setSkuIndex(0);  // the bulk renewal in use
        QVERIFY(c.get<DeviceBulkRenewNotifier>().state().useBulk);
        QVERIFY(!c.get<DeviceBulkRenewNotifier>().state().skus().isEmpty());
        auto* single = place(new SelectSkuList(c, SkuListType::renew));
        QTRY_VERIFY(!single->cards().isEmpty());
        for (SkuItem* card : single->cards()) QVERIFY(!card->isSelectedCard());
        QVERIFY(!single->addOn());

        // After setUseBulk() the single chooser's first card shows as selected again.
        c.get<DeviceBulkRenewNotifier>().setUseBulk();
        QTRY_VERIFY(!single->cards().isEmpty() && single->cards()[0]->isSelectedCard());
    }

    // Pictures of the shop on its purchase and bulk-purchase sub-pages, signed in as the demo account.
    void shopPictures() {
        // Sized before the screen is built, since the picture depends on the width.
        b_.window->resize(980, 900);  // narrow enough that the long category note folds
        auto* screen = new PurchaseScreen(*b_.container, b_.window.get());
        screen->setGeometry(b_.window->rect());
        screen->show();
        QTRY_VERIFY(purchase().state().goods.has_value());
        QTRY_VERIFY(!b_.loadingShown());
        // Index 2 is the package with the add-on, so the picture includes it.
        purchase().setSkuIndex(2);  // the package with the add-on
        auto* sku = screen->subPage(0)->findChild<SelectSkuList*>();
        QTRY_VERIFY(sku->addOn());
        auto* spus = screen->subPage(0)->findChild<SpuList*>();
        spus->setFixedWidth(400);  // narrower than its cards, so the right arrow shows
        QTRY_VERIFY(spus->row()->rightArrowShown());
        // Every picture in place before the picture is taken.
        auto* tabs = screen->subPage(0)->findChild<DeviceTypeTabList*>();
        QTRY_VERIFY(tabs && tabs->sloganLoaded(0));
        QTRY_VERIFY(b_.server.recorder().count("/shop_pictures/game-ys.svg") >= 1);
        // Lets pending layout and repaint events run so the capture shows the final frame.
        QCoreApplication::processEvents();
        QVERIFY(test_support::keepPicture(*b_.window, u"shop_purchase.png"_s));

        QVERIFY(test_support::clickWhereShown(screen->tabs()->tabs()[1]));
        QTRY_COMPARE(screen->subPages()->currentIndex(), 1);
        QTRY_VERIFY(!b_.loadingShown());
        auto* ladders = screen->subPage(1)->findChild<LadderList*>();
        QTRY_COMPARE(ladders->items().size(), 3);
        // The second ladder may sit below the fold; it is scrolled into view so that
        // clickWhereShown can tap it.
        screen->subPage(1)->findChild<QScrollArea*>()->ensureWidgetVisible(ladders->items()[1]);
        QVERIFY(test_support::clickWhereShown(ladders->items()[1]));
        QCoreApplication::processEvents();
        QVERIFY(test_support::keepPicture(*b_.window, u"shop_bulk_purchase.png"_s));
    }
};

// Creates the application, runs each private slot with init and cleanup around it, and the moc
// include supplies the meta-object for the class declared in this file.
QTEST_MAIN(SkuChooserTest)
#include "sku_chooser_test.moc"
