/*
 * Checks the coupon rules of CouponInfo and its list helpers: which coupon an order gets, what it
 * saves, the display order, how a service answer and its id lists are read, and the log text of
 * the records. It also checks that ScheduledTaskNotifier publishes its state when a coupon is
 * removed. The rows use three coupon types, as their expectations show them: 1 adds days, 2
 * charges couponNumber percent of the amount, and 3 takes couponNumber off once thresholdPrice is
 * reached. Most tests build records through the coupon helper, which leaves every other field
 * unset.
 */
#include "provider/scheduled_task_notifier.h"

#include "commons/state/state_container.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

CouponInfo coupon(const QString& id, std::optional<qint64> type, std::optional<double> number,
                  std::optional<double> threshold = std::nullopt) {
    CouponInfo c;
    c.collectId = id;
    c.couponType = type;
    c.couponNumber = number;
    c.thresholdPrice = threshold;
    return c;
}

QStringList idsOf(const QList<CouponInfo>& coupons) {
    QStringList out;
    // A coupon without a collectId shows as a dash, so it still counts in the compared list.
    for (const CouponInfo& c : coupons) out << c.collectId.value_or(u"-"_s);
    return out;
}

}  // namespace

// The coupon record as the service sends it, and which coupon an order gets.
class CouponChoiceTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void bestCoupon_data() {
        QTest::addColumn<QList<CouponInfo>>("coupons");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("best");  // collectId, "" none
        QTest::newRow("empty list") << QList<CouponInfo>{} << "100"
                                    << "";
        // A days coupon with 0 days is not chosen even when it is the only coupon.
        QTest::newRow("days of 0 never win") << QList<CouponInfo>{coupon(u"d"_s, 1, 0)} << "100"
                                             << "";
        // d7 wins over 50 off on 100 and over d3, and it wins over d7b because it comes first.
        QTest::newRow("most days win over any saving")
            << QList<CouponInfo>{coupon(u"off"_s, 3, 50), coupon(u"d3"_s, 1, 3), coupon(u"d7"_s, 1, 7),
                                 coupon(u"d7b"_s, 1, 7)}
            << "100"
            << "d7";
        // On 100, paying 85 % saves 15, and 15 off with a threshold of 100 also saves 15; the
        // amount-off coupon takes the tie.
        QTest::newRow("amount off wins a tie")
            << QList<CouponInfo>{coupon(u"pct"_s, 2, 85), coupon(u"off"_s, 3, 15, 100)} << "100"
            << "off";
        // A threshold of 100.01 is above the amount of 100, so the amount-off coupon is not usable
        // and the 15 % discount wins.
        QTest::newRow("threshold a fen too high")
            << QList<CouponInfo>{coupon(u"pct"_s, 2, 85), coupon(u"off"_s, 3, 15, 100.01)} << "100"
            << "pct";
        QTest::newRow("a discount saving nothing is still returned")
            << QList<CouponInfo>{coupon(u"none"_s, 2, 100)} << "100"
            << "none";
        QTest::newRow("the first of equal discounts")
            << QList<CouponInfo>{coupon(u"a"_s, 2, 90), coupon(u"b"_s, 2, 90)} << "100"
            << "a";
        // In binary doubles 0.57 × 100 comes out just under 57; the amount-off coupon must still
        // count 57 as reaching its threshold and win over the 0.57 saved by paying 99 %.
        QTest::newRow("0.57 × 100 reaches a threshold of 57")
            << QList<CouponInfo>{coupon(u"pct"_s, 2, 99), coupon(u"off"_s, 3, 1, 57)} << "57"
            << "off";
        // On 19.90, paying 90 % saves 1.99 and paying 85 % saves 2.985, so b wins.
        QTest::newRow("the larger discount")
            << QList<CouponInfo>{coupon(u"a"_s, 2, 90), coupon(u"b"_s, 2, 85)} << "19.90"
            << "b";
        // Read as 0 % still paid, a discount without its number would make the order free.
        QTest::newRow("a discount without number is never chosen")
            << QList<CouponInfo>{coupon(u"blank"_s, 2, std::nullopt)} << "100"
            << "";
        QTest::newRow("a discount without number loses to one saving nothing")
            << QList<CouponInfo>{coupon(u"blank"_s, 2, std::nullopt), coupon(u"none"_s, 2, 100)} << "100"
            << "none";
        // A coupon without a type is never chosen, whatever its number.
        QTest::newRow("no type is passed over")
            << QList<CouponInfo>{coupon(u"x"_s, std::nullopt, 50)} << "100"
            << "";
    }
    void bestCoupon() {
        QFETCH(QList<CouponInfo>, coupons);
        QFETCH(QString, amount);
        QFETCH(QString, best);
        // The copy proves that getBestCoupon leaves its input list as it was.
        const QList<CouponInfo> before = coupons;
        const auto found = CouponInfoListExtensions::getBestCoupon(coupons, *Money::parse(amount));
        QCOMPARE(found ? *found->collectId : QString(), best);
        QCOMPARE(coupons, before);
    }

    // What the order is shown to save agrees with the choice, and never exceeds the amount.
    void discountShown_data() {
        QTest::addColumn<CouponInfo>("used");
        QTest::addColumn<QString>("eligible");
        QTest::addColumn<QString>("discount");
        QTest::newRow("15 % off") << coupon(u"p"_s, 2, 85) << "100"
                                  << "15.00";
        // 15 % of 0.57 is 0.0855, shown as 0.09: the saving is rounded up to the next fen.
        QTest::newRow("fen rounded in the user's favour") << coupon(u"p"_s, 2, 85) << "0.57"
                                                          << "0.09";
        QTest::newRow("at the threshold") << coupon(u"o"_s, 3, 1, 57) << "57"
                                          << "1.00";
        QTest::newRow("below the threshold") << coupon(u"o"_s, 3, 1, 57) << "56.99"
                                             << "0.00";
        // The saving is capped at the amount, so 15 off on 10 saves 10.00.
        QTest::newRow("15 off on 10.00") << coupon(u"o"_s, 3, 15) << "10"
                                         << "10.00";
        // Paying 110 % saves nothing rather than a negative amount.
        QTest::newRow("more than all of it") << coupon(u"p"_s, 2, 110) << "10"
                                             << "0.00";
        QTest::newRow("days") << coupon(u"d"_s, 1, 3) << "10"
                              << "0.00";
        QTest::newRow("discount without number") << coupon(u"p"_s, 2, std::nullopt) << "10"
                                                 << "0.00";
    }
    void discountShown() {
        QFETCH(CouponInfo, used);
        QFETCH(QString, eligible);
        QFETCH(QString, discount);
        QCOMPARE(used.discountOn(*Money::parse(eligible)).toString(), discount);
    }

    void displayOrder() {
        // Expected order: days coupons by most days, then discounts by lowest percentage paid,
        // then amount off, and a coupon without a type last.
        QList<CouponInfo> coupons{coupon(u"3/20"_s, 3, 20),           coupon(u"2/90"_s, 2, 90),
                                  coupon(u"2/80"_s, 2, 80),           coupon(u"1/3"_s, 1, 3),
                                  coupon(u"none"_s, std::nullopt, 5), coupon(u"1/7"_s, 1, 7)};
        CouponInfoListExtensions::sortByCouponPriority(coupons);
        QCOMPARE(idsOf(coupons),
                 QStringList({u"1/7"_s, u"1/3"_s, u"2/80"_s, u"2/90"_s, u"3/20"_s, u"none"_s}));
        // Equal ones keep their order; a coupon without a number comes after its kind.
        QList<CouponInfo> ties{coupon(u"a"_s, 3, 5), coupon(u"n"_s, 3, std::nullopt), coupon(u"b"_s, 3, 5)};
        CouponInfoListExtensions::sortByCouponPriority(ties);
        QCOMPARE(idsOf(ties), QStringList({u"a"_s, u"b"_s, u"n"_s}));
    }

    void idLists_data() {
        QTest::addColumn<QString>("item");  // the value of "spuIds" as JSON, or "absent"
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("admitsOther");
        QTest::addColumn<bool>("admitsNone");
        // The text "0" reads as a list holding "0", which admits any product and also an order
        // without one.
        QTest::newRow("\"0\"") << "\"0\"" << QStringList{u"0"_s} << true << true;
        // Empty text reads as one empty id, which admits nothing; an absent or null value admits
        // everything.
        QTest::newRow("empty text") << "\"\"" << QStringList{QString()} << false << false;
        QTest::newRow("absent") << "absent" << QStringList{} << true << true;
        QTest::newRow("null") << "null" << QStringList{} << true << true;
        // Ids are split at commas and not trimmed, so " b" keeps its space and "a, b" admits
        // neither s1 nor an order without a product.
        QTest::newRow("two, untrimmed") << "\"a, b\"" << QStringList{u"a"_s, u" b"_s} << false << false;
        QTest::newRow("holds it") << "\"x,s1\"" << QStringList{u"x"_s, u"s1"_s} << true << false;
    }
    void idLists() {
        QFETCH(QString, item);
        QFETCH(QStringList, ids);
        QFETCH(bool, admitsOther);
        QFETCH(bool, admitsNone);
        // Only collectId is set; the row's value is parsed as JSON and added under spuIds unless
        // the row says absent.
        Json json{{"collectId", "C1"}};
        if (item != u"absent"_s) json["spuIds"] = Json::parse(item.toStdString());
        const CouponInfo read = CouponInfo::fromJson(json);
        QCOMPARE(read.spuIds, ids);
        QCOMPARE(CouponInfo::admits(read.spuIds, u"s1"_s), admitsOther);
        QCOMPARE(CouponInfo::admits(read.spuIds, std::nullopt), admitsNone);
    }

    // One value of the wrong kind fails the whole answer; items without a collectId are left out.
    void couponAnswer_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as sent") << "couponName"
                                 << "\"满50减5\"" << true;
        QTest::newRow("integer as text") << "couponType"
                                         << "\"3\"" << false;
        QTest::newRow("real integer") << "applyOrder"
                                      << "2.5" << false;
        QTest::newRow("number as text") << "couponNumber"
                                        << "\"5\"" << false;
        QTest::newRow("id list as number") << "skuIds"
                                           << "7" << false;
        QTest::newRow("text as number") << "couponTime"
                                        << "20251231" << false;
    }
    void couponAnswer() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        // Item 0 is read, item 1 with an empty collectId and item 2 without one are left out, and
        // item 3 takes the row's value under the row's key, so a reading that succeeds holds C1
        // and C2.
        Json items = Json::array({Json{{"collectId", "C1"}, {"couponType", 3}, {"couponNumber", 5}},
                                  Json{{"collectId", ""}, {"couponType", 2}}, Json{{"couponType", 1}},
                                  Json{{"collectId", "C2"}, {"applyOrder", 3}}});
        items[3][key.toStdString()] = Json::parse(value.toStdString());
        try {
            const QList<CouponInfo> read = CouponInfo::listFromJson(items);
            QVERIFY(accepted);
            QCOMPARE(idsOf(read), QStringList({u"C1"_s, u"C2"_s}));
        } catch (const JsonKindError& e) {
            QVERIFY2(!accepted, e.what());
            // The error names the offending item and key, for example data[3].couponType.
            QCOMPARE(QString::fromStdString(e.key()), u"data[3]."_s + key);
        }
    }

    // The activity's log text keeps the separators the service's own logs show.
    void textForms() {
        ActivityInfo activity;
        activity.id = u"7004"_s;
        activity.activitySkuIds = {u"a"_s, u"b"_s};
        activity.activityTypeId = 2;
        activity.skuId = u"s"_s;
        QVERIFY(activity.toString().startsWith(u"ActivityInfo(id: 7004, title: , "_s));
        QVERIFY(activity.toString().endsWith(
            u"routeStr: , activitySkuIds: [a, b],activityTypeId: 2 ,skuId: s)"_s));
        const ExpirationInfo reminder{u"k"_s, std::nullopt, u"p"_s, std::nullopt};
        QCOMPARE(reminder.toString(),
                 u"ExpirationInfo(skuId: k, expirationReminderId: null, userProductId: p, image: null)"_s);
        // A ScheduledTask value prints its name and its display text.
        QCOMPARE(toString(ScheduledTask::coupon), u"ScheduledTask(coupon, \"优惠券\")"_s);
        const CouponInfo read = CouponInfo::fromJson(Json{{"collectId", "C1"}, {"skuIds", "x,y"}});
        // Ids sent as "x,y" print as a list, and an unset field prints as null.
        QVERIFY(read.toString().contains(u"skuIds: [x, y], skuNames: null"_s));
    }

    // A used coupon leaves the list; the state is published even when no coupon had that id.
    void removeCoupon() {
        // A fresh container gives a notifier with an empty coupon list, so removing any id leaves
        // it empty.
        StateContainer container;
        auto& poller = container.get<ScheduledTaskNotifier>();
        QSignalSpy published(&poller, &NotifierBase::changed);
        poller.removeCoupon(u"nothing"_s);
        QCOMPARE(published.size(), 1);
        QVERIFY(poller.state().couponData.isEmpty());
    }
};

QTEST_MAIN(CouponChoiceTest)
#include "coupon_choice_test.moc"
