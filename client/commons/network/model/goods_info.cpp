/*
 * Models the goods catalogue. GoodsInfoResponse holds suppliers, each with spus; a spu's
 * categories are kept by id in CategoriesMap and hold SkuList offers with their BulkLadder
 * quantity steps. Most types bind their keys through one fields template for both reading and
 * writing. Spus, SkuList and BulkLadder add hand-written branches where the generic readers do not
 * fit. The ladder rules at the end turn each step's start and end numbers and comparison codes
 * into inclusive integer limits. Those limits are used to test a quantity, suggest a default
 * quantity and find the cheapest discount price.
 */
#include "commons/network/model/goods_info.h"

#include "commons/json/record_io.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

// ---- LadderCompareType ----

namespace {

// Ties a comparison value to the integer code the service sends and the symbol shown for it.
struct CompareEntry {
    LadderCompareType::Value value;
    int code;
    const char* symbol;
};

// In lookup order; notEqual comes last and stands for every code without a value of its own.
constexpr CompareEntry kCompareTypes[] = {
    {LadderCompareType::greater, 1, ">"},       {LadderCompareType::less, 2, "<"},
    {LadderCompareType::greaterEqual, 3, ">="}, {LadderCompareType::lessEqual, 4, "<="},
    {LadderCompareType::equal, 5, "="},         {LadderCompareType::notEqual, 6, "!="},
};

// Indexes the table by the enum's integer value. The entry at index i must therefore carry the
// value whose integer is i. If the table and the enum order disagree, code() and symbol() report
// another comparison.
const CompareEntry& entryOf(LadderCompareType::Value value) {
    return kCompareTypes[int(value)];
}

}  // namespace

// Scans the table for a matching code. The notEqual entry is skipped, so code 6, an unknown code
// and an absent code all fall through to notEqual. For example, 3 gives greaterEqual, while 6, 0
// and 99 give notEqual.
LadderCompareType LadderCompareType::fromCode(std::optional<qint64> code) {
    if (code) {
        for (const CompareEntry& entry : kCompareTypes) {
            if (entry.value != notEqual && entry.code == *code) return entry.value;
        }
    }
    return notEqual;
}

// Goes back through the table, so a notEqual that came from an unknown code such as 99 still
// reports code 6.
int LadderCompareType::code() const {
    return entryOf(value_).code;
}

QString LadderCompareType::symbol() const {
    return QString::fromLatin1(entryOf(value_).symbol);
}

// Debug text; for example, greater gives "LadderCompareType{code: 1, symbol: >}".
QString LadderCompareType::toString() const {
    return QStringLiteral("LadderCompareType{code: %1, symbol: %2}").arg(code()).arg(symbol());
}

// ---- records ----

template <class Self, class Io>
void Param::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.text("name", r.name);
    io.any("imgUrl", r.imgUrl);
    io.text("url", r.url);
    io.text("type", r.type);
    io.text("description", r.description);
    io.any("qqGroupUrl", r.qqGroupUrl);
    io.any("sort", r.sort);
    // status is the only key of Param read as a number. The any keys accept whatever JSON kind the
    // service sends.
    io.number("status", r.status);
    io.any("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
}

template <class Self, class Io>
void Games::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.text("name", r.name);
    io.text("coverUrl", r.coverUrl);
    io.number("status", r.status);
    io.text("appType", r.appType);
    io.any("supplierCode", r.supplierCode);
    io.text("goodsSpuId", r.goodsSpuId);
    io.any("sort", r.sort);
    io.any("goodsSpuName", r.goodsSpuName);
    io.any("createTime", r.createTime);
    io.any("updateTime", r.updateTime);
}

namespace {

// The comparison of a bound: read as an integer, so a real or a text fails like any wrong kind; an absent
// or unknown code gives notEqual. Mirrored as its code, or null when the service sent none.
template <class Io, class Compare, class Sent>
void compareType(Io& io, const char* key, Compare& field, Sent& sent) {
    if constexpr (std::decay_t<Io>::reading) {
        const auto code = json_kind::integer(io.object(), key);
        field = LadderCompareType::fromCode(code);
        // The flag is needed because fromCode folds a missing code into notEqual, and the two
        // could not be told apart later. limitOf ignores a bound whose flag is false.
        sent = code.has_value();
    } else {
        // Unknown codes are not kept, so 99 read in is written back out as 6.
        io.out[key] = sent ? Json(field.code()) : Json();
    }
}

}  // namespace

