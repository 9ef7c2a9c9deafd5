/*
 * Drives the purchase and bulk-purchase pages of PurchaseScreen against the test server held by
 * DeviceState, checking the bottom bar's amounts, the stepper, the ladders and what a tap on
 * "提交订单" sends. A test may first rewrite the server's goods and coupons areas. open() then runs
 * the coupon and pay-type tasks, shows the screen, switches to the page and waits for loading to
 * end. Taps and typing go through the real widgets, and results are read from the notifiers'
 * state, the server's request recorder, DeviceState's shown log and the pay-code plug that init()
 * installs.
 */
#include "commons/methods.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_pay_type_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/frame_plugs.h"
#include "screen/commons/linear_gradient_button.h"
#include "screen/commons/number_widget.h"
#include "screen/commons/tab_buttons.h"
#include "screen/purchase/purchase_device.h"
#include "screen/purchase/purchase_order_bar.h"
#include "screen/purchase/purchase_screen.h"
#include "screen/shop_kit/catalogue_selectors.h"
#include "screen/shop_kit/purchase_tips_dialog.h"
#include "screen/user/real_name_auth_dialog.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTcpServer>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

using Lines = QList<QPair<QString, QString>>;

const QString kGiftSku = u"1782000000001007"_s;        // 百度云 标准版 30天: gift type 1, accelerator
const QString kSoldOutBlank = u"1782000000001165"_s;   // sold out, the service says nothing
const QString kSoldOutPadded = u"1782000000001169"_s;  // sold out, with a message in blanks
// Paths as the request recorder and scripted answers key them: order creation, and the two
// endpoints a pay string can come from. submission() checks that the pay-method endpoint is used
// when pay types are listed and the order endpoint when the list is empty.
constexpr const char* kSubmit = "/api/v2/order/submitBuy";
constexpr const char* kMethodPayString = "/api/paymentMethod/getOrderStr";
constexpr const char* kOrderPayString = "/api/order/getOrderStr";

// One line, series and model holding `sku`: an offer at 8 listed at 10 unless `extra` says otherwise.
Json catalogueWith(const Json& extra) {
    // The base offer is listed at 10 and offered at 8, so 3 units give 30.00 listed, a platform
    // reduction of 6.00 and 24.00 to pay before coupons.
    Json sku{{"id", "K1"},    {"goodsName", "测试版·30天"}, {"basePrice", 10},
             {"lowPrice", 8}, {"seconds", 2592000},         {"status", 1},
             {"stock", 1000}};
    // Keys in `extra` overwrite or add to the offer. For example, {lowPrice: -8} replaces the
    // price and {ladderVOList: [...]} adds bulk ladders. An empty object leaves the offer as it
    // is.
    for (const auto& [key, value] : extra.items()) sku[key] = value;
    // One supplier with one product and one category holding this single offer, so the page has
    // only this offer to show.
    return Json::array(
        {Json{{"supplierName", "测试云手机"},
              {"supplierCode", "test"},
              {"isSlogan", "1"},
              {"spus",
               Json::array({Json{
                   {"id", "P1"},
                   {"name", "测试标准版"},
                   {"categories",
                    Json::array({Json{{"id", "C1"}, {"supplierName", "安卓12"}, {"skuList", {sku}}}})}}})}}});
}

// A bulk-price step that starts at `start` and costs `price` each. The comparison symbols are the
// same for every step built here.
Json ladder(const char* id, int start, std::optional<int> end, int price) {
    Json step{{"ladderId", id},          {"ladderStartNumber", start}, {"ladderStartNumberSymbol", 3},
              {"discountsPrice", price}, {"isAddTicket", 1},           {"isDiscountTicket", 1}};
    // Without `end` the step has no upper-bound fields at all. L3 in bulkLadders() is built this
    // way, so 50 and above lie in it.
    if (end) {
        step["ladderEndNumber"] = *end;
        step["ladderEndNumberSymbol"] = 4;
    }
    return step;
}

// `type` and `number` go through unchanged: type 2 with 90 is the discount coupon of the amounts
// rows, and type 3 with 5 is the 5-off coupon. Without `threshold` the field is JSON null rather
// than absent, and the other fields are the same for every coupon.
Json couponJson(const char* id, int type, int number, std::optional<int> threshold = std::nullopt) {
    return Json{{"collectId", id},
                {"couponId", "T1"},
                {"couponType", type},
                {"couponNumber", number},
                {"couponName", "券"},
                {"spuIds", "0"},
                {"categoryIds", "0"},
                {"skuIds", "0"},
                {"applyOrder", 2},
                {"couponTime", "2099-12-31 23:59:59"},
                {"thresholdPrice", threshold ? Json(*threshold) : Json()}};
}

// One call to the openPayCode plug, as init() records it. submission() compares its kind, amount
// and pay type with the state taken before the tap.
struct PayCodeOpened {
    PayCodeKind kind;
    OrderStrResponse answer;
    Money amount;
    qint64 payTypeCode;
};

}  // namespace

// The purchase and bulk-purchase pages over the service stand-in: what the bottom bar shows and the
// order a tap on "提交订单" creates.
class PurchasePagesTest : public QObject {
    Q_OBJECT

    DeviceState b_;
    // Page-controller timings of 5 ms polling and a 50 ms give-up, so the controller's waits in
    // these tests end quickly.
    ScopedTimings<methods::PageControllerTimings> pageTimings_{
        methods::PageControllerTimings{.pollMs = 5, .giveUpMs = 50}};
    // Parented to the test window by open(); cleanup() only clears the pointer.
    PurchaseScreen* screen_ = nullptr;
    // Keeps the pay-code plug connected until cleanup() resets it, which happens before the state
    // is torn down.
    Registration payCodePlug_;
    // Each pay-code page the client asked to open during the current test; init() empties it.
    QList<PayCodeOpened> payCodes_;

    StateContainer& c() { return *b_.container; }
    DevicePurchaseNotifier& purchase() { return c().get<DevicePurchaseNotifier>(); }
    DeviceBulkPurchaseNotifier& bulk() { return c().get<DeviceBulkPurchaseNotifier>(); }

