#pragma once

#include "commons/money.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/goods_info.h"
#include "commons/state/notifier.h"
#include "provider/action_overlay.h"
#include "provider/scheduled_task_notifier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class StateContainer;

// What the four shop holders read from their catalogues and the poller's coupons in the same way.
namespace shop_catalogue {

// Which offers a page shows: the purchase pages hide purchaseDisplay 1, the renewal pages renewalDisplay 1.
enum class Shown { forPurchase, forRenewal };

// The page a coupon is for; each admits its own orders, coupon types and id lists.
enum class CouponPage { purchase, bulkPurchase, renew, bulkRenew };

// A shop state before anything is loaded or chosen.
template <class State>
State initialState(StateContainer& container) {
    State state;
    state.container = &container;
    return state;
}

template <class T>
std::optional<T> entryAt(const QList<T>& list, int index) {
    if (index < 0 || index >= list.size()) return std::nullopt;
    return list[index];
}

QList<SkuList> visibleSkus(const Categories* category, Shown shown);
// The models of `spu` that have a visible offer, in the catalogue's order.
CategoriesMap visibleCategories(const std::optional<Spus>& spu, Shown shown);
QList<Spus> spusOf(const std::optional<GoodsInfoResponseData>& good);
// The model under `key`, else the first one; with its key.
std::optional<CategoriesMap::Entry> categoryOrFirst(const CategoriesMap& categories, const QString& key);

// The price of one phone on the bulk pages: the step's, else the offer's, else 0.
Money bulkUnitPrice(const std::optional<BulkLadder>& ladder, const std::optional<SkuList>& sku);
QList<BulkLadder> laddersOf(const std::optional<SkuList>& sku);
// The first step with `ladderId`; a step without an id matches no text.
std::optional<BulkLadder> ladderWithId(const QList<BulkLadder>& ladders, const QString& ladderId);
std::optional<BulkLadder> firstHolding(const QList<BulkLadder>& ladders, qint64 quantity);

// Every model of the catalogue that has an offer for renewal, whatever its line and series; a model that
// comes again replaces the earlier one in its place.
CategoriesMap renewalCategories(const std::optional<QList<GoodsInfoResponseData>>& goods);
// The renewal selection's size and its first phone's model, as both renewal pages read them.
qint64 renewalQuantity(StateContainer* container);
std::optional<QString> renewalCategoryId(StateContainer* container);
// The model of the renewal selection in `goods`, none when it offers no renewal for it.
std::optional<CategoriesMap::Entry> renewalCategory(StateContainer* container,
                                                    const std::optional<QList<GoodsInfoResponseData>>& goods);
QList<SkuList> renewalSkus(const std::optional<CategoriesMap::Entry>& category);
// Runs `refresh` on every change of the renewal selection while `holder` lives. A holder made after phones
// were chosen runs it at once, so it starts as settled as one that was there when they were chosen.
void followRenewalSelection(StateContainer& container, QObject* holder, std::function<void()> refresh);

// What a coupon's id lists are held against, and the step whose flags admit day and discount coupons
// on the bulk pages.
struct CouponSelection {
    std::optional<QString> spuId;
    std::optional<QString> categoryId;
    std::optional<QString> skuId;
    std::optional<BulkLadder> ladder;
};
CouponSelection selectionOf(const std::optional<Spus>& spu,
                            const std::optional<CategoriesMap::Entry>& category,
                            const std::optional<SkuList>& sku,
                            const std::optional<BulkLadder>& ladder = std::nullopt);
// The poller's coupons that `page` admits for `selection`, in the poller's order.
QList<CouponInfo> eligibleCoupons(StateContainer* container, CouponPage page,
                                  const CouponSelection& selection);
std::optional<CouponInfo> withCollectId(const QList<CouponInfo>& coupons, const std::optional<QString>& id);
// The collectId a copy settles on: the asked-for one while it is eligible, else the best for `amount`;
// the empty text when coupons are declined, nothing is selected or nothing applies.
QString settleCollectId(const QList<CouponInfo>& eligible, const std::optional<QString>& asked, Money amount,
                        bool declined, bool selected);

// The coupon of the two renewal pages: the eligible one with `collectId` in display order, else the
// first eligible one.
std::optional<CouponInfo> renewalCoupon(const QList<CouponInfo>& eligible,
                                        const std::optional<QString>& collectId);

// What a catalogue load brought: whether the service accepted it (code 200), and the catalogue it sent,
// none when the answer carried no data. An accepted answer without data keeps the catalogue held and only
// settles the selection and the coupon again.
struct LoadedCatalogue {
    bool accepted = false;
    std::optional<QList<GoodsInfoResponseData>> goods;
};

// Loads a catalogue under the loading text `loadingText` on `overlay`; `failure` begins the toast of a
// refused or failed load.
QCoro::Task<LoadedCatalogue> load(QPointer<ActionOverlay> overlay,
                                  QCoro::Task<ApiResponse<GoodsInfoResponse>> request, QString loadingText,
                                  QString failure);

}  // namespace shop_catalogue

