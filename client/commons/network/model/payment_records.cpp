#include "commons/network/model/payment_records.h"

#include "commons/network/model/record_io.h"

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

OrderSubmitResponse OrderSubmitResponse::fromJson(const Json& answer) {
    return record_io::readAnswer<OrderSubmitResponse>(answer);
}
Json OrderSubmitResponse::toJson() const {
    return record_io::write(*this);
}

OrderStrResponse OrderStrResponse::fromJson(const Json& answer) {
    return record_io::readAnswer<OrderStrResponse>(answer);
}
Json OrderStrResponse::toJson() const {
    return record_io::write(*this);
}

PayTypeResponseData PayTypeResponseData::fromJson(const Json& answer) {
    return record_io::readAnswer<PayTypeResponseData>(answer);
}
Json PayTypeResponseData::toJson() const {
    return record_io::write(*this);
}

Json RequestNewOrderCommit::toJson() const {
    Json out = Json::object();
    out["skuId"] = json_kind::value(skuId);
    out["collectId"] = json_kind::value(collectId);
    out["activityId"] = json_kind::value(activityId);
    out["ladderId"] = json_kind::value(ladderId);
    out["cloudDeviceCategoryId"] = json_kind::toStd(cloudDeviceCategoryId);
    out["amount"] = amount;
    out["isApp"] = 2;
    out["buyMachineOrSeconds"] = nullptr;
    out["activityAmount"] = nullptr;
    out["isBuyAccelerator"] = isBuyAccelerator ? 1 : 0;
    return out;
}

Json RequestOrderRenew::toJson() const {
    Json out = Json::object();
    out["skuId"] = json_kind::value(skuId);
    out["expirationReminderId"] = json_kind::value(expirationReminderId);
    out["activityId"] = json_kind::value(activityId);
    out["collectId"] = json_kind::value(collectId);
    out["ladderId"] = json_kind::value(ladderId);
    out["userProductIds"] = json_kind::value(std::optional<QStringList>(userProductIds));
    out["renewalSeconds"] = nullptr;
    out["isBuyAccelerator"] = isBuyAccelerator ? 1 : 0;
    return out;
}

Json RequestOrderStr::toJson() const {
    Json out = Json::object();
    out["orderNo"] = json_kind::value(orderNo);
    out["payType"] = payType;
    out["source"] = "pc";
    return out;
}

std::optional<RequestOrderState> RequestOrderState::fromOrderNo(const QString& orderNo) {
    if (orderNo.isEmpty()) return std::nullopt;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const QChar c : orderNo) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        const int digit = c.unicode() - '0';
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return RequestOrderState{value};
}

Json RequestOrderState::toJson() const {
    Json out = Json::object();
    out["orderNo"] = orderNo;
    return out;
}