// The number and money calls keep a Kind field beside each value. discountsPriceKind is later
// passed to plain_number::text when the lowest price is shown as text.
template <class Self, class Io>
void BulkLadder::fields(Self& r, Io& io) {
    io.textForm("discountsId", r.discountsId);
    io.text("discountsStartTime", r.discountsStartTime);
    io.text("discountsEndTime", r.discountsEndTime);
    io.number("isAddTicket", r.isAddTicket);
    io.number("discountsType", r.discountsType);
    io.number("isDiscountTicket", r.isDiscountTicket);
    io.textForm("discountsSettingId", r.discountsSettingId);
    io.textForm("spuId", r.spuId);
    io.textForm("categoryId", r.categoryId);
    io.textForm("skuId", r.skuId);
    io.text("headerLabel", r.headerLabel);
    io.text("flodSlogan", r.flodSlogan);
    io.textForm("ladderId", r.ladderId);
    io.number("ladderStartNumber", r.ladderStartNumber, r.ladderStartNumberKind);
    compareType(io, "ladderStartNumberSymbol", r.ladderStartNumberSymbol, r.ladderStartNumberSymbolSent);
    compareType(io, "ladderEndNumberSymbol", r.ladderEndNumberSymbol, r.ladderEndNumberSymbolSent);
    io.number("ladderEndNumber", r.ladderEndNumber, r.ladderEndNumberKind);
    io.money("discountsPrice", r.discountsPrice, r.discountsPriceKind);
}

// Ids, names and units go through textForm and the two prices through money. The provider, status
// and acceleration details are kept raw.
template <class Self, class Io>
void AccelerateSku::fields(Self& r, Io& io) {
    io.textForm("createTime", r.createTime);
    io.textForm("updateTime", r.updateTime);
    io.textForm("id", r.id);
    io.any("thirdPartyId", r.thirdPartyId);
    io.any("provider", r.provider);
    io.any("providerName", r.providerName);
    io.textForm("name", r.name);
    io.money("price", r.price);
    io.textForm("unit", r.unit);
    io.textForm("unitName", r.unitName);
    io.any("gpt", r.gpt);
    io.any("productStatus", r.productStatus);
    io.any("productStatusName", r.productStatusName);
    io.any("thirdUpdateTime", r.thirdUpdateTime);
    io.any("shelfTime", r.shelfTime);
    io.any("accelerationType", r.accelerationType);
    io.any("accelerationTypeName", r.accelerationTypeName);
    io.textForm("accelerateSkuName", r.accelerateSkuName);
    io.money("salePrice", r.salePrice);
    io.any("remainCount", r.remainCount);
    io.any("delFlag", r.delFlag);
}

// price and seconds are only passed to checkNumber and checkInteger. They have no field, so a read
// SkuDateVo holds no value for them.
template <class Self, class Io>
void SkuDateVo::fields(Self& r, Io& io) {
    // skuId: any value goes, nothing to check.
    io.checkNumber("price");
    io.integer("minutes", r.minutes);
    io.integer("number", r.number);
    io.checkInteger("seconds");
    io.textForm("activityId", r.activityId);
    io.integer("giftType", r.giftType);
    io.integer("buyNumberUnits", r.buyNumberUnits);
}

// Only isBuyActivityStart, isBuyPc, the two PC purchase dates and the PC slogan are kept. Every
// other key of the activity is only checked by kind and has no field.
template <class Self, class Io>
void GoodsSkuActivity::fields(Self& r, Io& io) {
    io.integer("isBuyActivityStart", r.isBuyActivityStart);
    io.checkInteger("isBuyApp");
    io.checkText("buyAppStartDate");
    io.checkText("buyAppEndDate");
    io.checkInteger("buyAppBuyAmount");
    io.checkInteger("buyAppMachineOrSeconds");
    io.checkInteger("buyAppPresentedNumber");
    io.checkText("buyAppSlogan");
    io.integer("isBuyPc", r.isBuyPc);
    io.text("buyPcStartDate", r.buyPcStartDate);
    io.text("buyPcEndDate", r.buyPcEndDate);
    io.checkInteger("buyPcBuyAmount");
    io.checkInteger("buyPcMachineOrSeconds");
    io.checkInteger("buyPcPresentedNumber");
    io.text("buyPcSlogan", r.buyPcSlogan);
    io.checkInteger("isRenewalActivityStart");
    io.checkInteger("isRenewalApp");
    io.checkText("renewalAppStartDate");
    io.checkText("renewalAppEndDate");
    io.checkInteger("renewalAppPresentedSeconds");
    io.checkText("renewalAppSlogan");
    io.checkInteger("isRenewalPc");
    io.checkText("renewalPcStartDate");
    io.checkText("renewalPcEndDate");
    io.checkInteger("renewalPcPresentedSeconds");
    io.checkText("renewalPcSlogan");
    io.checkInteger("isDelete");
}

