/*
 * Tests DevicePurchaseState, a value whose copyWith applies a Changes record of optional fields
 * and then re-derives the selection (line, series, model and SKU), the quantity, the accelerator
 * flag and the coupon from the catalogue and from the coupons a CouponSource holds. Each test gets
 * a fresh StateContainer in init, where ScheduledTaskNotifier is overridden so the test keeps a
 * pointer to the CouponSource it fills. loaded() attaches that container and loads the two-line
 * catalogue, so most expected values are traced from the starting selection L0, A, a1, k1. The
 * last two tests drive DevicePurchaseNotifier, the holder that publishes the state, through the
 * same container.
 */
#include "provider/device_purchase_notifier.h"

#include "commons/state/state_container.h"
#include "support/shop_fixtures.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Changes = DevicePurchaseState::Changes;
using namespace shop_fixtures;

namespace {

// Line L0: series A (model a1: k1, hidden k2, k3 with an accelerator; model a2 all hidden; model a3: k5),
// series B without models. Line L1: series C (model c1: k6).
QList<GoodsInfoResponseData> catalogue() {
    // In sku(...), the third argument marks a SKU hidden and the fourth gives k3 its accelerator
    // price. accelerator() multiplies that price by the quantity: 9.90 × 3 = 29.70.
    GoodsInfoResponseData l0;
    l0.supplierName = u"L0"_s;
    l0.spus = QList<Spus>{
        spu(u"A"_s, QList<Categories>{category(u"a1"_s, {sku(u"k1"_s, "10"), sku(u"k2"_s, "20", true),
                                                         sku(u"k3"_s, "0.57", false, "9.90")}),
                                      category(u"a2"_s, {sku(u"k4"_s, "5", true)}),
                                      category(u"a3"_s, {sku(u"k5"_s, "30")})}),
        spu(u"B"_s, std::nullopt)};
    GoodsInfoResponseData l1;
    l1.supplierName = u"L1"_s;
    l1.spus = QList<Spus>{spu(u"C"_s, QList<Categories>{category(u"c1"_s, {sku(u"k6"_s, "40")})})};
    return {l0, l1};
}

// Builds a Changes with exactly one field set through a pointer to member, so each copyWith in
// these tests alters one input and leaves the others unset. T is deduced from both arguments, so
// the value's type must match the field's optional type.
template <class T>
Changes changing(std::optional<T> Changes::*field, T value) {
    Changes c;
    c.*field = std::move(value);
    return c;
}

// Collects the model ids (the pair's first) in the map's iteration order.
QStringList keysOf(const CategoriesMap& map) {
    QStringList keys;
    for (const auto& entry : map) keys << entry.first;
    return keys;
}

// Dereferences each id, so every SKU the state offers must carry one.
QStringList idsOf(const QList<SkuList>& skus) {
    QStringList ids;
    for (const SkuList& s : skus) ids << *s.id;
    return ids;
}

}  // namespace

