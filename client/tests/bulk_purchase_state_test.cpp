/*
 * Tests the bulk-purchase state: how a catalogue of lines, series, models, offers and quantity
 * steps turns into a selected step, a quantity and the amounts derived from them, which coupons a
 * step admits, and when the notifier holding the state publishes. Each state starts as the empty
 * state of a fresh container and is changed through copyWith, which re-resolves the selection;
 * writing a field directly does not. The container builds a coupon source wherever its
 * scheduled-task notifier is asked for, so a test can hand coupons to the state. Amounts are
 * compared as money strings with two decimals.
 */
#include "provider/device_bulk_purchase_notifier.h"

#include "commons/state/state_container.h"
#include "support/shop_fixtures.h"
#include "support/test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace shop_fixtures;
using Changes = DeviceBulkPurchaseState::Changes;

namespace {

// One line, one series, one model with offer k1 (25 a phone) in steps of 1 to 9 at 22 (day coupons
// allowed) and 10 to 49 at 20 (day and discount coupons allowed), and k2 (30 a phone) whose only step
// has no bounds.
QList<GoodsInfoResponseData> catalogue() {
    SkuList k1 = sku(u"k1"_s, "25");
    BulkLadder few = ladder(u"L1"_s, 1, 3, 9, 4, "22");
    // The coupon flags are set after ladder() builds each step, so only the second step admits
    // discount coupons.
    few.isAddTicket = 1;
    BulkLadder many = ladder(u"L2"_s, 10, 3, 49, 4, "20");
    many.isAddTicket = 1;
    many.isDiscountTicket = 1;
    k1.ladderVOList = QList<BulkLadder>{few, many};
    SkuList k2 = sku(u"k2"_s, "30");
    // Every bound of this step is left empty; only its price is set.
    k2.ladderVOList =
        QList<BulkLadder>{ladder(u"open"_s, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "28")};
    // One line holding one series holding one model with both offers, so goodIndex 0 is the only
    // valid line.
    return {line(u"L"_s, {spu(u"S"_s, QList<Categories>{category(u"m"_s, {k1, k2})})})};
}

}  // namespace