template <class Self, class Io>
void SkuList::fields(Self& r, Io& io) {
    constexpr bool reading = std::decay_t<Io>::reading;
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    io.text("id", r.id);
    io.any("skuNo", r.skuNo);
    io.any("skuName", r.skuName);
    io.any("price", r.price);
    io.money("basePrice", r.basePrice, r.basePriceKind);
    io.number("stock", r.stock);
    io.text("spuId", r.spuId);
    io.number("status", r.status);
    // A missing or null categoryId becomes the text "null" rather than an absent value. The writer
    // then sends the string "null" back, not a JSON null.
    if constexpr (reading) {
        r.categoryId = json_kind::textForm(io.object(), "categoryId").value_or(QStringLiteral("null"));
    } else {
        io.out["categoryId"] = json_kind::toStd(r.categoryId);
    }
    io.any("supplierId", r.supplierId);
    io.text("slogan", r.slogan);
    io.text("flodSlogan", r.flodSlogan);
    io.any("description", r.description);
    io.any("label", r.label);
    io.text("isDefault", r.isDefault);
    io.any("salesStatus", r.salesStatus);
    io.text("coverUrl", r.coverUrl);
    io.any("values", r.values);
    io.number("seconds", r.seconds);
    io.text("spuNo", r.spuNo);
    io.text("nickName", r.nickName);
    io.text("goodsName", r.goodsName);
    io.text("productType", r.productType);
    io.money("lowPrice", r.lowPrice, r.lowPriceKind);
    io.number("saleNumber", r.saleNumber);
    io.any("sort", r.sort);
    io.text("isFirstCan", r.isFirstCan);
    io.number("isActivity", r.isActivity);
    io.number("isGift", r.isGift);
    io.number("isProxyIncome", r.isProxyIncome);
    io.any("giftTotal", r.giftTotal);
    io.number("isProxy", r.isProxy);
    io.any("title", r.title);
    io.number("guardWire", r.guardWire);
    io.record("goodsSkuActivity", r.goodsSkuActivity);
    io.record("skuDateVo", r.skuDateVo);
    io.text("googleSkuId", r.googleSkuId);
    io.text("currencyCode", r.currencyCode);
    io.text("currencySymbol", r.currencySymbol);
    io.integer("saleNumberSpecial", r.saleNumberSpecial);
    // Any other value than a list leaves the offer without steps instead of failing.
    io.listIfList("ladderVOList", r.ladderVOList);
    io.integer("purchaseDisplay", r.purchaseDisplay);
    io.integer("renewalDisplay", r.renewalDisplay);
    io.text("mark", r.mark);
    io.record("accelerateSku", r.accelerateSku);
}

// skuList, games and param are read as plain lists. Only the categories of a Spus get keyed by id.
template <class Self, class Io>
void Categories::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.number("mobileLevel", r.mobileLevel);
    io.number("mobileType", r.mobileType);
    io.text("supplierId", r.supplierId);
    io.text("supplierName", r.supplierName);
    io.text("supplierCode", r.supplierCode);
    io.text("systemVersion", r.systemVersion);
    io.any("supplierCodeAcronym", r.supplierCodeAcronym);
    io.text("platform", r.platform);
    io.text("memory", r.memory);
    io.text("cpu", r.cpu);
    io.text("cpuCore", r.cpuCore);
    io.text("disk", r.disk);
    io.text("resolution", r.resolution);
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    io.number("status", r.status);
    io.any("isRestrict", r.isRestrict);
    io.list("skuList", r.skuList);
    io.list("games", r.games);
    io.list("param", r.param);
    io.text("slogan", r.slogan);
    io.text("sloganPc", r.sloganPc);
    io.text("mark", r.mark);
}

// A linear search keeps the order in which ids were first inserted. A repeated id replaces the
// category in place and keeps its old position. Inserting a, b, then a again leaves a (with the
// second value) followed by b.
void CategoriesMap::insert(const QString& id, Categories category) {
    for (Entry& entry : entries_) {
        if (entry.first == id) {
            entry.second = std::move(category);
            return;
        }
    }
    entries_.append({id, std::move(category)});
}

