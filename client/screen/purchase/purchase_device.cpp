/*
 * A purchase page shared by the single and bulk variants, with bulk_ choosing which notifier it
 * reads and writes. The constructor stacks a tab holder, a scrolling column of selectors and a
 * bottom order bar. Quantity and tab picks are written to the notifier. Each `changed` from that
 * notifier runs rebuild, which reads a BarView, rebuilds the tabs only when goods or index differ,
 * shows pay types and coupons only once an SKU exists, and refreshes the bar. submit gathers state
 * accessors into an OrderSide and runs purchase_order::submit, and submitting_ blocks repeat
 * clicks until it ends.
 */
#include "screen/purchase/purchase_device.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_sheet.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "screen/commons/linear_gradient_button.h"
#include "screen/purchase/order_bar_palette.h"
#include "screen/purchase/purchase_order.h"
#include "screen/purchase/purchase_order_bar.h"
#include "screen/shop_kit/catalogue_selectors.h"
#include "screen/shop_kit/coupon_select_list.h"
#include "screen/shop_kit/pay_type_list.h"
#include "screen/shop_kit/select_sku_list.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// What the bottom bar shows of either page's state.
struct BarView {
    std::optional<QList<GoodsInfoResponseData>> goods;
    int goodIndex = 0;
    bool hasSku = false;
    int quantity = 0;
    QString gift;
    OrderAmounts amounts;
    bool submittable = false;
};

// An order needs at least one phone and an amount to pay that is not below zero (only prices the service
// got wrong give one); on the bulk page the selected ladder must also hold the quantity.
bool submittable(const DeviceBulkPurchaseState& s) {
    // Example: 0 phones, a quantity outside the selected ladder, or no ladder at all each make the
    // order unsubmittable.
    const auto ladder = s.ladder();
    return ladder && s.purchaseNumber >= 1 && ladder->isNumberInRange(s.purchaseNumber) &&
           s.payableAmount() >= Money();
}

bool submittable(const DevicePurchaseState& s) {
    // The single page has no ladder, so only the SKU, the count and the amount are checked.
    return s.sku() && s.purchaseNumber >= 1 && s.payableAmount() >= Money();
}

// The bulk page gets no gift text. The two pages differ in the flag passed to OrderAmounts::of.
BarView viewOf(StateContainer& container, bool bulk) {
    BarView view;
    if (bulk) {
        const DeviceBulkPurchaseState& s = container.get<DeviceBulkPurchaseNotifier>().state();
        view = {s.goods,          s.goodIndex, s.sku().has_value(),
                s.purchaseNumber, QString(),   OrderAmounts::of(s, false),
                submittable(s)};
    } else {
        const DevicePurchaseState& s = container.get<DevicePurchaseNotifier>().state();
        const auto sku = s.sku();
        view = {s.goods,
                s.goodIndex,
                sku.has_value(),
                s.purchaseNumber,
                purchase_order_bar::giftText(sku, s.purchaseNumber),
                OrderAmounts::of(s, true),
                submittable(s)};
    }
    return view;
}

}  // namespace

PurchasePageBase::PurchasePageBase(StateContainer& container, bool bulk, QWidget* parent)
    : QWidget(parent), container_(container), bulk_(bulk) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabsHolder_ = new QWidget(this);
    auto* tabsLayout = new QVBoxLayout(tabsHolder_);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(tabsHolder_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* selectors = new QWidget;
    selectors->setObjectName(QStringLiteral("purchaseSelectors"));
    // Inherited by the selectors' scroll rows, which otherwise show no ground of their own.
    selectors->setStyleSheet(lumo_sheet::fill(order_bar_palette::barGround));
    auto* list = new QVBoxLayout(selectors);
    list->setContentsMargins(20, 16, 20, 16);
    list->setSpacing(16);
    list->addWidget(new SpuList(container, selectors));
    list->addWidget(new FeatureList(container, selectors));
    list->addWidget(new Line(selectors));
    list->addWidget(new CategoryList(container, selectors));
    list->addWidget(new SelectSkuList(container, bulk ? SkuListType::bulkPurchase : SkuListType::purchase,
                                      116, 120, selectors));
    if (bulk) list->addWidget(new LadderList(container, selectors));
    payTypes_ = new PayTypeList(container, selectors);
    coupons_ = new CouponSelectList(container, selectors);
    list->addWidget(payTypes_);
    list->addWidget(coupons_);
    list->addStretch(1);
    scroll_->setWidget(selectors);
    column->addWidget(scroll_, 1);

    column->addWidget(new Line(this));
    bar_ = new PurchaseOrderBar(bulk ? 0 : 1, this);
    column->addWidget(bar_);

    // The bar does not keep the quantity itself. The notifier takes it, and the bar is redrawn by
    // the rebuild that follows its change.
    connect(bar_, &PurchaseOrderBar::quantityChanged, this, [this](int value) {
        if (bulk_)
            container_.get<DeviceBulkPurchaseNotifier>().setPurchaseNumber(value);
        else
            container_.get<DevicePurchaseNotifier>().setPurchaseNumber(value);
    });
    connect(bar_, &PurchaseOrderBar::submitClicked, this, &PurchasePageBase::submit);
    // Both notifiers are reached through NotifierBase, so one connect serves both pages.
    NotifierBase* holder = bulk ? static_cast<NotifierBase*>(&container.get<DeviceBulkPurchaseNotifier>())
                                : static_cast<NotifierBase*>(&container.get<DevicePurchaseNotifier>());
    connect(holder, &NotifierBase::changed, this, &PurchasePageBase::rebuild);
    // The first rebuild fills the tabs and the bar from the current state before any change
    // arrives.
    rebuild();
}

