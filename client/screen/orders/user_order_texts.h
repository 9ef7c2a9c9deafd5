#pragma once

#include "commons/network/model/user_order.h"

#include <QColor>
#include <QString>

#include <optional>

// What the orders page writes for an order.
namespace user_order_texts {

struct Look {
    QString label;
    QColor text;
    QColor ground;  // invalid where the label has no ground
    bool operator==(const Look&) const = default;
};

// "交易状态": the label and its colour.
Look orderStatus(std::optional<double> orderStatus);
// "业务类型": the badge, text colour on its ground.
Look orderType(const std::optional<QString>& orderType);

// "赠送云手机" and "赠送时长"; "0" when the order gives none.
QString freePhones(const UserOrderData& order);
QString freeTime(const UserOrderData& order);
// "加速包数量".
QString acceleratorCount(const UserOrderData& order);
// "数量".
QString goodsCount(const UserOrderData& order);
// "金额".
QString amount(const UserOrderData& order);

}  // namespace user_order_texts

// "加速包套餐": "0" without an accelerator, else "加速包", the package name, its type in brackets and
// "+" its name, each part only when not blank.
QString buildAccelerateSkuName(const std::optional<QString>& name,
                               const std::optional<AccelerateOrder>& accelerateOrder);
