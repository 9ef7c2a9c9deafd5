#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_page_controller.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_upgrade_notifier.h"
#include "provider/home_page_notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "screen/activity/banner_routes.h"
#include "screen/device_operation/upgrade/device_upgrade_select_dialog.h"
#include "support/test_client_device_state.h"

#include <QPointer>
#include <QStackedWidget>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

const std::string kCataloguePath = "/api/goods/v3/goods/allInfoCategoryPCV2";
const QString kLoading = u"loading 同步商品信息..."_s;

// Runs `task` to its end without waiting for it; `done` says when it is over.
QCoro::Task<> flagged(QCoro::Task<> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

}  // namespace

// The shop's sub-page switch and the purchase catalogue load, against the service stand-in.
class ShopSubPagesTest : public QObject {
    Q_OBJECT

    DeviceState b_;
    std::unique_ptr<ScopedTimings<methods::PageControllerTimings>> fast_;

    DevicePurchaseNotifier& holder() { return b_.container->get<DevicePurchaseNotifier>(); }
    std::size_t loads() { return b_.server.recorder().count(kCataloguePath); }
    // A view with the four sub-pages, attached to the holder's controller.
    std::unique_ptr<QStackedWidget> attachedView() {
        auto view = std::make_unique<QStackedWidget>(b_.window.get());
        for (int i = 0; i < 4; ++i) view->addWidget(new QWidget);
        holder().pageController()->attach(view.get());
        return view;
    }
    void load() {
        test_support::runTask(holder().syncGoodsInfo());
        QVERIFY(holder().state().sku());
        b_.server.recorder().clear();
        b_.shown.clear();
    }

  private Q_SLOTS:
    void init() {
        b_.setUp();
        fast_ = std::make_unique<ScopedTimings<methods::PageControllerTimings>>(
            methods::PageControllerTimings{1, 60000});
    }
    void cleanup() {
        fast_.reset();
        b_.tearDown();
    }

    // Callers that ask while a load runs wait for that one: one request, one overlay.
    void concurrentLoadsShareOne() {
        b_.server.script(kCataloguePath, ScriptedAnswer::delayed(std::chrono::milliseconds(100)));
        test_support::runTask([](DevicePurchaseNotifier& h) -> QCoro::Task<> {
            auto first = h.syncGoodsInfo();
            auto second = h.syncGoodsInfo();
            co_await std::move(second);
            co_await std::move(first);
        }(holder()));
        QCOMPARE(loads(), std::size_t(1));
        QCOMPARE(b_.shown.count(kLoading), 1);
        QTRY_VERIFY(!b_.loadingShown());
        QVERIFY(holder().state().sku());
        // The next call loads again.
        test_support::runTask(holder().syncGoodsInfo());
        QCOMPARE(loads(), std::size_t(2));
    }

