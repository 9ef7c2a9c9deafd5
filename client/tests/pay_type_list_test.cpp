#include "screen/shop_kit/pay_type_list.h"
#include "commons/async/hi_defend.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_pay_type_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_renew_notifier.h"
#include "screen/shop_kit/pay_type_items.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

const std::string kPayTypesPath = "/api/paymentMethod/getPayType";

Json payType(std::optional<int> code) {
    Json type{{"id", "pt" + std::to_string(code.value_or(0))},
              {"payName", "通道" + std::to_string(code.value_or(0))},
              {"pcIcon", "/pay-icons/none.png"}};
    if (code) type["payType"] = *code;
    return type;
}

QList<bool> selection(const PayTypeList& list) {
    QList<bool> selected;
    for (PayTypeTile* tile : list.tiles()) selected << tile->isSelected();
    return selected;
}

}  // namespace

// The pay-type chooser of the shop pages: which tiles it offers, which one shows chosen and what a tap
// on one chooses, with the pay types coming from the service stand-in.
class PayTypeListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DeviceState& b() { return *bench_; }
    DevicePurchaseNotifier& purchase() { return b().container->get<DevicePurchaseNotifier>(); }
    int payTypeRequests() const { return int(bench_->server.recorder().requests(kPayTypesPath).size()); }
    void offer(const Json& types) {
        b().server.script(kPayTypesPath, ScriptedAnswer::envelope(200, "ok", types), standin::Times::Sticky);
    }
    PayTypeList* showList() {
        auto* list = new PayTypeList(*b().container, b().window.get());
        list->setGeometry(20, 20, 600, 100);
        list->show();
        return list;
    }
    static void tap(QWidget* tile) { QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center()); }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    // Without pay types of the service the built-in tiles show, Alipay chosen as the shop starts; the
    // list is asked for once, on first display.
    void builtInTiles() {
        offer(Json::array());
        PayTypeList* list = showList();
        QTRY_COMPARE(payTypeRequests(), 1);
        QCOMPARE(list->tiles().size(), 2);
        QCOMPARE(qobject_cast<PayTypeItem*>(list->tiles()[0])->payType(), PayType::aliPay);
        QCOMPARE(selection(*list), (QList<bool>{true, false}));
        test_support::keepPicture(*list, u"pay_type_list_built_in.png"_s);

        tap(list->tiles()[1]);
        QCOMPARE(purchase().state().payTypeCode, 1);
        QCOMPARE(selection(*list), (QList<bool>{false, true}));
        list->hide();
        list->show();
        QCOMPARE(payTypeRequests(), 1);
    }

    // Service pay types replace the built-in tiles when they arrive; the shop then holds code 1, so
    // with codes 12 and 13 none shows chosen until the user taps one. A type without a code chooses 1.
    void serviceTiles() {
        offer(Json::array({payType(12), payType(13), payType(std::nullopt)}));
        PayTypeList* list = showList();
        QTRY_COMPARE(list->tiles().size(), 3);
        QVERIFY(qobject_cast<PayTypeItemNet*>(list->tiles()[0]));
        QCOMPARE(purchase().state().payTypeCode, 1);
        QCOMPARE(selection(*list), (QList<bool>{false, false, false}));

        tap(list->tiles()[1]);
        QCOMPARE(purchase().state().payTypeCode, 13);
        QCOMPARE(selection(*list), (QList<bool>{false, true, false}));
        tap(list->tiles()[2]);
        QCOMPARE(purchase().state().payTypeCode, 1);
        QCOMPARE(selection(*list), (QList<bool>{false, false, false}));
        // Already loaded: a second chooser asks for nothing.
        showList();
        QCoreApplication::processEvents();
        QCOMPARE(payTypeRequests(), 1);
    }

    void servedPage_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("purchase") << u"purchase"_s;
        QTest::newRow("bulk purchase") << u"bulkPurchase"_s;
        QTest::newRow("renewal") << u"renew"_s;
        QTest::newRow("exchange") << u"exchange"_s;
    }
    // The chooser serves the shop page shown: a tap sets that page's code and no other; on a page
    // that creates no order it shows Alipay and a tap changes nothing.
    void servedPage() {
        QFETCH(QString, key);
        offer(Json::array());
        // The switch then waits for a shop view that this test does not build; the page key is set before.
        spawn(&purchase(), purchase().switchActivePage(key));
        QTRY_COMPARE(purchase().state().activePageKey(), std::optional<QString>(key));
        PayTypeList* list = showList();
        QTRY_COMPARE(payTypeRequests(), 1);
        QCOMPARE(selection(*list), (QList<bool>{true, false}));
        tap(list->tiles()[1]);
        const QList<int> codes{purchase().state().payTypeCode,
                               b().container->get<DeviceBulkPurchaseNotifier>().state().payTypeCode,
                               b().container->get<DeviceRenewNotifier>().state().payTypeCode};
        const QStringList keys{u"purchase"_s, u"bulkPurchase"_s, u"renew"_s};
        for (int i = 0; i < keys.size(); ++i) QCOMPARE(codes[i], keys[i] == key ? 1 : 2);
        const bool served = keys.contains(key);
        QCOMPARE(selection(*list), (QList<bool>{!served, served}));
    }

    void tabLooks_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("background");
        QTest::newRow("chosen") << true << u":/svg/selected_param_bg_line.svg"_s;
        QTest::newRow("not chosen") << false << u":/svg/bg_payment_unselect.svg"_s;
    }
    // The order pay page's tile: its background tells whether it is chosen, and a tap runs its action.
    void tabLooks() {
        QFETCH(bool, selected);
        QFETCH(QString, background);
        int taps = 0;
        auto* tab =
            new PayTypeTab([&taps] { ++taps; }, selected, u":/images/title_ali_pay.svg"_s, b().window.get());
        tab->setGeometry(10, 10, 130, 40);
        tab->show();
        QCOMPARE(tab->background(), background);
        QVERIFY(QFile::exists(background));
        tap(tab);
        QCOMPARE(taps, 1);
    }
};

QTEST_MAIN(PayTypeListTest)
#include "pay_type_list_test.moc"
