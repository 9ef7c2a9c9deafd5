#include "screen/purchase/purchase_order.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/device_pay_type_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/user_action.h"
#include "screen/purchase/purchase_tips_dialog.h"
#include "screen/user/real_name_auth_dialog.h"

namespace purchase_order {

namespace {

constexpr int kStockShortage = 700;

template <class R>
std::optional<qint64> codeOf(const ApiResponse<R>& answer) {
    if (!answer.data || !answer.data->code) return std::nullopt;
    return qint64(*answer.data->code);
}

template <class R>
std::optional<QString> msgOf(const ApiResponse<R>& answer) {
    return answer.data ? answer.data->msg : std::nullopt;
}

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

QCoro::Task<OrderStrResponse> payStringOf(StateContainer& container, std::optional<QString> orderNo,
                                          int payTypeCode) {
    ApiResponse<OrderStrResponse> answer;
    // Listed pay types are paid through the pay-method service, else through the order itself.
    if (!container.get<DevicePayTypeNotifier>().state().payTypes.isEmpty()) {
        auto request = payment_module::getSvrOrderStr(orderNo, payTypeCode);
        answer = co_await std::move(request);
    } else {
        auto request = payment_module::orderStr(RequestOrderStr{orderNo, payTypeCode});
        answer = co_await std::move(request);
    }
    if (!answer.succeeded())
        throw AppException(codeOf(answer),
                           methods::withMessage(QStringLiteral("获取支付参数失败"), msgOf(answer)));
    co_return *answer.data;
}

}  // namespace

QCoro::Task<> submit(StateContainer& container, QPointer<QWidget> page, OrderSide side) {
    if (side.usesAccelerator()) {
        auto check = real_name_auth_dialog::ensureRealNameAuthed(container);
        if (!co_await std::move(check)) co_return;
    }
    if (!side.submittable()) co_return;
    LumoDialog::showLoading(QStringLiteral("正在生成订单..."));
    try {
        const OrderDraft draft = side.draft();
        auto sending = payment_module::orderNewSubmit(commitOf(draft));
        const ApiResponse<OrderSubmitResponse> answer = co_await std::move(sending);
        if (answer.isCompleted() && codeOf(answer) == kStockShortage) {
            HiDefend::spawn(PurchaseTipsDialog::show(msgOf(answer).value_or(QString())));
            LumoDialog::closeLoading();
            co_return;
        }
        if (!answer.succeeded()) {
            if (!answer.isCompleted() && side.transportMessage && answer.message) throw *answer.message;
            throw AppException(codeOf(answer),
                               methods::withMessage(QStringLiteral("生成订单失败"), msgOf(answer)));
        }
        if (draft.coupon && draft.coupon->collectId)
            container.get<ScheduledTaskNotifier>().removeCoupon(*draft.coupon->collectId);
        side.refresh();

        const std::optional<OrderData> order = answer.data->data;
        auto asking = payStringOf(container, order ? order->orderNo : std::nullopt, draft.payTypeCode);
        const OrderStrResponse payString = co_await std::move(asking);
        if (page && page->isVisible())
            container.get<FramePlugs>().openPayCode(0, payString, draft.payable, draft.payTypeCode);
    } catch (...) {
        LumoDialog::showToast(user_action::failureText(std::current_exception()), false);
    }
    LumoDialog::closeLoading();
}

}  // namespace purchase_order