// Returns nullptr for an unknown id. The pointer aims into the entry list, which a later appending
// insert may reallocate.
const Categories* CategoriesMap::value(const QString& id) const {
    for (const Entry& entry : entries_) {
        if (entry.first == id) return &entry.second;
    }
    return nullptr;
}

namespace {

// A series lists its models; they are kept by id. Only a list is read: any other value leaves the series
// without models. An element without an id is skipped; an id that is not a text fails the catalogue.
std::optional<CategoriesMap> readCategories(const Json& series) {
    const Json* value = json_kind::find(series, "categories");
    // nullopt leaves Spus::categories absent. An empty array gives an empty map instead.
    if (!value || !value->is_array()) return std::nullopt;
    CategoriesMap map;
    std::size_t index = 0;
    for (const Json& element : *value) {
        // The label is built before the element is checked, so a non-map element and any error
        // from inside it are both reported under categories[index]. The index also counts elements
        // skipped for lacking an id.
        const std::string at = "categories[" + std::to_string(index++) + "]";
        if (!element.is_object()) throw JsonKindError(at, "map", json_kind::kindName(element));
        try {
            const std::optional<QString> id = json_kind::text(element, "id");
            if (!id) continue;
            map.insert(*id, Categories::fromJson(element));
        } catch (const JsonKindError& e) {
            throw e.nestedUnder(at);
        }
    }
    return map;
}

// The map is written back as a plain list in insertion order, and an absent map as null. A read
// followed by a write therefore drops id-less elements and keeps only one category per repeated
// id.
Json writeCategories(const std::optional<CategoriesMap>& categories) {
    if (!categories) return Json();
    Json list = Json::array();
    for (const auto& [id, category] : *categories) list.push_back(category.toJson());
    return list;
}

}  // namespace

template <class Self, class Io>
void Spus::fields(Self& r, Io& io) {
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    io.text("id", r.id);
    io.text("name", r.name);
    io.text("code", r.code);
    io.text("parentId", r.parentId);
    io.number("level", r.level);
    io.number("sort", r.sort);
    io.number("status", r.status);
    io.text("title", r.title);
    io.any("description", r.description);
    io.text("slogan", r.slogan);
    io.text("nickName", r.nickName);
    io.text("supplierCode", r.supplierCode);
    io.number("proxyOpen", r.proxyOpen);
    io.any("functions", r.functions);
    io.number("guardWire", r.guardWire);
    io.text("backgroundColour", r.backgroundColour);
    io.text("backgroundImgUrl", r.backgroundImgUrl);
    io.any("unselectedImgUrl", r.unselectedImgUrl);
    io.any("optImgUrl", r.optImgUrl);
    io.number("stock", r.stock);
    io.number("saleNumber", r.saleNumber);
    io.text("internetSpeed", r.internetSpeed);
    io.text("spuType", r.spuType);
    io.text("abbr", r.abbr);
    // categories needs its own branch because reading turns the list into a map keyed by id, and
    // writing turns it back.
    if constexpr (std::decay_t<Io>::reading) {
        r.categories = readCategories(io.object());
    } else {
        io.out["categories"] = writeCategories(r.categories);
    }
    io.list("games", r.games);
    io.list("param", r.param);
    io.any("functionIds", r.functionIds);
}

template <class Self, class Io>
void GoodsInfoResponseData::fields(Self& r, Io& io) {
    io.text("supplierName", r.supplierName);
    io.text("code", r.code);
    io.text("supplierCode", r.supplierCode);
    io.text("isSlogan", r.isSlogan);
    io.text("sloganPc", r.sloganPc);
    io.list("spus", r.spus);
}

template <class Self, class Io>
void GoodsInfoResponse::fields(Self& r, Io& io) {
    // Unlike DevicesListResponse, the code is not consulted before data is read.
    io.list("data", r.data);
    io.number("code", r.code);
    io.text("msg", r.msg);
}

TLR_RECORD_IO_JSON(Param)
TLR_RECORD_IO_JSON(Games)
TLR_RECORD_IO_JSON(BulkLadder)
TLR_RECORD_IO_JSON(AccelerateSku)
TLR_RECORD_IO_JSON(SkuDateVo)
TLR_RECORD_IO_JSON(GoodsSkuActivity)
TLR_RECORD_IO_JSON(SkuList)
TLR_RECORD_IO_JSON(Categories)
TLR_RECORD_IO_JSON(Spus)
TLR_RECORD_IO_JSON(GoodsInfoResponseData)
TLR_RECORD_IO_JSON(GoodsInfoResponse)

