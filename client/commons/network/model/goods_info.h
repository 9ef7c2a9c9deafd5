#pragma once

#include "commons/json/json_kind.h"
#include "commons/json/record_io.h"
#include "commons/money.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The goods catalogue as all four shop pages load it: per provider line its goods series (`Spus`), per
// series its phone models (`Categories`), per model its rental offers (`SkuList`), and per offer its
// quantity steps (`BulkLadder`), accelerator add-on, gift offer and promotion switches. Every record is
// read strictly: the first value of another kind than its key allows fails the whole catalogue.
// Prices are Money (exact fen); other numbers stay doubles; identifiers are texts.

// How a quantity step compares a bound. The order of the values is the lookup order of fromCode.
class LadderCompareType {
  public:
    enum Value { greater, less, greaterEqual, lessEqual, equal, notEqual };

    constexpr LadderCompareType(Value value = notEqual) : value_(value) {}
    // The first value whose code equals `code`; notEqual for any other code and for none.
    static LadderCompareType fromCode(std::optional<qint64> code);

    constexpr Value value() const { return value_; }
    int code() const;
    QString symbol() const;
    // "LadderCompareType{code: 1, symbol: >}"
    QString toString() const;

    constexpr bool operator==(const LadderCompareType&) const = default;

  private:
    Value value_;
};

struct Param {
    std::optional<QString> id, name;
    std::optional<Json> imgUrl;
    std::optional<QString> url, type, description;
    std::optional<Json> qqGroupUrl, sort;
    std::optional<double> status;
    std::optional<Json> createTime;
    std::optional<QString> updateTime;

    TLR_RECORD_IO_MEMBERS(Param)
};

struct Games {
    std::optional<QString> id, name, coverUrl;
    std::optional<double> status;
    std::optional<QString> appType;
    std::optional<Json> supplierCode;
    std::optional<QString> goodsSpuId;
    std::optional<Json> sort, goodsSpuName, createTime, updateTime;

    TLR_RECORD_IO_MEMBERS(Games)
};

// A quantity step of an offer (bulk purchase and bulk renewal).
struct BulkLadder {
    std::optional<QString> discountsId;
    std::optional<QString> discountsStartTime, discountsEndTime;
    std::optional<double> isAddTicket;  // 1: coupons that add days may be used within this step
    std::optional<double> discountsType;
    std::optional<double> isDiscountTicket;  // 1: percentage coupons may be used within this step
    std::optional<QString> discountsSettingId, spuId, categoryId, skuId;
    std::optional<QString> headerLabel, flodSlogan;
    std::optional<QString> ladderId;
    std::optional<double> ladderStartNumber;
    LadderCompareType ladderStartNumberSymbol;
    LadderCompareType ladderEndNumberSymbol;
    std::optional<double> ladderEndNumber;
    std::optional<Money> discountsPrice;  // per phone within this step
    // How the service wrote the bounds and the price, for showing them as it sent them.
    // Whether the service sent the comparison codes; without one, a bound is not described.
    bool ladderStartNumberSymbolSent = false;
    bool ladderEndNumberSymbolSent = false;
    NumberKind ladderStartNumberKind = NumberKind::real;
    NumberKind ladderEndNumberKind = NumberKind::real;
    NumberKind discountsPriceKind = NumberKind::real;

    // Whether `quantity` lies within the step's effective bounds.
    bool isNumberInRange(qint64 quantity) const;
    // The quantity preset when the step is picked; 0 when the step gives none.
    qint64 defaultNumber() const;

    TLR_RECORD_IO_MEMBERS(BulkLadder)
};

namespace BulkLadderListExtensions {
// The lowest step price (a step without a price counts as 0); none for no steps.
std::optional<Money> minDiscountPrice(const QList<BulkLadder>& ladders);
// The same, written the way the step that has it wrote it (a step without a price: 0.0).
std::optional<QString> minDiscountPriceText(const QList<BulkLadder>& ladders);
}  // namespace BulkLadderListExtensions

// The accelerator add-on of an offer.
struct AccelerateSku {
    std::optional<QString> createTime, updateTime, id;
    std::optional<Json> thirdPartyId, provider, providerName;
    std::optional<QString> name;
    std::optional<Money> price;
    std::optional<QString> unit, unitName;
    std::optional<Json> gpt, productStatus, productStatusName, thirdUpdateTime, shelfTime, accelerationType;
    std::optional<Json> accelerationTypeName;
    std::optional<QString> accelerateSkuName;
    std::optional<Money> salePrice;  // per phone
    std::optional<Json> remainCount, delFlag;

    TLR_RECORD_IO_MEMBERS(AccelerateSku)
};

// The gift offer of an offer; the other keys of the answer are checked for their kind and dropped.
struct SkuDateVo {
    std::optional<qint64> minutes;  // gift length per phone (gift type 2)
    std::optional<qint64> number;   // phones given (gift type 1)
    std::optional<QString> activityId;
    std::optional<qint64> giftType;
    std::optional<qint64> buyNumberUnits;

    TLR_RECORD_IO_MEMBERS(SkuDateVo)
};

// The promotion switches of an offer; the other keys are checked for their kind and dropped.
struct GoodsSkuActivity {
    std::optional<qint64> isBuyActivityStart;
    std::optional<qint64> isBuyPc;
    std::optional<QString> buyPcStartDate, buyPcEndDate;
    std::optional<QString> buyPcSlogan;

