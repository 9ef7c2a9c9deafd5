#include "commons/methods.h"
#include "commons/timings.h"
#include "provider/device_purchase_notifier.h"
#include "screen/commons/tab_buttons.h"
#include "screen/purchase/purchase_screen.h"
#include "support/test_client_device_state.h"

#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

const std::string kPurchasePath = "/api/goods/v3/goods/allInfoCategoryPCV2";
const std::string kBulkPurchasePath = "/api/discounts/queryDiscountsListV2";
const std::string kRenewPath = "/api/goods/v3/goods/allInfoCategoryPC";
const std::string kBulkRenewPath = "/api/discounts/queryDiscountsList";

}  // namespace

// The shop tab over the service stand-in: its column of sub-page tabs and the sub-page view that the
// purchase holder drives.
class ShopPageTest : public QObject {
    Q_OBJECT

    DeviceState b_;
    std::unique_ptr<ScopedTimings<methods::PageControllerTimings>> fast_;
    QPointer<PurchaseScreen> screen_;

    DevicePurchaseNotifier& holder() { return b_.container->get<DevicePurchaseNotifier>(); }
    std::size_t requests(const std::string& path) { return b_.server.recorder().count(path); }

    // The shop shown in the window, its first catalogue loaded and forgotten.
    void showShop() {
        screen_ = new PurchaseScreen(*b_.container, b_.window.get());
        if (!b_.window->layout()) b_.window->setLayout(new QVBoxLayout);
        b_.window->layout()->setContentsMargins(0, 0, 0, 0);
        b_.window->layout()->addWidget(screen_);
        screen_->show();
        QTRY_COMPARE(requests(kPurchasePath), std::size_t(1));
        QTRY_VERIFY(!b_.loadingShown());
        b_.server.recorder().clear();
    }
    void showsSubPage(int index) {
        QTRY_COMPARE(screen_->subPages()->currentIndex(), index);
        QCOMPARE(holder().state().pageIndex, index);
        QCOMPARE(screen_->tabs()->selectedIndex(), index);
        QCOMPARE(screen_->subPages()->currentWidget()->objectName(),
                 DevicePurchaseNotifier::shopPages()[index].key);
    }

  private Q_SLOTS:
    void init() {
        b_.setUp();
        fast_ = std::make_unique<ScopedTimings<methods::PageControllerTimings>>(
            methods::PageControllerTimings{1, 60000});
    }
    void cleanup() {
        delete screen_;
        fast_.reset();
        b_.tearDown();
    }

    // Each tab of the column shows its sub-page after loading what that sub-page sells.
    void tabsSwitchSubPages_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("loaded");
        QTest::newRow("bulk purchase") << 1 << QStringList{QString::fromStdString(kBulkPurchasePath)};
        QTest::newRow("renewal") << 2
                                 << QStringList{QString::fromStdString(kRenewPath),
                                                QString::fromStdString(kBulkRenewPath)};
        QTest::newRow("exchange codes") << 3 << QStringList{};
    }
    void tabsSwitchSubPages() {
        QFETCH(int, tab);
        QFETCH(QStringList, loaded);
        showShop();
        QCOMPARE(screen_->tabs()->tabs().size(), 4);
        QVERIFY(test_support::clickWhereShown(screen_->tabs()->tabs()[tab]));
        showsSubPage(tab);
        QTRY_VERIFY(!b_.loadingShown());
        QStringList requested;
        for (const auto& request : b_.server.recorder().requests())
            if (request.path.rfind("/api/goods/", 0) == 0 || request.path.rfind("/api/discounts/", 0) == 0)
                requested << QString::fromStdString(request.path);
        QCOMPARE(requested, loaded);
        QCOMPARE(screen_->tabs()->tabs()[tab]->textColor(), QColor(Qt::white));
        QCOMPARE(screen_->tabs()->tabs()[0]->textColor(), QColor(Qt::black));
    }

    // Other pages switch by index or key; indexes are clamped, an unknown key keeps the sub-page but
    // still reloads it.
    void switchFromOutside_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QVariant>("target");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("reloaded");
        QTest::newRow("7") << 0 << QVariant(7) << 3 << QString();
        QTest::newRow("-1") << 2 << QVariant(-1) << 0 << QString::fromStdString(kPurchasePath);
        QTest::newRow("unknown key") << 1 << QVariant(u"shop"_s) << 1
                                     << QString::fromStdString(kBulkPurchasePath);
        QTest::newRow("key") << 0 << QVariant(u"renew"_s) << 2 << QString::fromStdString(kRenewPath);
    }
    void switchFromOutside() {
        QFETCH(int, start);
        QFETCH(QVariant, target);
        QFETCH(int, shown);
        QFETCH(QString, reloaded);
        showShop();
        test_support::runTask(holder().switchActivePage(start));
        showsSubPage(start);
        b_.server.recorder().clear();
        if (target.typeId() == QMetaType::Int)
            test_support::runTask(holder().switchActivePage(target.toInt()));
        else
            test_support::runTask(holder().switchActivePage(target.toString()));
        showsSubPage(shown);
        if (!reloaded.isEmpty()) QCOMPARE(requests(reloaded.toStdString()), std::size_t(1));
    }

    // A tap on the tab already selected loads its catalogue again and stays.
    void tapOnSelectedTabReloads() {
        showShop();
        holder().setSpuIndex(1);
        QVERIFY(test_support::clickWhereShown(screen_->tabs()->tabs()[0]));
        QTRY_COMPARE(requests(kPurchasePath), std::size_t(1));
        QTRY_VERIFY(!b_.loadingShown());
        showsSubPage(0);
        QCOMPARE(holder().state().spuIndex, 0);
    }

    // The first frame loads the sub-page's catalogue, unless the shop is gone from the screen by then.
    void firstFrameLoad() {
        screen_ = new PurchaseScreen(*b_.container, b_.window.get());
        screen_->show();
        screen_->hide();
        QCoreApplication::processEvents();
        QCOMPARE(requests(kPurchasePath), std::size_t(0));
        delete screen_;
        showShop();  // waits for the one load of a shop that stays shown
        QVERIFY(holder().state().goods);
    }

    // The shop reopens on the sub-page chosen while it was torn down.
    void reopensOnTheLastSubPage() {
        showShop();
        test_support::runTask(holder().switchActivePage(u"exchange"_s));
        delete screen_;
        screen_ = new PurchaseScreen(*b_.container, b_.window.get());
        b_.window->layout()->addWidget(screen_);
        screen_->show();
        showsSubPage(3);
    }
};

QTEST_MAIN(ShopPageTest)
#include "shop_page_test.moc"
