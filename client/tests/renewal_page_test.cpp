#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_page_controller.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_bulk_renew_notifier.h"
#include "provider/device_cache.h"
#include "provider/device_pay_type_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_renew_notifier.h"
#include "provider/device_trade_notifier.h"
#include "provider/frame_plugs.h"
#include "screen/commons/linear_gradient_button.h"
#include "screen/payment/payment_group_list.h"
#include "screen/payment/payment_renew.h"
#include "screen/payment/renew_palette.h"
#include "screen/shop_kit/coupon_select_list.h"
#include "screen/shop_kit/pay_type_list.h"
#include "screen/shop_kit/select_sku_list.h"
#include "screen/user/real_name_auth_dialog.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::runTask;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PaymentDevicesItem::TimeLeft)
Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {

const std::string kRenewalPath = "/api/v2/order/submitRenewal";
const std::string kServicePayPath = "/api/paymentMethod/getOrderStr";
const QString kZebra = u"1781000000001182"_s;  // in both renewal catalogues
const QString kOther = u"1781000000001209"_s;  // another zebra model
const QString kRetired = u"999"_s;             // in no catalogue

QString at(qint64 seconds) {
    return QDateTime::currentDateTime().addSecs(seconds).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

Json phone(const char* id, const char* group, const QString& model, qint64 secondsLeft, int sort,
           int authType = 0, const char* name = nullptr) {
    return Json{{"id", id},
                {"groupId", group},
                {"categoryId", model.toStdString()},
                {"endTime", at(secondsLeft).toStdString()},
                {"authType", authType},
                {"isAuthorizedOperate", 1},
                {"sort", sort},
                {"name", name ? Json(name) : Json()}};
}

// Groups in their cache order: a named and tagged one with phones of two models, an empty-tagged one of
// two models, one of granted phones only, and an empty unnamed one.
Json groupsFixture() {
    return Json::array({Json{{"id", "1"}, {"name", "工作室*VIP"}, {"sort", 1}},
                        Json{{"id", "2"}, {"name", "A*"}, {"sort", 2}},
                        Json{{"id", "3"}, {"name", "A"}, {"sort", 3}},
                        Json{{"id", "4"}, {"name", nullptr}, {"sort", 4}},
                        Json{{"id", "5"}, {"name", "旧机型"}, {"sort", 5}}});
}

Json phonesFixture() {
    const qint64 day = 86400;
    return Json::array(
        {phone("11", "1", kZebra, 6 * day + 23 * 3600, 1, 0, "云机-1"),
         phone("12", "1", kZebra, 7 * day + 120, 2, 0, "云机-2"),
         phone("13", "1", kZebra, 59, 3, 0, "云机-3"), phone("14", "1", kZebra, -3600, 4),
         phone("15", "1", kOther, 30 * day, 5, 0, "云机-5"), phone("21", "2", kZebra, 29 * day, 1, 0, "甲"),
         phone("22", "2", kOther, 30 * day, 2, 0, "乙"), phone("31", "3", kZebra, 30 * day, 1, 2, "授权-1"),
         phone("32", "3", kZebra, 30 * day, 2, 2, "授权-2"), phone("41", "5", kRetired, 30 * day, 1),
         phone("42", "5", kRetired, 30 * day, 2)});
}

}  // namespace

// The renewal page on the shop's renewal tab, driven as a user does: phones ticked in the picker over the
// real device cache, offers from the service stand-in's catalogues, and the renewal order sent to it.
class RenewalPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    PaymentRenew* page_ = nullptr;
    Registration payCodePlug_;
    QList<std::pair<PayCodeKind, Money>> payCodes_;

    DeviceState& b() { return *bench_; }
    DeviceTradeNotifier& trade() { return b().container->get<DeviceTradeNotifier>(); }
    QStringList selectedIds() {
        QStringList ids;
        for (const Device& d : trade().state().selectedDevices) ids << d.id.value_or(QString());
        return ids;
    }
    QList<Device> cached(const QStringList& ids) {
        QList<Device> out;
        for (const QString& id : ids) out << *b().cached(id);
        return out;
    }
    void store(const Json& groups, const Json& phones) {
        const auto fetch = [](Json list) {
            return [list]() -> QCoro::Task<FetchedList> { co_return FetchedList{true, list}; };
        };
        const DeviceSyncResult result =
            runTask(DeviceCache::unowned().syncDevicesData({}, fetch(groups), fetch(phones)));
        QVERIFY(result.fetched);
    }
    // The page opened with its catalogues loaded and the picker on its groups.
    void openPage() {
        // The shop's sub-page view is not built here: the tab is only chosen.
        spawn(b().window.get(), b().container->get<DevicePurchaseNotifier>().switchActivePage(2));
        QTRY_COMPARE(b().container->get<DevicePurchaseNotifier>().state().pageIndex, 2);
        page_ = new PaymentRenew(*b().container, b().window.get());
        page_->setGeometry(b().window->rect());
        page_->show();
        QTRY_VERIFY(page_->isSettled());
        QVERIFY(b().container->get<DeviceRenewNotifier>().state().goods.has_value());
        QVERIFY(b().container->get<DeviceBulkRenewNotifier>().state().goods.has_value());
        QTRY_VERIFY(page_->groupList()->isLoaded());
        QTRY_VERIFY(!b().loadingShown());
    }
    void choose(const QStringList& ids) { runTask(trade().selectDevices(cached(ids), true)); }
    int groupRow(const QString& id) {
        auto* model = page_->groupList()->model();
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->row(i).info.group.id == id) return i;
        return -1;
    }
    int phoneRow(const QString& id) {
        const QList<Device> phones = page_->deviceList()->phones();
        for (int i = 0; i < phones.size(); ++i)
            if (phones.at(i).id == id) return i;
        return -1;
    }
    PickBox groupBox(int row) {
        const auto& r = page_->groupList()->model()->row(row);
        return PaymentGroupItem::boxOf(r.phones, trade().state().selectedDevices);
    }
    void clickGroupBox(int row) {
        QListView* view = page_->groupList()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, page_->groupList()->boxRect(row).center());
    }
    // Changes every offer of the chosen phones' model in the service's catalogue.
    void changeOffers(const std::function<void(Json&)>& change) {
        b().server.state().withArea("goods", [&](Json& goods) {
            for (Json& line : goods)
                for (Json& spu : line["spus"])
                    for (Json& category : spu["categories"])
                        if (category.value("id", Json()) == kZebra.toStdString())
                            for (Json& sku : category["skuList"]) change(sku);
        });
    }
    LumoTextButton* dialogButton(const QString& text) {
        for (LumoTextButton* button : test_support::visible<LumoTextButton>(*b().window))
            if (button->text() == text) return button;
        return nullptr;
    }
    // Unfolds the bulk offers and takes the first one, as the user does.
    void takeFirstBulkOffer() {
        QVERIFY(test_support::clickWhereShown(page_->bulkToggle()));
        QTRY_COMPARE(page_->bulkPanel()->height(), 168);
        auto* bulkList = page_->bulkPanel()->findChild<SelectSkuList*>();
        QTRY_VERIFY(!bulkList->cards().isEmpty());
        QVERIFY(test_support::clickWhereShown(bulkList->cards().first()));
        QTRY_VERIFY(b().container->get<DeviceBulkRenewNotifier>().state().useBulk);
    }
    void submitAndConfirm() {
        QVERIFY(test_support::clickWhereShown(page_->submitButton()));
        QTRY_VERIFY(dialogButton(u"确定"_s));
        QVERIFY(test_support::clickWhereShown(dialogButton(u"确定"_s)));
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        b().window->resize(1400, 860);
        store(groupsFixture(), phonesFixture());
        payCodes_.clear();
        payCodePlug_ = b().container->get<FramePlugs>().openPayCode.plug(
            [this](PayCodeKind kind, OrderStrResponse, Money amount, qint64) {
                payCodes_ << std::pair{kind, amount};
            });
    }
    void cleanup() {
        payCodePlug_.reset();
        delete page_;
        page_ = nullptr;
        b().tearDown();
    }

    void groupNames_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("tag");
        QTest::newRow("name and tag") << u"工作室*VIP"_s << u"工作室"_s << std::optional<QString>(u"VIP"_s);
        QTest::newRow("empty tag") << u"A*"_s << u"A"_s << std::optional<QString>(QString());
        QTest::newRow("no tag") << u"A"_s << u"A"_s << std::optional<QString>();
        QTest::newRow("rest ignored") << u"a*b*c"_s << u"a"_s << std::optional<QString>(u"b"_s);
        QTest::newRow("no name") << QString() << u"未命名分组"_s << std::optional<QString>();
    }
    void groupNames() {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, tag);
        const auto split =
            PaymentGroupItem::splitName(stored.isNull() ? std::nullopt : std::optional<QString>(stored));
        QCOMPARE(split.name, name);
        QCOMPARE(split.tag, tag);
    }

    void timeLeft_data() {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<int>("authType");
        QTest::addColumn<qint64>("right");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        const qint64 day = 86400;
        const QColor red = renew_palette::timeRed;
        QTest::newRow("6 d 23 h") << 6 * day + 23 * 3600 << 0 << 1LL << u"剩余6天"_s << red;
        QTest::newRow("7 d") << 7 * day << 0 << 1LL << u"剩余7天"_s << renew_palette::timeGreen;
        QTest::newRow("5 h") << qint64(5 * 3600 + 59) << 0 << 1LL << u"剩余5小时"_s << red;
        QTest::newRow("3 min") << qint64(3 * 60 + 59) << 0 << 1LL << u"剩余3分钟"_s << red;
        QTest::newRow("59 s") << 59LL << 0 << 1LL << QString() << red;
        QTest::newRow("expired") << -3 * day << 0 << 1LL << QString() << red;
        QTest::newRow("granted, view") << 30 * day << 2 << 0LL << u"可查看"_s << renew_palette::granted;
        QTest::newRow("granted, control") << 30 * day << 2 << 1LL << u"可控制"_s << renew_palette::granted;
        QTest::newRow("granted, other") << 30 * day << 2 << 5LL << QString() << renew_palette::granted;
    }
    void timeLeft() {
        QFETCH(qint64, secondsLeft);
        QFETCH(int, authType);
        QFETCH(qint64, right);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
        const Device d{.isAuthorizedOperate = right,
                       .endTime = now.addSecs(secondsLeft).toString(u"yyyy-MM-dd HH:mm:ss"_s),
                       .authType = authType};
        const auto left = PaymentDevicesItem::timeLeftOf(d, now);
        QCOMPARE(left.text, text);
        QCOMPARE(left.color, color);
        // A phone without an end time shows nothing.
        QCOMPARE(PaymentDevicesItem::timeLeftOf(Device{.authType = 0}, now).text, QString());
    }

    // The group boxes follow the selection rules: a granted group stays empty, a group of two models
    // takes only the first phone's model and shows partly ticked; the next tap clears it.
    void groupBoxes() {
        openPage();
        auto* model = page_->groupList()->model();
        QCOMPARE(model->rowCount(), 5);
        const int granted = groupRow(u"3"_s), twoModels = groupRow(u"2"_s), empty = groupRow(u"4"_s);
        QCOMPARE(model->row(empty).info.deviceCount, 0);

        clickGroupBox(granted);
        QTRY_COMPARE(groupBox(granted), PickBox::empty);
        QVERIFY(selectedIds().isEmpty());

        clickGroupBox(twoModels);
        QTRY_COMPARE(selectedIds(), QStringList{u"21"_s});
        QCOMPARE(groupBox(twoModels), PickBox::mixed);
        QCOMPARE(page_->picker()->currentIndex(), 0);  // the box does not open the group

        clickGroupBox(twoModels);
        QTRY_VERIFY(selectedIds().isEmpty());
        QCOMPARE(groupBox(twoModels), PickBox::empty);

        // An empty group does not open; a group with phones does.
        QListView* view = page_->groupList()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(model->index(empty)).center());
        QCOMPARE(trade().state().activeGroupId, QString());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(model->index(groupRow(u"1"_s))).center());
        QTRY_COMPARE(page_->picker()->currentIndex(), 1);
        QCOMPARE(trade().state().activeGroupId, u"1"_s);
        QTRY_VERIFY(!trade().state().pageController->isAnimating());
        test_support::keepPicture(*b().window, u"renewal_group_phones.png"_s);
    }

    // In a group's phone list, ticking a phone of one model greys out the other model until the selection
    // is cleared; "返回分组" goes back to the groups.
    void phoneRows() {
        openPage();
        test_support::keepPicture(*b().window, u"renewal_groups.png"_s);
        trade().switchActivePage(u"1"_s);
        PaymentDeviceList* list = page_->deviceList();
        QTRY_COMPARE(list->phones().size(), 5);
        QTRY_COMPARE(page_->picker()->currentIndex(), 1);
        QTRY_VERIFY(!trade().state().pageController->isAnimating());
        const auto controlOf = [&](int row) {
            return PaymentDevicesItem::controlOf(list->phones().at(row), trade().state().selectedDevices);
        };
        const int own = phoneRow(u"12"_s), other = phoneRow(u"15"_s);
        QCOMPARE(controlOf(other), PaymentDevicesItem::Control::checkBox);
        QCOMPARE(PaymentDevicesItem::nameOf(list->phones().at(phoneRow(u"14"_s))), u"VeverAveror"_s);

        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->controlRect(own).center());
        QTRY_COMPARE(selectedIds(), QStringList{u"12"_s});
        QCOMPARE(controlOf(other), PaymentDevicesItem::Control::blocked);
        // A tap on the other model's row is refused.
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {},
                          list->view()->visualRect(list->view()->model()->index(other, 0)).center());
        QCoreApplication::processEvents();
        QCOMPARE(selectedIds(), QStringList{u"12"_s});

        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->controlRect(own).center());
        QTRY_VERIFY(selectedIds().isEmpty());
        QCOMPARE(controlOf(other), PaymentDevicesItem::Control::checkBox);

        QVERIFY(test_support::clickWhereShown(list->backLink()));
        QTRY_COMPARE(page_->picker()->currentIndex(), 0);
        QCOMPARE(trade().state().activeGroupId, QString());
    }

    // Phones chosen for renewal from the device page before the page first opens stay chosen, with their
    // group shown; without them the page opens on an empty selection.
    void openedPreselected() {
        trade();  // the holder that takes the preselection exists from the start of the shell
        runTask(b().container->get<FramePlugs>().chooseRenewalDevices(cached({u"11"_s, u"12"_s}), u"1"_s));
        openPage();
        QCOMPARE(selectedIds(), (QStringList{u"11"_s, u"12"_s}));
        QTRY_COMPARE(page_->picker()->currentIndex(), 1);
        QTRY_VERIFY(page_->details()->isVisible());
        QCOMPARE(page_->quantity()->text(), u"2"_s);
    }

    // Without phones, or with phones of a model the catalogue does not renew, only the hint shows and
    // the order cannot be submitted.
    void nothingToOrder_data() {
        QTest::addColumn<QStringList>("phones");
        QTest::newRow("no phone") << QStringList();
        QTest::newRow("model not offered") << QStringList{u"41"_s, u"42"_s};
    }
    void nothingToOrder() {
        QFETCH(QStringList, phones);
        openPage();
        if (!phones.isEmpty()) choose(phones);
        QTRY_COMPARE(page_->quantity()->text(), QString::number(phones.size()));
        QVERIFY(page_->hint()->isVisible());
        QVERIFY(!page_->details()->isVisible());
        QVERIFY(!page_->submitButton()->isEnabled());
    }

    // The coupon line shows for one phone and for bulk renewals, not for a single renewal of several.
    void couponLine() {
        openPage();
        choose({u"11"_s, u"12"_s});
        QTRY_VERIFY(page_->details()->isVisible());
        QVERIFY(page_->payTypes()->isVisible());
        QVERIFY(!page_->coupons()->isVisible());
        QVERIFY(page_->detailLines().contains(u"优惠券 减￥0.00"_s));
        runTask(trade().selectDevices(cached({u"12"_s}), false));
        QTRY_VERIFY(page_->coupons()->isVisible());
    }

    // The gift of extra days per phone is told in single mode only.
    void giftText_data() {
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<bool>("bulk");
        QTest::addColumn<QString>("text");
        QTest::newRow("2 phones") << QStringList{u"11"_s, u"12"_s} << false << u"满3台赠送7天/台"_s;
        QTest::newRow("3 phones") << QStringList{u"11"_s, u"12"_s, u"13"_s} << false
                                  << u"满3台赠送7天/台 | 已赠送7天/台"_s;
        QTest::newRow("bulk") << QStringList{u"11"_s, u"12"_s, u"13"_s} << true << QString();
    }
    void giftText() {
        QFETCH(QStringList, phones);
        QFETCH(bool, bulk);
        QFETCH(QString, text);
        changeOffers([](Json& sku) {
            sku["skuDateVo"] =
                Json{{"giftType", 2}, {"buyNumberUnits", 3}, {"minutes", 7}, {"activityId", "77"}};
        });
        openPage();
        choose(phones);
        QTRY_VERIFY(page_->details()->isVisible());
        if (bulk) {
            takeFirstBulkOffer();
            QTRY_COMPARE(page_->bulkPanel()->height(), page_->bulkPanelTarget());
            QVERIFY(page_->bulkPanelTarget() == 276 || page_->bulkPanelTarget() == 418);
        }
        QTRY_COMPARE(page_->gift()->text(), text);
        QCOMPARE(page_->gift()->isVisible(), !text.isEmpty());
        if (bulk) {
            QVERIFY(test_support::clickWhereShown(page_->summary()));
            QTRY_VERIFY(page_->isDetailOpen());
            test_support::keepPicture(*b().window, u"renewal_bulk_detail.png"_s);
        }
    }

    // Bulk mode whose steps do not hold the number of phones cannot be submitted.
    void bulkWithoutStep() {
        changeOffers([](Json& sku) {
            if (!sku["ladderVOList"].is_array()) return;
            for (Json& ladder : sku["ladderVOList"]) {
                ladder["ladderStartNumber"] = 10;
                ladder["ladderStartNumberSymbol"] = 3;
                ladder["ladderEndNumber"] = nullptr;
                ladder["ladderEndNumberSymbol"] = nullptr;
            }
        });
        openPage();
        choose({u"11"_s, u"12"_s});
        QTRY_VERIFY(page_->submitButton()->isEnabled());
        runTask([](DeviceBulkRenewNotifier& bulk) -> QCoro::Task<> {
            bulk.setSkuIndex(0);
            co_return;
        }(b().container->get<DeviceBulkRenewNotifier>()));
        QTRY_VERIFY(b().container->get<DeviceBulkRenewNotifier>().state().useBulk);
        QVERIFY(!b().container->get<DeviceBulkRenewNotifier>().state().ladder());
        QTRY_VERIFY(!page_->submitButton()->isEnabled());
    }

    // Prices below zero from the service give a negative amount to pay, which is never ordered, in single
    // and in bulk renewal.
    void negativePriceCannotBeOrdered_data() {
        QTest::addColumn<bool>("bulk");
        QTest::newRow("single") << false;
        QTest::newRow("bulk") << true;
    }
    void negativePriceCannotBeOrdered() {
        QFETCH(bool, bulk);
        changeOffers([](Json& sku) {
            sku["lowPrice"] = -8;
            if (!sku["ladderVOList"].is_array()) return;
            for (Json& ladder : sku["ladderVOList"]) ladder["discountsPrice"] = -7;
        });
        openPage();
        choose({u"11"_s, u"12"_s});
        QTRY_VERIFY(page_->details()->isVisible());
        if (bulk) {
            takeFirstBulkOffer();
            QTRY_VERIFY(b().container->get<DeviceBulkRenewNotifier>().state().ladder());
        }
        QTRY_COMPARE(page_->detailLines().last(), bulk ? u"应付金额 ￥-14.00"_s : u"应付金额 ￥-16.00"_s);
        QVERIFY(!page_->submitButton()->isEnabled());
        b().server.recorder().clear();
        QVERIFY(test_support::clickWhereShown(page_->submitButton()));
        QCoreApplication::processEvents();
        QVERIFY(!dialogButton(u"确定"_s));
        QCOMPARE(b().server.recorder().count(kRenewalPath), std::size_t(0));
    }

    // The amount bubble opened and closed over the page: the SKU row on screen is then as the page's first
    // paint drew it, with no trace of the bubble or its dimmed backdrop between the cards.
    void skuRowRepaintedAfterTheBubble() {
        openPage();
        choose({u"11"_s, u"12"_s});
        QTRY_VERIFY(page_->details()->isVisible());
        QTRY_VERIFY(page_->skuList()->cards().size() >= 2);
        QWidget& window = *b().window;
        const auto onScreen = [&window, row = page_->skuList()] {
            QCoreApplication::processEvents();
            const QRect area(row->mapTo(&window, QPoint(0, 0)), row->size());
            return window.screen()
                ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
                .toImage();
        };
        // The row as drawn once nothing more changes on it.
        QImage fresh;
        QTRY_VERIFY([&] {
            const QImage now = onScreen();
            return std::exchange(fresh, now) == now;
        }());
        QVERIFY(test_support::clickWhereShown(page_->summary()));
        QTRY_VERIFY(page_->isDetailOpen());
        QVERIFY(onScreen() != fresh);
        QVERIFY(test_support::clickWhereShown(page_->detailBubble()));
        QTRY_VERIFY(!page_->isDetailOpen());
        QTRY_COMPARE(onScreen(), fresh);
    }

    // The order as the service receives it: keys in order, phones in the order they were ticked; then the
    // pay-code page of a renewal and an empty selection.
    void orderSent() {
        openPage();
        choose({u"12"_s, u"11"_s});
        QTRY_VERIFY(page_->submitButton()->isEnabled());
        QVERIFY(test_support::clickWhereShown(page_->summary()));
        QTRY_VERIFY(page_->isDetailOpen());
        test_support::keepPicture(*b().window, u"renewal_single_detail.png"_s);
        QCOMPARE(page_->detailBubble()->height(), 166);
        QVERIFY(test_support::clickWhereShown(page_->detailBubble()));
        QTRY_VERIFY(!page_->isDetailOpen());

        const Money payable = page_->order().payableAmount;
        const SkuList sku = *page_->order().sku;
        b().server.recorder().clear();
        submitAndConfirm();
        QTRY_VERIFY2(payCodes_.size() == 1, qPrintable(b().shown.join(u", "_s)));
        QCOMPARE(payCodes_.first().first, PayCodeKind::renewal);
        QCOMPARE(payCodes_.first().second, payable);
        const auto sent = b().server.recorder().requests(kRenewalPath);
        QCOMPARE(sent.size(), std::size_t(1));
        const Json activity = sku.skuDateVo && sku.skuDateVo->activityId
                                  ? Json(sku.skuDateVo->activityId->toStdString())
                                  : Json();
        const Json expected{{"skuId", sku.id->toStdString()},
                            {"expirationReminderId", nullptr},
                            {"activityId", activity},
                            {"collectId", nullptr},
                            {"ladderId", nullptr},
                            {"userProductIds", {"12", "11"}},
                            {"renewalSeconds", nullptr},
                            {"isBuyAccelerator", 0}};
        QCOMPARE(QString::fromStdString(sent.front().json->dump()), QString::fromStdString(expected.dump()));
        QTRY_VERIFY(selectedIds().isEmpty());
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(page_->hint()->isVisible());
    }

    // A free accelerator adds no line to the details, but still asks for the real name and is ordered.
    void freeAccelerator() {
        changeOffers([](Json& sku) {
            sku["accelerateSku"] = Json{{"id", 880009}, {"name", "加速"}, {"salePrice", 0}};
        });
        openPage();
        choose({u"11"_s});
        QTRY_VERIFY(page_->submitButton()->isEnabled());
        b().container->get<DeviceRenewNotifier>().setUseAccelerateSku(true);
        QVERIFY(test_support::clickWhereShown(page_->summary()));
        QTRY_VERIFY(page_->isDetailOpen());
        QCOMPARE(page_->detailBubble()->height(), 166);
        const QStringList lines = page_->detailLines();
        QVERIFY(std::none_of(lines.begin(), lines.end(),
                             [](const QString& l) { return l.startsWith(u"加速包"_s); }));
        QVERIFY(test_support::clickWhereShown(page_->detailBubble()));
        QTRY_VERIFY(!page_->isDetailOpen());

        b().server.recorder().clear();
        QVERIFY(test_support::clickWhereShown(page_->submitButton()));
        QTRY_VERIFY(!test_support::visible<RealNameAuthDialog>(*b().window).isEmpty());
        LumoDialog::dismiss(RealNameAuthDialog::tag, true);
        QTRY_VERIFY(dialogButton(u"确定"_s));
        QVERIFY(test_support::clickWhereShown(dialogButton(u"确定"_s)));
        QTRY_COMPARE(b().server.recorder().requests(kRenewalPath).size(), std::size_t(1));
        QCOMPARE(b().server.recorder().requests(kRenewalPath).front().json->value("isBuyAccelerator", Json()),
                 Json(1));
        QTRY_VERIFY(selectedIds().isEmpty());
        QTRY_VERIFY(!b().loadingShown());
    }

    // A refused order is told with the service's message, "：" included for an empty one; the selection
    // is emptied either way and no pay-code page opens.
    void orderRefused_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("toast");
        QTest::newRow("empty msg") << Json{{"code", 500}, {"msg", ""}} << u"获取订单失败："_s;
        QTest::newRow("no msg") << Json{{"code", 500}} << u"获取订单失败"_s;
        QTest::newRow("msg") << Json{{"code", 500}, {"msg", "库存不足"}} << u"获取订单失败：库存不足"_s;
    }
    void orderRefused() {
        QFETCH(Json, answer);
        QFETCH(QString, toast);
        openPage();
        choose({u"11"_s});
        QTRY_VERIFY(page_->submitButton()->isEnabled());
        b().server.script(kRenewalPath, ScriptedAnswer::json(answer));
        submitAndConfirm();
        QTRY_COMPARE(b().toasts(), QStringList{toast});
        QTRY_VERIFY(selectedIds().isEmpty());
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(payCodes_.isEmpty());
    }

    // With the service's pay types listed, a refused pay string reads as on the purchase pages, not as a
    // failed order; an order answer of the wrong shape is a failed order. The selection is emptied.
    void payFailures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("toast");
        QTest::newRow("pay string refused")
            << QString::fromStdString(kServicePayPath) << ScriptedAnswer::envelope(500, " 渠道维护 ")
            << u"获取支付参数失败：渠道维护"_s;
        QTest::newRow("pay string lost on the way")
            << QString::fromStdString(kServicePayPath) << ScriptedAnswer::drop() << u"获取支付参数失败"_s;
        QTest::newRow("order answer unreadable") << QString::fromStdString(kRenewalPath)
                                                 << ScriptedAnswer::json(Json{{"code", "200"}, {"msg", "ok"}})
                                                 << u"生成订单失败: 响应数据格式错误"_s;
    }
    void payFailures() {
        QFETCH(QString, path);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, toast);
        openPage();
        runTask(b().container->get<DevicePayTypeNotifier>().getPayTypeInfo());
        QVERIFY(!b().container->get<DevicePayTypeNotifier>().state().payTypes.isEmpty());
        choose({u"11"_s});
        QTRY_VERIFY(page_->submitButton()->isEnabled());
        b().server.script(path.toStdString(), answer, standin::Times::Sticky);
        submitAndConfirm();
        QTRY_COMPARE(b().toasts(), QStringList{toast});
        QTRY_VERIFY(selectedIds().isEmpty());
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(payCodes_.isEmpty());
    }

    // Leaving the page while the order is made opens no pay-code page; the selection is emptied.
    void pageLeftMidOrder() {
        openPage();
        choose({u"11"_s});
        QTRY_VERIFY(page_->submitButton()->isEnabled());
        submitAndConfirm();
        page_->hide();
        QTRY_COMPARE(b().server.recorder().requests(kRenewalPath).size(), std::size_t(1));
        QTRY_VERIFY(selectedIds().isEmpty());
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(payCodes_.isEmpty());
    }

    // "取消" sends nothing and keeps the selection.
    void cancelled() {
        openPage();
        choose({u"11"_s});
        QTRY_VERIFY(page_->submitButton()->isEnabled());
        b().server.recorder().clear();
        QVERIFY(test_support::clickWhereShown(page_->submitButton()));
        QTRY_VERIFY(dialogButton(u"取消"_s));
        QVERIFY(dialogButton(u"取消"_s)->hasFocus());
        QVERIFY(test_support::clickWhereShown(dialogButton(u"取消"_s)));
        QTRY_VERIFY(!dialogButton(u"取消"_s));
        QVERIFY(b().server.recorder().requests(kRenewalPath).empty());
        QCOMPARE(selectedIds(), QStringList{u"11"_s});
    }
};

QTEST_MAIN(RenewalPageTest)
#include "renewal_page_test.moc"