// The bulk-purchase selection: which step prices the quantity, and which coupons a step admits.
class BulkPurchaseStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StateContainer> container_;
    // Set by the override's factory when the container first builds the scheduled-task notifier;
    // init forces that build, so the coupon tests can use it directly.
    CouponSource* coupons_ = nullptr;

    DeviceBulkPurchaseState loaded(QList<GoodsInfoResponseData> goods = catalogue()) {
        // copyWith with the goods is what selects the first model, offer and step checked in
        // newCatalogueStartsOnItsFirstStep.
        return emptyState<DeviceBulkPurchaseState>(container_.get())
            .copyWith(with(&Changes::goods, std::move(goods)));
    }

  private Q_SLOTS:
    void init() {
        container_ = std::make_unique<StateContainer>();
        // Registered before the first get, so the container builds a CouponSource in place of the
        // scheduled-task notifier and the pointer is kept for the coupon tests.
        container_->addOverride<ScheduledTaskNotifier>([this](StateContainer& c) {
            coupons_ = new CouponSource(c);
            return coupons_;
        });
        container_->get<ScheduledTaskNotifier>();
    }
    // A new container for each test keeps coupons and notifier state from carrying over between
    // tests.
    void cleanup() { container_.reset(); }

    void newCatalogueStartsOnItsFirstStep() {
        const DeviceBulkPurchaseState s = loaded();
        QCOMPARE(s.category()->first, u"m"_s);
        QCOMPARE(s.sku()->id, u"k1"_s);
        QCOMPARE(s.ladderId, u"L1"_s);
        QCOMPARE(s.purchaseNumber, 1);
        // One phone at the first step's price: 1 × 22 = 22.
        QCOMPARE(s.couponEligibleAmount(), yuan("22"));
    }

    void stepAndQuantity_data() {
        QTest::addColumn<QString>("change");  // "number N", "ladder ID" or "sku N"
        QTest::addColumn<QString>("ladderId");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("eligible");
        // 15 falls in the 10 to 49 step, so 15 × 20 = 300.00.
        QTest::newRow("15 phones: the second step's price") << "number 15"
                                                            << "L2" << 15 << "300.00";
        // 60 lies past every step, so the step id is empty and the offer's own price applies: 60 ×
        // 25 = 1500.00.
        QTest::newRow("60 phones: no step, the offer's price") << "number 60"
                                                               << "" << 60 << "1500.00";
        // Choosing a step moves the quantity to its lower bound: 10 × 20 = 200.00.
        QTest::newRow("the second step: its first quantity") << "ladder L2"
                                                             << "L2" << 10 << "200.00";
        // An id that matches no step clears the step and keeps the quantity of 1, priced at the
        // offer's 25.
        QTest::newRow("an unknown step keeps the quantity") << "ladder L9"
                                                            << "" << 1 << "25.00";
        // Switching to offer k2 selects its only step, whose missing lower bound gives 0 phones
        // and so 0.00.
        QTest::newRow("an offer whose step defaults to 0") << "sku 1"
                                                           << "open" << 0 << "0.00";
    }
    void stepAndQuantity() {
        QFETCH(QString, change);
        QFETCH(QString, ladderId);
        QFETCH(int, number);
        QFETCH(QString, eligible);
        // The word after the space is the value; the first word picks which Changes field it
        // fills.
        const QString value = change.section(u' ', 1);
        Changes c;
        if (change.startsWith(u"number"))
            c.purchaseNumber = value.toInt();
        else if (change.startsWith(u"ladder"))
            c.ladderId = value;
        else
            c.skuIndex = value.toInt();
        const DeviceBulkPurchaseState s = loaded().copyWith(c);
        QCOMPARE(s.ladderId, ladderId);
        QCOMPARE(s.purchaseNumber, number);
        QCOMPARE(s.couponEligibleAmount().toString(), eligible);
    }

    void firstStepDefaultingToZeroGivesNoPhones() {
        SkuList only = sku(u"k"_s, "10");
        // This step starts at 50 but ends at 10, so no quantity fits inside it; the state still
        // selects it and sets 0 phones.
        only.ladderVOList = QList<BulkLadder>{ladder(u"empty"_s, 50, 3, 10, 4, "9")};
        const DeviceBulkPurchaseState s =
            loaded({line(u"L"_s, {spu(u"S"_s, QList<Categories>{category(u"m"_s, {only})})})});
        QCOMPARE(s.ladderId, u"empty"_s);
        QCOMPARE(s.purchaseNumber, 0);
    }

    void supplierBeyondTheCatalogueSelectsNothing() {
        // Index 3 is past the single line in the catalogue, yet the index itself is kept as given.
        const DeviceBulkPurchaseState s = loaded().copyWith(with(&Changes::goodIndex, 3));
        QCOMPARE(s.goodIndex, 3);
        QVERIFY(!s.good() && !s.spu() && !s.category() && !s.sku() && !s.ladder());
        QCOMPARE(s.ladderId, QString());
        QCOMPARE(s.purchaseNumber, 0);
        // Every amount the state derives falls to zero when nothing is selected.
        for (const Money amount : {s.couponEligibleAmount(), s.deviceBaseAmount(), s.totalAmount(),
                                   s.payableAmount(), s.discountAmount(), s.reductionAmount()})
            QCOMPARE(amount.toString(), u"0.00"_s);
    }

    // Day and discount coupons follow the step's flags; amount-off coupons need no step.
    void couponsByStep_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("first step: days, not discounts") << 5 << QStringList{u"days"_s, u"off"_s};
        QTest::newRow("second step: both") << 15 << QStringList{u"days"_s, u"discount"_s, u"off"_s};
        QTest::newRow("no step: amount off only") << 60 << QStringList{u"off"_s};
    }
    void couponsByStep() {
        QFETCH(int, number);
        QFETCH(QStringList, offered);
        // Four coupons are given; the one built with the extra argument 1 appears in none of the
        // expected lists.
        coupons_->give({coupon(u"days"_s, 1, 3), coupon(u"discount"_s, 2, 90), coupon(u"off"_s, 3, 5),
                        coupon(u"renewal only"_s, 3, 9, 1)});
        const DeviceBulkPurchaseState s = loaded().copyWith(with(&Changes::purchaseNumber, number));
        QStringList ids;
        for (const CouponInfo& c : s.coupons()) ids << *c.collectId;
        QCOMPARE(ids, offered);
        // The state's chosen coupon is the first one it offers, in the order the coupons were
        // given.
        QCOMPARE(s.collectId, offered.first());
    }

    // The derived model is the one the state names, never a fall-back.
    void unknownModelIsNone() {
        DeviceBulkPurchaseState s = loaded();
        // Writing the field directly skips copyWith, so nothing re-resolves it and the derived
        // model and offer come back null.
        s.categoryId = u"gone"_s;
        QVERIFY(!s.category());
        QVERIFY(!s.sku());
        // An empty Changes still runs copyWith, which replaces the unknown model id with the
        // catalogue's first model.
        QCOMPARE(s.copyWith(Changes()).category()->first, u"m"_s);
    }

    void settersPublishOnlyChanges() {
        auto& holder = container_->get<DeviceBulkPurchaseNotifier>();
        int published = 0;
        connect(&holder, &NotifierBase::changed, this, [&] { ++published; });
        // Setting the value the state already holds publishes nothing.
        holder.setPayTypeCode(2);
        QCOMPARE(published, 0);
        holder.setPayTypeCode(1);
        QCOMPARE(holder.state().payTypeCode, 1);
        holder.setLadder(BulkLadder());
        // The count reaches 1 only after both setPayTypeCode(1) and setLadder with an empty step,
        // so together those two calls publish once.
        QCOMPARE(published, 1);
        // refresh publishes even though no setter changed anything.
        holder.refresh();
        QCOMPARE(published, 2);
    }
};

QTEST_MAIN(BulkPurchaseStateTest)
#include "bulk_purchase_state_test.moc"