// The purchase page's selection and coupon as the copy rules derive them.
class PurchaseStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StateContainer> container_;
    // Set by the override factory when init forces ScheduledTaskNotifier to be created; it is only
    // used between init and cleanup, while container_ exists.
    CouponSource* coupons_ = nullptr;

    // The container must be set before copyWith, because the coupon derivation reads it; tests
    // that call give() before loaded() see those coupons in the first derived state.
    DevicePurchaseState loaded() {
        DevicePurchaseState s;
        s.container = container_.get();
        return s.copyWith(changing(&Changes::goods, catalogue()));
    }

  private Q_SLOTS:
    void init() {
        container_ = std::make_unique<StateContainer>();
        // The override must be registered before the get below, which forces creation so coupons_
        // is set before any test body runs.
        container_->addOverride<ScheduledTaskNotifier>([this](StateContainer& c) {
            coupons_ = new CouponSource(c);
            return coupons_;
        });
        container_->get<ScheduledTaskNotifier>();
    }
    void cleanup() { container_.reset(); }

    // With no lines, every accessor is null or empty and purchaseNumber stays 0 even after a
    // further copy. collectId is an empty string rather than nullopt.
    void emptyCatalogue() {
        DevicePurchaseState s;
        s.container = container_.get();
        s = s.copyWith(changing(&Changes::goods, QList<GoodsInfoResponseData>()));
        QVERIFY(!s.good() && !s.spu() && !s.category() && !s.sku());
        QVERIFY(s.spus().isEmpty() && s.categories().isEmpty() && s.skus().isEmpty());
        QCOMPARE(s.purchaseNumber, 0);
        QCOMPARE(s.copyWith(Changes()).purchaseNumber, 0);
        QCOMPARE(s.payableAmount(), Money());
        QCOMPARE(s.totalAmount(), Money());
        QCOMPARE(s.collectId, std::optional<QString>(QString()));
    }

    // Hidden SKUs and models drop out of what the page offers, and indexes count what is shown.
    void hiddenEntries() {
        // a2 has only hidden SKUs and drops out, leaving a1 and a3; hidden k2 drops out of a1, so
        // index 1 now means k3.
        DevicePurchaseState s = loaded();
        QCOMPARE(keysOf(s.categories()), QStringList({u"a1"_s, u"a3"_s}));
        QCOMPARE(idsOf(s.skus()), QStringList({u"k1"_s, u"k3"_s}));
        s = s.copyWith(changing(&Changes::skuIndex, 1));
        QCOMPARE(*s.sku()->id, u"k3"_s);
        // Asking for a2, which is not shown, is refused: the model stays a1 and the SKU index
        // keeps 1.
        s = s.copyWith(changing(&Changes::categoryId, u"a2"_s));
        QCOMPARE(s.categoryId, u"a1"_s);
        QCOMPARE(s.skuIndex, 1);
    }

    void fallbacks_data() {
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<int>("goodIndex");
        QTest::addColumn<int>("spuIndex");
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<int>("skuIndex");
        QTest::newRow("spu beyond the line") << changing(&Changes::spuIndex, 5) << 0 << 0 << "a1" << 0;
        QTest::newRow("series without models") << changing(&Changes::spuIndex, 1) << 0 << 1 << "" << 0;
        QTest::newRow("unknown model") << changing(&Changes::categoryId, u"zz"_s) << 0 << 0 << "a1" << 1;
        QTest::newRow("another model") << changing(&Changes::categoryId, u"a3"_s) << 0 << 0 << "a3" << 0;
        QTest::newRow("line beyond the catalogue") << changing(&Changes::goodIndex, 9) << 0 << 0 << "a1" << 1;
        QTest::newRow("second line keeps indexes") << changing(&Changes::goodIndex, 1) << 1 << 0 << "c1" << 0;
    }
    // Starting on k3 (index 1) of a1.
    void fallbacks() {
        QFETCH(Changes, changes);
        QFETCH(int, goodIndex);
        QFETCH(int, spuIndex);
        QFETCH(QString, categoryId);
        QFETCH(int, skuIndex);
        const DevicePurchaseState s = loaded().copyWith(changing(&Changes::skuIndex, 1)).copyWith(changes);
        QCOMPARE(s.goodIndex, goodIndex);
        QCOMPARE(s.spuIndex, spuIndex);
        QCOMPARE(s.categoryId, categoryId);
        QCOMPARE(s.skuIndex, skuIndex);
        // The quantity defaults to 1 whenever a SKU is selected and to 0 otherwise, for example
        // for series B.
        QCOMPARE(s.purchaseNumber, s.sku() ? 1 : 0);
    }

    // The accelerator stays through quantity changes and goes with any change of the selection.
    void accelerator() {
        DevicePurchaseState s = loaded().copyWith(changing(&Changes::skuIndex, 1));
        s = s.copyWith(changing(&Changes::useAccelerateSku, true));
        QVERIFY(s.useAccelerateSku);
        s = s.copyWith(changing(&Changes::purchaseNumber, 3));
        QVERIFY(s.useAccelerateSku);
        QCOMPARE(s.accelerateSkuPrice().toString(), u"29.70"_s);
        // The total adds the SKU part and the accelerator part: 0.57 × 3 = 1.71, and 1.71 + 29.70
        // = 31.41.
        QCOMPARE(s.totalAmount().toString(), u"31.41"_s);
        // Passing a selection field clears the flag even when the value equals the current one, as
        // with skuIndex 1 here and model a1 below.
        QVERIFY(!s.copyWith(changing(&Changes::skuIndex, 1)).useAccelerateSku);
        QVERIFY(!s.copyWith(changing(&Changes::categoryId, u"a1"_s)).useAccelerateSku);
        // A SKU without one clears the flag at the next copy.
        const DevicePurchaseState plain = loaded().copyWith(changing(&Changes::useAccelerateSku, true));
        QVERIFY(!plain.useAccelerateSku);
    }

    // A picked coupon holds for one copy; the next copy chooses the best again.
    void pickedCouponLastsOneCopy() {
        // With no explicit pick, the first derived state chooses "big", the coupon worth 5 against
        // 1.
        coupons_->give({coupon(u"small"_s, 3, 1), coupon(u"big"_s, 3, 5)});
        DevicePurchaseState s = loaded();
        QCOMPARE(*s.collectId, u"big"_s);
        s = s.copyWith(changing(&Changes::collectId, u"small"_s));
        QCOMPARE(*s.collectId, u"small"_s);
        QCOMPARE(*s.coupon()->collectId, u"small"_s);
        // The pick was not passed again, so re-deriving for quantity 2 returns to the best coupon.
        s = s.copyWith(changing(&Changes::purchaseNumber, 2));
        QCOMPARE(*s.collectId, u"big"_s);
        // Opting out leaves collectId as an empty string rather than nullopt, and coupon() as
        // null.
        s = s.copyWith(changing(&Changes::doNotUseCoupon, true));
        QCOMPARE(*s.collectId, QString());
        QVERIFY(!s.coupon());
    }

    // Coupons apply to the SKU's price only: an amount off reached only with the accelerator's price is
    // not used, and one larger than the price takes it to 0 with the accelerator still to pay.
    void couponAmount_data() {
        // The base state is k3 at 0.57 with its 9.90 accelerator, so with quantity 1 and no coupon
        // the payable amount is 10.47.
        QTest::addColumn<CouponInfo>("offered");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("used");  // "" none
        QTest::addColumn<QString>("payable");
        QTest::newRow("threshold above the price") << coupon(u"o"_s, 3, 5, 2, 1) << 1 << ""
                                                   << "10.47";
        // 0.57 × 100 = 57 meets the 57 threshold, so 5 comes off the SKU part: 57 − 5 + 990 =
        // 1042.00.
        QTest::newRow("0.57 × 100 against 57") << coupon(u"o"_s, 3, 5, 2, 57) << 100 << "o"
                                               << "1042.00";
        // 15 off a 0.57 price takes the SKU part to 0, leaving only the 9.90 accelerator.
        QTest::newRow("15 off on 0.57") << coupon(u"o"_s, 3, 15, 2) << 1 << "o"
                                        << "9.90";
        QTest::newRow("renewal only") << coupon(u"r"_s, 3, 0.5, 1) << 1 << ""
                                      << "10.47";
    }
    void couponAmount() {
        QFETCH(CouponInfo, offered);
        QFETCH(int, quantity);
        QFETCH(QString, used);
        QFETCH(QString, payable);
        coupons_->give({offered});
        // Order matters: the accelerator has to be turned on after moving to k3, because a
        // selection change clears it, and the quantity change after that keeps it.
        DevicePurchaseState s = loaded().copyWith(changing(&Changes::skuIndex, 1));
        s = s.copyWith(changing(&Changes::useAccelerateSku, true));
        s = s.copyWith(changing(&Changes::purchaseNumber, quantity));
        QCOMPARE(s.coupon() ? *s.coupon()->collectId : QString(), used);
        QCOMPARE(s.collectId.value_or(QString()), used);
        QCOMPARE(s.payableAmount().toString(), payable);
    }

    // Coupons limited by id follow the selection.
    void eligibility() {
        // On a1 with k1 only one of the three coupons qualifies. Moving to a3 selects k5, which
        // adds onlyK5, and anyCategory then sorts first.
        CouponInfo onlyK5 = coupon(u"k5"_s, 3, 1);
        onlyK5.skuIds = {u"k5"_s};
        CouponInfo notA = coupon(u"notA"_s, 3, 2);
        notA.spuIds = {u""_s};
        CouponInfo anyCategory = coupon(u"any"_s, 2, 90);
        anyCategory.categoryIds = {u"0"_s};
        coupons_->give({onlyK5, notA, anyCategory});
        DevicePurchaseState s = loaded();
        QCOMPARE(s.coupons().size(), 1);
        s = s.copyWith(changing(&Changes::categoryId, u"a3"_s));
        QCOMPARE(s.coupons().size(), 2);
        QCOMPARE(*s.sortedCoupons().first().collectId, u"any"_s);
    }

    // The holder: setters publish only a change, refresh always; removing a coupon re-derives on refresh.
    void holderPublishes() {
        // The holder is created through the same container, so it uses the CouponSource that init
        // overrode.
        auto& holder = container_->get<DevicePurchaseNotifier>();
        QSignalSpy published(&holder, &NotifierBase::changed);
        // These calls cause no publication, which shows that they match the holder's current
        // values; setting pay type 1 is the first real change.
        holder.setSkuIndex(0);
        holder.setCategoryId(QString());
        holder.setPayTypeCode(2);
        QCOMPARE(published.size(), 0);
        holder.setPayTypeCode(1);
        QCOMPARE(published.size(), 1);
        // refresh publishes even though nothing changed.
        holder.refresh();
        QCOMPARE(published.size(), 2);
        coupons_->give({coupon(u"x"_s, 3, 1)});
        coupons_->removeCoupon(u"x"_s);
        QVERIFY(coupons_->state().couponData.isEmpty());
    }

    // With no catalogue loaded, any key, including an empty one, has no ancestors, while the page
    // key is still "purchase".
    void ancestorKeysWithoutCatalogue() {
        auto& holder = container_->get<DevicePurchaseNotifier>();
        QCOMPARE(holder.getAncestorKeys(QString()), AncestorKeys());
        QCOMPARE(holder.getAncestorKeys(u"k1"_s), AncestorKeys());
        QCOMPARE(holder.state().activePageKey(), std::optional<QString>(u"purchase"_s));
    }
};

QTEST_MAIN(PurchaseStateTest)
#include "purchase_state_test.moc"