    // Replaces the whole goods area of the server. Tests call it before open() so the page loads
    // this catalogue.
    void setGoods(const Json& goods) {
        b_.server.state().withArea("goods", [&](Json& area) { area = goods; });
    }
    void setCoupons(const Json& coupons) {
        b_.server.state().withArea("coupons", [&](Json& area) { area = coupons; });
    }
    // The shop on `key`, its catalogue and the user's coupons loaded.
    PurchasePageBase* open(const QString& key) {
        // The coupon task runs to its end first, so the user's coupons are already in the poller's
        // state when the page shows.
        test_support::runTask(c().get<ScheduledTaskNotifier>().runCoupon());
        // In before the page shows, so the pay type a submission takes is the one the page settles on.
        test_support::runTask(c().get<DevicePayTypeNotifier>().getPayTypeInfo());
        screen_ = new PurchaseScreen(c(), b_.window.get());
        screen_->setGeometry(b_.window->rect());
        screen_->show();
        // Any key other than "purchase" is looked up as the bulk page's widget below.
        test_support::runTask(purchase().switchActivePage(key));
        auto* page = screen_->findChild<PurchasePageBase*>(key == u"purchase"_s ? u"purchaseDevice"_s
                                                                                : u"bulkPurchaseDevice"_s);
        // Waits up to 10 s for the loading indicator to go and the page to show. On timeout the
        // caller gets null, and its QVERIFY fails.
        const bool ready =
            QTest::qWaitFor([&] { return !b_.loadingShown() && page && page->isVisible(); }, 10000);
        return ready ? page : nullptr;
    }
    // Taps ladder `index` of the page where it shows. Whatever the page loads in the background rebuilds the
    // ladder row when it arrives, which may come between finding an item and clicking it.
    static bool clickLadder(PurchasePageBase* page, int index) {
        // The list is found once, and its items are read afresh on each try.
        auto* list = page->findChild<LadderList*>();
        const auto click = [&] {
            // value() gives null for an index past the end, for example before the ladders have
            // loaded, so that try fails and the loop tries again.
            QAbstractButton* item = list->items().value(index);
            if (!item || !item->isVisible()) return false;
            // Scrolls the selector area so the item is in view before the click is aimed at it.
            page->selectors()->ensureWidgetVisible(item);
            return test_support::clickWhereShown(item);
        };
        bool clicked = false;
        // Retries every 20 ms for up to 20 s, until one click lands on a visible item.
        for (QDeadlineTimer deadline(20000); !clicked && !deadline.hasExpired(); QTest::qWait(20))
            clicked = click();
        return clicked;
    }
    // Selects the demo offer `skuId` on the purchase page.
    void choose(const QString& skuId) {
        // Finds where `skuId` sits in the catalogue and selects it from the outermost level
        // inward. The final check fails the test if a different offer ends up selected.
        const AncestorKeys keys = purchase().getAncestorKeys(skuId);
        purchase().setGoodIndex(keys.goodIndex);
        purchase().setSpuIndex(keys.spuIndex);
        purchase().setCategoryId(keys.categoryId);
        purchase().setSkuIndex(keys.skuIndex);
        QCOMPARE(*purchase().state().sku()->id, skuId);
    }
    // Types into the stepper's field as a user does: all of it replaced by `text`, then Enter.
    static void type(NumberWidget* stepper, const QString& text) {
        // selectAll makes the typed text replace the whole field. For empty text, one Backspace
        // deletes the selection.
        stepper->field()->setFocus();
        stepper->field()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(stepper->field(), Qt::Key_Backspace);
        else
            QTest::keyClicks(stepper->field(), text);
        // Return ends editing, which is when the page applies bounds such as turning an empty
        // field into 1 (see stepperWhileTyping).
        QTest::keyClick(stepper->field(), Qt::Key_Return);
    }
    // Taps the amount summary to open the detail bubble and returns its label/value rows. Gives an
    // empty list if the tap did not land or no bubble opened.
    static Lines openDetail(PurchasePageBase* page) {
        AmountSummary* summary = page->orderBar()->summary();
        if (!test_support::clickWhereShown(summary)) return {};
        if (!summary->detail()) return {};
        return summary->detail()->lines();
    }
    int orderCount() {
        const auto orders = test_support::runTask(payment_module::orderList());
        // -1 stands for an answer without an order list, so a failed fetch is not read as zero
        // orders.
        return orders.data && orders.data->data ? int(orders.data->data->size()) : -1;
    }
    // Order-creation requests the recorder has seen since it was last cleared.
    int submitCount() { return int(b_.server.recorder().count(kSubmit)); }
    // "提交订单" is disabled, and a tap on it sends no order.
    void submitRefused(PurchasePageBase* page) {
        LinearGradientButton* button = page->orderBar()->submitButton();
        QVERIFY(!button->isEnabled());
        // Cleared after the disabled check, so only a request caused by the tap below is counted.
        b_.server.recorder().clear();
        QVERIFY(test_support::clickWhereShown(button));
        // Lets queued work from the tap run before the count is read.
        QCoreApplication::processEvents();
        QCOMPARE(submitCount(), 0);
    }
    // True while at least one PurchaseTipsDialog is visible in the window.
    bool tipsShown() { return !test_support::visible<PurchaseTipsDialog>(*b_.window).isEmpty(); }
    // Lines of the shown log that begin with "toast ", such as "toast 生成订单失败".
    QStringList toasts() const { return b_.shown.filter(QRegularExpression(u"^toast "_s)); }

  private Q_SLOTS:
    void init() {
        // Each test gets fresh server and client state, in a 1280×900 window that the geometry
        // checks measure against.
        b_.setUp();
        b_.window->resize(1280, 900);
        payCodes_.clear();
        // Records every openPayCode call, moving the answer into the record.
        payCodePlug_ = c().get<FramePlugs>().openPayCode.plug(
            [this](PayCodeKind kind, OrderStrResponse answer, Money amount, qint64 code) {
                payCodes_ << PayCodeOpened{kind, std::move(answer), amount, code};
            });
    }
    void cleanup() {
        // Dismissed by tag, since a test may end with the dialog open, as pictures() and the
        // sold-out rows of submission() do.
        LumoDialog::dismiss(PurchaseTipsDialog::tag);
        payCodePlug_.reset();
        screen_ = nullptr;
        b_.tearDown();
    }

