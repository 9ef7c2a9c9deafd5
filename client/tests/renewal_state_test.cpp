/*
 * Checks the trade holder's device selection and the single and bulk renewal states derived from
 * it, using a fresh StateContainer per test. The container's factories are overridden so coupons
 * come from a CouponSource the test fills, and both renewal holders are CatalogueSource wrappers
 * whose catalogue is set directly rather than loaded. Tests give coupons and catalogues first,
 * then choose phones through selectDevices. They then compare the selection, the publications of
 * the trade, renewal and bulk holders and the offer, step, coupon and amounts the states compute.
 * Notices are read back from the visible notify widgets of a dialog host.
 */
#include "provider/device_bulk_renew_notifier.h"
#include "provider/device_renew_notifier.h"
#include "provider/device_trade_notifier.h"

#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "commons/widgets/lumo_page_controller.h"
#include "support/shop_fixtures.h"
#include "support/test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace shop_fixtures;
using test_support::runTask;

namespace {

// A phone with no model has categoryId nullopt; authType defaults to 0.
Device phone(const QString& id, std::optional<QString> model, qint64 authType = 0) {
    return Device{.id = id, .authType = authType, .categoryId = model};
}

// A phone without an id is listed as an empty string.
QStringList idsOf(const QList<Device>& devices) {
    QStringList ids;
    for (const Device& d : devices) ids << d.id.value_or(QString());
    return ids;
}

// An offer of model `m` at `lowPrice`, listed at `basePrice`, with the given steps.
SkuList offer(const QString& id, const char* lowPrice, const char* basePrice, QList<BulkLadder> steps = {}) {
    // The steps replace ladderVOList only when some are given, otherwise sku's own value stays.
    SkuList s = sku(id, lowPrice);
    s.basePrice = yuan(basePrice);
    if (!steps.isEmpty()) s.ladderVOList = steps;
    return s;
}

QList<GoodsInfoResponseData> catalogueOf(QList<SkuList> offers) {
    // One line L holding one series S with the single model m, so every offer belongs to model m,
    // the model prepare chooses phones of.
    return {line(u"L"_s, {spu(u"S"_s, QList<Categories>{category(u"m"_s, std::move(offers))})})};
}

// A holder whose catalogue arrives as a load would leave it.
template <class Holder>
class CatalogueSource : public Holder {
  public:
    using Holder::Holder;
    void arrive(QList<GoodsInfoResponseData> goods) {
        // this-> is needed because Holder is a dependent base; only goods changes, and it goes
        // through setState as a load's result would.
        this->setState(this->state().copyWith(with(&Holder::State::Changes::goods, std::move(goods))));
    }
};

}  // namespace

