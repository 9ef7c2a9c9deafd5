/*
 * Tests the four catalogue routines and the Money, BulkLadder and LadderCompareType types that the
 * catalogue is read into. A local server loaded with the demo fixtures starts once for the whole
 * case, and ScopedServiceAddresses points the routines at its base URL. init drops scripted
 * answers and recorded requests before each test function. Some tests read the demo goods file
 * straight through GoodsInfoResponse::fromJson. Others call a routine over loopback, sometimes
 * after scripting a replacement answer on its path, to pin request shapes, success codes, the rule
 * that only a map answer is read, and kind errors that name the failing key. The rest pin ladder
 * ranges and default counts, compare codes, and money parsing, rounding and arithmetic.
 */
#include "commons/global.h"
#include "commons/money.h"
#include "commons/network/model/goods_info.h"
#include "commons/network/request/utils/purchase_module.h"
#include "commons/network/service_addresses.h"
#include "support/test_support.h"

#include <service_standin.h>

#include <QFile>
#include <QTest>

#include <fstream>
#include <functional>
#include <map>

using standin::ScriptedAnswer;

// Registers the two types used as data columns by the code, cents and value columns below.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(Json)

namespace {

// Directory of the demo fixtures: the server loads all of it in initTestCase, and demoArea reads
// single files from it.
const std::string kDemoFixtures = (standin::shippedFixtures() / "demo").string();

// Reads <fixtures>/<name>.json as raw Json, so tests can count or edit the same records the server
// serves.
Json demoArea(const char* name) {
    std::ifstream in(kDemoFixtures + "/" + name + ".json");
    return Json::parse(in);
}

// Wraps data in the code, msg and data envelope the routines expect; the code defaults to 200, and
// successCode passes other codes through here.
Json envelopeOf(Json data, Json code = 200) {
    return Json{{"code", std::move(code)}, {"msg", "操作成功"}, {"data", std::move(data)}};
}

// An invalid QVariant means absent. A Double stays a real Json number and anything else becomes an
// integer, so QVariant(10) gives integer 10 and QVariant(10.7) stays 10.7. This matters because
// the symbol fields reject reals, as the "step symbol real" row shows.
std::optional<Json> numberOrNone(const QVariant& value) {
    if (!value.isValid()) return std::nullopt;
    if (value.typeId() == QMetaType::Double) return Json(value.toDouble());
    return Json(value.toLongLong());
}

// Every offer of a catalogue, in order.
QList<SkuList> allSkus(const QList<GoodsInfoResponseData>& lines) {
    // Absent spus, categories or skuList count as empty, and categories are walked as key/value
    // entries in the map's own order.
    QList<SkuList> skus;
    for (const auto& line : lines) {
        for (const auto& spu : line.spus.value_or(QList<Spus>{})) {
            for (const auto& entry : spu.categories.value_or(CategoriesMap{}))
                skus += entry.second.skuList.value_or(QList<SkuList>{});
        }
    }
    return skus;
}

using Routine = std::function<QCoro::Task<ApiResponse<GoodsInfoResponse>>()>;

// Keys are the exact routine names that requestShapes takes from its data tag and
// answerNotAMapFailsCatalogue takes from its routine column; at() throws on a name that is not
// here.
const std::map<QString, Routine>& routines() {
    static const std::map<QString, Routine> table = {
        {QStringLiteral("getPurchaseGoodsInfo"), purchase_module::getPurchaseGoodsInfo},
        {QStringLiteral("getBulkPurchaseGoodsInfo"), purchase_module::getBulkPurchaseGoodsInfo},
        {QStringLiteral("getRenewGoodsInfo"), purchase_module::getRenewGoodsInfo},
        {QStringLiteral("getBulkRenewGoodsInfo"), purchase_module::getBulkRenewGoodsInfo},
    };
    return table;
}

}  // namespace

// addresses_ is a pointer because it can only be built once the server has started and its base
// URL is known; being declared after server_, it is destroyed before it.
class EndpointsShopTest : public QObject {
    Q_OBJECT

  private:
    test_support::ScopedExecutableDirectory executableDirectory_;
    standin::ServiceStandin server_;
    std::unique_ptr<ScopedServiceAddresses> addresses_;

    // Runs the purchase catalogue routine to completion and returns its response wrapper.
    ApiResponse<GoodsInfoResponse> purchaseCatalogue() {
        return test_support::runTask(purchase_module::getPurchaseGoodsInfo());
    }