    // Each row gives the offer fields merged into the catalogue, the user's coupons, the typed
    // quantity, whether the accelerator is on, and the expected summary texts and detail rows.
    // With the 10/8 offer, 3 units give 30.00 listed, a 6.00 platform reduction and 24.00 to pay.
    void amounts_data() {
        QTest::addColumn<Json>("sku");
        QTest::addColumn<Json>("coupons");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("accelerator");
        QTest::addColumn<QString>("payable");
        QTest::addColumn<QString>("reduction");
        QTest::addColumn<Lines>("lines");
        const Json noSymbol = Json::object();
        const Json accelerated{{"accelerateSku", {{"accelerateSkuName", "加速包"}, {"salePrice", 2}}}};
        QTest::newRow("no coupon, no symbol")
            << noSymbol << Json::array() << "3" << false << "应付金额：￥24.00"
            << "已优惠￥6.00"
            << Lines{{u"原价"_s, u"30.00"_s},
                     {u"平台减免"_s, u"减￥6.00"_s},
                     {u"优惠券"_s, u"减￥0.00"_s},
                     {u"应付金额"_s, u"￥24.00"_s}};
        // Type 2 with 90 takes 10% off 24.00. That gives 2.40 off and 21.60 to pay, and 6.00 +
        // 2.40 = 8.40 saved.
        QTest::newRow("discount coupon 90")
            << noSymbol << Json::array({couponJson("D90", 2, 90)}) << "3" << false << "应付金额：￥21.60"
            << "已优惠￥8.40"
            << Lines{{u"原价"_s, u"30.00"_s},
                     {u"平台减免"_s, u"减￥6.00"_s},
                     {u"优惠券"_s, u"减￥2.40"_s},
                     {u"应付金额"_s, u"￥21.60"_s}};
        // The same discount coupon with no number field at all takes nothing off, so the row
        // matches the one without coupons.
        Json blankDiscount = couponJson("D0", 2, 0);
        blankDiscount.erase("couponNumber");
        QTest::newRow("discount without number, never free")
            << noSymbol << Json::array({blankDiscount}) << "3" << false << "应付金额：￥24.00"
            << "已优惠￥6.00"
            << Lines{{u"原价"_s, u"30.00"_s},
                     {u"平台减免"_s, u"减￥6.00"_s},
                     {u"优惠券"_s, u"减￥0.00"_s},
                     {u"应付金额"_s, u"￥24.00"_s}};
        // A 5-off coupon with a threshold of 30 does not apply at 3 × 8 = 24, which lies below it.
        QTest::newRow("5 off from 30, at 24")
            << noSymbol << Json::array({couponJson("A5", 3, 5, 30)}) << "3" << false << "应付金额：￥24.00"
            << "已优惠￥6.00"
            << Lines{{u"原价"_s, u"30.00"_s},
                     {u"平台减免"_s, u"减￥6.00"_s},
                     {u"优惠券"_s, u"减￥0.00"_s},
                     {u"应付金额"_s, u"￥24.00"_s}};
        // At 4 units, 4 × 8 = 32 reaches 30, so 5 comes off: 32 − 5 = 27 to pay, and 8 + 5 = 13
        // saved against 40 listed.
        QTest::newRow("5 off from 30, at 32")
            << noSymbol << Json::array({couponJson("A5", 3, 5, 30)}) << "4" << false << "应付金额：￥27.00"
            << "已优惠￥13.00"
            << Lines{{u"原价"_s, u"40.00"_s},
                     {u"平台减免"_s, u"减￥8.00"_s},
                     {u"优惠券"_s, u"减￥5.00"_s},
                     {u"应付金额"_s, u"￥27.00"_s}};
        // The accelerator adds 3 × 2 = 6.00, which the discount does not touch. So 24.00 × 0.9 =
        // 21.60 plus 6.00 gives 27.60, and the savings stay at 8.40.
        QTest::newRow("accelerator, never discounted")
            << accelerated << Json::array({couponJson("D90", 2, 90)}) << "3" << true << "应付金额：￥27.60"
            << "已优惠￥8.40"
            << Lines{{u"原价"_s, u"30.00"_s},
                     {u"加速包"_s, u"￥6.00"_s},
                     {u"平台减免"_s, u"减￥6.00"_s},
                     {u"优惠券"_s, u"减￥2.40"_s},
                     {u"应付金额"_s, u"￥27.60"_s}};
        // An offer's currencySymbol replaces ￥ in every amount, the reduction texts included.
        QTest::newRow("own symbol") << Json{{"currencySymbol", "$"}} << Json::array() << "3" << false
                                    << "应付金额：$24.00"
                                    << "已优惠$6.00"
                                    << Lines{{u"原价"_s, u"$30.00"_s},
                                             {u"平台减免"_s, u"减$6.00"_s},
                                             {u"优惠券"_s, u"减$0.00"_s},
                                             {u"应付金额"_s, u"$24.00"_s}};
    }
    // The summary and the detail bubble: a tap opens it over the dimmed page, a tap on it closes it.
    void amounts() {
        QFETCH(Json, sku);
        QFETCH(Json, coupons);
        QFETCH(QString, quantity);
        QFETCH(bool, accelerator);
        QFETCH(QString, payable);
        QFETCH(QString, reduction);
        QFETCH(Lines, lines);
        setGoods(catalogueWith(sku));
        setCoupons(coupons);
        PurchasePageBase* page = open(u"purchase"_s);
        QVERIFY(page);
        // The quantity goes in through the stepper as a user types it, and is then checked in the
        // notifier's state.
        type(page->orderBar()->stepper(), quantity);
        QCOMPARE(purchase().state().purchaseNumber, quantity.toInt());
        // Set after typing, so the summary read below must already include the accelerator.
        if (accelerator) purchase().setUseAccelerateSku(true);

        AmountSummary* summary = page->orderBar()->summary();
        QCOMPARE(summary->payableText(), payable);
        QCOMPARE(summary->reductionText(), reduction);
        // The arrow points up while the bubble is closed and down while it is open.
        QCOMPARE(summary->arrowPicture(), u"assets/images/amount_detail_up.png"_s);
        QCOMPARE(openDetail(page), lines);
        // The accelerator's extra row makes the bubble 196 px high against 166 px; the width stays
        // 260 px.
        QCOMPARE(summary->detail()->bubble()->height(), accelerator ? 196 : 166);
        QCOMPARE(summary->detail()->bubble()->width(), 260);
        QCOMPARE(summary->arrowPicture(), u"assets/images/amount_detail_down.png"_s);
        // The bubble lies above the summary and the backdrop covers the window.
        QVERIFY(summary->detail()->bubble()->mapTo(b_.window.get(), QPoint(0, 0)).y() + 166 <
                summary->mapTo(b_.window.get(), QPoint(0, 0)).y() + 1);
        // The detail widget fills the whole window as the dimmed backdrop, with the bubble inside
        // it.
        QCOMPARE(summary->detail()->size(), b_.window->size());
        // A tap on the bubble itself closes it, and QTRY waits until the detail is gone.
        QVERIFY(test_support::clickWhereShown(summary->detail()->bubble()));
        QTRY_VERIFY(!summary->detail());
        QCOMPARE(summary->arrowPicture(), u"assets/images/amount_detail_up.png"_s);
        // A tap beside the bubble closes it too.
        openDetail(page);
        QVERIFY(summary->detail());
        // (5, 5) lies on the backdrop, away from the bubble, which sits above the summary at the
        // bottom.
        test_support::clickAt(*b_.window, QPoint(5, 5));
        QTRY_VERIFY(!summary->detail());
    }