// What the user chooses on every shop page over the catalogue it loaded: the offer among the model's
// visible ones, the coupon or none, the payment and the accelerator; with the amounts that follow. The
// page's state adds how it walks its catalogue to the visible offers (`skus()`), the `quantity()`, what
// coupons apply to (`couponEligibleAmount()`), and the `coupons()` and `coupon()` it admits.
template <class State>
struct ShopChoice {
    StateContainer* container = nullptr;                // the poller's coupons, and the renewal selection
    std::optional<QList<GoodsInfoResponseData>> goods;  // none until the first successful load
    int skuIndex = 0;                                   // among the visible SKUs of the model
    int payTypeCode = 2;                 // 1 WeChat, 2 Alipay, 12 and 13 their aggregated kinds
    std::optional<QString> collectId;    // the coupon for the order; empty for none
    std::optional<bool> doNotUseCoupon;  // the user declined coupons
    bool useAccelerateSku = false;

    // The offer at skuIndex, else the first one.
    std::optional<SkuList> sku() const {
        const QList<SkuList> list = self().skus();
        if (auto found = shop_catalogue::entryAt(list, skuIndex)) return found;
        return shop_catalogue::entryAt(list, 0);
    }
    // Whether a copy keeps the accelerator: as asked, else as now, but only for an offer that has one and
    // never when `dropped` (a new catalogue or another offer).
    bool keepsAccelerator(bool dropped, const std::optional<SkuList>& offer,
                          std::optional<bool> asked) const {
        return !dropped && offer && offer->accelerateSku && asked.value_or(useAccelerateSku);
    }
    // The offer's price × quantity, what coupons apply to where no quantity step sets the price.
    Money offerAmount() const {
        const auto selected = self().sku();
        return (selected ? selected->lowPrice.value_or(Money()) : Money()).times(self().quantity());
    }

    std::optional<AccelerateSku> selectedAccelerateSku() const {
        if (!useAccelerateSku) return std::nullopt;
        const auto selected = self().sku();
        return selected ? selected->accelerateSku : std::nullopt;
    }
    Money accelerateSkuPrice() const {
        const auto accelerator = selectedAccelerateSku();
        return (accelerator ? accelerator->salePrice.value_or(Money()) : Money()).times(self().quantity());
    }
    Money deviceBaseAmount() const {
        const auto selected = self().sku();
        return (selected ? selected->basePrice.value_or(Money()) : Money()).times(self().quantity());
    }
    Money waiverAmount() const { return deviceBaseAmount() - self().couponEligibleAmount(); }
    // What the coupon in use takes off the eligible amount; the accelerator's price is never reduced.
    Money discountAmount() const {
        const auto used = self().coupon();
        return used ? used->discountOn(self().couponEligibleAmount()) : Money();
    }
    Money reductionAmount() const { return waiverAmount() + discountAmount(); }
    Money payableAmount() const {
        return self().couponEligibleAmount() - discountAmount() + accelerateSkuPrice();
    }
    // The page's coupons in display order.
    QList<CouponInfo> sortedCoupons() const {
        QList<CouponInfo> sorted = self().coupons();
        CouponInfoListExtensions::sortByCouponPriority(sorted);
        return sorted;
    }

