/*
 * Turns a purchase page's state into a new-order request and hands it to the order flow, which
 * places the order and pays it. `submit` runs the real-name check only when the accelerator is in
 * use, re-checks the side's submittable state, and takes one draft snapshot. The `place` closure
 * holds a commit built from that snapshot, so later edits on the page do not change the request.
 * `takeOver` sends a stock-shortage answer to its dialog, and `placed` drops the used coupon and
 * refreshes the page.
 */
#include "screen/purchase/purchase_order.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/state/state_container.h"
#include "provider/order_flow.h"
#include "provider/user_action.h"
#include "screen/shop_kit/purchase_tips_dialog.h"
#include "screen/user/real_name_auth_dialog.h"

namespace purchase_order {

namespace {

// The answer code that `stockShortage` treats as a stock shortage.
constexpr int kStockShortage = 700;

// Missing pieces leave their ids unset rather than failing: with no coupon `collectId` stays
// nullopt, and a SKU without `skuDateVo` gives no `activityId`.
RequestNewOrderCommit commitOf(const OrderDraft& draft) {
    RequestNewOrderCommit commit;
    commit.skuId = draft.sku ? draft.sku->id : std::nullopt;
    commit.collectId = draft.coupon ? draft.coupon->collectId : std::nullopt;
    commit.activityId = draft.sku && draft.sku->skuDateVo ? draft.sku->skuDateVo->activityId : std::nullopt;
    commit.ladderId = draft.ladderId;
    commit.cloudDeviceCategoryId = draft.categoryId;
    commit.amount = draft.quantity;
    commit.isBuyAccelerator = draft.useAccelerateSku;
    return commit;
}

// Claims only a completed answer that has data carrying the stock-shortage code. It shows the tips
// dialog with the answer's message, or an empty one when the message is absent. Every other answer
// returns false and stays with the order flow.
bool stockShortage(const ApiResponse<OrderSubmitResponse>& answer) {
    if (!answer.isCompleted() || !answer.data || user_action::answerCode(*answer.data) != kStockShortage)
        return false;
    HiDefend::spawn(PurchaseTipsDialog::show(answer.data->msg.value_or(QString())));
    return true;
}

}  // namespace

QCoro::Task<> submit(StateContainer& container, QPointer<QWidget> page, OrderSide side) {
    if (side.usesAccelerator()) {
        auto check = real_name_auth_dialog::ensureRealNameAuthed(container);
        // A false result ends the submission before any order is built.
        if (!co_await std::move(check)) co_return;
    }
    if (!side.submittable()) co_return;
    const OrderDraft draft = side.draft();
    order_flow::Order order;
    order.kind = PayCodeKind::purchase;
    order.place = [commit = commitOf(draft)] { return payment_module::orderNewSubmit(commit); };
    order.payTypeCode = draft.payTypeCode;
    order.amount = draft.payable;
    order.page = page;
    order.transportMessage = side.transportMessage;
    order.takeOver = stockShortage;
    // `container` is captured by reference, so it must outlive the order flow. The coupon is
    // copied from the draft, so the one that was ordered is removed.
    order.placed = [&container, coupon = draft.coupon, refresh = side.refresh] {
        if (coupon && coupon->collectId)
            container.get<ScheduledTaskNotifier>().removeCoupon(*coupon->collectId);
        refresh();
    };
    auto paying = order_flow::placeAndPay(container, std::move(order));
    co_await std::move(paying);
}

}  // namespace purchase_order
