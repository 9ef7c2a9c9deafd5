#pragma once

#include "commons/json/json_kind.h"
#include "commons/json/record_io.h"
#include "commons/money.h"

#include <QList>
#include <QString>

#include <optional>

// The user's orders as the order list answers them. Amounts are Money; ids the service sends as numbers
// are read as exact integers (never through a double); the order number is a text.

// The accelerator line of an order.
struct AccelerateOrder {
    std::optional<QString> accelerationTypeName, accelerateSkuName;
    std::optional<double> number;
    std::optional<Money> salePrice;  // per phone
    std::optional<Money> totalPrice;

    TLR_RECORD_IO_MEMBERS(AccelerateOrder)
};

// One line of an order.
struct OrdersDetailList {
    std::optional<QString> createTime, updateTime;
    std::optional<qint64> id, orderId, skuId;
    std::optional<QString> logo, name;
    std::optional<Json> title, productId, validityTime;
    std::optional<Money> price, totalPrice, originalPrice;
    std::optional<Json> goodsStatus;
    std::optional<double> status, goodsCount;
    std::optional<Money> couponPrice;
    std::optional<Json> couponId, userProductId, upgradeSurplusPrice, surplusPrice, endTime,
        upgradeCategoryId, originalCategoryId;

    TLR_RECORD_IO_MEMBERS(OrdersDetailList)
};

struct UserOrderData {
    std::optional<QString> createTime, updateTime;
    std::optional<QString> id;       // the order id that cancelling takes
    std::optional<QString> orderNo;  // the order number; its digits go to the payment-state check
    std::optional<QString> userId;
    std::optional<double> orderStatus;  // 0 unpaid, -1 cancelled, 1 paid, 4 timed out, else completed
    std::optional<double> payType, payStatus;
    std::optional<QString> orderType, productType;
    std::optional<Money> originalPrice;
    std::optional<Money> totalPrice;  // the order's amount
    std::optional<QString> logo, name;
    std::optional<Json> channerId, title, description, mark, address, phone;
    std::optional<Money> couponPrice;
    std::optional<QString> expireTime;
    std::optional<qint64> goodsCategoryId;
    std::optional<Json> timout;
    std::optional<QList<OrdersDetailList>> ordersDetailList;
    std::optional<Json> beforeUpgrading, afterUpgrading;
    std::optional<double> upgradingNum;
    std::optional<Money> price;
    std::optional<double> goodsCount, activityFreeNumber, activityFreeSeconds;
    std::optional<AccelerateOrder> accelerateOrder;

    TLR_RECORD_IO_MEMBERS(UserOrderData)
};

struct UserOrderResponse {
    std::optional<double> total;
    std::optional<QList<UserOrderData>> data;  // in the service's order
    std::optional<Json> rows;
    EnvelopeCode code;
    std::optional<QString> msg;

    bool isSuccess() const { return code.succeeded(); }

    TLR_RECORD_IO_MEMBERS(UserOrderResponse)
};
