/*
 * Maps an order's fields to the words and colours the orders page shows. Each function reads one
 * field or a few, fills in a default when a value is missing, and returns either a Look or a ready
 * string. Nothing here keeps state between calls. buildAccelerateSkuName lies outside the
 * namespace but is built the same way.
 */
#include "screen/orders/user_order_texts.h"

#include "commons/methods.h"
#include "screen/orders/order_palette.h"

namespace user_order_texts {

namespace op = order_palette;

Look orderStatus(std::optional<double> orderStatus) {
    // A missing status counts as 2. That value, like every value other than 0, -1, 1 and 4, falls
    // through to "交易成功".
    const double status = orderStatus.value_or(2);
    if (status == 0) return {QStringLiteral("未支付"), op::statusUnpaid, {}};
    if (status == -1) return {QStringLiteral("交易取消"), op::statusCancelled, {}};
    if (status == 1) return {QStringLiteral("已支付"), op::statusPaid, {}};
    if (status == 4) return {QStringLiteral("交易超时"), op::statusTimedOut, {}};
    return {QStringLiteral("交易成功"), op::statusSucceeded, {}};
}

Look orderType(const std::optional<QString>& orderType) {
    struct Entry {
        const char* key;
        const char* label;
        QColor text;
        QColor ground;
    };
    static const Entry entries[] = {
        {"buy", "新购", op::buyText, op::buyGround},
        {"renewal", "续费", op::renewalText, op::renewalGround},
        {"upgrade", "升级", op::upgradeText, op::upgradeGround},
        {"offline_buy", "客服操作购买", op::offlineBuyText, op::offlineBuyGround},
        {"offline_renew", "客服操作续费", op::offlineRenewText, op::offlineRenewGround},
        {"activity_buy", "活动购买", op::activityBuyText, op::activityBuyGround},
        {"activity_renewal", "活动续费", op::activityRenewalText, op::activityRenewalGround},
        {"guest_batch_buy", "批量购买", op::batchBuyText, op::batchBuyGround},
        {"guest_batch_renewal", "批量续费", op::batchRenewalText, op::batchRenewalGround},
    };
    // This is a linear search over the nine known keys. An absent orderType never equals a key, so
    // it gets the "未知类型" look, as does any unlisted key.
    for (const Entry& entry : entries) {
        if (orderType == QLatin1String(entry.key))
            return {QString::fromUtf8(entry.label), entry.text, entry.ground};
    }
    return {QStringLiteral("未知类型"), op::unknownText, op::unknownGround};
}

QString freePhones(const UserOrderData& order) {
    const double free = order.activityFreeNumber.value_or(0);
    return free > 0 ? methods::formatNumber(free) + QStringLiteral("台") : QStringLiteral("0");
}

QString freeTime(const UserOrderData& order) {
    // Free phones and free time are exclusive: once the order gives free phones, the time column
    // shows "0".
    if (order.activityFreeNumber.value_or(0) > 0) return QStringLiteral("0");
    const double seconds = order.activityFreeSeconds.value_or(0);
    if (!(seconds > 0)) return QStringLiteral("0");
    // Fractions of a second are truncated and leftover seconds are dropped. For example, 90061 s
    // gives 1 day, 3661 % 86400 / 3600 = 1 hour and 61 % 3600 / 60 = 1 minute, so "1天1小时1分钟 /台".
    const qint64 whole = qint64(seconds);
    const qint64 days = whole / 86400;
    const qint64 hours = whole % 86400 / 3600;
    const qint64 minutes = whole % 3600 / 60;
    QString text;
    if (days > 0) text += QString::number(days) + QStringLiteral("天");
    if (hours != 0) text += QString::number(hours) + QStringLiteral("小时");
    if (minutes != 0) text += QString::number(minutes) + QStringLiteral("分钟");
    return text + QStringLiteral(" /台");
}

QString acceleratorCount(const UserOrderData& order) {
    // The count is "0" both when there is no accelerator order and when the order has no number.
    if (!order.accelerateOrder || !order.accelerateOrder->number) return QStringLiteral("0");
    return methods::formatNumber(*order.accelerateOrder->number) + QStringLiteral("个");
}

QString goodsCount(const UserOrderData& order) {
    return methods::formatNumber(order.goodsCount.value_or(0)) + QStringLiteral("台");
}

QString amount(const UserOrderData& order) {
    // A missing total price is printed as a default-constructed Money.
    return QStringLiteral("￥") + order.totalPrice.value_or(Money()).toString();
}

}  // namespace user_order_texts

QString buildAccelerateSkuName(const std::optional<QString>& name,
                               const std::optional<AccelerateOrder>& accelerateOrder) {
    // Without an accelerator order the result is "0", even if a name is given. A missing name adds
    // nothing after "加速包".
    if (!accelerateOrder) return QStringLiteral("0");
    QString text = QStringLiteral("加速包") + name.value_or(QString());
    const QString type = accelerateOrder->accelerationTypeName.value_or(QString()).trimmed();
    if (!type.isEmpty()) text += QStringLiteral("(") + type + QStringLiteral(")");
    const QString sku = accelerateOrder->accelerateSkuName.value_or(QString()).trimmed();
    if (!sku.isEmpty()) text += QStringLiteral("+") + sku;
    return text;
}