    // Gift texts come straight from giftText over a bare offer. Type 1 gives phones per full unit
    // of buyNumberUnits, and type 2 gives days once the unit count is reached.
    void giftTexts_data() {
        QTest::addColumn<Json>("offer");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("text");
        const Json phones{{"giftType", 1}, {"buyNumberUnits", 5}, {"number", 1}};
        const Json days{{"giftType", 2}, {"buyNumberUnits", 3}, {"minutes", 7}};
        QTest::newRow("phones, below") << phones << qint64(4) << "每满5台赠送1台";
        // 12 holds two full units of 5, so 2 phones are given and the text says so after a " | ".
        QTest::newRow("phones, twice") << phones << qint64(12) << "每满5台赠送1台 | 已赠送2台";
        QTest::newRow("days, below") << days << qint64(2) << "满3台赠送7天/台";
        // At exactly 3 the days offer counts as reached.
        QTest::newRow("days, reached") << days << qint64(3) << "满3台赠送7天/台 | 已赠送7天/台";
        // The text is empty in each of these cases: no buyNumberUnits, phones without number, type
        // 3, or no offer at all.
        QTest::newRow("no units") << Json{{"giftType", 1}, {"number", 1}} << qint64(9) << "";
        QTest::newRow("phones without number")
            << Json{{"giftType", 1}, {"buyNumberUnits", 5}} << qint64(9) << "";
        QTest::newRow("other type") << Json{{"giftType", 3}, {"buyNumberUnits", 1}, {"number", 1}}
                                    << qint64(9) << "";
        QTest::newRow("no offer") << Json() << qint64(9) << "";
    }
    void giftTexts() {
        QFETCH(Json, offer);
        QFETCH(qint64, quantity);
        QFETCH(QString, text);
        Json sku{{"id", "K1"}};
        // A null offer leaves skuDateVo out of the offer entirely.
        if (!offer.is_null()) sku["skuDateVo"] = offer;
        QCOMPARE(purchase_order_bar::giftText(SkuList::fromJson(sku), quantity), text);
    }

    // The purchase page turns 0 or an empty field into 1 and caps 123456 at 99999. The bulk page
    // keeps a typed 0.
    void stepper_data() {
        QTest::addColumn<bool>("bulkPage");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("quantity");
        QTest::newRow("0") << false << "0" << 1;
        QTest::newRow("cleared") << false << "" << 1;
        QTest::newRow("123456") << false << "123456" << 99999;
        QTest::newRow("12") << false << "12" << 12;
        QTest::newRow("bulk 0") << true << "0" << 0;
    }
    // The stepper keeps its bounds; the gift text of the demo's gift offer follows the quantity.
    void stepper() {
        QFETCH(bool, bulkPage);
        QFETCH(QString, typed);
        QFETCH(int, quantity);
        PurchasePageBase* page = open(bulkPage ? u"bulkPurchase"_s : u"purchase"_s);
        QVERIFY(page);
        // On the purchase page the gift offer is chosen, so the gift label has text that follows
        // the quantity.
        if (!bulkPage) choose(kGiftSku);
        NumberWidget* stepper = page->orderBar()->stepper();
        // The stepper keeps a fixed 150×36 size.
        QCOMPARE(stepper->size(), QSize(150, 36));
        type(stepper, typed);
        QCOMPARE(bulkPage ? bulk().state().purchaseNumber : purchase().state().purchaseNumber, quantity);
        // The field shows the bounded number, for example "99999" after "123456". QTRY allows for
        // the field being rewritten after the state changes.
        QTRY_COMPARE(stepper->field()->text(), QString::number(quantity));
        if (bulkPage) return;
        QLabel* gift = page->orderBar()->giftLabel();
        // The label shows the same text giftText builds for the chosen offer at that quantity.
        QCOMPARE(gift->text(), purchase_order_bar::giftText(purchase().state().sku(), quantity));
        QVERIFY(gift->isVisible());
    }

    // Backspace and 5 make 5, not 15: the field may be empty while the user types, and becomes 1 only
    // when editing ends; the amounts follow the quantity.
    void stepperWhileTyping() {
        PurchasePageBase* page = open(u"purchase"_s);
        QVERIFY(page);
        choose(kGiftSku);
        NumberWidget* stepper = page->orderBar()->stepper();
        AmountSummary* summary = page->orderBar()->summary();
        // The offer price of one unit, so amounts can be checked as multiples of it.
        const Money unit = *purchase().state().sku()->lowPrice;
        type(stepper, u"3"_s);
        // Moves the cursor to the end so the Backspace below deletes the typed 3.
        stepper->field()->end(false);

        // While editing, the empty field leaves the stored quantity at 3 rather than turning it
        // into 1.
        QTest::keyClick(stepper->field(), Qt::Key_Backspace);
        QCOMPARE(stepper->field()->text(), QString());
        QCOMPARE(purchase().state().purchaseNumber, 3);
        // Typing 5 into the empty field gives 5, not 15. The quantity and amounts follow at once,
        // before Enter.
        QTest::keyClicks(stepper->field(), u"5"_s);
        QCOMPARE(stepper->field()->text(), u"5"_s);
        QCOMPARE(purchase().state().purchaseNumber, 5);
        QCOMPARE(purchase().state().couponEligibleAmount(), unit.times(5));
        QCOMPARE(summary->payableText(), u"应付金额：￥"_s + purchase().state().payableAmount().toString());

        // Backspace then Return: the empty field becomes 1 only as editing ends, and the amounts
        // go back to one unit.
        QTest::keyClick(stepper->field(), Qt::Key_Backspace);
        QTest::keyClick(stepper->field(), Qt::Key_Return);
        QCOMPARE(stepper->field()->text(), u"1"_s);
        QCOMPARE(purchase().state().purchaseNumber, 1);
        QCOMPARE(purchase().state().couponEligibleAmount(), unit);
        QCOMPARE(summary->payableText(), u"应付金额：￥"_s + purchase().state().payableAmount().toString());
    }

