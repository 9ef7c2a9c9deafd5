/*
 * Runs the shop's renewal flow against a scripted server held by a DeviceState bench, which also
 * gathers the holders in a state container and records what the user is shown. The bench is built
 * once per run and set up and torn down around each test. The pay-type test scripts or seeds the
 * server's pay types, loads them through the pay-type holder and checks the code each trade state
 * ends with and which states published. Other tests drive the renewal sub-page switch, the
 * expiring list's renew button and the group picker, checking requests, selection and the slide
 * between pages.
 */
#include "commons/methods.h"
#include "commons/widgets/lumo_page_controller.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_bulk_renew_notifier.h"
#include "provider/device_pay_type_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_renew_notifier.h"
#include "provider/device_trade_notifier.h"
#include "screen/device/left/devices_tree_expire.h"
#include "support/test_client_device_state.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using test_client::DeviceState;
using namespace Qt::StringLiterals;
using standin::ScriptedAnswer;
using test_support::runTask;

namespace {

// Builds one pay-type entry as the server lists it; the id is 100 plus the code, so code 12 gives
// "112", and the name carries the code too.
Json payType(int code) {
    return Json{{"id", std::to_string(100 + code)},
                {"payName", "支付" + std::to_string(code)},
                {"payType", code},
                {"pcIcon", ""},
                {"showTerminal", "pc_client"},
                {"isStart", 1}};
}

// A phone of the demo's zebra standard model, which the renewal catalogue lists under two series.
Device zebraPhone(const QString& id, const QString& group) {
    // Ends a day from now, so the phone counts as expiring; every phone built here has the same
    // model id.
    return Device{.id = id,
                  .groupId = group,
                  .endTime = QDateTime::currentDateTime().addDays(1).toString(Qt::ISODate),
                  .now = QDateTime::currentDateTime().toString(Qt::ISODate),
                  .categoryId = u"1781000000001182"_s};
}

}  // namespace

