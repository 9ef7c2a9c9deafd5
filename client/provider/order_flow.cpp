/*
 * Runs an order from placement to the pay-code page under one loading overlay. placeAndPay awaits
 * the order's place call and lets takeOver intercept the answer. It then toasts a refusal, or asks
 * for the pay string. That request goes either to the pay-method service or to the order endpoint,
 * depending on whether the device pay-type notifier lists any pay types. The Order's hooks fire in
 * the sequence takeOver, placed, paid, and only on the paths that reach them. The order kind picks
 * every failure text.
 */
#include "provider/order_flow.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/state/state_container.h"
#include "provider/device_pay_type_notifier.h"
#include "provider/user_action.h"

using namespace Qt::StringLiterals;

namespace order_flow {

namespace {

// What a refusal adds to its text: the service's message; the expiry renewal falls back to the transport's.
template <class R>
std::optional<QString> messageOf(const ApiResponse<R>& answer, PayCodeKind kind) {
    // A body's message takes precedence; without a body, only the expiry renewal falls back to the
    // transport message, and every other kind gets none.
    if (answer.data) return answer.data->msg;
    if (kind == PayCodeKind::expiryRenewal && answer.message) return answer.message->msg();
    return std::nullopt;
}

QString refusedOrderText(const Order& order, const ApiResponse<OrderSubmitResponse>& answer) {
    const std::optional<QString> message = messageOf(answer, order.kind);
    switch (order.kind) {
        case PayCodeKind::purchase:
            // A purchase that did not complete and asks for the transport message shows that text
            // as it is, without the prefix.
            if (!answer.isCompleted() && order.transportMessage && answer.message)
                return answer.message->shownText();
            return methods::withMessage(u"生成订单失败"_s, message);
        case PayCodeKind::renewal:
            // An empty message still gets its "：", as the service sent one.
            return u"获取订单失败"_s + (message ? u"："_s + *message : QString());
        case PayCodeKind::expiryRenewal:
            return methods::withMessage(u"获取订单失败"_s, message);
    }
    return {};
}

QString failedText(PayCodeKind kind, std::exception_ptr error) {
    // Purchases use the shared user-action failure text; other kinds prefix the exception's
    // description.
    if (kind == PayCodeKind::purchase) return user_action::failureText(error);
    return u"生成订单失败: "_s + describeException(error);
}

}  // namespace

QCoro::Task<> placeAndPay(StateContainer& container, Order order) {
    const OverlayHandle overlay(container);
    user_action::LoadingGuard loading(*overlay, u"正在生成订单..."_s);
    try {
        auto placing = order.place();
        const ApiResponse<OrderSubmitResponse> placed = co_await std::move(placing);
        // takeOver sees the raw answer, failed ones included; returning true ends the flow with no
        // toast.
        if (order.takeOver && order.takeOver(placed)) co_return;
        if (!placed.succeeded()) {
            overlay->showToast(refusedOrderText(order, placed), false);
            co_return;
        }
        if (order.placed) order.placed();
        // A default OrderData stands in when the successful answer carries no order data.
        const OrderData created = placed.data->data.value_or(OrderData{});

        // Listed pay types are paid through the pay-method service, else through the order itself.
        const bool viaService = !container.get<DevicePayTypeNotifier>().state().payTypes.isEmpty();
        auto asking = viaService
                          ? payment_module::getSvrOrderStr(created.orderNo, order.payTypeCode)
                          : payment_module::orderStr(RequestOrderStr{created.orderNo, order.payTypeCode});
        const ApiResponse<OrderStrResponse> payString = co_await std::move(asking);
        if (!payString.succeeded()) {
            const QString text =
                methods::withMessage(u"获取支付参数失败"_s, messageOf(payString, order.kind));
            // The quick renewal tells a refused pay-method service as a failed order, with its code.
            if (order.kind == PayCodeKind::expiryRenewal && viaService)
                throw AppException(payString.data ? user_action::answerCode(*payString.data) : std::nullopt,
                                   text);
            // Other cases toast the text here. The expiry-renewal throw above lands in the catch
            // below, which toasts "生成订单失败: " plus the exception's description instead.
            overlay->showToast(text, false);
            co_return;
        }
        if (order.paid) order.paid();
        // The overlay closes before the pay-code page may open.
        loading.close();
        // A destroyed page leaves the QPointer null, and a hidden page ends the flow silently. The
        // amount comes from order.amount, then the created order's price, then a default Money.
        if (order.page && order.page->isVisible())
            container.get<FramePlugs>().openPayCode(order.kind, *payString.data,
                                                    order.amount.value_or(created.price.value_or(Money())),
                                                    order.payTypeCode);
    } catch (...) {
        // Exceptions from place, the pay-string requests or the hooks all end here as a toast, so
        // the task itself completes normally.
        overlay->showToast(failedText(order.kind, std::current_exception()), false);
    }
}

}  // namespace order_flow
