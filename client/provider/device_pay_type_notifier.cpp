/*
 * Defines the two built-in pay types and fetches the pay types the service offers, publishing them
 * as this notifier's state. A successful fetch that lists at least one type also sets pay type
 * code 1 on the purchase, bulk purchase and renewal holders. A failure, whether reported by the
 * service or thrown, ends in a toast.
 */
#include "provider/device_pay_type_notifier.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/state/state_container.h"
#include "provider/action_overlay.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_renew_notifier.h"

#include <QPointer>

const PayType PayType::aliPay{2, QStringLiteral("支付宝支付"), QStringLiteral(":/images/ic_alipay.svg")};
const PayType PayType::wxPay{1, QStringLiteral("微信支付"), QStringLiteral(":/images/ic_wechatpay.svg")};

QList<PayType> PayType::builtIns() {
    return {aliPay, wxPay};
}

QString PayType::toString() const {
    return QStringLiteral("PayType(%1, %2)").arg(code).arg(name);
}

QCoro::Task<> DevicePayTypeNotifier::getPayTypeInfo() {
    const QString failure = QStringLiteral("获取支付方式失败");
    // The notifier can be destroyed during the fetch. The overlay handle is taken before the wait
    // so that a toast can still be shown afterwards.
    QPointer<DevicePayTypeNotifier> self(this);
    const OverlayHandle overlay(container());
    try {
        auto fetch = payment_module::getPayType();
        const ApiResponse<PayTypeResponseData> answer = co_await std::move(fetch);
        if (!self) co_return;
        if (!answer.succeeded()) {
            const QString message = answer.data ? answer.data->msg.value_or(QString()) : QString();
            // An empty or missing service message leaves the plain failure text; otherwise the
            // message follows a full-width colon.
            overlay->showToast(message.isEmpty() ? failure : failure + QStringLiteral("：") + message, false);
            co_return;
        }
        DevicePayTypeState next = state();
        next.payTypes = answer.data->data.value_or(QList<PayTypeData>());
        // An empty list is still published and replaces the old one, but it sets no codes on the
        // other holders.
        const bool offered = !next.payTypes.isEmpty();
        setState(std::move(next));
        // If Global::ref is null, the other holders' codes are left untouched.
        if (offered && Global::ref) {
            // The bulk renewal pays with the renewal's code, so its own stays as it is.
            Global::ref->get<DevicePurchaseNotifier>().setPayTypeCode(1);
            Global::ref->get<DeviceBulkPurchaseNotifier>().setPayTypeCode(1);
            Global::ref->get<DeviceRenewNotifier>().setPayTypeCode(1);
        }
    } catch (...) {
        overlay->showToast(failure + QStringLiteral(": ") + describeException(std::current_exception()),
                           false);
    }
}
