/*
 * Binds the order, payment and pay-type answers and the four order requests to JSON keys, with one
 * fields template per record for reading and writing. Each request's toJson writes through that
 * same template, so every key bound with constant appears in every written request with its fixed
 * value.
 */
#include "commons/network/model/payment_records.h"

#include "commons/json/record_io.h"

#include <limits>

template <class Self, class Io>
void OrderData::fields(Self& r, Io& io) {
    io.text("orderNo", r.orderNo);
    io.text("orderId", r.orderId);
    io.money("price", r.price);
    io.number("timout", r.timout);
}

template <class Self, class Io>
void OrderSubmitResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.number("code", r.code);
    io.record("data", r.data);
}

template <class Self, class Io>
void OrderStrResponse::Data::fields(Self& r, Io& io) {
    io.number("orderStatus", r.orderStatus);
    io.text("url", r.url);
    io.exact("orderNo", r.orderNo);
}

template <class Self, class Io>
void OrderStrResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.number("code", r.code);
    io.record("data", r.data);
}

template <class Self, class Io>
void PayTypeData::fields(Self& r, Io& io) {
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    io.text("id", r.id);
    io.text("payName", r.payName);
    io.integer("payType", r.payType);
    io.any("alias", r.alias);
    io.integer("sort", r.sort);
    io.text("appIcon", r.appIcon);
    io.text("pcIcon", r.pcIcon);
    io.text("showTerminal", r.showTerminal);
    io.integer("isStart", r.isStart);
    io.integer("delFlag", r.delFlag);
    io.any("createId", r.createId);
    io.any("updateId", r.updateId);
}

template <class Self, class Io>
void PayTypeResponseData::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.number("code", r.code);
    io.list("data", r.data);
}

TLR_RECORD_IO_JSON(OrderData)
TLR_RECORD_IO_JSON(OrderStrResponse::Data)
TLR_RECORD_IO_JSON(PayTypeData)

TLR_RECORD_IO_JSON(OrderSubmitResponse)
TLR_RECORD_IO_JSON(OrderStrResponse)
TLR_RECORD_IO_JSON(PayTypeResponseData)

template <class Self, class Io>
void RequestNewOrderCommit::fields(Self& r, Io& io) {
    io.text("skuId", r.skuId);
    io.text("collectId", r.collectId);
    io.text("activityId", r.activityId);
    io.text("ladderId", r.ladderId);
    io.text("cloudDeviceCategoryId", r.cloudDeviceCategoryId);
    io.integer("amount", r.amount);
    io.constant("isApp", 2);
    // Every written order carries isApp 2 and explicit nulls for buyMachineOrSeconds and
    // activityAmount, whatever the fields hold.
    io.constant("buyMachineOrSeconds", nullptr);
    io.constant("activityAmount", nullptr);
    io.flag("isBuyAccelerator", r.isBuyAccelerator);
}

template <class Self, class Io>
void RequestOrderRenew::fields(Self& r, Io& io) {
    io.text("skuId", r.skuId);
    io.text("expirationReminderId", r.expirationReminderId);
    io.text("activityId", r.activityId);
    io.text("collectId", r.collectId);
    io.text("ladderId", r.ladderId);
    // The ids go out as a list of texts, and a reminder renewal puts exactly one id here;
    // renewalSeconds is always written as null.
    io.textList("userProductIds", r.userProductIds);
    io.constant("renewalSeconds", nullptr);
    io.flag("isBuyAccelerator", r.isBuyAccelerator);
}

template <class Self, class Io>
void RequestOrderStr::fields(Self& r, Io& io) {
    io.text("orderNo", r.orderNo);
    io.integer("payType", r.payType);
    // Each payment string request carries the fixed source marker pc.
    io.constant("source", "pc");
}

template <class Self, class Io>
void RequestOrderState::fields(Self& r, Io& io) {
    // The order number goes out as an integer, which fromOrderNo derives from the order number
    // text.
    io.integer("orderNo", r.orderNo);
}

Json RequestNewOrderCommit::toJson() const {
    return record_io::write(*this);
}
RequestOrderRenew RequestOrderRenew::forExpiryReminder(QString skuId, QString expirationReminderId,
                                                       QString userProductId) {
    // Builds a renewal for one device from an expiry reminder, with the accelerator bought;
    // activityId, collectId and ladderId stay at their defaults.
    RequestOrderRenew request;
    request.skuId = std::move(skuId);
    request.expirationReminderId = std::move(expirationReminderId);
    request.userProductIds = {std::move(userProductId)};
    request.isBuyAccelerator = true;
    return request;
}

Json RequestOrderRenew::toJson() const {
    return record_io::write(*this);
}
Json RequestOrderStr::toJson() const {
    return record_io::write(*this);
}
Json RequestOrderState::toJson() const {
    return record_io::write(*this);
}

std::optional<RequestOrderState> RequestOrderState::fromOrderNo(const QString& orderNo) {
    // An empty text has no number.
    if (orderNo.isEmpty()) return std::nullopt;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const QChar c : orderNo) {
        // Only ASCII digits are accepted, so a sign, a space or a decimal point rejects the whole
        // text; leading zeros add nothing, so 007 gives 7.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        const int digit = c.unicode() - '0';
        // Rejects the text before value*10+digit would pass the qint64 maximum
        // 9223372036854775807. For 9223372036854775808 the last step has value 922337203685477580
        // and (kMax-8)/10 = 922337203685477579, so it fails; a final 7 makes the two equal and
        // yields the maximum itself.
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return RequestOrderState{value};
}