    bool operator==(const ShopChoice&) const = default;

  private:
    const State& self() const { return static_cast<const State&>(*this); }
};

// How both purchase pages walk their catalogue to an offer: the supplier entry at `goodIndex`, its series
// at `spuIndex`, the model `categoryId` among those with an offer shown for purchase, and `purchaseNumber`
// phones of it.
template <class State>
struct PurchaseCatalogue {
    int goodIndex = 0;
    int spuIndex = 0;
    QString categoryId;
    int purchaseNumber = 1;

    qint64 quantity() const { return purchaseNumber; }
    std::optional<GoodsInfoResponseData> good() const {
        if (!self().goods) return std::nullopt;
        return shop_catalogue::entryAt(*self().goods, goodIndex);
    }
    QList<Spus> spus() const { return shop_catalogue::spusOf(good()); }
    std::optional<Spus> spu() const { return shop_catalogue::entryAt(spus(), spuIndex); }
    CategoriesMap categories() const {
        return shop_catalogue::visibleCategories(spu(), shop_catalogue::Shown::forPurchase);
    }
    QList<SkuList> skus() const {
        const auto found = self().category();
        return shop_catalogue::visibleSkus(found ? &found->second : nullptr,
                                           shop_catalogue::Shown::forPurchase);
    }
    QList<Games> games() const {
        const auto found = self().category();
        return found ? found->second.games.value_or(QList<Games>()) : QList<Games>();
    }
    QList<Param> features() const {
        const auto found = self().category();
        return found ? found->second.param.value_or(QList<Param>()) : QList<Param>();
    }

    Money totalAmount() const { return self().couponEligibleAmount() + self().accelerateSkuPrice(); }
    // The coupon the order will use: the chosen one while it applies, else the best one.
    std::optional<CouponInfo> coupon() const {
        if (self().doNotUseCoupon.value_or(false)) return std::nullopt;
        const QList<CouponInfo> eligible = self().coupons();
        if (auto chosen = shop_catalogue::withCollectId(eligible, self().collectId)) return chosen;
        // For the coupon amount: a coupon reached only through the accelerator's price would save nothing.
        return CouponInfoListExtensions::getBestCoupon(eligible, self().couponEligibleAmount());
    }

    bool operator==(const PurchaseCatalogue&) const = default;

  private:
    const State& self() const { return static_cast<const State&>(*this); }
};

// What both renewal states read from the renewal selection on every read, over their own catalogue:
// the number of chosen phones and their model with its visible offers.
template <class State>
struct RenewalSelection {
    qint64 purchaseNumber() const { return shop_catalogue::renewalQuantity(self().container); }
    qint64 quantity() const { return purchaseNumber(); }
    // None while no phone is chosen.
    std::optional<QString> categoryId() const { return shop_catalogue::renewalCategoryId(self().container); }
    CategoriesMap categories() const { return shop_catalogue::renewalCategories(self().goods); }
    // None when the catalogue offers no renewal for the model; never another model.
    std::optional<CategoriesMap::Entry> category() const {
        return shop_catalogue::renewalCategory(self().container, self().goods);
    }
    QList<SkuList> skus() const { return shop_catalogue::renewalSkus(category()); }

    bool operator==(const RenewalSelection&) const = default;

  private:
    const State& self() const { return static_cast<const State&>(*this); }
};

// The quantity steps (ladders) of both bulk pages: the chosen offer's steps and the one under `ladderId`,
// whose price, else the offer's, coupons apply to.
template <class State>
struct BulkSteps {
    QString ladderId;  // empty for none

