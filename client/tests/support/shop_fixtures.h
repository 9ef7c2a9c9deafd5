#pragma once
// Shop catalogues, quantity steps and coupons built by a test, and a poller whose coupons it sets.
#include "commons/money.h"
#include "commons/network/model/goods_info.h"
#include "provider/scheduled_task_notifier.h"

#include <QList>
#include <QString>

#include <optional>

class StateContainer;

namespace shop_fixtures {

// The poller with coupons put in by the test.
class CouponSource : public ScheduledTaskNotifier {
  public:
    using ScheduledTaskNotifier::ScheduledTaskNotifier;
    void give(QList<CouponInfo> coupons) {
        ScheduledTaskState next = state();
        next.couponData = std::move(coupons);
        setState(std::move(next));
    }
};

// The changes of a state's copy that give one value.
template <class Changes, class T, class V>
Changes with(std::optional<T> Changes::*field, V value) {
    Changes changes;
    changes.*field = std::move(value);
    return changes;
}

template <class State>
State emptyState(StateContainer* container) {
    State state;
    state.container = container;
    return state;
}

inline Money yuan(const char* amount) {
    return *Money::parse(QString::fromLatin1(amount));
}

// An offer at `lowPrice` listed at twice that; hidden on the purchase pages when `hidden`.
inline SkuList sku(const QString& id, const char* lowPrice, bool hidden = false,
                   const char* accelerator = nullptr) {
    SkuList s;
    s.id = id;
    s.lowPrice = yuan(lowPrice);
    s.basePrice = s.lowPrice->times(2);
    if (hidden) s.purchaseDisplay = 1;
    if (accelerator) {
        AccelerateSku add;
        add.salePrice = yuan(accelerator);
        s.accelerateSku = add;
    }
    return s;
}

// A step from `start` to `end` with their comparison codes; an absent number leaves that bound open.
inline BulkLadder ladder(const QString& id, std::optional<double> start, std::optional<qint64> startCode,
                         std::optional<double> end, std::optional<qint64> endCode, const char* price) {
    BulkLadder l;
    l.ladderId = id;
    l.ladderStartNumber = start;
    l.ladderStartNumberSymbol = LadderCompareType::fromCode(startCode);
    l.ladderEndNumber = end;
    l.ladderEndNumberSymbol = LadderCompareType::fromCode(endCode);
    l.ladderStartNumberSymbolSent = startCode.has_value();
    l.ladderEndNumberSymbolSent = endCode.has_value();
    if (price) l.discountsPrice = yuan(price);
    return l;
}

inline Categories category(const QString& id, QList<SkuList> skus) {
    Categories c;
    c.id = id;
    c.skuList = std::move(skus);
    return c;
}

inline Spus spu(const QString& id, std::optional<QList<Categories>> categories) {
    Spus s;
    s.id = id;
    if (categories) {
        CategoriesMap map;
        for (const Categories& c : *categories) map.insert(*c.id, c);
        s.categories = map;
    }
    return s;
}

inline GoodsInfoResponseData line(const QString& name, QList<Spus> spus) {
    GoodsInfoResponseData l;
    l.supplierName = name;
    l.spus = std::move(spus);
    return l;
}

inline CouponInfo coupon(const QString& id, qint64 type, double number, qint64 applyOrder = 2,
                         std::optional<double> threshold = std::nullopt) {
    CouponInfo c;
    c.collectId = id;
    c.couponType = type;
    c.couponNumber = number;
    c.applyOrder = applyOrder;
    c.thresholdPrice = threshold;
    return c;
}

}  // namespace shop_fixtures