    // Each row gives the offer, whether the server lists pay types, an optional endpoint scripted
    // to fail with a code and message, what the user sees, and what exists afterwards. Messages
    // appear trimmed after the prefix and a colon; a blank one leaves only the prefix.
    void submission_data() {
        QTest::addColumn<QString>("skuId");
        QTest::addColumn<bool>("listedPayTypes");
        QTest::addColumn<QString>("scriptedPath");
        QTest::addColumn<int>("scriptedCode");
        QTest::addColumn<QString>("scriptedMsg");
        QTest::addColumn<QString>("toast");  // empty for none
        QTest::addColumn<QString>("tips");   // empty for no stock-shortage dialog
        QTest::addColumn<bool>("ordered");   // the order exists afterwards
        QTest::addColumn<bool>("payCode");
        // Both pay-type rows create the order and open a pay code. They differ only in which
        // endpoint is asked for the pay string.
        QTest::newRow("listed pay types") << kGiftSku << true << "" << 0 << ""
                                          << ""
                                          << "" << true << true;
        QTest::newRow("no listed pay types") << kGiftSku << false << "" << 0 << ""
                                             << ""
                                             << "" << true << true;
        // Sold-out offers bring up the stock-shortage dialog with no toast and no order. With a
        // blank message the dialog shows 库存补充中.
        QTest::newRow("sold out, blank message") << kSoldOutBlank << true << "" << 0 << ""
                                                 << ""
                                                 << "库存补充中" << false << false;
        QTest::newRow("sold out, padded message") << kSoldOutPadded << true << "" << 0 << ""
                                                  << ""
                                                  << "补货中，预计三天后到货" << false << false;
        // A refused order creation adds no order and opens no pay code.
        QTest::newRow("refused, padded message")
            << kGiftSku << true << kSubmit << 500 << "  下单太频繁，请稍后  "
            << "生成订单失败：下单太频繁，请稍后"
            << "" << false << false;
        QTest::newRow("refused, blank message") << kGiftSku << true << kSubmit << 500 << "   "
                                                << "生成订单失败"
                                                << "" << false << false;
        // A failure after the order exists leaves the order in place but opens no pay code. Code
        // 501 with an empty message on the order endpoint gives just the prefix.
        QTest::newRow("pay method refused")
            << kGiftSku << true << kMethodPayString << 500 << " 支付通道维护中 "
            << "获取支付参数失败：支付通道维护中"
            << "" << true << false;
        QTest::newRow("order channel refused") << kGiftSku << false << kOrderPayString << 501 << ""
                                               << "获取支付参数失败"
                                               << "" << true << false;
    }
    // A tap on "提交订单" over the demo shop: the exact order, then the pay string from the endpoint the
    // pay-type list picks, or the failure as the user sees it.
    void submission() {
        QFETCH(QString, skuId);
        QFETCH(bool, listedPayTypes);
        QFETCH(QString, scriptedPath);
        QFETCH(int, scriptedCode);
        QFETCH(QString, scriptedMsg);
        QFETCH(QString, toast);
        QFETCH(QString, tips);
        QFETCH(bool, ordered);
        QFETCH(bool, payCode);
        // An empty pay_types area leaves the notifier's list empty, which sends the pay-string
        // request to the order endpoint.
        if (!listedPayTypes)
            b_.server.state().withArea("pay_types", [](Json& area) { area = Json::array(); });
        PurchasePageBase* page = open(u"purchase"_s);
        QVERIFY(page);
        // Fetched again after the page has loaded, so the check below sees the list the server now
        // holds.
        test_support::runTask(c().get<DevicePayTypeNotifier>().getPayTypeInfo());
        QCOMPARE(c().get<DevicePayTypeNotifier>().state().payTypes.isEmpty(), !listedPayTypes);
        choose(skuId);
        type(page->orderBar()->stepper(), u"3"_s);
        // Scripted after the page has loaded, so the page's own loading does not meet the failing
        // answer.
        if (!scriptedPath.isEmpty())
            b_.server.script(scriptedPath.toStdString(),
                             ScriptedAnswer::envelope(scriptedCode, scriptedMsg.toStdString()));
        // A copy of the state before the tap. The expected order, pay type and amount are built
        // from it.
        const DevicePurchaseState before = purchase().state();
        // Derived values read the poller's coupons at each read, so they are taken now.
        const std::optional<CouponInfo> coupon = before.coupon();
        const Money payable = before.payableAmount();
        const int ordersBefore = orderCount();
        // Both logs are cleared, so the checks below see only what the submission sent and showed.
        b_.server.recorder().clear();
        b_.shown.clear();

        LinearGradientButton* button = page->orderBar()->submitButton();
        QVERIFY(button->isEnabled());
        QVERIFY(test_support::clickWhereShown(button));
        // Waits up to 10 s for the submission to finish, whatever the outcome.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSubmitting(), 10000);
        QVERIFY(!b_.loadingShown());
        // The loading message is the first thing shown, and it is gone again by now.
        QCOMPARE(b_.shown.first(), u"loading 正在生成订单..."_s);

        const auto sent = b_.server.recorder().last(kSubmit);
        QVERIFY(sent && sent->json);
        // The body is compared as dumped text, so key order and nulls matter. collectId is the
        // coupon chosen before the tap, or null. activityId is expected only for the gift offer,
        // amount is the typed 3, and isBuyAccelerator is 0 with the accelerator off.
        const Json expected{
            {"skuId", skuId.toStdString()},
            {"collectId", coupon && coupon->collectId ? Json(coupon->collectId->toStdString()) : Json()},
            {"activityId", skuId == kGiftSku ? Json("9300001") : Json()},
            {"ladderId", nullptr},
            {"cloudDeviceCategoryId", before.category()->first.toStdString()},
            {"amount", 3},
            {"isApp", 2},
            {"buyMachineOrSeconds", nullptr},
            {"activityAmount", nullptr},
            {"isBuyAccelerator", 0}};
        QCOMPARE(QString::fromStdString(sent->json->dump()), QString::fromStdString(expected.dump()));

        // A non-empty `tips` means the dialog must appear with exactly that message; otherwise no
        // dialog may show.
        if (!tips.isEmpty()) {
            QTRY_VERIFY(tipsShown());
            QCOMPARE(test_support::visible<PurchaseTipsDialog>(*b_.window).first()->shownMessage(), tips);
        } else {
            QVERIFY(!tipsShown());
        }
        QCOMPARE(toasts(), toast.isEmpty() ? QStringList() : QStringList{u"toast "_s + toast});

        // Orders are counted through the order list before and after. A row's `ordered` says
        // whether exactly one more exists.
        QCOMPARE(orderCount() - ordersBefore, ordered ? 1 : 0);
        // The used coupon is gone from the poller's list once the order exists; the selection stays.
        const QList<CouponInfo> left = c().get<ScheduledTaskNotifier>().state().couponData;
        // Matched by collectId against the poller's current list.
        const bool couponLeft = coupon && std::any_of(left.begin(), left.end(), [&](const CouponInfo& held) {
                                    return held.collectId == coupon->collectId;
                                });
        // Checked only when a coupon applied: the coupon is gone from the list exactly when an
        // order was made.
        if (coupon) QCOMPARE(couponLeft, !ordered);
        // The chosen offer and the quantity stay the same whatever the outcome.
        QCOMPARE(*purchase().state().sku()->id, skuId);
        QCOMPARE(purchase().state().purchaseNumber, 3);

        QCOMPARE(payCodes_.size(), payCode ? 1 : 0);
        if (!payCode) return;
        QCOMPARE(payCodes_[0].kind, PayCodeKind::purchase);
        QCOMPARE(payCodes_[0].amount, payable);
        // The pay type passed on is the one the page settled on before the tap.
        QCOMPARE(payCodes_[0].payTypeCode, qint64(before.payTypeCode));
        QVERIFY(payCodes_[0].answer.data && payCodes_[0].answer.data->url);
        // With listed pay types, the pay-method endpoint gets a JSON body with terminal pc_client.
        // Without them, the order endpoint gets query parameters, and the pay-method endpoint is
        // not asked at all.
        if (listedPayTypes) {
            const auto asked = b_.server.recorder().last(kMethodPayString);
            QCOMPARE(asked->json->value("terminal", ""), std::string("pc_client"));
            QCOMPARE(asked->json->value("payType", 0), before.payTypeCode);
        } else {
            const auto asked = b_.server.recorder().last(kOrderPayString);
            QCOMPARE(asked->param("source"), std::optional<std::string>("pc"));
            QCOMPARE(asked->param("payType"), std::optional<std::string>(std::to_string(before.payTypeCode)));
            QCOMPARE(b_.server.recorder().count(kMethodPayString), std::size_t(0));
        }
    }