    QList<BulkLadder> ladders() const { return shop_catalogue::laddersOf(self().sku()); }
    std::optional<BulkLadder> ladder() const { return shop_catalogue::ladderWithId(ladders(), ladderId); }
    // The step's price, else the offer's, × quantity; the accelerator takes part in no coupon.
    Money couponEligibleAmount() const {
        return shop_catalogue::bulkUnitPrice(ladder(), self().sku()).times(self().quantity());
    }

    bool operator==(const BulkSteps&) const = default;

  private:
    const State& self() const { return static_cast<const State&>(*this); }
};

// One load at a time: a caller while one runs waits for that one instead of starting another.
class SharedLoad : public QObject {
    Q_OBJECT
  public:
    using Start = std::function<QCoro::Task<>()>;
    QCoro::Task<> join(Start start);

  Q_SIGNALS:
    void finished();

  private:
    static QCoro::Task<> runAndFinish(QPointer<SharedLoad> self, Start start);
    bool running_ = false;
};

// A shop page's holder: each setter publishes a copy carrying its one value, and only when the value
// differs from the field. The coupon setters are the same on every page.
template <class State>
class ShopHolder : public Notifier<State> {
  public:
    using Notifier<State>::Notifier;
    using Changes = typename State::Changes;

    void setCouponId(const QString& collectId) {
        setIfChanged(&State::collectId, &Changes::collectId, collectId);
    }
    void setDoNotUseCoupon(bool value) {
        setIfChanged(&State::doNotUseCoupon, &Changes::doNotUseCoupon, value);
    }

  protected:
    // Loads the page's catalogue under its overlay; a call while a load runs waits for that one.
    QCoro::Task<> syncCatalogue(std::function<QCoro::Task<ApiResponse<GoodsInfoResponse>>()> request,
                                QString overlay, QString failure) {
        return load_.join([self = QPointer<ShopHolder>(this), request, overlay, failure]() -> QCoro::Task<> {
            auto loaded = co_await shop_catalogue::load(self ? &actionOverlay(self->container()) : nullptr,
                                                        request(), overlay, failure);
            if (!self || !loaded.accepted) co_return;
            Changes changes;
            changes.goods = std::move(loaded.goods);
            self->copyWith(changes);
        });
    }
    template <class T, class V>
    static Changes with(std::optional<T> Changes::*field, V value) {
        Changes changes;
        changes.*field = std::move(value);
        return changes;
    }
    void copyWith(const Changes& changes, bool republish = false) {
        this->setState(this->state().copyWith(changes), republish);
    }
    // `field` may be one of the state's or of a block the state is made of.
    template <class Field, class V>
    void setIfChanged(Field field, std::optional<V> Changes::*change, const V& value) {
        if (this->state().*field == value) return;
        Changes changes;
        changes.*change = value;
        copyWith(changes);
    }

  private:
    SharedLoad load_;
};

// The holder of either purchase page: the same setters over the same blocks.
template <class State>
class PurchasePageHolder : public ShopHolder<State> {
  public:
    PurchasePageHolder(StateContainer& container, State initial)
        : ShopHolder<State>(container, std::move(initial)) {}
    using Changes = typename State::Changes;

    void setGoodIndex(int index) { this->setIfChanged(&State::goodIndex, &Changes::goodIndex, index); }
    void setSpuIndex(int index) { this->setIfChanged(&State::spuIndex, &Changes::spuIndex, index); }
    void setCategoryId(const QString& id) {
        this->setIfChanged(&State::categoryId, &Changes::categoryId, id);
    }
    void setSkuIndex(int index) { this->setIfChanged(&State::skuIndex, &Changes::skuIndex, index); }
    void setPurchaseNumber(int number) {
        this->setIfChanged(&State::purchaseNumber, &Changes::purchaseNumber, number);
    }
    void setPayTypeCode(int code) { this->setIfChanged(&State::payTypeCode, &Changes::payTypeCode, code); }
    void setUseAccelerateSku(bool value) {
        this->setIfChanged(&State::useAccelerateSku, &Changes::useAccelerateSku, value);
    }
};