// The renewal selection and the two renewal states that follow it: their offer, step, coupon and amounts.
class RenewalStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StateContainer> container_;
    // Set by the factories in init when the container first builds each holder.
    CouponSource* coupons_ = nullptr;
    CatalogueSource<DeviceRenewNotifier>* renewSource_ = nullptr;
    CatalogueSource<DeviceBulkRenewNotifier>* bulkSource_ = nullptr;
    test_support::DialogHost host_;
    // Toasts and notices stay up for 60 s, so notices() still finds them when a test checks;
    // opening and fading take no time.
    ScopedTimings<LumoDialogTimings> dialogTimings_{
        LumoDialogTimings{.toastMs = 60000, .noticeMs = 60000, .dialogOpenMs = 0, .fadeMs = 0}};

    DeviceTradeNotifier& trade() { return container_->get<DeviceTradeNotifier>(); }
    DeviceRenewNotifier& renew() { return container_->get<DeviceRenewNotifier>(); }
    DeviceBulkRenewNotifier& bulk() { return container_->get<DeviceBulkRenewNotifier>(); }

    // The holders' catalogues as a load would give them, then `count` phones of model m chosen.
    void prepare(QList<SkuList> single, QList<SkuList> bulkOffers, int count) {
        // Catalogues come first so the selection's refresh settles against them; phones get ids
        // "1" to count.
        setCatalogues(std::move(single), std::move(bulkOffers));
        QList<Device> phones;
        for (int i = 0; i < count; ++i) phones << phone(QString::number(i + 1), u"m"_s);
        runTask(trade().selectDevices(phones, true));
    }
    void setCatalogues(QList<SkuList> single, QList<SkuList> bulkOffers) {
        renewSource_->arrive(catalogueOf(std::move(single)));
        bulkSource_->arrive(catalogueOf(std::move(bulkOffers)));
    }
    QStringList notices() {
        QStringList texts;
        // Only notify widgets visible on the host count.
        for (auto* notice : test_support::visible<LumoNotifyWidget>(*host_)) texts << notice->text();
        return texts;
    }

  private Q_SLOTS:
    void init() {
        host_ = test_support::dialogHost({800, 600});
        container_ = std::make_unique<StateContainer>();
        // The override must be in place before the first get, which builds the CouponSource at
        // once so coupons_ is set.
        container_->addOverride<ScheduledTaskNotifier>([this](StateContainer& c) {
            coupons_ = new CouponSource(c);
            return coupons_;
        });
        container_->get<ScheduledTaskNotifier>();
        container_->addOverride<DeviceRenewNotifier>([this](StateContainer& c) {
            renewSource_ = new CatalogueSource<DeviceRenewNotifier>(c);
            return renewSource_;
        });
        container_->addOverride<DeviceBulkRenewNotifier>([this](StateContainer& c) {
            bulkSource_ = new CatalogueSource<DeviceBulkRenewNotifier>(c);
            return bulkSource_;
        });
        // Built now, so renewSource_ and bulkSource_ are set before any test uses them.
        renew();
        bulk();
    }
    void cleanup() {
        // The container goes before the dialog host.
        container_.reset();
        host_.reset();
    }

    // Each phone as "id:model" ("id:" without a model, "id:model:2" granted by another account).
    void selection_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("then");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QStringList>("chosen");
        // Each of the trade, renewal and bulk holders must publish exactly this many times during
        // the second call.
        QTest::addColumn<int>("published");  // by the selection after the first call
        // Rows: a phone of another model than the first chosen is dropped; a first phone without a
        // model lets any model in; a repeat, a phone with authType 2 or removing an unchosen phone
        // changes nothing and publishes nothing.
        QTest::newRow("models A, B, A") << QStringList{} << QStringList{u"1:A"_s, u"2:B"_s, u"3:A"_s} << true
                                        << QStringList{u"1"_s, u"3"_s} << 1;
        QTest::newRow("first phone without a model admits any")
            << QStringList{u"1:"_s} << QStringList{u"2:A"_s, u"3:B"_s} << true
            << QStringList{u"1"_s, u"2"_s, u"3"_s} << 1;
        QTest::newRow("an already chosen phone")
            << QStringList{u"1:A"_s} << QStringList{u"1:A"_s} << true << QStringList{u"1"_s} << 0;
        QTest::newRow("a phone granted by another account")
            << QStringList{u"1:A"_s} << QStringList{u"2:A:2"_s} << true << QStringList{u"1"_s} << 0;
        QTest::newRow("removing an unchosen phone")
            << QStringList{u"1:A"_s} << QStringList{u"2:A"_s} << false << QStringList{u"1"_s} << 0;
        QTest::newRow("removing a chosen phone")
            << QStringList{u"1:A"_s, u"2:A"_s} << QStringList{u"1:A"_s} << false << QStringList{u"2"_s} << 1;
    }
    void selection() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, then);
        QFETCH(bool, select);
        QFETCH(QStringList, chosen);
        QFETCH(int, published);
        const auto phones = [](const QStringList& entries) {
            QList<Device> out;
            for (const QString& entry : entries) {
                // "2:A:2" gives id 2, model A, authType 2; "1:" has an empty model, so nullopt; a
                // missing third section parses as 0.
                const QString model = entry.section(u':', 1, 1);
                out << phone(entry.section(u':', 0, 0), model.isEmpty() ? std::nullopt : std::optional(model),
                             entry.section(u':', 2, 2).toLongLong());
            }
            return out;
        };
        runTask(trade().selectDevices(phones(first), true));
        // Counters are connected after the first call, so only the second call is counted.
        int tradePublished = 0, renewPublished = 0, bulkPublished = 0;
        connect(&trade(), &NotifierBase::changed, this, [&] { ++tradePublished; });
        connect(&renew(), &NotifierBase::changed, this, [&] { ++renewPublished; });
        connect(&bulk(), &NotifierBase::changed, this, [&] { ++bulkPublished; });
        runTask(trade().selectDevices(phones(then), select));
        QCOMPARE(idsOf(trade().state().selectedDevices), chosen);
        QCOMPARE(tradePublished, published);
        QCOMPARE(renewPublished, published);
        QCOMPARE(bulkPublished, published);
    }

    void clearingTheSelectionKeepsTheGroup() {
        runTask(trade().selectDevices({phone(u"1"_s, u"A"_s)}, true));
        trade().switchActivePage(u"g7"_s);
        const auto before = trade().state().pageController;
        int refreshed = 0;
        connect(&renew(), &NotifierBase::changed, this, [&] { ++refreshed; });
        // Clears the phones but keeps the group, replaces the page controller with one on page 0,
        // and the renewal holder does not publish.
        trade().initDevicesSelector();
        QVERIFY(trade().state().selectedDevices.isEmpty());
        QCOMPARE(trade().state().activeGroupId, u"g7"_s);
        QVERIFY(trade().state().pageController != before);
        QCOMPARE(trade().state().pageController->page(), 0);
        QCOMPARE(refreshed, 0);
    }

    void singleRenewalAmounts_data() {
        QTest::addColumn<int>("phones");
        QTest::addColumn<QStringList>("amounts");  // base, eligible, waiver, discount, payable, reduction
        // Offer at 25, listed at 30; two phones give 60 and 50 with a waiver of 10, and no coupon
        // since the single renewal takes one only for one phone.
        QTest::newRow("two phones: no coupon")
            << 2 << QStringList{u"60.00"_s, u"50.00"_s, u"10.00"_s, u"0.00"_s, u"50.00"_s, u"10.00"_s};
        // One phone: 30 listed, 25 eligible, waiver 5, 20% of 25 is 5 off, payable 20, and the
        // reduction is waiver plus discount, 10.
        QTest::newRow("one phone with 20% off")
            << 1 << QStringList{u"30.00"_s, u"25.00"_s, u"5.00"_s, u"5.00"_s, u"20.00"_s, u"10.00"_s};
    }
    void singleRenewalAmounts() {
        QFETCH(int, phones);
        QFETCH(QStringList, amounts);
        coupons_->give({coupon(u"c80"_s, 2, 80, 1)});
        prepare({offer(u"k"_s, "25", "30")}, {}, phones);
        const DeviceRenewState& s = renew().state();
        QCOMPARE((QStringList{s.deviceBaseAmount().toString(), s.couponEligibleAmount().toString(),
                              s.waiverAmount().toString(), s.discountAmount().toString(),
                              s.payableAmount().toString(), s.reductionAmount().toString()}),
                 amounts);
    }

    void bulkRenewalAmounts_data() {
        QTest::addColumn<int>("phones");
        QTest::addColumn<bool>("useStep");
        QTest::addColumn<QStringList>("amounts");  // eligible, discount, payable
        // Five phones at the step's 20 give 100, which meets the coupon's threshold, so 10 off
        // leaves 90.
        QTest::newRow("five phones reach the threshold")
            << 5 << true << QStringList{u"100.00"_s, u"10.00"_s, u"90.00"_s};
        // Four phones at 20 give 80, below the threshold, so no discount applies.
        QTest::newRow("four phones do not") << 4 << true << QStringList{u"80.00"_s, u"0.00"_s, u"80.00"_s};
        // Without a step the offer's 25 applies: four phones give 100, 10 off, 90 payable.
        QTest::newRow("no step: the offer's price")
            << 4 << false << QStringList{u"100.00"_s, u"10.00"_s, u"90.00"_s};
    }
    void bulkRenewalAmounts() {
        QFETCH(int, phones);
        QFETCH(bool, useStep);
        QFETCH(QStringList, amounts);
        coupons_->give({coupon(u"off10"_s, 3, 10, 1, 100)});
        const BulkLadder step = ladder(u"L"_s, 1, 3, 9, 4, "20");
        prepare({}, {offer(u"b"_s, "25", "30", useStep ? QList<BulkLadder>{step} : QList<BulkLadder>{})},
                phones);
        // Choosing the bulk offer turns bulk mode on, which the check below requires.
        bulk().setSkuIndex(0);
        const DeviceBulkRenewState& s = bulk().state();
        QVERIFY(s.useBulk);
        QCOMPARE((QStringList{s.couponEligibleAmount().toString(), s.discountAmount().toString(),
                              s.payableAmount().toString()}),
                 amounts);
    }

    // The single renewal takes a coupon for one phone only; the bulk renewal for any number.
    void twoPhonesHaveNoSingleCoupon() {
        coupons_->give({coupon(u"off5"_s, 3, 5, 3)});
        prepare({offer(u"k"_s, "25", "30")}, {offer(u"b"_s, "25", "30", {ladder(u"L"_s, 1, 3, 9, 4, "20")})},
                2);
        bulk().setSkuIndex(0);
        // With two phones only the bulk state holds the coupon; removing phone 2 leaves one, and
        // the single renewal then takes it.
        QVERIFY(!renew().state().coupon());
        QCOMPARE(bulk().state().coupon()->collectId, u"off5"_s);
        runTask(trade().selectDevices({phone(u"2"_s, u"m"_s)}, false));
        QCOMPARE(renew().state().coupon()->collectId, u"off5"_s);
    }

    // Offers A (1 to 9, 10 to 49) and B (1 to 100); B was chosen before.
    void bulkRefresh_data() {
        QTest::addColumn<int>("phones");
        QTest::addColumn<int>("skuIndex");
        QTest::addColumn<QString>("ladderId");
        // 15 phones fall in A's 10 to 49 step; 50 fit only B; 500 fit nothing, so index 1 stays
        // and no step is set.
        QTest::newRow("15 phones: A's second step") << 15 << 0 << u"A2"_s;
        QTest::newRow("50 phones: B") << 50 << 1 << u"B1"_s;
        QTest::newRow("500 phones: nothing holds them") << 500 << 1 << QString();
    }
    void bulkRefresh() {
        QFETCH(int, phones);
        QFETCH(int, skuIndex);
        QFETCH(QString, ladderId);
        prepare({},
                {offer(u"A"_s, "25", "30",
                       {ladder(u"A1"_s, 1, 3, 9, 4, "22"), ladder(u"A2"_s, 10, 3, 49, 4, "20")}),
                 offer(u"B"_s, "25", "30", {ladder(u"B1"_s, 1, 3, 100, 4, "21")})},
                0);
        // B is chosen while no phones are, so the refresh after choosing starts from B.
        bulk().setSkuIndex(1);
        QList<Device> chosen;
        for (int i = 0; i < phones; ++i) chosen << phone(QString::number(i + 1), u"m"_s);
        runTask(trade().selectDevices(chosen, true));
        const DeviceBulkRenewState& s = bulk().state();
        QCOMPARE(s.skuIndex, skuIndex);
        QCOMPARE(s.ladderId, ladderId);
        // In every row the refresh leaves bulk mode off with no offer chosen.
        QVERIFY(!s.useBulk);
        QVERIFY(!s.sku());
    }

    // Choosing a single offer leaves bulk mode even when its index does not change.
    void singleOfferLeavesBulkMode() {
        prepare({offer(u"k"_s, "25", "30")}, {offer(u"b"_s, "25", "30", {ladder(u"L"_s, 1, 3, 9, 4, "20")})},
                1);
        bulk().setSkuIndex(0);
        QVERIFY(bulk().state().useBulk);
        // The index is already 0, so setting it again does not change it.
        QCOMPARE(renew().state().skuIndex, 0);
        renew().setSkuIndex(0);
        // Even so, bulk mode is switched off.
        QVERIFY(!bulk().state().useBulk);
    }

    void stepOutsideTheNumberIsRefused_data() {
        QTest::addColumn<int>("phones");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("3 phones, step for 10 to 50") << 3 << QStringList{u"所选云机数量不在该范围内"_s};
        QTest::newRow("12 phones, step for 10 to 50") << 12 << QStringList{};
    }
    void stepOutsideTheNumberIsRefused() {
        QFETCH(int, phones);
        QFETCH(QStringList, shown);
        const BulkLadder tenToFifty = ladder(u"L2"_s, 10, 3, 50, 4, "20");
        prepare({}, {offer(u"b"_s, "25", "30", {ladder(u"L1"_s, 1, 3, 100, 4, "22"), tenToFifty})}, phones);
        bulk().setSkuIndex(0);
        // With 3 or 12 phones the first step L1 (1 to 100) is chosen on picking the offer.
        QCOMPARE(bulk().state().ladderId, u"L1"_s);
        bulk().setLadder(tenToFifty);
        // 3 phones lie outside 10 to 50, so a notice refuses the step; 12 lie inside and no notice
        // shows.
        QCOMPARE(notices(), shown);
        // In range the copy keeps the first step that holds the number.
        QCOMPARE(bulk().state().ladderId, u"L1"_s);
    }

    // The first load settles the offer and the coupon against the catalogue it brings.
    void newCatalogueSettlesAgainstItself() {
        // Coupons are in place before any catalogue, so the first catalogue load is what settles
        // them.
        coupons_->give({coupon(u"small"_s, 3, 1, 1), coupon(u"large"_s, 3, 5, 1)});
        runTask(trade().selectDevices({phone(u"1"_s, u"m"_s)}, true));
        // Before a catalogue the collect id is an empty string, not nullopt.
        QCOMPARE(renew().state().collectId, std::optional<QString>(QString()));
        setCatalogues({offer(u"k"_s, "25", "30")},
                      {offer(u"b"_s, "25", "30", {ladder(u"L"_s, 1, 3, 9, 4, "20")})});
        // Once the catalogues arrive, the larger coupon is taken for both states and the bulk
        // state gets step L.
        QCOMPARE(renew().state().collectId, u"large"_s);
        QCOMPARE(renew().state().coupon()->collectId, u"large"_s);
        QCOMPARE(bulk().state().ladderId, u"L"_s);
        QCOMPARE(bulk().state().collectId, u"large"_s);
    }

    void modelWithoutRenewalOffers() {
        SkuList hidden = offer(u"k"_s, "25", "30");
        // With renewalDisplay 1 the only offer is hidden, so the model lists nothing and the
        // payable amount is zero.
        hidden.renewalDisplay = 1;
        prepare({hidden}, {}, 1);
        QVERIFY(renew().state().categories().isEmpty());
        QVERIFY(!renew().state().category());
        QCOMPARE(renew().state().payableAmount(), Money());
    }

    // A model listed again under a later series replaces the earlier one where it stood.
    void laterModelReplacesEarlier() {
        GoodsInfoResponseData two =
            line(u"L"_s, {spu(u"S1"_s, QList<Categories>{category(u"m"_s, {sku(u"early"_s, "1")}),
                                                         category(u"n"_s, {sku(u"n1"_s, "1")})}),
                          spu(u"S2"_s, QList<Categories>{category(u"m"_s, {sku(u"late"_s, "2")})})});
        // A standalone state built from the container and given the two-series catalogue directly;
        // its categories and offer are read after a phone of model m is chosen.
        DeviceRenewState s = emptyState<DeviceRenewState>(container_.get());
        s.goods = QList<GoodsInfoResponseData>{two};
        runTask(trade().selectDevices({phone(u"1"_s, u"m"_s)}, true));
        QStringList keys;
        for (const auto& entry : s.categories()) keys << entry.first;
        // m keeps its first position, before n, even though S2 lists it again.
        QCOMPARE(keys, (QStringList{u"m"_s, u"n"_s}));
        // Yet the offer comes from the later listing.
        QCOMPARE(s.sku()->id, u"late"_s);
    }
};

// The moc include is needed because the test class is declared in this file.
QTEST_MAIN(RenewalStateTest)
#include "renewal_state_test.moc"
