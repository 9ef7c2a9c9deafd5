/*
 * Holds the field tables of the order-list answer and its nested records. Each answer holds a list
 * of orders, each order holds a list of detail lines and an optional accelerator line. Amount keys
 * go through io.money, ids that arrive as numbers go through io.exact, and keys whose kind varies
 * go through io.any, which keeps the raw JSON. Reader and writer both walk each table from top to
 * bottom.
 */
#include "commons/network/model/user_order.h"

#include "commons/json/record_io.h"

template <class Self, class Io>
void AccelerateOrder::fields(Self& r, Io& io) {
    io.text("accelerationTypeName", r.accelerationTypeName);
    io.text("accelerateSkuName", r.accelerateSkuName);
    // number is a plain double, unlike the two prices beside it.
    io.number("number", r.number);
    io.money("salePrice", r.salePrice);
    io.money("totalPrice", r.totalPrice);
}

template <class Self, class Io>
void OrdersDetailList::fields(Self& r, Io& io) {
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    // id, orderId and skuId use io.exact, so a large numeric id keeps every digit instead of
    // passing through a double.
    io.exact("id", r.id);
    io.exact("orderId", r.orderId);
    io.exact("skuId", r.skuId);
    io.text("logo", r.logo);
    io.text("name", r.name);
    // title, productId and validityTime keep whatever JSON the service sends.
    io.any("title", r.title);
    io.any("productId", r.productId);
    io.any("validityTime", r.validityTime);
    io.money("price", r.price);
    io.money("totalPrice", r.totalPrice);
    io.money("originalPrice", r.originalPrice);
    io.any("goodsStatus", r.goodsStatus);
    io.number("status", r.status);
    io.number("goodsCount", r.goodsCount);
    io.money("couponPrice", r.couponPrice);
    io.any("couponId", r.couponId);
    io.any("userProductId", r.userProductId);
    io.any("upgradeSurplusPrice", r.upgradeSurplusPrice);
    io.any("surplusPrice", r.surplusPrice);
    io.any("endTime", r.endTime);
    io.any("upgradeCategoryId", r.upgradeCategoryId);
    io.any("originalCategoryId", r.originalCategoryId);
}

template <class Self, class Io>
void UserOrderData::fields(Self& r, Io& io) {
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    io.text("id", r.id);
    // The order number stays text here; RequestOrderState::fromOrderNo later accepts it only as
    // ASCII digits within 64 bits.
    io.text("orderNo", r.orderNo);
    io.text("userId", r.userId);
    io.number("orderStatus", r.orderStatus);
    io.number("payType", r.payType);
    io.number("payStatus", r.payStatus);
    io.text("orderType", r.orderType);
    io.text("productType", r.productType);
    io.money("originalPrice", r.originalPrice);
    io.money("totalPrice", r.totalPrice);
    io.text("logo", r.logo);
    io.text("name", r.name);
    io.any("channerId", r.channerId);
    io.any("title", r.title);
    io.any("description", r.description);
    io.any("mark", r.mark);
    io.any("address", r.address);
    io.any("phone", r.phone);
    io.money("couponPrice", r.couponPrice);
    io.text("expireTime", r.expireTime);
    // goodsCategoryId is the order's one exact integer, while its id and orderNo are texts.
    io.exact("goodsCategoryId", r.goodsCategoryId);
    io.any("timout", r.timout);
    // Each entry is read and written with the OrdersDetailList table above.
    io.list("ordersDetailList", r.ordersDetailList);
    io.any("beforeUpgrading", r.beforeUpgrading);
    io.any("afterUpgrading", r.afterUpgrading);
    io.number("upgradingNum", r.upgradingNum);
    io.money("price", r.price);
    io.number("goodsCount", r.goodsCount);
    io.number("activityFreeNumber", r.activityFreeNumber);
    io.number("activityFreeSeconds", r.activityFreeSeconds);
    // The accelerator line is a nested record handled by the AccelerateOrder table.
    io.record("accelerateOrder", r.accelerateOrder);
}

template <class Self, class Io>
void UserOrderResponse::fields(Self& r, Io& io) {
    io.number("total", r.total);
    // The orders keep the service's order, and rows stays raw JSON.
    io.list("data", r.data);
    io.any("rows", r.rows);
    // The code is read as a number into the EnvelopeCode that isSuccess tests.
    io.number("code", r.code);
    io.text("msg", r.msg);
}

// Each macro needs the fields template that is defined above in this file.
TLR_RECORD_IO_JSON(AccelerateOrder)
TLR_RECORD_IO_JSON(OrdersDetailList)
TLR_RECORD_IO_JSON(UserOrderData)
TLR_RECORD_IO_JSON(UserOrderResponse)
