/*
 * Runs the payment_module routines against a local service loaded with the demo fixtures and
 * checks both what the client sends and how it reads the answers. requestShapes_data holds the
 * expected method, target and body for each row, and calls() holds the matching call under the
 * same row name; answerNotAMap reuses those calls. initTestCase starts server_ once, and init
 * reloads the fixtures and clears scripts and recorded requests before each test. Tests can script
 * an answer for a path to replace what the fixtures would give, then inspect the recorder or the
 * decoded response.
 */
#include "commons/global.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/network/service_addresses.h"
#include "provider/scheduled_task_notifier.h"
#include "support/test_support.h"

#include <service_standin.h>

#include <QFile>
#include <QTest>

#include <functional>
#include <map>

using standin::ScriptedAnswer;

// QTest::addColumn<Json> and QFETCH(Json, …) in exactOrderNumbers need Json registered as a
// metatype.
Q_DECLARE_METATYPE(Json)

namespace {

// The demo fixture directory that init reloads before every test.
const std::string kDemoFixtures = (standin::shippedFixtures() / "demo").string();
// singlePurchase buys 2 of this SKU, so its prices in cents give the totals checked in
// purchaseOrderLifecycle and the goods value in discountCouponOrder.
const QString kSku30Days = QStringLiteral("1782000000001007");  // 百度云 标准版 30天: 40.50, accelerator 9.90
const QString kCategory = QStringLiteral("1781000000001002");
// In the demo data, a submit for this SKU answers code 700, which shortOfStock checks.
const QString kSoldOutSku = QStringLiteral("1782000000001169");

// Awaits the call, drops its data and keeps only the Status, so routines with different response
// types fit the one Call type in calls().
template <class T>
QCoro::Task<Status> statusOf(QCoro::Task<ApiResponse<T>> call) {
    const ApiResponse<T> response = co_await std::move(call);
    co_return response.status;
}

using Call = std::function<QCoro::Task<Status>()>;

// The base order: 2 units of kSku30Days in kCategory. Fields left unset go out as null, and the
// accelerator flag as 0, as the "single" body shows. Tests copy it and change fields.
RequestNewOrderCommit singlePurchase() {
    RequestNewOrderCommit request;
    request.skuId = kSku30Days;
    request.cloudDeviceCategoryId = kCategory;
    request.amount = 2;
    return request;
}

// The calls of the request-shape table, by row name.
const std::map<QString, Call>& calls() {
    // Built once on first use. Keys must equal the row names in requestShapes_data exactly,
    // because requestShapes looks up its call by QTest::currentDataTag(). A name missing here
    // makes at() throw.
    static const std::map<QString, Call> table = {
        {"orderList", [] { return statusOf(payment_module::orderList()); }},
        {"orderCancel", [] { return statusOf(payment_module::orderCancel("1858000000000000001")); }},
        {"orderCancel one segment", [] { return statusOf(payment_module::orderCancel("a/b c?#%订")); }},
        {"getSvrOrderState record",
         [] { return statusOf(payment_module::getSvrOrderState(RequestOrderState{2024112015300012001LL})); }},
        {"getSvrOrderState largest text",
         [] { return statusOf(payment_module::getSvrOrderState(QStringLiteral("9223372036854775807"))); }},
        {"orderNewSubmit single", [] { return statusOf(payment_module::orderNewSubmit(singlePurchase())); }},
        {"orderNewSubmit bulk",
         [] {
             // Fills every optional field so the "bulk" body shows them set. isBuyAccelerator true
             // is sent as 1.
             RequestNewOrderCommit request = singlePurchase();
             request.collectId = "C9001";
             request.activityId = "9300001";
             request.ladderId = kSku30Days + "-L2";
             request.amount = 12;
             request.isBuyAccelerator = true;
             return statusOf(payment_module::orderNewSubmit(request));
         }},
        {"orderRenew",
         [] {
             // userProductIds goes out as a JSON array. The fields not set here appear as null in
             // the body.
             RequestOrderRenew request;
             request.skuId = kSku30Days;
             request.expirationReminderId = "ER1";
             request.userProductIds = {"p1", "p2"};
             request.isBuyAccelerator = true;
             return statusOf(payment_module::orderRenew(request));
         }},
        {"getPayType", [] { return statusOf(payment_module::getPayType()); }},
        {"getSvrOrderStr",
         [] { return statusOf(payment_module::getSvrOrderStr(QStringLiteral("2024112015300012001"), 13)); }},
        {"getSvrOrderStr no number",
         [] { return statusOf(payment_module::getSvrOrderStr(std::nullopt, 12)); }},
        {"orderStr",
         [] {
             // orderStr sends its number and pay type in the query with an empty body, e.g.
             // orderNo=2024112015300012001&payType=2&source=pc.
             return statusOf(payment_module::orderStr({QStringLiteral("2024112015300012001"), 2}));
         }},
        {"orderStr no number",
         [] {
             // With no number the query carries a bare orderNo key, with no '=' and no value.
             return statusOf(payment_module::orderStr({std::nullopt, 1}));
         }},
        {"exchange",
         [] {
             // Exchange codes are sent as a JSON array exactly as given, with their spaces kept.
             return statusOf(payment_module::exchange({"TLR-X", " TLR Y "}));
         }},
        {"exchangeList",
         [] {
             // Renewal codes are trimmed and each is followed by '\n': " A1 " and "B2\t" become
             // "A1\nB2\n". An empty list still sends "\n".
             return statusOf(payment_module::exchangeList({"p1", "p2"}, {" A1 ", "B2\t"}));
         }},
        {"exchangeList no codes", [] { return statusOf(payment_module::exchangeList({"p1"}, {})); }},
        {"getExchangedRecord", [] { return statusOf(payment_module::getExchangedRecord()); }},
        {"getExchangeDetails", [] { return statusOf(payment_module::getExchangeDetails("RB1")); }},
    };
    return table;
}

}  // namespace