// ---- ladder rules ----

namespace {

// A bound as an inclusive integer limit: the number truncated toward zero, then moved by its comparison.
qint64 effectiveBound(double number, LadderCompareType compare) {
    // Clamping before the cast keeps huge or infinite numbers inside qint64. The fraction is then
    // dropped toward zero, so -2.5 becomes -2.
    constexpr double kLimit = 9.0e18;  // well inside qint64, far beyond any quantity
    const double truncated = std::trunc(std::clamp(number, -kLimit, kLimit));
    const qint64 bound = qint64(truncated);
    // For example, ">" with 5.7 gives 6, "<" with 5.7 gives 4, and ">=" or "<=" with 5 gives 5.
    // notEqual always gives 0.
    switch (compare.value()) {
        case LadderCompareType::greater:
            return bound + 1;
        case LadderCompareType::less:
            return bound - 1;
        case LadderCompareType::greaterEqual:
        case LadderCompareType::lessEqual:
        case LadderCompareType::equal:
            return bound;
        case LadderCompareType::notEqual:
            return 0;
    }
    // Reached only for a value outside the enum's six cases.
    return 0;
}

// A bound counts only with both its number and its comparison: a number the service sent without one
// says nothing about the step.
std::optional<qint64> limitOf(const std::optional<double>& number, bool compareSent,
                              LadderCompareType compare) {
    if (!number || !compareSent) return std::nullopt;
    return effectiveBound(*number, compare);
}

}  // namespace

// A step needs at least one usable bound, and a missing side is open. A start of 10 with ">=" and
// an end of 50 with "<" give [10, 49], so 49 is in and 50 is out. A start of 10 with ">" alone
// accepts every quantity from 11 up.
bool BulkLadder::isNumberInRange(qint64 quantity) const {
    const auto lower = limitOf(ladderStartNumber, ladderStartNumberSymbolSent, ladderStartNumberSymbol);
    const auto upper = limitOf(ladderEndNumber, ladderEndNumberSymbolSent, ladderEndNumberSymbol);
    if (!lower && !upper) return false;
    return (!lower || *lower <= quantity) && (!upper || quantity <= *upper);
}

// Suggests the lower limit when it is at least 1 and not above the upper limit, otherwise the
// upper limit when it stands alone. 0 means there is no usable default. For example, [10, 49]
// gives 10, [60, 49] gives 0, and only "<" 20 gives 19.
qint64 BulkLadder::defaultNumber() const {
    const auto lower = limitOf(ladderStartNumber, ladderStartNumberSymbolSent, ladderStartNumberSymbol);
    const auto upper = limitOf(ladderEndNumber, ladderEndNumberSymbolSent, ladderEndNumberSymbol);
    if (lower && upper) return *lower >= 1 && *lower <= *upper ? *lower : 0;
    if (lower) return *lower >= 1 ? *lower : 0;
    if (upper) return *upper >= 1 ? *upper : 0;
    return 0;
}

// A step without a price competes as Money(). Only a strictly lower price replaces the current
// lowest, so a tie keeps the earlier step.
std::optional<Money> BulkLadderListExtensions::minDiscountPrice(const QList<BulkLadder>& ladders) {
    if (ladders.isEmpty()) return std::nullopt;
    std::optional<Money> lowest;
    for (const BulkLadder& ladder : ladders) {
        const Money price = ladder.discountsPrice.value_or(Money());
        if (!lowest || price < *lowest) lowest = price;
    }
    return lowest;
}

// Makes the same choice as minDiscountPrice but keeps the whole step. Its price Kind therefore
// goes with the price to plain_number::text. A chosen step without a price passes an absent price.
std::optional<QString> BulkLadderListExtensions::minDiscountPriceText(const QList<BulkLadder>& ladders) {
    const BulkLadder* lowest = nullptr;
    for (const BulkLadder& ladder : ladders) {
        if (!lowest || ladder.discountsPrice.value_or(Money()) < lowest->discountsPrice.value_or(Money()))
            lowest = &ladder;
    }
    if (!lowest) return std::nullopt;
    return plain_number::text(lowest->discountsPrice, lowest->discountsPriceKind);
}