    // The user leaves the shop while the order is created: the order is made, no pay-code page opens.
    void leftDuringSubmit() {
        PurchasePageBase* page = open(u"purchase"_s);
        QVERIFY(page);
        choose(kGiftSku);
        b_.server.recorder().clear();
        QVERIFY(test_support::clickWhereShown(page->orderBar()->submitButton()));
        screen_->hide();  // before any answer can arrive: the answers need the event loop
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSubmitting(), 10000);
        // Exactly one pay-string request still goes out after the page is hidden, yet no pay code
        // opens and nothing is toasted.
        QCOMPARE(b_.server.recorder().count(kMethodPayString) + b_.server.recorder().count(kOrderPayString),
                 std::size_t(1));
        QVERIFY(!b_.loadingShown());
        QVERIFY(payCodes_.isEmpty());
        // On failure, the message lists the toasts that were shown, joined by " | ".
        QVERIFY2(toasts().isEmpty(), qPrintable(toasts().join(u" | "_s)));
    }

    // An order answer of the wrong shape is the service's fault and is told as such; nothing is paid.
    void unreadableOrder() {
        PurchasePageBase* page = open(u"purchase"_s);
        QVERIFY(page);
        choose(kGiftSku);
        // The answer carries only code and msg, with the code as a string and no order data.
        b_.server.script(kSubmit, ScriptedAnswer::json(Json{{"code", "200"}, {"msg", "ok"}}));
        b_.shown.clear();
        QVERIFY(test_support::clickWhereShown(page->orderBar()->submitButton()));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSubmitting(), 10000);
        QCOMPARE(toasts(), QStringList{u"toast 响应数据格式错误"_s});
        QVERIFY(!b_.loadingShown());
        QVERIFY(payCodes_.isEmpty());
    }

    // With the accelerator an unverified user is asked to verify first; closing that dialog sends nothing.
    void realNameDeclined() {
        PurchasePageBase* page = open(u"purchase"_s);
        QVERIFY(page);
        choose(kGiftSku);
        // The accelerator is what makes this submission ask for real-name verification.
        purchase().setUseAccelerateSku(true);
        b_.server.recorder().clear();
        b_.shown.clear();
        QVERIFY(test_support::clickWhereShown(page->orderBar()->submitButton()));
        QTRY_VERIFY(!test_support::visible<RealNameAuthDialog>(*b_.window).isEmpty());
        auto* dialog = test_support::visible<RealNameAuthDialog>(*b_.window).first();
        // Closing through the dialog's text button counts as declining.
        QVERIFY(test_support::clickWhereShown(dialog->closeTextButton()));
        QTRY_VERIFY(test_support::visible<RealNameAuthDialog>(*b_.window).isEmpty());
        QTRY_VERIFY(!page->isSubmitting());
        // No order goes out, and nothing at all is logged as shown, not even the loading message.
        QCOMPARE(submitCount(), 0);
        QVERIFY(b_.shown.isEmpty());
        // Nothing is left waiting: a second tap asks again.
        QVERIFY(test_support::clickWhereShown(page->orderBar()->submitButton()));
        QTRY_VERIFY(!test_support::visible<RealNameAuthDialog>(*b_.window).isEmpty());
        // This time the dialog is dismissed by tag, which must also end the submission.
        LumoDialog::dismiss(RealNameAuthDialog::tag);
        QTRY_VERIFY(!page->isSubmitting());
        QCOMPARE(submitCount(), 0);
    }

    // Quantity and ladders on the bulk page: the ladder that holds a typed quantity prices it; outside
    // every ladder the order cannot be submitted; a ladder's tap sets its quantity.
    void bulkLadders() {
        // Ladders of 1–9 at 8, 10–49 at 7, and 50 upward at 6 each, over the base offer listed at
        // 10.
        setGoods(
            catalogueWith(Json{{"ladderVOList", Json::array({ladder("L1", 1, 9, 8), ladder("L2", 10, 49, 7),
                                                             ladder("L3", 50, std::nullopt, 6)})}}));
        setCoupons(Json::array());
        PurchasePageBase* page = open(u"bulkPurchase"_s);
        QVERIFY(page);
        // Waits until the bulk page has picked its offer.
        QTRY_VERIFY(bulk().state().sku().has_value());
        NumberWidget* stepper = page->orderBar()->stepper();
        LinearGradientButton* button = page->orderBar()->submitButton();

        // 20 lies in L2: 20 × 7 = 140.00 to pay, against 20 × 10 = 200.00 listed.
        type(stepper, u"20"_s);
        QCOMPARE(bulk().state().ladderId, u"L2"_s);
        QCOMPARE(bulk().state().couponEligibleAmount().toString(), u"140.00"_s);
        QCOMPARE(page->orderBar()->summary()->payableText(), u"应付金额：￥140.00"_s);
        QVERIFY(button->isEnabled());
        QCOMPARE(openDetail(page).first(), qMakePair(u"原价"_s, u"￥200.00"_s));
        QVERIFY(test_support::clickWhereShown(page->orderBar()->summary()->detail()->bubble()));
        QTRY_VERIFY(!page->orderBar()->summary()->detail());
        // The gift label stays hidden on the bulk page.
        QVERIFY(page->orderBar()->giftLabel()->isHidden());

        // 0 lies below L1's start of 1, so no ladder holds it. The button is disabled, and a tap
        // on it sends nothing.
        type(stepper, u"0"_s);
        QVERIFY(!bulk().state().ladder());
        QVERIFY(!button->isEnabled());
        QVERIFY(test_support::clickWhereShown(button));
        QCoreApplication::processEvents();
        QCOMPARE(submitCount(), 0);

        // Waits for the ladder row to hold all three items before the third is tapped.
        QTRY_COMPARE(page->findChild<LadderList*>()->items().size(), 3);
        // Tapping L3 sets its start, 50, into both the state and the field.
        QVERIFY(clickLadder(page, 2));
        QCOMPARE(bulk().state().purchaseNumber, 50);
        QTRY_COMPARE(stepper->field()->text(), u"50"_s);
        QVERIFY(button->isEnabled());

        // The order carries the ladder.
        b_.shown.clear();
        QVERIFY(test_support::clickWhereShown(button));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSubmitting(), 10000);
        QCOMPARE(b_.server.recorder().count(kSubmit), std::size_t(1));
        const auto sent = b_.server.recorder().last(kSubmit);
        // The order names L3 and 50 units, and the pay code carries 50 × 6 = 300.00.
        QCOMPARE(sent->json->value("ladderId", Json()), Json("L3"));
        QCOMPARE(sent->json->value("amount", Json()), Json(50));
        QTRY_COMPARE(payCodes_.size(), 1);
        QCOMPARE(payCodes_[0].amount.toString(), u"300.00"_s);
    }

    // No bulk order goes out for fewer than one phone: a ladder whose default quantity is 0, or a 0 that a
    // ladder holds, leaves "提交订单" disabled although a ladder is selected and a coupon applies.
    void bulkOrderNeedsAPhone_data() {
        QTest::addColumn<Json>("ladders");
        QTest::addColumn<int>("tapped");     // the ladder tapped; -1 for none
        QTest::addColumn<QString>("typed");  // typed afterwards; empty for nothing
        // A ladder with neither start nor end fields; tapping it leaves the quantity at 0.
        const Json unbounded{
            {"ladderId", "L0"}, {"discountsPrice", 5}, {"isAddTicket", 1}, {"isDiscountTicket", 1}};
        // No start and an end at 100, so a typed 0 lies inside it.
        const Json upTo100{{"ladderId", "U"},     {"ladderEndNumber", 100}, {"ladderEndNumberSymbol", 4},
                           {"discountsPrice", 5}, {"isAddTicket", 1},       {"isDiscountTicket", 1}};
        QTest::newRow("a ladder whose default is 0")
            << Json::array({ladder("L1", 1, 9, 8), unbounded}) << 1 << QString();
        QTest::newRow("0 inside a ladder") << Json::array({upTo100}) << -1 << u"0"_s;
    }
    void bulkOrderNeedsAPhone() {
        QFETCH(Json, ladders);
        QFETCH(int, tapped);
        QFETCH(QString, typed);
        setGoods(catalogueWith(Json{{"ladderVOList", ladders}}));
        // The state still picks this coupon at quantity 0, as the check below asserts.
        setCoupons(Json::array({couponJson("A5", 3, 5)}));
        PurchasePageBase* page = open(u"bulkPurchase"_s);
        QVERIFY(page);
        QTRY_VERIFY(bulk().state().sku().has_value());
        if (tapped >= 0) QVERIFY(clickLadder(page, tapped));
        if (!typed.isEmpty()) type(page->orderBar()->stepper(), typed);
        // The state ends with 0 phones but with a ladder and a coupon chosen, and the button must
        // still refuse.
        QCOMPARE(bulk().state().purchaseNumber, 0);
        QVERIFY(bulk().state().ladder());
        QVERIFY(bulk().state().coupon());
        submitRefused(page);
    }

    // The demo's ladder "台数≥500" ends at a number without a comparison, which bounds nothing: a tap sets
    // 500, 600 lies in it too, and both can be ordered.
    void demoLadderFromFiveHundred() {
        // No goods are set here, so the bulk page shows the server's own catalogue.
        PurchasePageBase* page = open(u"bulkPurchase"_s);
        QVERIFY(page);
        // Walks goods, products, categories and offers to find the offer with `id`, then selects
        // it by its indices, outermost first. Returns false if no offer matches.
        const auto onSku = [this](const QString& id) {
            const auto& goods = *bulk().state().goods;
            for (int g = 0; g < goods.size(); ++g) {
                // A missing product or offer list counts as empty.
                const auto spus = goods[g].spus.value_or(QList<Spus>());
                for (int p = 0; p < spus.size(); ++p) {
                    if (!spus[p].categories) continue;
                    for (const auto& [key, category] : *spus[p].categories) {
                        const auto skus = category.skuList.value_or(QList<SkuList>());
                        for (int k = 0; k < skus.size(); ++k) {
                            if (skus[k].id != id) continue;
                            bulk().setGoodIndex(g);
                            bulk().setSpuIndex(p);
                            bulk().setCategoryId(key);
                            bulk().setSkuIndex(k);
                            return true;
                        }
                    }
                }
            }
            return false;
        };
        QVERIFY(onSku(u"1782000000001052"_s));
        QCOMPARE(*bulk().state().sku()->id, u"1782000000001052"_s);
        auto* list = page->findChild<LadderList*>();
        // This offer carries five ladders, and the last is described as "台数≥500".
        QTRY_COMPARE(list->items().size(), 5);
        QCOMPARE(ladder_list::getLadderDescription(bulk().state().ladders()[4]), u"台数≥500"_s);
        QVERIFY(clickLadder(page, 4));
        QCOMPARE(bulk().state().purchaseNumber, 500);
        QCOMPARE(bulk().state().ladderId, u"1782000000001052-L5"_s);
        LinearGradientButton* button = page->orderBar()->submitButton();
        QVERIFY(button->isEnabled());
        // 600 stays in the same ladder, and 22722.00 over 600 units is 37.87 each.
        type(page->orderBar()->stepper(), u"600"_s);
        QCOMPARE(bulk().state().ladderId, u"1782000000001052-L5"_s);
        QCOMPARE(bulk().state().couponEligibleAmount().toString(), u"22722.00"_s);
        QVERIFY(button->isEnabled());
    }

    // A price below zero from the service gives a negative amount to pay, which is never ordered.
    void negativePriceCannotBeOrdered_data() {
        QTest::addColumn<bool>("bulkPage");
        QTest::newRow("purchase") << false;
        QTest::newRow("bulk purchase") << true;
    }
    void negativePriceCannotBeOrdered() {
        QFETCH(bool, bulkPage);
        // Negative offer and ladder prices, so 3 units make -24.00 on either page.
        setGoods(catalogueWith(Json{
            {"lowPrice", -8}, {"basePrice", -10}, {"ladderVOList", Json::array({ladder("L1", 1, 9, -8)})}}));
        setCoupons(Json::array());
        PurchasePageBase* page = open(bulkPage ? u"bulkPurchase"_s : u"purchase"_s);
        QVERIFY(page);
        type(page->orderBar()->stepper(), u"3"_s);
        // The negative amount is shown as it is, and submission is then refused.
        QCOMPARE(page->orderBar()->summary()->payableText(), u"应付金额：￥-24.00"_s);
        submitRefused(page);
    }

    // A refused connection while the bulk order is created shows the transport's own message.
    void bulkTransportFailure() {
        PurchasePageBase* page = open(u"bulkPurchase"_s);
        QVERIFY(page);
        QTRY_VERIFY(bulk().state().ladder().has_value());
        // Listening and then closing gives a local port with nothing on it, so connections to it
        // are refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        // The client's service addresses point at that port while `refused` is in scope.
        ScopedServiceAddresses refused(u"http://127.0.0.1:%1"_s.arg(port));
        // A direct order request to the same address gives the transport message the page is
        // expected to show. It must differ from the generic order-failure text.
        const auto direct = test_support::runTask(payment_module::orderNewSubmit(RequestNewOrderCommit{}));
        QVERIFY(!direct.isCompleted() && direct.message);
        const QString transport = direct.message->shownText();
        QVERIFY(transport != u"生成订单失败"_s);

        b_.shown.clear();
        QVERIFY(test_support::clickWhereShown(page->orderBar()->submitButton()));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSubmitting(), 10000);
        QCOMPARE(toasts(), QStringList{u"toast "_s + transport});
        QVERIFY(!b_.loadingShown());
        QVERIFY(payCodes_.isEmpty());
    }

    // Pictures of both pages with a package chosen and the amount detail open, and of the
    // stock-shortage dialog an order opens.
    void pictures() {
        // The purchase page with 12 of the gift offer and the accelerator on, pictured with the
        // detail open.
        PurchasePageBase* page = open(u"purchase"_s);
        QVERIFY(page);
        choose(kGiftSku);
        type(page->orderBar()->stepper(), u"12"_s);
        purchase().setUseAccelerateSku(true);
        // Lets layout settle before the bubble is opened and the picture is taken.
        QCoreApplication::processEvents();
        QVERIFY(!openDetail(page).isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(test_support::keepPicture(*b_.window, u"purchase_page_detail.png"_s));
        test_support::clickAt(*b_.window, QPoint(5, 5));
        QTRY_VERIFY(!page->orderBar()->summary()->detail());

        // The second tab holds the bulk page. Its loading must end before a ladder can be tapped.
        QVERIFY(test_support::clickWhereShown(screen_->tabs()->tabs()[1]));
        auto* bulkPage = screen_->findChild<PurchasePageBase*>(u"bulkPurchaseDevice"_s);
        QTRY_VERIFY(bulkPage->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!b_.loadingShown(), 10000);
        QVERIFY(clickLadder(bulkPage, 1));
        QVERIFY(!openDetail(bulkPage).isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(test_support::keepPicture(*b_.window, u"bulk_purchase_page_detail.png"_s));
        test_support::clickAt(*b_.window, QPoint(5, 5));

        // Back on the first tab, the accelerator is turned off again before the sold-out offer is
        // chosen. Its order brings up the tips dialog, which cleanup() dismisses.
        QVERIFY(test_support::clickWhereShown(screen_->tabs()->tabs()[0]));
        QTRY_VERIFY(page->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!b_.loadingShown(), 10000);
        purchase().setUseAccelerateSku(false);
        choose(kSoldOutPadded);
        QVERIFY(test_support::clickWhereShown(page->orderBar()->submitButton()));
        QTRY_VERIFY(tipsShown());
        QTRY_VERIFY(!page->isSubmitting());
        QCoreApplication::processEvents();
        QVERIFY(test_support::keepPicture(*b_.window, u"purchase_tips_after_order.png"_s));
    }
};

// Builds the application and runs each private slot as a test, with the *_data slots supplying
// rows.
QTEST_MAIN(PurchasePagesTest)
#include "purchase_pages_test.moc"