    // The purchase catalogue answered with `catalogue` in place of the stand-in's own.
    std::optional<std::string> failureReading(const Json& catalogue) {
        // Returns the failure text of the purchase routine for this answer, or nullopt if it
        // reads.
        server_.script("/api/goods/v3/goods/allInfoCategoryPCV2",
                       ScriptedAnswer::json(envelopeOf(catalogue)));
        return test_support::failureOf(purchase_module::getPurchaseGoodsInfo());
    }

  private Q_SLOTS:
    // Runs once: fixtures are loaded before start, the address override is built from the running
    // server's base URL, and device id and version are fixed for every request that follows.
    void initTestCase() {
        server_.state().loadFixtures(kDemoFixtures);
        server_.start();
        addresses_ = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server_.baseUrl()));
        Global::Testing::setDeviceId(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        Global::Testing::setVersion(QStringLiteral("1.2.3"));
    }

    // Clearing scripts keeps one test's replacement answer from leaking into the next, and
    // clearing the recorder makes recorder().last() in requestShapes this test's own request.
    void init() {
        server_.clearScripts();
        server_.recorder().clear();
    }

    // The demo goods file must read into as many lines as it has entries, keep its supplier order,
    // and yield as many offers as a raw count of the file.
    void demoCatalogueReadsCompletely() {
        const Json fixture = demoArea("goods");
        const GoodsInfoResponse response = GoodsInfoResponse::fromJson(envelopeOf(fixture));
        QVERIFY(response.isSuccess());
        QCOMPARE(response.data->size(), qsizetype(fixture.size()));
        QStringList lines;
        for (const auto& line : *response.data) lines << *line.supplierCode;
        QCOMPARE(lines, QStringList({"baiduyun", "huaweiyun", "zijieyun", "aliyun", "zebyun"}));

        qsizetype fixtureSkus = 0;
        for (const Json& line : fixture)
            for (const Json& spu : line["spus"])
                // One demo product has no categories at all.
                for (const Json& category : spu.value("categories", Json::array()))
                    fixtureSkus += qsizetype(category["skuList"].size());
        // Every offer must carry an id, both prices and seconds, and a real categoryId;
        // lenientShapes shows that a missing categoryId reads as the text "null", which is the
        // value rejected here.
        const QList<SkuList> skus = allSkus(*response.data);
        QCOMPARE(skus.size(), fixtureSkus);
        for (const SkuList& sku : skus) {
            QVERIFY(sku.id && sku.lowPrice && sku.basePrice && sku.seconds);
            QVERIFY(sku.categoryId != QLatin1String("null"));
        }
        // The mirror of what was read reads back to the same records.
        QCOMPARE(GoodsInfoResponse::fromJson(response.toJson()), response);
    }

    // Served purchase catalogue: more than twenty offers, the first priced at 57 and 60 cents, no
    // ladder on any offer, and at least one accelerator and gift seen while scanning.
    void purchaseCatalogueOverLoopback() {
        const ApiResponse<GoodsInfoResponse> response = purchaseCatalogue();
        QVERIFY(response.isCompleted());
        QVERIFY(response.data->isSuccess());
        const QList<SkuList> skus = allSkus(*response.data->data);
        QVERIFY(skus.size() > 20);
        const SkuList& cheapest = skus.first();
        QCOMPARE(cheapest.lowPrice->cents(), 57LL);
        QCOMPARE(cheapest.basePrice->cents(), 60LL);
        bool sawAccelerator = false, sawGift = false;
        for (const SkuList& sku : skus) {
            QVERIFY(!sku.ladderVOList);  // steps come with the bulk pages only
            if (sku.accelerateSku) sawAccelerator = sku.accelerateSku->salePrice->cents() > 0;
            if (sku.skuDateVo) sawGift = sku.skuDateVo->activityId == QLatin1String("9300001");
        }
        QVERIFY(sawAccelerator);
        QVERIFY(sawGift);
        // The first series holds two categories, and each map key must equal that category's own
        // id, so the map is keyed by id.
        const Spus& series = response.data->data->first().spus->first();
        QCOMPARE(series.categories->size(), qsizetype(2));
        for (const auto& [id, category] : *series.categories) QCOMPARE(id, *category.id);
    }

    // Every bulk renew offer must have a non-empty ladder whose cheapest step costs no more than
    // the offer's low price.
    void bulkCatalogueCarriesLadders() {
        const auto response = test_support::runTask(purchase_module::getBulkRenewGoodsInfo());
        QVERIFY(response.data->isSuccess());
        const QList<SkuList> skus = allSkus(*response.data->data);
        QVERIFY(!skus.isEmpty());
        for (const SkuList& sku : skus) {
            QVERIFY(sku.ladderVOList && !sku.ladderVOList->isEmpty());
            QVERIFY(BulkLadderListExtensions::minDiscountPrice(*sku.ladderVOList) <= sku.lowPrice);
            // An offer's card starts from its cheapest step: a step without a price would read "0.0起".
            for (const BulkLadder& step : *sku.ladderVOList)
                QVERIFY2(step.discountsPrice, qPrintable(step.ladderId.value_or(QString())));
        }
        // The first offer's second step must admit 15 and report 10 as its default count.
        const BulkLadder& second = skus.first().ladderVOList->at(1);
        QVERIFY(second.isNumberInRange(15));
        QCOMPARE(second.defaultNumber(), 10LL);
    }

    // The goods paths are GETs without a body; the discount paths are POSTs with an empty object.
    // Row names double as keys into routines().
    void requestShapes_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::newRow("getPurchaseGoodsInfo") << "GET"
                                              << "/api/goods/v3/goods/allInfoCategoryPCV2"
                                              << "";
        QTest::newRow("getBulkPurchaseGoodsInfo") << "POST"
                                                  << "/api/discounts/queryDiscountsListV2"
                                                  << "{}";
        QTest::newRow("getRenewGoodsInfo") << "GET"
                                           << "/api/goods/v3/goods/allInfoCategoryPC"
                                           << "";
        QTest::newRow("getBulkRenewGoodsInfo") << "POST"
                                               << "/api/discounts/queryDiscountsList"
                                               << "{}";
    }

    // The target must match the bare path exactly, so both the method and the body are pinned here
    // too.
    void requestShapes() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        const auto response =
            test_support::runTask(routines().at(QString::fromLatin1(QTest::currentDataTag()))());
        QVERIFY(response.isCompleted());
        const auto sent = server_.recorder().last();
        QVERIFY(sent);
        QCOMPARE(QString::fromStdString(sent->method), method);
        QCOMPARE(QString::fromStdString(sent->target), path);  // no query, not even a "?"
        QCOMPARE(QString::fromStdString(sent->body), body);
    }

    // Codes 200 and 200.0 both count as success and 700 does not. An answer without a code still
    // completes but is not a success.
    void successCode_data() {
        QTest::addColumn<Json>("code");
        QTest::addColumn<bool>("success");
        QTest::newRow("200") << Json(200) << true;
        QTest::newRow("200.0") << Json(200.0) << true;
        QTest::newRow("700") << Json(700) << false;
        QTest::newRow("absent") << Json() << false;
    }

    // A null code column marks the absent row: the key is erased rather than sent as null.
    void successCode() {
        QFETCH(Json, code);
        QFETCH(bool, success);
        Json answer = envelopeOf(Json::array(), code);
        if (code.is_null()) answer.erase("code");
        server_.script("/api/goods/v3/goods/allInfoCategoryPCV2", ScriptedAnswer::json(answer));
        const auto response = purchaseCatalogue();
        QVERIFY(response.isCompleted());
        QCOMPARE(response.data->isSuccess(), success);
    }

    // The catalogue is read from the answer's map: any other answer fails the routine instead of completing
    // it with some made-up code, whatever the body would read as elsewhere.
    void answerNotAMapFailsCatalogue_data() {
        // Each row serves one routine a body that is not a map as JSON: a list, a JSON string,
        // nothing, plain text, and a map labelled text/html. The last shows that the content type,
        // not just the body's look, decides whether it is read as JSON.
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("list") << "getPurchaseGoodsInfo" << QByteArray("[{\"code\":200}]")
                              << QByteArray("application/json");
        QTest::newRow("JSON text") << "getBulkPurchaseGoodsInfo" << QByteArray("\"ok\"")
                                   << QByteArray("application/json");
        QTest::newRow("no body") << "getRenewGoodsInfo" << QByteArray() << QByteArray("application/json");
        QTest::newRow("plain text") << "getBulkRenewGoodsInfo" << QByteArray("service busy")
                                    << QByteArray("text/plain");
        QTest::newRow("map sent as text")
            << "getPurchaseGoodsInfo" << QByteArray("{\"code\":200,\"msg\":\"ok\",\"data\":[]}")
            << QByteArray("text/html");
    }

    // Paths are repeated here so that each routine gets its raw answer on its own path, and the
    // failure text must contain "expected map". Afterwards an envelope with no data must still
    // complete with success and a null catalogue, separating "no catalogue" from "wrong shape".
    void answerNotAMapFailsCatalogue() {
        QFETCH(QString, routine);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        const std::map<QString, std::string> paths = {
            {"getPurchaseGoodsInfo", "/api/goods/v3/goods/allInfoCategoryPCV2"},
            {"getBulkPurchaseGoodsInfo", "/api/discounts/queryDiscountsListV2"},
            {"getRenewGoodsInfo", "/api/goods/v3/goods/allInfoCategoryPC"},
            {"getBulkRenewGoodsInfo", "/api/discounts/queryDiscountsList"},
        };
        server_.script(paths.at(routine), ScriptedAnswer::raw(body.toStdString(), contentType.toStdString()));
        const auto failure = test_support::failureOf(routines().at(routine)());
        QVERIFY(failure);
        QVERIFY2(QString::fromStdString(*failure).contains(QLatin1String("expected map")), failure->c_str());

        // The same routine still reads a map answer that carries no catalogue.
        server_.script(paths.at(routine), ScriptedAnswer::envelope(200, "操作成功"));
        const auto response = test_support::runTask(routines().at(routine)());
        QVERIFY(response.isCompleted());
        QVERIFY(response.data->isSuccess());
        QVERIFY(!response.data->data);
    }

    // One value of the wrong kind anywhere in the tree fails the whole catalogue and names where it is.
    void wrongKindFailsCatalogue_data() {
        // pointer is a JSON pointer into the demo catalogue, value replaces what it points at, and
        // key must appear in the failure text. For example, the third offer of the first category
        // of the first series getting lowPrice "40.5" must fail and name lowPrice. Array positions
        // appear as [n], as in data[2].spus; ids must be text, symbols and integer fields must not
        // be reals, and lists must not be maps or text.
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("key");
        const QString sku = QStringLiteral("/0/spus/0/categories/0/skuList/2");
        QTest::newRow("gift seconds 1.5") << sku + "/skuDateVo/seconds" << Json(1.5) << "skuDateVo.seconds";
        QTest::newRow("promotion isDelete text")
            << sku + "/goodsSkuActivity/isDelete" << Json("0") << "goodsSkuActivity.isDelete";
        QTest::newRow("price as text") << sku + "/lowPrice" << Json("40.5") << "lowPrice";
        QTest::newRow("step symbol real")
            << sku + "/ladderVOList/0/ladderStartNumberSymbol" << Json(3.0) << "ladderStartNumberSymbol";
        QTest::newRow("model id number")
            << QStringLiteral("/1/spus/0/categories/0/id") << Json(1781000000001002LL) << "categories[0].id";
        QTest::newRow("series list is a map")
            << QStringLiteral("/2/spus") << Json::object() << "data[2].spus";
        QTest::newRow("offer not a map")
            << QStringLiteral("/3/spus/1/categories/0/skuList/0") << Json("sku") << "skuList[0]";
        QTest::newRow("integer field real") << sku + "/saleNumberSpecial" << Json(0.5) << "saleNumberSpecial";
        QTest::newRow("games not a list") << QStringLiteral("/4/spus/0/games") << Json("none") << "games";
    }

    // Works on a fresh copy of the demo file, so each row changes exactly one value.
    void wrongKindFailsCatalogue() {
        QFETCH(QString, pointer);
        QFETCH(Json, value);
        QFETCH(QString, key);
        Json catalogue = demoArea("goods");
        catalogue[Json::json_pointer(pointer.toStdString())] = value;
        const auto failure = failureReading(catalogue);
        QVERIFY(failure);
        QVERIFY2(QString::fromStdString(*failure).contains(key), failure->c_str());
    }

    // Shapes that are read rather than rejected. A ladder sent as a map reads as no ladder, a
    // missing categoryId reads as "null", a category without an id adds no entry, and categories
    // sent as a map read as absent.
    void lenientShapes() {
        Json catalogue = demoArea("goods");
        Json& spu = catalogue[0]["spus"][0];
        Json& sku = spu["categories"][0]["skuList"][2];
        sku["ladderVOList"] = Json::object();
        sku.erase("categoryId");
        Json first = spu["categories"][0];
        first["mark"] = "again";
        Json nameless = spu["categories"][1];
        nameless.erase("id");
        spu["categories"].push_back(nameless);
        spu["categories"].push_back(first);  // same id as the first: replaces it, keeps its place
        catalogue[1]["spus"][0]["categories"] = Json::object();
        catalogue[1]["spus"][0]["categories"]["x"] = Json::array();

        const GoodsInfoResponse response = GoodsInfoResponse::fromJson(envelopeOf(catalogue));
        const Spus& read = response.data->at(0).spus->at(0);
        // The count stays two: the id-less copy adds nothing, and the repeat takes the first
        // entry's place with its new mark.
        QCOMPARE(read.categories->size(), qsizetype(2));
        QCOMPARE(read.categories->entries().first().first, QString::fromStdString(first["id"]));
        QCOMPARE(read.categories->entries().first().second.mark, QStringLiteral("again"));
        const SkuList& offer = read.categories->value(QString::fromStdString(first["id"]))->skuList->at(2);
        QVERIFY(!offer.ladderVOList);
        QCOMPARE(offer.categoryId, QStringLiteral("null"));
        QVERIFY(!response.data->at(1).spus->at(0).categories);

        // An envelope without data is still a success with a null catalogue.
        const GoodsInfoResponse empty = GoodsInfoResponse::fromJson(Json{{"code", 200}, {"msg", "ok"}});
        QVERIFY(empty.isSuccess());
        QVERIFY(!empty.data);
    }

    // start and end are the bound numbers, and startCode and endCode are their compare codes (1
    // greater, 2 less, 3 greaterEqual, 4 lessEqual); an invalid QVariant means absent. preset is
    // defaultNumber: the lowest count admitted from a lower bound, else the highest from an upper
    // bound, else 0. Thus 10 greater gives 11, only 5 less gives 4, and no bounds or lower above
    // upper gives 0.
    void ladderRules_data() {
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QVariant>("startCode");
        QTest::addColumn<QVariant>("end");
        QTest::addColumn<QVariant>("endCode");
        QTest::addColumn<QList<int>>("inside");
        QTest::addColumn<QList<int>>("outside");
        QTest::addColumn<int>("preset");
        const QVariant none;
        QTest::newRow("10 greater to 20 less") << QVariant(10) << QVariant(1) << QVariant(20) << QVariant(2)
                                               << QList<int>{11, 19} << QList<int>{10, 20} << 11;
        QTest::newRow("10 greater to 50 less") << QVariant(10) << QVariant(1) << QVariant(50) << QVariant(2)
                                               << QList<int>{11, 49} << QList<int>{10, 50} << 11;
        // The real start 10.7 with greaterEqual admits 10 and rejects 9, so it acts as 10, and 10
        // is also the default.
        QTest::newRow("10.7 greaterEqual, no end")
            << QVariant(10.7) << QVariant(3) << none << none << QList<int>{10, 100000} << QList<int>{9} << 10;
        // A number without its comparison is no bound: only the other one counts.
        QTest::newRow("start without code") << QVariant(10) << none << QVariant(20) << QVariant(4)
                                            << QList<int>{0, 9, 20, -1} << QList<int>{21} << 20;
        QTest::newRow("500 greaterEqual, 1000 without code")
            << QVariant(500) << QVariant(3) << QVariant(1000) << none << QList<int>{500, 600, 1001}
            << QList<int>{499, 0} << 500;
        QTest::newRow("numbers without codes")
            << QVariant(10) << none << QVariant(20) << none << QList<int>{} << QList<int>{0, 10, 15, 20} << 0;
        QTest::newRow("only end 100 lessEqual") << none << none << QVariant(100) << QVariant(4)
                                                << QList<int>{100, 0, -3} << QList<int>{101} << 100;
        QTest::newRow("only end 5 lessEqual")
            << none << none << QVariant(5) << QVariant(4) << QList<int>{5, 0, -3} << QList<int>{6} << 5;
        QTest::newRow("only end 5 less")
            << none << none << QVariant(5) << QVariant(2) << QList<int>{4} << QList<int>{5} << 4;
        QTest::newRow("lower above upper") << QVariant(10) << QVariant(3) << QVariant(5) << QVariant(4)
                                           << QList<int>{} << QList<int>{5, 7, 10} << 0;
        QTest::newRow("no bounds") << none << none << none << none << QList<int>{} << QList<int>{0, 1} << 0;
        QTest::newRow("codes without numbers")
            << none << QVariant(3) << none << QVariant(4) << QList<int>{} << QList<int>{0, 1} << 0;
        QTest::newRow("1 to 9") << QVariant(1) << QVariant(3) << QVariant(9) << QVariant(4)
                                << QList<int>{1, 9} << QList<int>{0, 10} << 1;
        // Code 6 drops the start bound, and the end 20 with code 5 admits 0 and 20 but rejects 21.
        QTest::newRow("unknown code 6") << QVariant(10) << QVariant(6) << QVariant(20) << QVariant(5)
                                        << QList<int>{0, 20} << QList<int>{21} << 0;
    }

    // The start number and its code are always written, as null when absent, while the end pair is
    // written only when present, so both a null field and a missing field are exercised.
    void ladderRules() {
        QFETCH(QVariant, start);
        QFETCH(QVariant, startCode);
        QFETCH(QVariant, end);
        QFETCH(QVariant, endCode);
        QFETCH(QList<int>, inside);
        QFETCH(QList<int>, outside);
        QFETCH(int, preset);
        Json step = {{"ladderId", 51001}, {"discountsPrice", 9.9}};
        step["ladderStartNumber"] = numberOrNone(start).value_or(Json());
        step["ladderStartNumberSymbol"] = numberOrNone(startCode).value_or(Json());
        if (endCode.isValid()) step["ladderEndNumberSymbol"] = *numberOrNone(endCode);
        if (end.isValid()) step["ladderEndNumber"] = *numberOrNone(end);
        const BulkLadder ladder = BulkLadder::fromJson(step);
        // The integer ladderId 51001 must read back as the text "51001".
        QCOMPARE(ladder.ladderId, QStringLiteral("51001"));
        for (int n : inside) QVERIFY2(ladder.isNumberInRange(n), qPrintable(QString::number(n)));
        for (int n : outside) QVERIFY2(!ladder.isNumberInRange(n), qPrintable(QString::number(n)));
        QCOMPARE(ladder.defaultNumber(), qint64(preset));
    }

    // Codes 1 to 5 map to their compare types, and 0, 6 and null all give notEqual, so value()
    // here always has a result.
    void compareTypeFromCode_data() {
        QTest::addColumn<std::optional<qint64>>("code");
        QTest::addColumn<int>("value");
        QTest::newRow("1") << std::optional<qint64>(1) << int(LadderCompareType::greater);
        QTest::newRow("2") << std::optional<qint64>(2) << int(LadderCompareType::less);
        QTest::newRow("3") << std::optional<qint64>(3) << int(LadderCompareType::greaterEqual);
        QTest::newRow("4") << std::optional<qint64>(4) << int(LadderCompareType::lessEqual);
        QTest::newRow("5") << std::optional<qint64>(5) << int(LadderCompareType::equal);
        QTest::newRow("0") << std::optional<qint64>(0) << int(LadderCompareType::notEqual);
        QTest::newRow("6") << std::optional<qint64>(6) << int(LadderCompareType::notEqual);
        QTest::newRow("null") << std::optional<qint64>() << int(LadderCompareType::notEqual);
    }

    void compareTypeFromCode() {
        QFETCH(std::optional<qint64>, code);
        QFETCH(int, value);
        QCOMPARE(int(LadderCompareType::fromCode(code).value()), value);
        QCOMPARE(LadderCompareType(LadderCompareType::greaterEqual).toString(),
                 QStringLiteral("LadderCompareType{code: 3, symbol: >=}"));
    }

    // An empty ladder has no minimum. A step whose price is null counts as zero, which drags the
    // minimum of 3.5, null and 2 down to zero; hence the bulk test requires a price on every step.
    // With 3.5, 2.25 and 2.3 the minimum is 225 cents.
    void minDiscountPrice() {
        const auto step = [](Json price) {
            return BulkLadder::fromJson(Json{{"discountsPrice", std::move(price)}});
        };
        QVERIFY(!BulkLadderListExtensions::minDiscountPrice({}));
        QCOMPARE(BulkLadderListExtensions::minDiscountPrice({step(3.5), step(nullptr), step(2)}),
                 std::optional(Money()));
        QCOMPARE(BulkLadderListExtensions::minDiscountPrice({step(3.5), step(2.25), step(2.3)}),
                 std::optional(Money::fromCents(225)));
    }

    // Reals round to cents half away from zero (0.575 to 58, -0.575 to -58, 1.005 to 101), and
    // integers are whole units (12 to 1200). A value beyond qint64 cents gives none. Text must be
    // a plain decimal or exponent form; "92233720368547758.07" is the largest accepted, one cent
    // more gives none, and a trailing dot, a leading blank, words or a boolean also give none.
    void moneyFromJson_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<std::optional<qint64>>("cents");
        QTest::newRow("0.57") << Json(0.57) << std::optional<qint64>(57);
        QTest::newRow("19.9") << Json(19.9) << std::optional<qint64>(1990);
        QTest::newRow("1.005 rounds up") << Json(1.005) << std::optional<qint64>(101);
        QTest::newRow("0.575 half away") << Json(0.575) << std::optional<qint64>(58);
        QTest::newRow("-0.575 half away") << Json(-0.575) << std::optional<qint64>(-58);
        QTest::newRow("integer 12") << Json(12) << std::optional<qint64>(1200);
        QTest::newRow("real 12.0") << Json(12.0) << std::optional<qint64>(1200);
        QTest::newRow("1e-7") << Json(1e-7) << std::optional<qint64>(0);
        QTest::newRow("1.25e+21 too big") << Json(1.25e21) << std::optional<qint64>();
        QTest::newRow("text 12.30") << Json("12.30") << std::optional<qint64>(1230);
        QTest::newRow("text 1.25e2") << Json("1.25e2") << std::optional<qint64>(12500);
        QTest::newRow("text largest")
            << Json("92233720368547758.07") << std::optional<qint64>(9223372036854775807LL);
        QTest::newRow("text beyond") << Json("92233720368547758.08") << std::optional<qint64>();
        QTest::newRow("text 1.") << Json("1.") << std::optional<qint64>();
        QTest::newRow("text blank") << Json(" 1") << std::optional<qint64>();
        QTest::newRow("text words") << Json("十元") << std::optional<qint64>();
        QTest::newRow("boolean") << Json(true) << std::optional<qint64>();
    }

    void moneyFromJson() {
        QFETCH(Json, value);
        QFETCH(std::optional<qint64>, cents);
        const std::optional<Money> amount = Money::fromJson(value);
        QCOMPARE(amount ? std::optional<qint64>(amount->cents()) : std::nullopt, cents);
        // Whatever reads must survive toJson and reading back unchanged.
        if (amount) QCOMPARE(Money::fromJson(amount->toJson()), amount);  // the mirror reads back the same
    }

    // Cents are integers, so 0.1 plus 0.2 equals a parsed 0.3 exactly. toString keeps two decimals
    // and the sign. discountedBy floors at zero, so 500 cents less 1500 gives 0 while less 57
    // gives 443. times throws overflow_error once the product passes qint64, as 2^62 times 4 does.
    // Money::read throws JsonKindError on a text field even though fromJson accepts text, and
    // gives empty for null.
    void moneyArithmetic() {
        const Money tenth = *Money::fromJson(Json(0.1));
        QCOMPARE(tenth + *Money::fromJson(Json(0.2)), *Money::parse(u"0.3"));
        QCOMPARE(Money::fromCents(57).toString(), QStringLiteral("0.57"));
        QCOMPARE(Money::fromCents(-5).toString(), QStringLiteral("-0.05"));
        QCOMPARE(Money::fromCents(4050).times(3).toString(), QStringLiteral("121.50"));
        QCOMPARE(Money::fromCents(500).discountedBy(Money::fromCents(1500)), Money());
        QCOMPARE(Money::fromCents(500).discountedBy(Money::fromCents(57)), Money::fromCents(443));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::fromCents(1LL << 62).times(4));
        QVERIFY_THROWS_EXCEPTION(JsonKindError, Money::read(Json{{"price", "1.5"}}, "price"));
        QVERIFY(!Money::read(Json{{"price", nullptr}}, "price"));
    }
};

// Runs the test object without a GUI; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(EndpointsShopTest)
#include "endpoints_shop_test.moc"
