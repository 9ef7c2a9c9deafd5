/*
 * Serves orders, payments and exchange codes over the shared areas "orders", "coupons", "goods",
 * "pay_types", "order_payments" and "exchange_codes". A buy or renewal runs submit: priceOrder
 * works out the step price, accelerator and coupon, and newOrder builds an unpaid order that goes
 * to the front of "orders". The pay-string and state-check routes then find that order by its
 * number, and cancel finds it by its id. Handlers that touch several areas run inside
 * state.withAll, single-area ones inside withArea. Purchase codes are all checked before any is
 * marked used, while renewal codes are judged one line at a time and kept as a batch.
 */
#include <algorithm>
#include <charconv>
#include <string>

#include "answer.h"
#include "handlers.h"
#include "routes.h"
#include "shop_data.h"
#include "standin_state.h"

namespace standin {

namespace {

using shop::centsOf;
using shop::centsOr0;
using shop::moneyJson;
using shop::nowText;
using shop::textOr;

// Answer code used in place of 500 when stock runs short, by both submit and exchangeBuy.
constexpr int kStockShortage = 700;
// An order's expiry is its creation plus 900 seconds, and clients also get this value as "timout".
constexpr long long kPayWindowSeconds = 900;

// Order numbers and ids: ASCII digits within 64 bits.
std::optional<long long> digitsValue(const std::string& text) {
    // Rejects signs, spaces and empty text up front, because from_chars on its own would accept a
    // leading '-'.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for long long, such as twenty nines, gives result_out_of_range and so
    // nullopt.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The order number of the n-th exchanged code.
std::string exchangeOrderNo(std::size_t n) {
    // n counts from 1, so the first record gets "EX" and the base plus 1.
    return "EX" + std::to_string(20241120000000ULL + n);
}

bool allDigits(const std::string& text) {
    return digitsValue(text).has_value();
}

// One more than the largest number among the orders' `key` texts.
long long nextNumber(const Json& orders, const char* key, long long floor) {
    // Keys that are not digit-only are skipped. The result never falls below floor, so an empty
    // list yields floor itself.
    long long next = floor;
    for (const Json& order : orders) {
        if (const auto value = digitsValue(textOr(order, key))) next = std::max(next, *value + 1);
    }
    return next;
}

// Returns the first match by textOr text, or nullptr for a non-array list or no match.
Json* findBy(Json& list, const char* key, const std::string& value) {
    if (!list.is_array()) return nullptr;
    for (Json& item : list) {
        if (textOr(item, key) == value) return &item;
    }
    return nullptr;
}

// Absent, non-string and empty values all give nullopt, so a numeric skuId counts as missing.
std::optional<std::string> optionalText(const Json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}

// The saving a coupon gives on an amount in fen: amount off (from its threshold on) or a percentage still
// paid; day coupons save no money. Never more than the amount.
long long couponSaving(const Json& coupon, long long amount) {
    // Type 3 takes off couponNumber once the amount reaches thresholdPrice. Type 2 keeps a
    // percentage. Every other type saves nothing.
    const int type = coupon.value("couponType", 0);
    const long long number = centsOr0(coupon, "couponNumber");
    long long saving = 0;
    // Amount-off example: number 2000, threshold 10000, amount 15000 saves 2000; amount 9000 saves
    // 0.
    if (type == 3 && amount >= centsOr0(coupon, "thresholdPrice")) saving = number;
    if (type == 2) {
        // The percentage still paid, to the tenth as the client reads it: 77.7 is 7770 in fen, 777 tenths.
        const long long tenths = (number + (number < 0 ? -5 : 5)) / 10;
        // With 777 tenths and an amount of 10000, the buyer pays 10000 * 777 / 1000 = 7770, so the
        // saving is 2230. Adding 5 before dividing rounds 7775 up to 778.
        saving = amount - amount * tenths / 1000;
    }
    return std::clamp(saving, 0LL, amount);
}

// Prices in fen: the unit price per phone, goods as unit times amount, the accelerator total, and
// the coupon saving; accelerateOrder stays null unless an accelerator is bought.
struct Pricing {
    long long unit = 0;
    long long goods = 0;
    long long accelerator = 0;
    long long coupon = 0;
    Json accelerateOrder;
};

// Prices an order the way the shop does: the step price of the chosen step, else the offer's price, per
// phone; the accelerator per phone; then the coupon, which never takes the amount below zero.
std::optional<Pricing> priceOrder(const Json& sku, const Json& body, long long amount, Json& coupons,
                                  std::string& error) {
    Pricing pricing;
    // Without a ladderId, the offer's lowPrice is the unit price.
    pricing.unit = centsOr0(sku, "lowPrice");
    if (const auto ladderId = optionalText(body, "ladderId")) {
        const Json* ladder = nullptr;
        if (sku.contains("ladderVOList") && sku["ladderVOList"].is_array()) {
            // The loop does not stop at a match, so when steps share an id the last one is used.
            for (const Json& step : sku["ladderVOList"]) {
                if (textOr(step, "ladderId") == *ladderId) ladder = &step;
            }
        }
        if (!ladder) {
            error = "阶梯价格不存在";
            return std::nullopt;
        }
        pricing.unit = centsOr0(*ladder, "discountsPrice");
    }
    pricing.goods = pricing.unit * amount;
    // The accelerator is charged per phone only when isBuyAccelerator is 1 and the offer has an
    // accelerateSku object. For example, salePrice 300 for 2 phones adds 600.
    if (body.value("isBuyAccelerator", 0) == 1 && sku.contains("accelerateSku") &&
        sku["accelerateSku"].is_object()) {
        const Json& accelerate = sku["accelerateSku"];
        const long long each = centsOr0(accelerate, "salePrice");
        pricing.accelerator = each * amount;
        pricing.accelerateOrder = {{"accelerationTypeName", accelerate.value("accelerationTypeName", Json())},
                                   {"accelerateSkuName", accelerate.value("accelerateSkuName", Json())},
                                   {"number", amount},
                                   {"salePrice", moneyJson(each)},
                                   {"totalPrice", moneyJson(pricing.accelerator)}};
    }
    if (const auto collectId = optionalText(body, "collectId")) {
        // Looks in the caller's copy of the coupons; an unknown collectId fails the whole pricing.
        Json* coupon = findBy(coupons, "collectId", *collectId);
        if (!coupon) {
            error = "优惠券不可用";
            return std::nullopt;
        }
        // The saving is worked out on the goods price alone; the accelerator never earns a
        // discount.
        pricing.coupon = couponSaving(*coupon, pricing.goods);
        // Removes the used coupon from the copy by its index, found through pointer arithmetic;
        // submit stores the copy only if the order is filed.
        coupons.erase(coupons.begin() + (coupon - &coupons[0]));
    }
    return pricing;
}

Json newOrder(const Json& orders, const shop::SkuPlace& place, const std::string& orderType, long long amount,
              const Pricing& pricing) {
    const Json& sku = *place.sku;
    const std::string created = nowText();
    // Both numbers go one past the largest existing one and never below these floors, so every new
    // order is numbered after all earlier ones.
    const long long id = nextNumber(orders, "id", 1858000000000001000LL);
    const long long orderNo = nextNumber(orders, "orderNo", 2024112015300013000LL);
    // For goods 10000, accelerator 600 and coupon 2230: original 10600, total 8370. Total is
    // clamped at zero.
    const long long original = pricing.goods + pricing.accelerator;
    const long long total = std::max(0LL, original - pricing.coupon);
    const std::string categoryId = textOr(*place.category, "id");
    // One detail line per order. Its id is a fixed base plus the order id modulo 10^9. skuId and
    // the category id become numbers only when their text is all digits, and null otherwise.
    Json detail = {{"createTime", created},
                   {"updateTime", created},
                   {"id", 1859000000000000000LL + id % 1000000000LL},
                   {"orderId", id},
                   {"skuId", digitsValue(textOr(sku, "id")) ? Json(*digitsValue(textOr(sku, "id"))) : Json()},
                   {"logo", sku.value("coverUrl", Json())},
                   {"name", sku.value("goodsName", Json())},
                   {"title", nullptr},
                   {"productId", nullptr},
                   {"validityTime", sku.value("seconds", Json())},
                   {"price", moneyJson(pricing.unit)},
                   {"totalPrice", moneyJson(pricing.goods)},
                   {"originalPrice", moneyJson(pricing.goods)},
                   {"goodsStatus", 0},
                   {"status", 0},
                   {"goodsCount", amount},
                   {"couponPrice", moneyJson(pricing.coupon)},
                   {"couponId", nullptr},
                   {"userProductId", nullptr},
                   {"upgradeSurplusPrice", nullptr},
                   {"surplusPrice", nullptr},
                   {"endTime", nullptr},
                   {"upgradeCategoryId", nullptr},
                   {"originalCategoryId", nullptr}};
    // The top-level id and orderNo are texts, while the detail's orderId is a number; payment
    // routes later look the order up by the orderNo text.
    return {{"createTime", created},
            {"updateTime", created},
            {"id", std::to_string(id)},
            {"orderNo", std::to_string(orderNo)},
            {"userId", "1700000000000000001"},
            {"orderStatus", 0},
            {"payType", nullptr},
            {"payStatus", 0},
            {"orderType", orderType},
            {"productType", sku.value("productType", Json())},
            {"originalPrice", moneyJson(original)},
            {"totalPrice", moneyJson(total)},
            {"logo", sku.value("coverUrl", Json())},
            {"name", sku.value("goodsName", Json())},
            {"channerId", nullptr},
            {"title", nullptr},
            {"description", nullptr},
            {"mark", nullptr},
            {"address", nullptr},
            {"phone", nullptr},
            {"couponPrice", moneyJson(pricing.coupon)},
            {"expireTime", nowText(kPayWindowSeconds)},
            {"goodsCategoryId", digitsValue(categoryId) ? Json(*digitsValue(categoryId)) : Json()},
            {"timout", kPayWindowSeconds},
            {"ordersDetailList", Json::array({detail})},
            {"beforeUpgrading", nullptr},
            {"afterUpgrading", nullptr},
            {"upgradingNum", 0},
            {"price", moneyJson(total)},
            {"goodsCount", amount},
            {"activityFreeNumber", 0},
            {"activityFreeSeconds", 0},
            {"accelerateOrder", pricing.accelerateOrder}};
}

// Both submissions: checks the offer, its stock and the price, then files a new unpaid order. A coupon comes
// from area "coupons" (the user's collected coupons) and is used up by the order.
Answer submit(const Json& body, long long amount, const std::string& orderType, StandinState& state) {
    return state.withAll([&](StandinState::Areas& areas) -> Answer {
        const auto skuId = optionalText(body, "skuId");
        // A missing or non-string skuId leaves place empty, which fails just like an unknown
        // offer.
        const shop::SkuPlace place = skuId ? shop::findSku(areas["goods"], *skuId) : shop::SkuPlace{};
        if (!place.sku) return fail(500, "商品不存在");
        // Checked in order: the offer exists, the amount is at least 1, the status is 1 (assumed
        // when absent), then stock.
        if (amount < 1) return fail(500, "购买数量错误");
        const Json& sku = *place.sku;
        if (sku.value("status", 1) != 1) return fail(500, "商品已下架");
        const auto stock = sku.find("stock");
        // Stock is only checked when it is a number; an offer without stock takes any amount.
        if (stock != sku.end() && stock->is_number() && stock->get<double>() < double(amount))
            return fail(kStockShortage, sku.value("stockMessage", std::string("库存不足，请选择其他商品")));
        // Pricing works on a copy, so a failed pricing leaves the stored coupons untouched; the
        // copy is written back only after the order is filed.
        Json coupons = areas["coupons"].is_array() ? areas["coupons"] : Json::array();
        std::string error;
        const auto pricing = priceOrder(sku, body, amount, coupons, error);
        if (!pricing) return fail(500, error);
        Json& orders = areas["orders"];
        if (!orders.is_array()) orders = Json::array();
        Json order = newOrder(orders, place, orderType, amount, *pricing);
        // The answer is read before the order is moved into the list.
        const Json answer = {{"orderNo", order["orderNo"]},
                             {"orderId", order["id"]},
                             {"price", order["price"]},
                             {"timout", kPayWindowSeconds}};
        // Inserted at the front to keep "orders" newest first.
        orders.insert(orders.begin(), std::move(order));
        areas["coupons"] = std::move(coupons);
        return ok(answer);
    });
}

// A pay type is offered when its code matches, isStart is 1, and showTerminal contains the
// terminal text. Empty terminal text matches any entry.
bool payTypeOffered(const Json& payTypes, long long code, const std::string& terminal) {
    if (!payTypes.is_array()) return false;
    for (const Json& type : payTypes) {
        if (type.value("payType", -1LL) == code && type.value("isStart", 0) == 1 &&
            textOr(type, "showTerminal").find(terminal) != std::string::npos)
            return true;
    }
    return false;
}

// A pay string for an unpaid order; its number goes back as a JSON integer.
Answer payString(const std::string& orderNo, long long payType, const std::string& terminal,
                 StandinState& state) {
    return state.withAll([&](StandinState::Areas& areas) -> Answer {
        Json* order = findBy(areas["orders"], "orderNo", orderNo);
        // An order whose number is not all digits is refused even when stored, which keeps the
        // dereference at the end valid.
        if (!order || !allDigits(orderNo)) return fail(500, "订单不存在");
        // Only unpaid orders (status 0) get a pay string; cancelled or paid ones are refused.
        if (order->value("orderStatus", 0) != 0) return fail(500, "订单状态已变更，请刷新");
        // The pc terminal always accepts pay types 1 and 2, even when "pay_types" does not list
        // them.
        if (!payTypeOffered(areas["pay_types"], payType, terminal) &&
            !(terminal == "pc" && (payType == 1 || payType == 2)))
            return fail(500, "支付方式不可用");
        (*order)["payType"] = payType;
        const bool wechat = payType == 1 || payType == 12;
        const std::string url =
            wechat ? "weixin://wxpay/bizpayurl?pr=TLR" + orderNo : "https://qr.alipay.com/bax0" + orderNo;
        return ok({{"orderStatus", 0}, {"url", url}, {"orderNo", *digitsValue(orderNo)}});
    });
}

// Fixture orders may name their creation as seconds before the first look at the list, so that the demo
// always has unpaid orders inside and just outside their pay window.
void settleRelativeCreation(Json& orders) {
    // Non-array input is left alone.
    if (!orders.is_array()) return;
    for (Json& order : orders) {
        const auto it = order.find("createdSecondsAgo");
        if (it == order.end()) continue;
        // A non-integer offset counts as 0, meaning created now.
        const long long ago = it->is_number_integer() ? it->get<long long>() : 0;
        order["createTime"] = nowText(-ago);
        order["updateTime"] = order["createTime"];
        // Expiry stays creation plus the pay window: 1000 seconds ago gives an order that expired
        // 100 seconds ago.
        order["expireTime"] = nowText(kPayWindowSeconds - ago);
        // Dropping the key means each order is settled on the first list call only, and its times
        // then stay fixed.
        order.erase("createdSecondsAgo");
    }
}

Answer pagedList(const Json& list) {
    // The total equals the list length; anything that is not an array lists as empty.
    const Json items = list.is_array() ? list : Json::array();
    return ok(items, static_cast<long long>(items.size()));
}

}  // namespace

void registerOrderHandlers(Routes& routes) {
    // Area "orders": the user's orders, newest first. Submissions add unpaid ones; cancelling marks them -1.
    routes.on("GET", "/api/order/list", [](const Request&, StandinState& state) {
        // Settles relative creation times inside the area access, then returns a copy for the
        // answer.
        const Json orders = state.withArea("orders", [](Json& area) {
            settleRelativeCreation(area);
            return area;
        });
        return ok(orders.is_array() ? orders : Json::array(), orders.is_array() ? orders.size() : 0);
    });

    routes.onPrefix("GET", "/api/order/cancel/", [](const Request& request, StandinState& state) {
        return state.withArea("orders", [&](Json& orders) -> Answer {
            // The path rest is the order id as text, not the order number.
            Json* order = findBy(orders, "id", request.pathRest);
            if (!order) return fail(500, "订单不存在");
            // Only unpaid orders can be cancelled; a cancelled order gets status -1, which the pay
            // routes then refuse.
            if (order->value("orderStatus", 0) != 0) return fail(500, "订单状态不可取消");
            (*order)["orderStatus"] = -1;
            (*order)["updateTime"] = nowText();
            return ok();
        });
    });

    // 200 when paid; the order number arrives as the decimal integer in the query. Area "order_payments"
    // {paidOnCheck: order numbers} names the unpaid orders whose buyer pays in time for the next check.
    routes.on(
        "POST", "/api/paymentMethod/order/getOrderState", [](const Request& request, StandinState& state) {
            const std::string orderNo = request.param("orderNo").value_or("");
            return state.withAll([&](StandinState::Areas& areas) -> Answer {
                // A non-digit order number is treated as unknown without searching.
                Json* order = allDigits(orderNo) ? findBy(areas["orders"], "orderNo", orderNo) : nullptr;
                if (!order) return fail(500, "订单不存在");
                const Json& payments = areas["order_payments"];
                const Json paying =
                    payments.is_object() ? payments.value("paidOnCheck", Json::array()) : Json::array();
                // paidOnCheck entries must be strings: the number is compared as JSON text, so a
                // numeric entry never matches.
                const bool paid = paying.is_array() &&
                                  std::find(paying.begin(), paying.end(), Json(orderNo)) != paying.end();
                // Only an unpaid order flips to paid, so a cancelled order listed in paidOnCheck
                // stays unpaid.
                if (order->value("orderStatus", 0) == 0 && paid) {
                    (*order)["orderStatus"] = 1;
                    (*order)["payStatus"] = 1;
                    (*order)["updateTime"] = nowText();
                }
                // An order already paid answers 200 on every later check.
                if (order->value("orderStatus", 0) != 1) return fail(500, "订单未支付");
                return ok();
            });
        });

    routes.on("POST", "/api/v2/order/submitBuy", [](const Request& request, StandinState& state) {
        const Json body = request.json.value_or(Json::object());
        if (!body.is_object()) return fail(500, "参数错误");
        // A missing or non-integer amount becomes 0, and submit then fails with the quantity
        // error.
        const long long amount =
            body.value("amount", Json(0)).is_number_integer() ? body["amount"].get<long long>() : 0;
        // A ladderId marks the order as a batch buy; the same rule picks the renewal type below.
        return submit(body, amount, optionalText(body, "ladderId") ? "guest_batch_buy" : "buy", state);
    });

    routes.on("POST", "/api/v2/order/submitRenewal", [](const Request& request, StandinState& state) {
        const Json body = request.json.value_or(Json::object());
        if (!body.is_object()) return fail(500, "参数错误");
        const Json phones = body.value("userProductIds", Json::array());
        if (!phones.is_array() || phones.empty()) return fail(500, "请选择续费设备");
        // A renewal buys one unit per listed phone, so three phones give amount 3.
        return submit(body, static_cast<long long>(phones.size()),
                      optionalText(body, "ladderId") ? "guest_batch_renewal" : "renewal", state);
    });

    // Area "pay_types": every pay type of the service; a terminal sees the started ones it is listed for.
    // Icons given as paths are served by this stand-in under /pay_icons/.
    routes.on("GET", "/api/paymentMethod/getPayType", [](const Request& request, StandinState& state) {
        // The terminal is matched as a substring of showTerminal; an empty one lists every started
        // type.
        const std::string terminal = request.param("terminal").value_or("");
        const std::string host = request.header("Host").value_or("127.0.0.1");
        Json offered = Json::array();
        // Each type is a copy, so rewriting its icons leaves the stored types as relative paths.
        for (Json type : state.area("pay_types")) {
            if (type.value("isStart", 0) != 1 ||
                textOr(type, "showTerminal").find(terminal) == std::string::npos)
                continue;
            for (const char* key : {"appIcon", "pcIcon"}) {
                const std::string icon = textOr(type, key);
                // Only icons under /pay_icons/ are made absolute; other icon values pass
                // unchanged.
                if (icon.rfind("/pay_icons/", 0) == 0) type[key] = "http://" + host + icon;
            }
            offered.push_back(std::move(type));
        }
        return ok(offered);
    });
    // The pay type's name on a pill of its colour.
    routes.onPrefix("GET", "/pay_icons/", [](const Request& request, StandinState& state) {
        for (const Json& type : state.area("pay_types")) {
            // The icon is found by pcIcon alone, so an appIcon path with no matching pcIcon gets
            // the 404.
            if (textOr(type, "pcIcon") != "/pay_icons/" + request.pathRest) continue;
            // Types whose alias is "alipay" get blue, all others green.
            const std::string colour = textOr(type, "alias") == "alipay" ? "#1677FF" : "#07C160";
            const std::string svg =
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"20\">"
                "<rect width=\"100\" height=\"20\" rx=\"10\" fill=\"" +
                colour +
                "\"/><text x=\"50\" y=\"14.5\" font-size=\"13\" text-anchor=\"middle\" "
                "fill=\"#FFFFFF\">" +
                textOr(type, "payName") + "</text></svg>";
            return Answer::text(svg, "image/svg+xml");
        }
        return Answer::text("", "text/plain", 404);
    });

    routes.on("POST", "/api/paymentMethod/getOrderStr", [](const Request& request, StandinState& state) {
        const Json body = request.json.value_or(Json::object());
        // payType must be a JSON integer; a missing orderNo becomes empty text and fails as an
        // unknown order.
        if (!body.is_object() || !body.value("payType", Json()).is_number_integer())
            return fail(500, "参数错误");
        return payString(textOr(body, "orderNo"), body["payType"].get<long long>(), textOr(body, "terminal"),
                         state);
    });

    // The order channel: parameters in the query, any of the two classic pay types.
    routes.on("POST", "/api/order/getOrderStr", [](const Request& request, StandinState& state) {
        const auto payType = digitsValue(request.param("payType").value_or(""));
        // A non-digit payType or any source other than "pc" is refused.
        if (!payType || request.param("source") != std::optional<std::string>("pc"))
            return fail(500, "参数错误");
        return payString(request.param("orderNo").value_or(""), *payType, "pc", state);
    });

    // Area "exchange_codes": {codes: [{code, exchangeType 0 new phone / 1 renewal, skuId, goodsName, used}],
    // records: the redeemed codes, newest first, batches: {batch number: results}}.
    routes.on("POST", "/api/productCode/exchangeBuy", [](const Request& request, StandinState& state) {
        // The body must be a non-empty array of strings, all checked before any state is touched.
        if (!request.json || !request.json->is_array() || request.json->empty())
            return fail(500, "请输入兑换码");
        for (const Json& code : *request.json) {
            if (!code.is_string()) return fail(500, "兑换码格式错误");
        }
        return state.withAll([&](StandinState::Areas& areas) -> Answer {
            Json& exchange = areas["exchange_codes"];
            Json& codes = exchange["codes"];
            // First pass only checks: an unknown, used, renewal-type or out-of-stock code fails
            // the request before any code is marked used.
            for (const Json& text : *request.json) {
                const Json* code = findBy(codes, "code", text.get<std::string>());
                if (!code) return fail(500, "兑换码不存在：" + text.get<std::string>());
                if (code->value("used", false)) return fail(500, "兑换码已使用：" + text.get<std::string>());
                if (code->value("exchangeType", 0) != 0)
                    return fail(500, "续费兑换码不能用于购买：" + text.get<std::string>());
                const shop::SkuPlace place = shop::findSku(areas["goods"], textOr(*code, "skuId"));
                if (!place.sku) return fail(500, "兑换商品不存在");
                // Here a missing stock counts as 0 and fails, unlike in submit; stock is not
                // lowered by the exchange.
                if (place.sku->value("stock", 0.0) < 1)
                    return fail(kStockShortage, "商品库存不足，请稍后再试");
            }
            Json& records = exchange["records"];
            if (!records.is_array()) records = Json::array();
            for (const Json& text : *request.json) {
                // Every code was found in the first pass, so this lookup does not come back empty.
                Json* code = findBy(codes, "code", text.get<std::string>());
                (*code)["used"] = true;
                // The id and codeNo use the record count before this insert, so the first record
                // is "77001" with order n = 1.
                records.insert(records.begin(), Json{{"id", std::to_string(77000 + records.size() + 1)},
                                                     {"codeNo", exchangeOrderNo(records.size() + 1)},
                                                     {"exchangeCode", text},
                                                     {"goodsName", (*code)["goodsName"]},
                                                     {"exchangeType", 0},
                                                     {"exchangeTime", nowText()},
                                                     {"productId", nullptr}});
            }
            return ok();
        });
    });

    routes.on("POST", "/api/productCode/exchangeRenewalV2", [](const Request& request, StandinState& state) {
        const Json body = request.json.value_or(Json::object());
        if (!body.is_object() || !body.value("renewCodes", Json()).is_string())
            return fail(500, "请输入兑换码");
        const Json phones = body.value("productIds", Json::array());
        if (!phones.is_array() || phones.empty()) return fail(500, "请选择续费设备");
        // One code per line; every line ends with a line feed.
        std::vector<std::string> lines;
        const std::string text = body["renewCodes"].get<std::string>();
        std::size_t start = 0;
        // Empty lines are skipped and a last line without a line feed still counts: "A\n\nB" gives
        // A and B.
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            if (end > start) lines.push_back(text.substr(start, end - start));
        if (start < text.size()) lines.push_back(text.substr(start));
        if (lines.empty()) return fail(500, "请输入兑换码");
        return state.withArea("exchange_codes", [&](Json& exchange) -> Answer {
            Json& batches = exchange["batches"];
            if (!batches.is_object()) batches = Json::object();
            Json& records = exchange["records"];
            if (!records.is_array()) records = Json::array();
            // The batch number grows with the number of stored batches, so each call gets a new
            // one.
            const std::string batchNo =
                "RB" + std::to_string(20241120000001LL + static_cast<long long>(batches.size()));
            Json results = Json::array();
            for (std::size_t i = 0; i < lines.size(); ++i) {
                Json* code = findBy(exchange["codes"], "code", lines[i]);
                // Codes take the phones in turn: 3 codes and 2 phones go to the first, second,
                // then first phone again.
                const Json phone = phones[i % phones.size()];
                std::string message;
                // A failed line is recorded with its message and the batch goes on; only valid
                // renewal codes are marked used.
                if (!code)
                    message = "兑换码不存在";
                else if (code->value("used", false))
                    message = "兑换码已使用";
                else if (code->value("exchangeType", 0) != 1)
                    message = "该兑换码不能用于续费";
                const bool exchanged = message.empty();
                if (exchanged) {
                    (*code)["used"] = true;
                    records.insert(records.begin(), Json{{"id", std::to_string(77000 + records.size() + 1)},
                                                         {"codeNo", exchangeOrderNo(records.size() + 1)},
                                                         {"exchangeCode", lines[i]},
                                                         {"goodsName", (*code)["goodsName"]},
                                                         {"exchangeType", 1},
                                                         {"exchangeTime", nowText()},
                                                         {"productId", phone}});
                }
                // conversionStatus 1 means exchanged, 2 failed; every line carries the batch
                // number.
                results.push_back({{"conversionStatus", exchanged ? 1 : 2},
                                   {"productCode", lines[i]},
                                   {"goodsName", code ? (*code)["goodsName"] : Json()},
                                   {"conversionMessage", exchanged ? "兑换成功" : message},
                                   {"userProductId", phone},
                                   {"batchOrdersNo", batchNo}});
            }
            // Kept under its number for exchangeRenewalRecordByBatchOrdersNo to list.
            batches[batchNo] = std::move(results);
            return ok(batchNo);
        });
    });

    routes.on("GET", "/api/productCode/list", [](const Request&, StandinState& state) {
        // Records are listed newest first, as they were inserted.
        return pagedList(state.area("exchange_codes").value("records", Json::array()));
    });

    routes.on("POST", "/api/productCode/exchangeRenewalRecordByBatchOrdersNo",
              [](const Request& request, StandinState& state) {
                  const Json body = request.json.value_or(Json::object());
                  const std::string batchNo = body.is_object() ? textOr(body, "batchOrdersNo") : "";
                  const Json batches = state.area("exchange_codes").value("batches", Json::object());
                  // An unknown or missing batch number lists as empty with a total of 0.
                  return pagedList(batches.value(batchNo, Json::array()));
              });
}

}  // namespace standin