void PurchasePageBase::rebuild() {
    const BarView view = viewOf(container_, bulk_);
    rebuildTabs(view.goods, view.goodIndex);
    payTypes_->setVisible(view.hasSku);
    coupons_->setVisible(view.hasSku);
    bar_->display(view.quantity, view.gift, view.amounts, view.submittable);
}

void PurchasePageBase::rebuildTabs(const std::optional<QList<GoodsInfoResponseData>>& goods, int goodIndex) {
    // On the first call nothing is stored yet, so the tabs are always built once. After that,
    // equal goods and index keep the existing list.
    if (tabGoods_ && *tabGoods_ == goods && tabIndex_ == goodIndex) return;
    tabGoods_ = goods;
    tabIndex_ = goodIndex;
    if (tabs_) {
        // Hiding takes the old list off screen at once, and deleteLater frees it on the event loop
        // rather than in the middle of this call.
        tabs_->hide();
        tabs_->deleteLater();
    }
    tabs_ = new DeviceTypeTabList(
        goods.value_or(QList<GoodsInfoResponseData>()), goodIndex,
        [this](int index) {
            if (bulk_)
                container_.get<DeviceBulkPurchaseNotifier>().setGoodIndex(index);
            else
                container_.get<DevicePurchaseNotifier>().setGoodIndex(index);
        },
        tabsHolder_);
    tabsHolder_->layout()->addWidget(tabs_);
}

void PurchasePageBase::submit() {
    // The overlay keeps further clicks away once it shows; this covers the real-name check before it.
    if (submitting_) return;
    // Cleared only at the end of the coroutine below, and only if the page still exists.
    submitting_ = true;
    StateContainer& container = container_;
    purchase_order::OrderSide side;
    if (bulk_) {
        auto& holder = container.get<DeviceBulkPurchaseNotifier>();
        // Every accessor re-reads the holder's state when called, so each step of the submit sees
        // the state as it stands at that moment.
        side.usesAccelerator = [&holder] { return holder.state().useAccelerateSku; };
        side.submittable = [&holder] { return submittable(holder.state()); };
        side.draft = [&holder] {
            const DeviceBulkPurchaseState& s = holder.state();
            purchase_order::OrderDraft draft = purchase_order::OrderDraft::of(s);
            const auto ladder = s.ladder();
            // A draft carries a ladder id only when a ladder is selected.
            draft.ladderId = ladder ? ladder->ladderId : std::nullopt;
            return draft;
        };
        side.refresh = [&holder] { holder.refresh(); };
        // Only the bulk page sets transportMessage. The single page leaves it at its default.
        side.transportMessage = true;
    } else {
        auto& holder = container.get<DevicePurchaseNotifier>();
        side.usesAccelerator = [&holder] { return holder.state().useAccelerateSku; };
        side.submittable = [&holder] { return submittable(holder.state()); };
        side.draft = [&holder] { return purchase_order::OrderDraft::of(holder.state()); };
        side.refresh = [&holder] { holder.refresh(); };
    }
    // self, container and side are parameters rather than captures because a coroutine frame keeps
    // its parameters but not the lambda's captures, which could be gone after the first
    // suspension.
    spawn(this,
          [](QPointer<PurchasePageBase> self, StateContainer& container,
             purchase_order::OrderSide side) -> QCoro::Task<> {
              auto running =
                  purchase_order::submit(container, QPointer<QWidget>(self.data()), std::move(side));
              co_await std::move(running);
              // `self` turns null if the page was destroyed during the submit, and the flag is
              // then left alone.
              if (self) self->submitting_ = false;
          }(QPointer<PurchasePageBase>(this), container, std::move(side)));
}

// The single-purchase page: it uses DevicePurchaseNotifier and shows gift text next to the
// quantity.
PurchaseDevice::PurchaseDevice(StateContainer& container, QWidget* parent)
    : PurchasePageBase(container, false, parent) {
    setObjectName(QStringLiteral("purchaseDevice"));
}

// The bulk page: it uses DeviceBulkPurchaseNotifier and adds the ladder list and its range check.
BulkPurchaseDevice::BulkPurchaseDevice(StateContainer& container, QWidget* parent)
    : PurchasePageBase(container, true, parent) {
    setObjectName(QStringLiteral("bulkPurchaseDevice"));
}