// Every test starts from the state init leaves, so a test may change fixtures or scripts freely.
class EndpointsOrdersTest : public QObject {
    Q_OBJECT

  private:
    // transportFailureIsLogged reads logs/rendering.log under this directory.
    test_support::ScopedExecutableDirectory executableDirectory_;
    // Started once in initTestCase. Its state, scripts and recorder are reset in init.
    standin::ServiceStandin server_;
    // Kept for the whole run so the client's requests go to server_'s base URL. It is created in
    // initTestCase after the server starts.
    std::unique_ptr<ScopedServiceAddresses> addresses_;

    // Fetches the order list through the client and returns the entry with this id. If it is
    // absent, qFatal aborts the whole test run, not just the current test.
    UserOrderData orderById(const QString& id) {
        const auto list = test_support::runTask(payment_module::orderList());
        for (const UserOrderData& order : *list.data->data) {
            if (order.id == id) return order;
        }
        qFatal("order not listed");
    }

  private Q_SLOTS:
    // Runs once, before any test. It also sets the device id and version the client reports.
    void initTestCase() {
        server_.start();
        addresses_ = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server_.baseUrl()));
        Global::Testing::setDeviceId(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        Global::Testing::setVersion(QStringLiteral("1.2.3"));
    }

    // Runs before each test so that a script from an earlier test, such as the sticky drop, no
    // longer applies. It also lets recorder counts start from zero.
    void init() {
        server_.state().loadFixtures(kDemoFixtures);
        server_.clearScripts();
        server_.recorder().clear();
    }

    // The target is the raw path plus raw query. The body is compared byte for byte, so key order
    // and nulls matter; "" means an empty body.
    void requestShapes_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("body");
        // Unset fields serialize as null, isApp is always 2 here, and a false accelerator flag is
        // sent as 0.
        const QString single = QStringLiteral(
            R"({"skuId":"1782000000001007","collectId":null,"activityId":null,"ladderId":null,)"
            R"("cloudDeviceCategoryId":"1781000000001002","amount":2,"isApp":2,"buyMachineOrSeconds":null,)"
            R"("activityAmount":null,"isBuyAccelerator":0})");
        const QString bulk = QStringLiteral(
            R"({"skuId":"1782000000001007","collectId":"C9001","activityId":"9300001","ladderId":"1782000000001007-L2",)"
            R"("cloudDeviceCategoryId":"1781000000001002","amount":12,"isApp":2,"buyMachineOrSeconds":null,)"
            R"("activityAmount":null,"isBuyAccelerator":1})");
        QTest::newRow("orderList") << "GET"
                                   << "/api/order/list"
                                   << "";
        QTest::newRow("orderCancel") << "GET"
                                     << "/api/order/cancel/1858000000000000001"
                                     << "";
        // The whole id stays one path segment: '/' becomes %2F, ' ' %20, '?' %3F, '#' %23, '%'
        // %25, and the last character becomes its three UTF-8 bytes.
        QTest::newRow("orderCancel one segment") << "GET"
                                                 << "/api/order/cancel/a%2Fb%20c%3F%23%25%E8%AE%A2"
                                                 << "";
        // A POST whose order number travels in the query, with an empty body. The record's integer
        // is written as plain digits.
        QTest::newRow("getSvrOrderState record")
            << "POST"
            << "/api/paymentMethod/order/getOrderState?orderNo=2024112015300012001"
            << "";
        // 9223372036854775807 is the largest signed 64-bit value, and it is still accepted as
        // text.
        QTest::newRow("getSvrOrderState largest text")
            << "POST"
            << "/api/paymentMethod/order/getOrderState?orderNo=9223372036854775807"
            << "";
        QTest::newRow("orderNewSubmit single") << "POST"
                                               << "/api/v2/order/submitBuy" << single;
        QTest::newRow("orderNewSubmit bulk") << "POST"
                                             << "/api/v2/order/submitBuy" << bulk;
        QTest::newRow("orderRenew")
            << "POST"
            << "/api/v2/order/submitRenewal"
            << R"({"skuId":"1782000000001007","expirationReminderId":"ER1","activityId":null,)"
               R"("collectId":null,"ladderId":null,"userProductIds":["p1","p2"],)"
               R"("renewalSeconds":null,"isBuyAccelerator":1})";
        // The client adds terminal=pc_client to the query on its own.
        QTest::newRow("getPayType") << "GET"
                                    << "/api/paymentMethod/getPayType?terminal=pc_client"
                                    << "";
        // terminal and payScope are added to the body by the client. The caller supplies only the
        // number and the pay type.
        QTest::newRow("getSvrOrderStr")
            << "POST"
            << "/api/paymentMethod/getOrderStr"
            << R"({"orderNo":"2024112015300012001","payType":13,"terminal":"pc_client","payScope":"scan"})";
        // An absent number is still sent, as orderNo:null.
        QTest::newRow("getSvrOrderStr no number")
            << "POST"
            << "/api/paymentMethod/getOrderStr"
            << R"({"orderNo":null,"payType":12,"terminal":"pc_client","payScope":"scan"})";
        QTest::newRow("orderStr") << "POST"
                                  << "/api/order/getOrderStr?orderNo=2024112015300012001&payType=2&source=pc"
                                  << "";
        QTest::newRow("orderStr no number") << "POST"
                                            << "/api/order/getOrderStr?orderNo&payType=1&source=pc"
                                            << "";
        QTest::newRow("exchange") << "POST"
                                  << "/api/productCode/exchangeBuy"
                                  << R"(["TLR-X"," TLR Y "])";
        QTest::newRow("exchangeList") << "POST"
                                      << "/api/productCode/exchangeRenewalV2"
                                      << R"({"productIds":["p1","p2"],"renewCodes":"A1\nB2\n"})";
        QTest::newRow("exchangeList no codes") << "POST"
                                               << "/api/productCode/exchangeRenewalV2"
                                               << R"({"productIds":["p1"],"renewCodes":"\n"})";
        // The exchange records are requested as one page of up to 9999 entries.
        QTest::newRow("getExchangedRecord") << "GET"
                                            << "/api/productCode/list?pageNum=1&pageSize=9999"
                                            << "";
        QTest::newRow("getExchangeDetails") << "POST"
                                            << "/api/productCode/exchangeRenewalRecordByBatchOrdersNo"
                                            << R"({"batchOrdersNo":"RB1","pageNum":1,"pageSize":9999})";
    }

    // Runs the row's call to completion and expects exactly one recorded request. The content-type
    // header is checked only for rows with a body; GET rows and query-only POSTs have none.
    void requestShapes() {
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(QString, body);
        const Status status = test_support::runTask(calls().at(QString::fromUtf8(QTest::currentDataTag()))());
        QCOMPARE(toString(status), toString(Status::completed));
        QCOMPARE(server_.recorder().count(), std::size_t(1));
        const auto sent = *server_.recorder().last();
        QCOMPARE(QString::fromStdString(sent.method), method);
        QCOMPARE(QString::fromStdString(sent.target), target);
        QCOMPARE(QString::fromStdString(sent.body), body);
        if (!body.isEmpty())
            QCOMPARE(sent.header("content-type"), std::optional<std::string>("application/json"));
    }

    // Refused before anything is sent: an error with code -1, like a failure the caller already handles.
    void refusedArguments_data() {
        // Each row names a routine, the text argument passed to it and the message expected back.
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("msg");
        QTest::newRow("cancel empty id") << "orderCancel"
                                         << ""
                                         << "订单ID不能为空";
        // "." and ".." are refused because, as the last segment of /api/order/cancel/, they would
        // be dot segments.
        QTest::newRow("cancel dot") << "orderCancel"
                                    << "."
                                    << "订单ID无效";
        QTest::newRow("cancel dot dot") << "orderCancel"
                                        << ".."
                                        << "订单ID无效";
        // getSvrOrderState accepts only ASCII decimal digits within signed 64 bits. Empty text,
        // letters, a sign, a leading blank, full-width digits, overflow and real-number notation
        // are all refused with the same message.
        QTest::newRow("state empty") << "getSvrOrderState"
                                     << ""
                                     << "订单号格式错误";
        QTest::newRow("state letter") << "getSvrOrderState"
                                      << "12a"
                                      << "订单号格式错误";
        QTest::newRow("state sign") << "getSvrOrderState"
                                    << "-1"
                                    << "订单号格式错误";
        QTest::newRow("state blank") << "getSvrOrderState"
                                     << " 123"
                                     << "订单号格式错误";
        QTest::newRow("state full-width digits") << "getSvrOrderState"
                                                 << "１２３"
                                                 << "订单号格式错误";
        // 9223372036854775808 is 2^63, one past the value accepted in the "largest text" row.
        QTest::newRow("state beyond 64 bits") << "getSvrOrderState"
                                              << "9223372036854775808"
                                              << "订单号格式错误";
        QTest::newRow("state real") << "getSvrOrderState"
                                    << "2.024112015300012e18"
                                    << "订单号格式错误";
    }

    // A recorder count of zero shows the refusal happens before any request goes out. This relies
    // on init having cleared the recorder.
    void refusedArguments() {
        QFETCH(QString, routine);
        QFETCH(QString, argument);
        QFETCH(QString, msg);
        const ApiResponse<BaseResponse> response =
            routine == QLatin1String("orderCancel")
                ? test_support::runTask(payment_module::orderCancel(argument))
                : test_support::runTask(payment_module::getSvrOrderState(argument));
        QCOMPARE(toString(response.status), toString(Status::error));
        QCOMPARE(response.message->code(), std::optional<qint64>(-1));
        QCOMPARE(response.message->msg(), std::optional<QString>(msg));
        QCOMPARE(server_.recorder().count(), std::size_t(0));
    }

    // Submit, list, pay string, payment state, cancel: the stand-in keeps what happened, the amounts stay
    // exact.
    void purchaseOrderLifecycle() {
        RequestNewOrderCommit request = singlePurchase();
        request.collectId = "C9004";  // 0.57 off
        request.isBuyAccelerator = true;
        const auto submitted = test_support::runTask(payment_module::orderNewSubmit(request));
        QVERIFY(submitted.data->isSuccess());
        const OrderData order = *submitted.data->data;
        // 2 × 40.50 goods plus 2 × 9.90 accelerator, minus 0.57, is 8100 + 1980 − 57 = 10023
        // cents, which is the 100.23 the listing shows.
        QCOMPARE(order.price, std::optional(Money::fromCents(2 * 4050 + 2 * 990 - 57)));

        const auto list = test_support::runTask(payment_module::orderList());
        QVERIFY(list.data->isSuccess());
        // Takes the first listed order as the one just submitted.
        const UserOrderData& listed = list.data->data->first();
        QCOMPARE(listed.id, order.orderId);
        QCOMPARE(listed.orderNo, order.orderNo);
        // 0 marks the new unpaid order. After the cancel below the same order shows −1.
        QCOMPARE(listed.orderStatus, std::optional(0.0));
        QCOMPARE(listed.totalPrice->toString(), QStringLiteral("100.23"));
        QCOMPARE(listed.couponPrice->toString(), QStringLiteral("0.57"));
        // 19.80 is the accelerator share: 2 × 990 cents.
        QCOMPARE(listed.accelerateOrder->totalPrice->toString(), QStringLiteral("19.80"));
        // The detail id exceeds 2^53 (9007199254740992), so it only matches the text id digit for
        // digit if it is read as a 64-bit integer and not through a double.
        QVERIFY(*listed.ordersDetailList->first().orderId > (1LL << 53));
        QCOMPARE(QString::number(*listed.ordersDetailList->first().orderId), *order.orderId);

        const auto payString = test_support::runTask(payment_module::getSvrOrderStr(order.orderNo, 13));
        QVERIFY(payString.data->isSuccess());
        QCOMPARE(QString::number(*payString.data->data->orderNo),
                 *order.orderNo);  // beyond 2^53, every digit kept
        QVERIFY(payString.data->data->url->contains(*order.orderNo));

        // The request completes, but the envelope reports failure because the order is unpaid.
        const auto unpaid = test_support::runTask(payment_module::getSvrOrderState(*order.orderNo));
        QVERIFY(unpaid.isCompleted());
        QVERIFY(!unpaid.data->isSuccess());

        const auto cancelled = test_support::runTask(payment_module::orderCancel(*order.orderId));
        QVERIFY(cancelled.data->isSuccess());
        QCOMPARE(orderById(*order.orderId).orderStatus, std::optional(-1.0));
        // Cancelling an order that is already cancelled is answered as a failure.
        QVERIFY(!test_support::runTask(payment_module::orderCancel(*order.orderId)).data->isSuccess());
    }

    void discountCouponOrder_data() {
        QTest::addColumn<double>("percent");  // what the coupon leaves to pay, in per cent
        QTest::newRow("whole per cent") << 85.0;
        // 77.7 and 88.8 have no exact binary double, so these rows exercise how the saving is
        // rounded to cents.
        QTest::newRow("77.7") << 77.7;
        QTest::newRow("88.8") << 88.8;
    }
    // An order with a discount coupon is filed and listed at what the client works out for its pay page.
    void discountCouponOrder() {
        QFETCH(double, percent);
        const Json coupon = {
            {"collectId", "D1"}, {"couponId", "CPD1"}, {"couponType", 2}, {"couponNumber", percent},
            {"spuIds", "0"},     {"categoryIds", "0"}, {"skuIds", "0"}};
        // The coupon is added to the service's coupons area for this test only, since init reloads
        // the fixtures.
        server_.state().withArea("coupons", [&](Json& coupons) { coupons.push_back(coupon); });
        const Money goods = Money::fromCents(2 * 4050);
        // The saving comes from the same client code the pay page uses, so the checks below show
        // the service and the client agree to the cent.
        const Money saving = CouponInfo::fromJson(coupon).discountOn(goods);
        RequestNewOrderCommit request = singlePurchase();
        request.collectId = "D1";

        const auto submitted = test_support::runTask(payment_module::orderNewSubmit(request));
        QVERIFY(submitted.data->isSuccess());
        // No accelerator is bought, so the filed price is the goods value minus the saving.
        QCOMPARE(submitted.data->data->price, std::optional(goods - saving));
        const UserOrderData listed = orderById(*submitted.data->data->orderId);
        QCOMPARE(listed.totalPrice, std::optional(goods - saving));
        QCOMPARE(listed.couponPrice, std::optional(saving));
    }

    // Order 2024112015300012002 is already paid in the demo data, so its state reports success.
    void paidOrderReportsPaid() {
        const auto state =
            test_support::runTask(payment_module::getSvrOrderState(QStringLiteral("2024112015300012002")));
        QVERIFY(state.data->isSuccess());
    }

    void shortOfStock_data() {
        QTest::addColumn<QString>("routine");
        QTest::newRow("purchase") << "orderNewSubmit";
        QTest::newRow("exchange code") << "exchange";
    }

    void shortOfStock() {
        QFETCH(QString, routine);
        std::optional<double> code;
        if (routine == QLatin1String("exchange")) {
            // The exchange answer's code is read from raw Json as a double. The submit path reads
            // a typed optional, and .value() throws if the code is absent.
            code = test_support::runTask(payment_module::exchange({"TLR-BUY-SOLD-OUT1"}))
                       .data->code->get<double>();
        } else {
            RequestNewOrderCommit request = singlePurchase();
            request.skuId = kSoldOutSku;
            code = test_support::runTask(payment_module::orderNewSubmit(request)).data->code.value();
        }
        QCOMPARE(code, std::optional(700.0));
    }

    // The first code is used with surrounding blanks, converts (status 1) and is stored trimmed.
    // The second is already used and reports status 2. The batch number returned by exchangeList
    // is then used to fetch these details.
    void renewalExchangeResults() {
        const auto batch = test_support::runTask(payment_module::exchangeList(
            {"1800000000000000101"}, {" TLR-REN-5TGB-Y6HN ", "TLR-REN-USED-0001"}));
        QVERIFY(batch.data->isSuccess());
        const Json batchNo = *batch.data->data;
        QVERIFY(batchNo.is_string());
        const auto details = test_support::runTask(
            payment_module::getExchangeDetails(QString::fromStdString(batchNo.get<std::string>())));
        const Json results = *details.data->data;
        QCOMPARE(results.size(), std::size_t(2));
        QCOMPARE(results[0]["conversionStatus"], Json(1));
        QCOMPARE(results[0]["productCode"], Json("TLR-REN-5TGB-Y6HN"));
        QCOMPARE(results[1]["conversionStatus"], Json(2));
        const auto records = test_support::runTask(payment_module::getExchangedRecord());
        QCOMPARE((*records.data->data)[0]["exchangeCode"], Json("TLR-REN-5TGB-Y6HN"));
    }

    void payTypes() {
        const auto offered = test_support::runTask(payment_module::getPayType());
        QVERIFY(offered.data->isSuccess());
        QList<qint64> codes;
        for (const PayTypeData& type : *offered.data->data) codes << *type.payType;
        // The order 12, 13, 1 is the order the demo data lists the types in.
        QCOMPARE(codes, QList<qint64>({12, 13, 1}));

        // An envelope with no data field leaves data empty instead of failing the routine.
        server_.script("/api/paymentMethod/getPayType", ScriptedAnswer::envelope(200, "操作成功"));
        QVERIFY(!test_support::runTask(payment_module::getPayType()).data->data);
    }

    // Order numbers and ids read exactly or not at all; the kinds of the records hold.
    void exactOrderNumbers_data() {
        // Each row wraps an orderNo value in a pay-string answer and gives the digits expected
        // back; an empty entry means the reading must fail.
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("orderNo");  // empty: the reading fails
        const auto payString = [](Json orderNo) {
            return Json{{"msg", "ok"},
                        {"code", 200},
                        {"data", {{"orderStatus", 0}, {"url", "u"}, {"orderNo", orderNo}}}};
        };
        QTest::newRow("largest 64-bit") << payString(Json(9223372036854775807LL)) << "9223372036854775807";
        QTest::newRow("beyond 2^53") << payString(Json(2024112015300012001LL)) << "2024112015300012001";
        // A whole double below 2^53 is exact, so 123456.0 reads as 123456.
        QTest::newRow("whole real within 2^53") << payString(Json(123456.0)) << "123456";
        // As a double this number cannot keep every digit, so it is refused rather than rounded.
        QTest::newRow("real beyond 2^53") << payString(Json(2024112015300012001.0)) << "";
        QTest::newRow("fraction") << payString(Json(12.5)) << "";
        QTest::newRow("text") << payString(Json("2024112015300012001")) << "";
        // Parses to an unsigned value above the signed 64-bit range, which is refused.
        QTest::newRow("beyond 64 bits") << payString(Json::parse("18446744073709551615")) << "";
    }

    void exactOrderNumbers() {
        QFETCH(Json, answer);
        QFETCH(QString, orderNo);
        server_.script("/api/paymentMethod/getOrderStr", ScriptedAnswer::json(answer));
        // The argument "1" passes the client's own checks, so only the scripted answer decides the
        // outcome.
        const auto read = [] { return payment_module::getSvrOrderStr(QStringLiteral("1"), 13); };
        if (orderNo.isEmpty()) {
            QVERIFY(test_support::failureOf(read()));
            return;
        }
        const auto response = test_support::runTask(read());
        QCOMPARE(QString::number(*response.data->data->orderNo), orderNo);
    }

    // Order and payment records are read from the answer's map: any other answer fails the routine, where a
    // routine that only reads the envelope completes with code 500.
    void answerNotAMap_data() {
        // routine names an entry of calls(); path is where the scripted answer is served; fails
        // says whether the routine must fail.
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("fails");
        const QByteArray json("application/json");
        QTest::newRow("order list, list") << "orderList"
                                          << "/api/order/list" << QByteArray("[]") << json << true;
        QTest::newRow("purchase, plain text")
            << "orderNewSubmit single"
            << "/api/v2/order/submitBuy" << QByteArray("busy") << QByteArray("text/plain") << true;
        QTest::newRow("renewal, no body") << "orderRenew"
                                          << "/api/v2/order/submitRenewal" << QByteArray() << json << true;
        QTest::newRow("pay types, number")
            << "getPayType"
            << "/api/paymentMethod/getPayType" << QByteArray("200") << json << true;
        QTest::newRow("pay string, map sent as text")
            << "getSvrOrderStr"
            << "/api/paymentMethod/getOrderStr" << QByteArray("{\"code\":200,\"msg\":\"ok\"}")
            << QByteArray("text/html") << true;
        QTest::newRow("order-channel pay string, JSON text")
            << "orderStr"
            << "/api/order/getOrderStr" << QByteArray("\"ok\"") << json << true;
        // Cancel only reads the envelope, so plain text does not fail the routine.
        QTest::newRow("cancel reads the envelope, plain text")
            << "orderCancel"
            << "/api/order/cancel/1858000000000000001" << QByteArray("busy") << QByteArray("text/plain")
            << false;
    }

    void answerNotAMap() {
        QFETCH(QString, routine);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, fails);
        // The raw answer replaces whatever the fixtures would give for this path.
        server_.script(path.toStdString(),
                       ScriptedAnswer::raw(body.toStdString(), contentType.toStdString()));
        // failureOf yields the failure message when the routine fails, and nothing when it
        // completes.
        const auto failure = test_support::failureOf(calls().at(routine)());
        QCOMPARE(failure.has_value(), fails);
        if (failure)
            QVERIFY2(QString::fromStdString(*failure).contains(QLatin1String("expected map")),
                     failure->c_str());
    }

    // A submitted order's orderNo must be JSON text. A number fails the routine with a message
    // naming orderNo, unlike the pay string, where it must be a number.
    void submittedOrderNumberMustBeText() {
        server_.script("/api/v2/order/submitBuy",
                       ScriptedAnswer::json(Json{
                           {"msg", "ok"}, {"code", 200.0}, {"data", {{"orderNo", 2024112015300012001LL}}}}));
        const auto failure = test_support::failureOf(payment_module::orderNewSubmit(singlePurchase()));
        QVERIFY(failure && failure->find("orderNo") != std::string::npos);
    }

    void transportFailureIsLogged() {
        // Sticky keeps the dropped connection for every request to this path during the test; init
        // clears it afterwards.
        server_.script("/api/order/list", ScriptedAnswer::drop(), standin::Times::Sticky);
        const auto response = test_support::runTask(payment_module::orderList());
        QCOMPARE(toString(response.status), toString(Status::error));
        QVERIFY(!response.data);
        QVERIFY(response.message && response.message->msg());
        // A transport failure must leave an "Api Exception" entry in the rendering log under the
        // executable directory.
        QFile log(executableDirectory_.filePath(QStringLiteral("logs/rendering.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Api Exception")));
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(EndpointsOrdersTest)
#include "endpoints_orders_test.moc"