    // A refused or unreadable catalogue is told, and the one held stays with its selection.
    void failedLoads_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("toast");  // what the toast starts with
        QTest::newRow("refused with a message")
            << QByteArray(R"({"code":500,"msg":"维护中","data":null})") << u"同步商品信息失败：维护中"_s;
        QTest::newRow("refused without one")
            << QByteArray(R"({"code":500,"msg":"","data":null})") << u"同步商品信息失败"_s;
        QTest::newRow("wrong shape") << QByteArray(R"({"code":200,"data":[{"spus":5}]})")
                                     << u"同步商品信息失败: "_s;
    }
    void failedLoads() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        load();
        holder().setSkuIndex(2);
        const DevicePurchaseState before = holder().state();
        b_.server.script(kCataloguePath, ScriptedAnswer::json(Json::parse(answer.toStdString())));
        test_support::runTask(holder().syncGoodsInfo());
        QTRY_VERIFY(!b_.loadingShown());
        QVERIFY(holder().state() == before);
        QCOMPARE(b_.shown.count(kLoading), 1);
        const QStringList toasts = b_.shown.filter(u"toast "_s);
        QCOMPARE(toasts.size(), 1);
        QVERIFY2(toasts.first().startsWith(u"toast "_s + toast), qPrintable(toasts.first()));
        if (!toast.endsWith(u": "_s)) QCOMPARE(toasts.first(), u"toast "_s + toast);
    }

    // An accepted answer without data keeps the catalogue and the selection, and chooses the coupon again
    // as any other copy does: a coupon the user picked gives way to the best one.
    void acceptedWithoutDataChoosesTheCouponAgain() {
        test_support::runTask(b_.container->get<ScheduledTaskNotifier>().runCoupon());
        load();
        const std::optional<QString> best = holder().state().collectId;
        QVERIFY(best && !best->isEmpty());
        std::optional<QString> picked;
        for (const CouponInfo& coupon : holder().state().coupons())
            if (coupon.collectId != best) picked = coupon.collectId;
        QVERIFY(picked);
        holder().setCouponId(*picked);
        QCOMPARE(holder().state().collectId, picked);
        const DevicePurchaseState before = holder().state();

        b_.server.script(kCataloguePath, ScriptedAnswer::json(Json{{"code", 200}, {"msg", "ok"}}));
        test_support::runTask(holder().syncGoodsInfo());
        QCOMPARE(loads(), std::size_t(1));
        QVERIFY(holder().state().goods == before.goods);
        QCOMPARE(holder().state().skuIndex, before.skuIndex);
        QCOMPARE(holder().state().collectId, best);
        QVERIFY(b_.shown.filter(u"toast "_s).isEmpty());
    }

    void switchPages_data() {
        QTest::addColumn<QVariant>("page");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("catalogueLoads");
        QTest::newRow("7 clamps to the last") << QVariant(7) << 0 << 3 << 0;
        QTest::newRow("-1 clamps to the first") << QVariant(-1) << 3 << 0 << 1;
        QTest::newRow("by key") << QVariant(u"exchange"_s) << 0 << 3 << 0;
        QTest::newRow("unknown key reloads and stays") << QVariant(u"shop"_s) << 0 << 0 << 1;
        QTest::newRow("the shown page again") << QVariant(0) << 0 << 0 << 1;
    }
    void switchPages() {
        QFETCH(QVariant, page);
        QFETCH(int, from);
        QFETCH(int, shown);
        QFETCH(int, catalogueLoads);
        auto view = attachedView();
        test_support::runTask(holder().switchActivePage(from));
        b_.server.recorder().clear();
        if (page.typeId() == QMetaType::Int)
            test_support::runTask(holder().switchActivePage(page.toInt()));
        else
            test_support::runTask(holder().switchActivePage(page.toString()));
        QCOMPARE(holder().state().pageIndex, shown);
        QCOMPARE(view->currentIndex(), shown);
        QCOMPARE(loads(), std::size_t(catalogueLoads));
    }

    // A switch asked for before the shop was ever shown sets the state at once and shows the page
    // when the view attaches; a failed load still switches.
    void switchBeforeAnyView() {
        b_.server.script(kCataloguePath, ScriptedAnswer::envelope(500, "维护中"));
        auto done = std::make_shared<bool>(false);
        HiDefend::spawn(flagged(holder().switchActivePage(u"exchange"_s), done));
        QTRY_COMPARE(holder().state().pageIndex, 3);
        QVERIFY(!*done);
        auto view = attachedView();
        QTRY_VERIFY(*done);
        QCOMPARE(view->currentIndex(), 3);

        HiDefend::spawn(
            flagged(holder().switchActivePage(u"purchase"_s), done = std::make_shared<bool>(false)));
        QTRY_VERIFY(*done);
        QCOMPARE(view->currentIndex(), 0);
        QVERIFY(b_.shown.contains(u"toast 同步商品信息失败：维护中"_s));
    }

    // Disposing the holder ends a switch that waits for its view.
    void disposeEndsTheWait() {
        auto done = std::make_shared<bool>(false);
        HiDefend::spawn(flagged(holder().switchActivePage(3), done));
        QTRY_COMPARE(holder().state().pageIndex, 3);
        QVERIFY(!*done);
        holder().dispose();
        QTRY_VERIFY(*done);
        QVERIFY(holder().isDisposed());
        QVERIFY(!holder().pageController());
    }

    // A banner of activity type 2 opens the purchase page on its SKU, counted as the page shows the
    // SKUs (the demo banner's SKU follows a hidden one); a SKU the page does not show leaves the first.
    void bannerPreselects_data() {
        QTest::addColumn<QString>("skuId");
        QTest::addColumn<QString>("selected");
        QTest::newRow("after a hidden SKU") << ""
                                            << "1782000000001077";
        QTest::newRow("hidden SKU") << "1782000000001075"
                                    << "";
        QTest::newRow("unknown SKU") << "nope"
                                     << "";
    }
    void bannerPreselects() {
        QFETCH(QString, skuId);
        QFETCH(QString, selected);
        test_support::runTask(b_.container->get<ScheduledTaskNotifier>().runActivity());
        const auto banners = b_.container->get<ScheduledTaskNotifier>().state().bannerData;
        QCOMPARE(banners.size(), 4);
        BannerInfo banner = banners.last();
        QCOMPARE(banner.activityTypeId, 2);
        QVERIFY(banner.routeStr.isEmpty() && banner.activityCode.isEmpty());
        if (!skuId.isEmpty()) banner.skuId = skuId;
        auto view = attachedView();
        holder().setPayTypeCode(1);  // somewhere else first
        test_support::runTask(banner_routes::openBanner(*b_.container, banner));
        QCOMPARE(b_.container->get<HomePageNotifier>().state().activePage, HomePage::purchase);
        QCOMPARE(loads(), std::size_t(1));
        const DevicePurchaseState& s = holder().state();
        QCOMPARE(s.pageIndex, 0);
        QCOMPARE(view->currentIndex(), 0);
        if (selected.isEmpty()) {
            QCOMPARE(AncestorKeys({s.goodIndex, s.spuIndex, s.categoryId, s.skuIndex}),
                     AncestorKeys({0, 0, s.categories().entries().first().first, 0}));
        } else {
            QCOMPARE(*s.sku()->id, selected);
            QCOMPARE(*s.good()->supplierCode, u"huaweiyun"_s);
        }
    }

    // The demo catalogue's corners: an all-hidden model and a series without models.
    void demoCatalogueCorners() {
        load();
        holder().setGoodIndex(1);
        QCOMPARE(holder().state().categories().size(), 1);
        holder().setGoodIndex(3);
        holder().setSpuIndex(2);
        QCOMPARE(holder().state().spuIndex, 2);
        QVERIFY(!holder().state().sku());
        QCOMPARE(holder().state().purchaseNumber, 0);
    }

    // The coupon list of the stand-in reads as coupon records, id lists as sent.
    void couponListReads() {
        const auto answer = test_support::runTask(device_module::getCouponList());
        QVERIFY(answer.isCompleted());
        const QList<CouponInfo> coupons = CouponInfo::listFromJson(*answer.data->data);
        QCOMPARE(coupons.size(), 7);
        QCOMPARE(coupons[0].skuIds, QStringList{u"0"_s});
        QCOMPARE(coupons[1].categoryIds, QStringList{QString()});
        QVERIFY(coupons[4].spuIds.isEmpty());
    }

    // The upgrade's first step loads the catalogue through the purchase holder, once; a second opening
    // finds it there.
    void upgradeStepLoadsThroughTheHolder() {
        auto* dialog = new DeviceUpgradeSelectDialog(*b_.container, b_.window.get());
        dialog->QWidget::show();
        QTRY_VERIFY(!b_.container->get<DeviceUpgradeNotifier>().state().goods.isEmpty());
        QTRY_VERIFY(!b_.loadingShown());
        QCOMPARE(loads(), std::size_t(1));
        QCOMPARE(b_.shown.count(kLoading), 1);
        QVERIFY(holder().state().good());
        delete dialog;
        auto* again = new DeviceUpgradeSelectDialog(*b_.container, b_.window.get());
        again->QWidget::show();
        QTRY_VERIFY(again->entryRow(0));
        QCOMPARE(loads(), std::size_t(1));
        delete again;
    }

    // A pick in the upgrade survives purchase-state changes other than a new catalogue.
    void upgradeKeepsItsChoiceThroughCouponPolls() {
        load();
        auto& upgrade = b_.container->get<DeviceUpgradeNotifier>();
        upgrade.setGoodIndex(0);
        holder().refresh();
        holder().setPurchaseNumber(3);
        QCOMPARE(upgrade.state().goodIndex, 0);
        test_support::runTask(holder().syncGoodsInfo());
        QCOMPARE(upgrade.state().goodIndex, 0);  // the same catalogue again
        b_.server.state().withArea("goods", [](Json& goods) { goods.erase(goods.begin()); });
        test_support::runTask(holder().syncGoodsInfo());
        QCOMPARE(upgrade.state().goodIndex, -1);
    }
};

QTEST_MAIN(ShopSubPagesTest)
#include "shop_sub_pages_test.moc"