    TLR_RECORD_IO_MEMBERS(GoodsSkuActivity)
};

// A rental offer of a phone model.
struct SkuList {
    std::optional<QString> createTime, updateTime;
    std::optional<QString> id;  // sent as skuId with orders
    std::optional<Json> skuNo, skuName;
    std::optional<Json> price;       // kept as sent; nothing computes with it
    std::optional<Money> basePrice;  // list price of one phone for the offer's duration
    NumberKind basePriceKind = NumberKind::real;
    std::optional<double> stock;
    std::optional<QString> spuId;
    std::optional<double> status;
    QString categoryId = QStringLiteral("null");  // the model id; "null" when the answer has none
    std::optional<Json> supplierId;
    std::optional<QString> slogan, flodSlogan;
    std::optional<Json> description, label;
    std::optional<QString> isDefault;
    std::optional<Json> salesStatus;
    std::optional<QString> coverUrl;
    std::optional<Json> values;
    std::optional<double> seconds;  // rental duration
    std::optional<QString> spuNo, nickName, goodsName, productType;
    std::optional<Money> lowPrice;  // price charged per phone (single purchase and renewal)
    NumberKind lowPriceKind = NumberKind::real;
    std::optional<double> saleNumber;
    std::optional<Json> sort;
    std::optional<QString> isFirstCan;
    std::optional<double> isActivity, isGift, isProxyIncome;
    std::optional<Json> giftTotal;
    std::optional<double> isProxy;
    std::optional<Json> title;
    std::optional<double> guardWire;
    std::optional<GoodsSkuActivity> goodsSkuActivity;
    std::optional<SkuDateVo> skuDateVo;
    std::optional<QString> googleSkuId, currencyCode, currencySymbol;
    std::optional<qint64> saleNumberSpecial;
    std::optional<QList<BulkLadder>> ladderVOList;  // none unless the answer holds a list
    std::optional<qint64> purchaseDisplay;          // 1 hides the offer on purchase pages
    std::optional<qint64> renewalDisplay;           // 1 hides the offer on renewal pages
    std::optional<QString> mark;
    std::optional<AccelerateSku> accelerateSku;

    TLR_RECORD_IO_MEMBERS(SkuList)
};

// A phone model of a series.
struct Categories {
    std::optional<QString> id;
    std::optional<double> mobileLevel, mobileType;
    std::optional<QString> supplierId, supplierName, supplierCode, systemVersion;
    std::optional<Json> supplierCodeAcronym;
    std::optional<QString> platform, memory, cpu, cpuCore, disk, resolution, createTime, updateTime;
    std::optional<double> status;
    std::optional<Json> isRestrict;
    std::optional<QList<SkuList>> skuList;
    std::optional<QList<Games>> games;
    std::optional<QList<Param>> param;
    std::optional<QString> slogan, sloganPc, mark;

    TLR_RECORD_IO_MEMBERS(Categories)
};

// The models of a series by id, in the order the service listed them. A repeated id replaces the model
// and keeps the first one's position.
class CategoriesMap {
  public:
    using Entry = std::pair<QString, Categories>;

    void insert(const QString& id, Categories category);
    const Categories* value(const QString& id) const;
    bool contains(const QString& id) const { return value(id) != nullptr; }
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    const QList<Entry>& entries() const { return entries_; }
    QList<Entry>::const_iterator begin() const { return entries_.begin(); }
    QList<Entry>::const_iterator end() const { return entries_.end(); }

    bool operator==(const CategoriesMap&) const = default;

  private:
    QList<Entry> entries_;
};

// A goods series of a provider line.
struct Spus {
    std::optional<QString> createTime, updateTime, id, name, code, parentId;
    std::optional<double> level, sort, status;
    std::optional<QString> title;
    std::optional<Json> description;
    std::optional<QString> slogan, nickName, supplierCode;
    std::optional<double> proxyOpen;
    std::optional<Json> functions;
    std::optional<double> guardWire;
    std::optional<QString> backgroundColour, backgroundImgUrl;
    std::optional<Json> unselectedImgUrl, optImgUrl;
    std::optional<double> stock, saleNumber;
    std::optional<QString> internetSpeed, spuType, abbr;
    std::optional<CategoriesMap> categories;  // none unless the answer holds a list
    std::optional<QList<Games>> games;
    std::optional<QList<Param>> param;
    std::optional<Json> functionIds;

    TLR_RECORD_IO_MEMBERS(Spus)
};

// The goods of one provider line.
struct GoodsInfoResponseData {
    std::optional<QString> supplierName, code, supplierCode, isSlogan, sloganPc;
    std::optional<QList<Spus>> spus;

    TLR_RECORD_IO_MEMBERS(GoodsInfoResponseData)
};

// The answer of every catalogue routine.
struct GoodsInfoResponse {
    std::optional<QList<GoodsInfoResponseData>> data;  // one entry per provider line, in the service's order
    EnvelopeCode code;
    std::optional<QString> msg;

    bool isSuccess() const { return code.succeeded(); }

    // An answer that is not a map fails the reading like a value of the wrong kind.
    TLR_RECORD_IO_MEMBERS(GoodsInfoResponse)
};
