#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_trade_notifier.h"
#include "provider/home_page_notifier.h"
#include "screen/payment/device_expire_confirmation_dialog.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QLabel>
#include <QTest>

using test_client::DeviceState;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

const QString kModel = u"1781000000001047"_s;

QStringList idsOf(const QList<Device>& devices) {
    QStringList ids;
    for (const Device& d : devices) ids << d.id.value_or(QString());
    return ids;
}

}  // namespace

// The cards about expiring and expired phones over the demo data: their sizes and texts, and where
// their buttons lead, the renewal page with the expiring phones ticked where they can be.
class ExpiryDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DeviceState& b() { return *bench_; }
    HomePage page() { return b().container->get<HomePageNotifier>().state().activePage; }
    const DeviceTradeState& trade() { return b().container->get<DeviceTradeNotifier>().state(); }

    // Own phones of one model on a line; with a group, only that group's.
    QList<Device> phones(SupplierLine line, int count, const QString& group) {
        QList<Device> out;
        for (const Device& d : b().cachedOn(line)) {
            if (d.authType.value_or(0) == 2 || d.categoryId != kModel) continue;
            if (!group.isEmpty() && d.groupId != group) continue;
            if (out.size() < count) out << d;
        }
        return out;
    }
    DeviceExpireConfirmationDialog* warn() {
        settings::set(settings::expireWarningList, QStringList{});
        runTask(device_expire_confirmation_dialog::dealDeviceExpireConfirmation(*b().container));
        QCoreApplication::processEvents();
        const auto shown = test_support::visible<DeviceExpireConfirmationDialog>(*b().window);
        return shown.isEmpty() ? nullptr : shown.first();
    }
    static void tap(QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        b().synchronise();
        // The shop takes its sub-page requests from the start, as in the client.
        b().container->get<DevicePurchaseNotifier>();
    }
    void cleanup() { b().tearDown(); }

    void card_data() {
        QTest::addColumn<int>("expiring");
        QTest::addColumn<int>("granted");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("button");
        QTest::newRow("both kinds") << 3 << 2 << 410 << u"去续费"_s;
        QTest::newRow("own phones only") << 3 << 0 << 244 << u"去续费"_s;
        QTest::newRow("granted phones only") << 0 << 2 << 330 << u"我知道了"_s;
    }
    // The card's height and button follow which kinds of phones expire.
    void card() {
        QFETCH(int, expiring);
        QFETCH(int, granted);
        QFETCH(int, height);
        QFETCH(QString, button);
        b().devices().setDevicesExpireOrAuthedNum(expiring, granted, {});
        DeviceExpireConfirmationDialog* card = warn();
        QVERIFY(card);
        QCOMPARE(card->size(), QSize(380, height));
        QCOMPARE(card->button()->text(), button);
        QCOMPARE(bool(card->findChild<QWidget*>(u"expireOwnBox"_s)), expiring > 0);
        QCOMPARE(bool(card->findChild<QWidget*>(u"expireAuthedBox"_s)), granted > 0);
        QCOMPARE(bool(card->findChild<QWidget*>(u"expireAuthedBubble"_s)), granted > 0);
        if (expiring && granted) test_support::keepPicture(*b().window, u"expiring_phones_card.png"_s);
    }

    // Granted phones only: "我知道了" closes the card and leads nowhere.
    void grantsOnlyJustClose() {
        b().devices().setDevicesExpireOrAuthedNum(0, 2, {});
        DeviceExpireConfirmationDialog* card = warn();
        QVERIFY(card);
        tap(card->button());
        QTRY_VERIFY(test_support::visible<DeviceExpireConfirmationDialog>(*b().window).isEmpty());
        QCOMPARE(page(), HomePage::devices);
        QVERIFY(trade().selectedDevices.isEmpty());
    }

    // All expiring phones on one line, of one model, in one group: the renewal page opens on that
    // line with them ticked and their group shown.
    void renewOneLine() {
        const QList<Device> three = phones(SupplierLine::huaweiyun, 3, u"2005"_s);
        QCOMPARE(three.size(), 3);
        b().devices().setDevicesExpireOrAuthedNum(3, 0, {{u"huaweiyun"_s, three}});
        DeviceExpireConfirmationDialog* card = warn();
        QVERIFY(card);
        tap(card->button());
        QTRY_COMPARE(page(), HomePage::purchase);
        QTRY_COMPARE(b().container->get<DevicePurchaseNotifier>().state().pageIndex, 2);
        QTRY_COMPARE(b().state().supplierCode, SupplierLine::huaweiyun);
        QTRY_COMPARE(idsOf(trade().selectedDevices), idsOf(three));
        QCOMPARE(trade().activeGroupId, u"2005"_s);
    }

    // Expiring phones on two lines: the renewal page opens with the selection as it was.
    void renewTwoLines() {
        QList<Device> mixed = phones(SupplierLine::huaweiyun, 2, {});
        const QList<Device> other = phones(SupplierLine::baiduyun, 1, {});
        b().devices().setDevicesExpireOrAuthedNum(3, 0, {{u"baiduyun"_s, other}, {u"huaweiyun"_s, mixed}});
        DeviceExpireConfirmationDialog* card = warn();
        QVERIFY(card);
        tap(card->button());
        QTRY_COMPARE(b().container->get<DevicePurchaseNotifier>().state().pageIndex, 2);
        QCOMPARE(page(), HomePage::purchase);
        QCOMPARE(b().state().supplierCode, SupplierLine::baiduyun);
        QVERIFY(trade().selectedDevices.isEmpty());
    }

    void overExpired_data() {
        QTest::addColumn<int>("authType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("page");
        QTest::newRow("granted phone")
            << 2 << u"授权到期，无法继续使用！"_s << u"确认"_s << int(HomePage::devices);
        QTest::newRow("own phone") << 0 << u"无法继续使用，去购买云手机吧！"_s << u"去购买"_s
                                   << int(HomePage::purchase);
    }
    // An expired phone: a granted one can only be acknowledged, an own one leads to the purchase page.
    void overExpired() {
        QFETCH(int, authType);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(int, page);
        Device device = b().cachedOn(SupplierLine::baiduyun).first();
        device.authType = authType;
        DeviceOverExpireConfirmationDialog::open(*b().container, device);
        QTRY_COMPARE(test_support::visible<DeviceOverExpireConfirmationDialog>(*b().window).size(), 1);
        auto* dialog = test_support::visible<DeviceOverExpireConfirmationDialog>(*b().window).first();
        auto* box = qobject_cast<LumoDialogBox*>(dialog->parentWidget());
        QVERIFY(box);
        QCOMPARE(box->shownTitle(), u"云手机已到期"_s);
        QCOMPARE(box->size(), QSize(380, 200));
        QCOMPARE(dialog->findChild<QLabel*>(u"overExpireText"_s)->text(), text);
        QCOMPARE(dialog->button()->text(), button);
        tap(dialog->button());
        QTRY_VERIFY(test_support::visible<DeviceOverExpireConfirmationDialog>(*b().window).isEmpty());
        QCOMPARE(int(this->page()), page);
        if (authType != 2) QTRY_COMPARE(b().container->get<DevicePurchaseNotifier>().state().pageIndex, 0);
    }
};

QTEST_MAIN(ExpiryDialogsTest)
#include "expiry_dialogs_test.moc"