// The renewal selection and the shop's pay types and catalogues against the service stand-in.
class RenewalServicesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Valid only between initTestCase and cleanupTestCase.
    DeviceState& b() { return *bench_; }
    // No page view attaches to the shop here; its sub-page switch gives up waiting for one at once.
    ScopedTimings<methods::PageControllerTimings> pageTimings_{
        methods::PageControllerTimings{.pollMs = 5, .giveUpMs = 50}};
    // A 50 ms slide keeps the QTRY waits on the picker's animation short.
    ScopedTimings<DeviceTradeTimings> tradeTimings_{DeviceTradeTimings{.pageAnimationMs = 50}};

    // The catalogue requests so far, as "METHOD path".
    QStringList catalogueRequests() {
        QStringList out;
        // rfind with position 0 is a prefix test, so only goods and discounts requests are kept;
        // the body is always appended, so a GET with no body ends in a space.
        for (const auto& request : b().server.recorder().requests()) {
            if (request.path.rfind("/api/goods/", 0) == 0 || request.path.rfind("/api/discounts/", 0) == 0)
                out << QString::fromStdString(request.method + " " + request.path + " " + request.body);
        }
        return out;
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    // Offered codes are space separated; every row with codes expects code 1, and an empty or
    // refused answer expects 2.
    void payTypes_data() {
        QTest::addColumn<QString>("answer");  // the codes offered, or "refused"
        QTest::addColumn<int>("code");        // of the purchase, bulk-purchase and renewal states after
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("none offered") << "" << 2 << QStringList{};
        QTest::newRow("1 and 2") << "1 2" << 1 << QStringList{};
        QTest::newRow("12 and 13") << "12 13" << 1 << QStringList{};
        QTest::newRow("refused") << "refused" << 2
                                 << QStringList{u"toast 获取支付方式失败：支付通道维护中"_s};
    }
    void payTypes() {
        QFETCH(QString, answer);
        QFETCH(int, code);
        QFETCH(QStringList, shown);
        // A refusal is a 500 envelope whose message appears in the toast; otherwise the codes are
        // seeded as the pay_types area, where an empty answer seeds an empty array.
        if (answer == u"refused") {
            b().server.script("/api/paymentMethod/getPayType",
                              ScriptedAnswer::envelope(500, "支付通道维护中"));
        } else {
            Json offered = Json::array();
            for (const QString& c : answer.split(u' ', Qt::SkipEmptyParts))
                offered.push_back(payType(c.toInt()));
            b().server.state().setArea("pay_types", offered);
        }
        StateContainer& c = *b().container;
        // Connected before the load, so only the load's publications are collected, in the order
        // the holders publish.
        QStringList changed;
        connect(&c.get<DevicePurchaseNotifier>(), &NotifierBase::changed, this,
                [&] { changed << u"purchase"_s; });
        connect(&c.get<DeviceBulkPurchaseNotifier>(), &NotifierBase::changed, this,
                [&] { changed << u"bulk purchase"_s; });
        connect(&c.get<DeviceRenewNotifier>(), &NotifierBase::changed, this,
                [&] { changed << u"renewal"_s; });
        connect(&c.get<DeviceBulkRenewNotifier>(), &NotifierBase::changed, this,
                [&] { changed << u"bulk renewal"_s; });

        runTask(c.get<DevicePayTypeNotifier>().getPayTypeInfo());

        QCOMPARE(c.get<DevicePurchaseNotifier>().state().payTypeCode, code);
        QCOMPARE(c.get<DeviceBulkPurchaseNotifier>().state().payTypeCode, code);
        QCOMPARE(c.get<DeviceRenewNotifier>().state().payTypeCode, code);
        // Bulk renewal stays at 2 in every row, and it never appears in the expected change list.
        QCOMPARE(c.get<DeviceBulkRenewNotifier>().state().payTypeCode, 2);
        const QStringList switched{u"purchase"_s, u"bulk purchase"_s, u"renewal"_s};
        // Only a switch to code 1 publishes, from purchase, bulk purchase and renewal in that
        // order; otherwise none of them publishes.
        QCOMPARE(changed, code == 1 ? switched : QStringList());
        QCOMPARE(b().shown, shown);
    }

    // The renewal sub-page is shown only once both of its catalogues are in, the single one first.
    void renewalPageLoadsBothCatalogues() {
        auto& purchase = b().container->get<DevicePurchaseNotifier>();
        QStringList requestedBeforeShown;
        // Snapshots the catalogue requests at the first publication showing page 2; the isEmpty
        // guard keeps that first snapshot.
        connect(&purchase, &NotifierBase::changed, this, [&] {
            if (purchase.state().pageIndex == 2 && requestedBeforeShown.isEmpty())
                requestedBeforeShown = catalogueRequests();
        });
        runTask(purchase.switchActivePage(u"renew"_s));
        // Both requests must already be made by then, the single GET first and the discounts POST
        // with body {} second.
        QCOMPARE(requestedBeforeShown, (QStringList{u"GET /api/goods/v3/goods/allInfoCategoryPC "_s,
                                                    u"POST /api/discounts/queryDiscountsList {}"_s}));
        QCOMPARE(b().shown,
                 (QStringList{u"loading 同步续费商品信息..."_s, u"loading 同步大客户续费商品信息..."_s}));
        QVERIFY(b().container->get<DeviceRenewNotifier>().state().goods);
        QVERIFY(b().container->get<DeviceBulkRenewNotifier>().state().goods);
    }

    // "立即续费" of the expiring list: the shop's renewal page with those phones chosen and their group open;
    // the model listed under two series renews with the later series' offers.
    void expiringListChoosesItsPhones() {
        StateContainer& c = *b().container;
        auto& trade = c.get<DeviceTradeNotifier>();
        c.get<DevicePurchaseNotifier>();
        const QList<Device> phones{zebraPhone(u"701"_s, u"2001"_s), zebraPhone(u"702"_s, u"2001"_s)};
        // A two-page picker for the renewal page's controller to drive, placed beside the banner
        // in the bench window.
        QStackedWidget picker(b().window.get());
        picker.addWidget(new QWidget);
        picker.addWidget(new QWidget);
        picker.setGeometry(300, 0, 300, 300);
        picker.show();
        auto* banner = new DevicesTreeExpire(c, phones, b().window.get());
        banner->setGeometry(0, 300, 300, 200);
        banner->show();
        auto* button = banner->findChild<QPushButton*>(u"renewButton"_s);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // The click's effects are retried until they arrive, as QTRY does.
        QTRY_COMPARE(trade.state().selectedDevices, phones);
        QTRY_COMPARE(trade.state().activeGroupId, u"2001"_s);
        // The picker of the renewal page opens on the group.
        trade.state().pageController->attach(&picker);
        QCOMPARE(picker.currentIndex(), 1);
        QCOMPARE(c.get<DeviceRenewNotifier>().state().purchaseNumber(), 2);
        // Two phones chosen, and the offer comes from the later series listing the model.
        QCOMPARE(c.get<DeviceRenewNotifier>().state().sku()->id, u"1782000000001250"_s);
    }

    void signOutEmptiesTheSelection() {
        StateContainer& c = *b().container;
        auto& trade = c.get<DeviceTradeNotifier>();
        runTask(trade.selectDevices({zebraPhone(u"701"_s, u"2001"_s)}, true));
        QCOMPARE(trade.state().selectedDevices.size(), 1);
        // Signing out must clear the trade selection as well.
        runTask(c.get<UserDataNotifier>().logoutAndClean());
        QVERIFY(trade.state().selectedDevices.isEmpty());
    }

    // Switching the picker slides to the group's page and back.
    void pickerSlidesBetweenPages() {
        auto& trade = b().container->get<DeviceTradeNotifier>();
        QStackedWidget picker(b().window.get());
        picker.addWidget(new QWidget);
        picker.addWidget(new QWidget);
        picker.setGeometry(0, 0, 300, 300);
        picker.show();
        trade.state().pageController->attach(&picker);
        trade.switchActivePage(u"2001"_s);
        QCOMPARE(picker.currentIndex(), 1);
        // Right after the switch the new page sits below its place (y > 0) and slides up to (0, 0)
        // once the 50 ms animation ends.
        QVERIFY(trade.state().pageController->isAnimating());
        QVERIFY(picker.widget(1)->pos().y() > 0);
        QTRY_VERIFY(!trade.state().pageController->isAnimating());
        QCOMPARE(picker.widget(1)->pos(), QPoint(0, 0));
        // Without a group id the switch returns to page 0.
        trade.switchActivePage();
        QCOMPARE(trade.state().activePage(), 0);
        QCOMPARE(picker.currentIndex(), 0);
    }
};

// The moc include is needed because the test class is declared in this file.
QTEST_MAIN(RenewalServicesTest)
#include "renewal_services_test.moc"
