/*
 * Drives UserOrderPage and its rows against the scripted server's demo orders: unpaid rows' pay
 * countdown, the texts derived from order records, load failures, tab refetching, cancelling, and
 * paying through UserOrderQrCodePage. Every case but texts signs in during init; toasts are
 * collected by watcher_, an application event filter whose callback appends to toasts_, under
 * near-zero toast timings. openPage builds a page on the host and settle waits until its loading
 * overlay is gone, so checks after a click see the answered state. Request counts and bodies come
 * from the server's recorder, and orders from its orders area, which cases edit before opening the
 * page.
 */
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_pay_type_notifier.h"
#include "screen/orders/order_palette.h"
#include "screen/orders/user_order_page.h"
#include "screen/orders/user_order_qr_code_page.h"
#include "screen/orders/user_order_texts.h"
#include "screen/payment/payment_screens.h"
#include "screen/shop_kit/pay_type_items.h"
#include "screen/shop_kit/qr_code_view.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"
#include "support/test_client_dialogs.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using standin::Json;
using standin::ScriptedAnswer;

namespace {

// Creation time shared by the countdown rows; each row sets its clock relative to it.
const QString kCreated = u"2026-03-02 10:00:00"_s;

// An unpaid order, status 0, with fixed fields; only its creation time varies between rows.
UserOrderData orderCreated(const QString& createTime) {
    UserOrderData order;
    order.orderNo = u"2026030210000001"_s;
    order.id = u"9001"_s;
    order.orderStatus = 0;
    order.createTime = createTime;
    order.name = u"标准版"_s;
    order.goodsCount = 1;
    order.totalPrice = Money::fromCents(1250);
    return order;
}

}  // namespace

// The orders page of the user centre: its rows and their pay countdowns, cancelling, and paying an
// unpaid order on the order pay page, against the service stand-in's demo orders.
class UserOrdersTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;
    // Cleared in cleanup before the harness is torn down.
    std::vector<Registration> screens_;
    test_client::ToastWatcher watcher_;
    QStringList toasts_;  // every toast, in the order shown
    // Toasts follow each other at once, so that every one of them shows and is seen.
    std::optional<ScopedTimings<LumoDialogTimings>> quickToasts_;

    // The page is a child of the host, inset 16 px, and has settled before it is returned.
    UserOrderPage* openPage() {
        auto* page = new UserOrderPage(*h_.container, h_.host.get());
        page->setGeometry(h_.host->rect().adjusted(16, 16, -16, -16));
        page->show();
        settle();
        return page;
    }
    // Every request of the page answered and its overlay gone.
    void settle() {
        // No visible loading widget means the page's requests have been answered.
        QTRY_VERIFY(test_support::visible<LumoLoadingWidget>(*h_.host).isEmpty());
        // Lets events queued by the last answer run before the caller checks.
        QCoreApplication::processEvents();
    }
    std::size_t count(const char* path) { return h_.server.recorder().count(path); }
    Json orders() { return h_.server.state().area("orders"); }
    int unpaidInService() {
        int n = 0;
        // Counts orders with status 0; a missing status reads as -9 and is not counted.
        for (const Json& order : orders()) n += order.value("orderStatus", -9) == 0;
        return n;
    }
    // Finds a wait-tab row by the text of its order number cell; null when no row has it.
    WaitOrderItem* rowOf(UserOrderPage* page, const QString& orderNo) {
        for (WaitOrderItem* row : page->waitOrderItems())
            if (row->cell(u"订单编号"_s)->text() == orderNo) return row;
        return nullptr;
    }
    // The demo's unpaid order with the service's pay type 13, still inside its pay window.
    static inline const QString kPayable = u"2024112015300012101"_s;
    // The demo's unpaid order that has no pay type yet.
    static inline const QString kNoPayType = u"2024112015300012102"_s;

    // Returns null instead of failing, so the caller's QVERIFY reports it; waits up to 10 s for
    // the pay page to show with no loading left on the window.
    UserOrderQrCodePage* payFor(UserOrderPage* page, const QString& orderNo) {
        WaitOrderItem* row = rowOf(page, orderNo);
        // An expired row hides its pay button, so it cannot be paid.
        if (!row || !row->payButton()->isVisible()) return nullptr;
        if (!test_support::clickWhereShown(row->payButton())) return nullptr;
        if (!QTest::qWaitFor(
                [page] {
                    return page->isPayPageShown() &&
                           test_support::visible<LumoLoadingWidget>(*page->window()).isEmpty();
                },
                10000))
            return nullptr;
        return page->payPage();
    }
    // The body of the index-th pay string request, or an empty text when fewer were sent.
    QString payStringBody(std::size_t index) {
        const auto sent = h_.requests("/api/paymentMethod/getOrderStr");
        return index < sent.size() ? QString::fromStdString(sent[index].body) : QString();
    }

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(); }
    void init() {
        h_.reset();
        h_.openSettings();
        // The orders' texts are derived without the service.
        if (!test_client::currentTestIsOneOf({"texts"})) h_.signIn();
        // Toasts of 1 ms follow each other at once; zero open and fade times remove waiting.
        quickToasts_.emplace(LumoDialogTimings{.toastMs = 1, .noticeMs = 1, .dialogOpenMs = 0, .fadeMs = 0});
        toasts_.clear();
        watcher_.onToast = [this](const QString& text) { toasts_ << text; };
        // Installed on the application, so a toast anywhere is seen; cleanup removes it before the
        // timings are dropped.
        qApp->installEventFilter(&watcher_);
    }
    void cleanup() {
        qApp->removeEventFilter(&watcher_);
        quickToasts_.reset();
        screens_.clear();
        h_.tearDown();
    }

    // Ticks are driven by hand on a clock the test holds; the row's own timer is set far off. A row shows
    // its time left as soon as it is drawn, before any tick.
    void countdown_data() {
        QTest::addColumn<QString>("createTime");
        QTest::addColumn<qint64>("openedAfterMs");
        QTest::addColumn<bool>("expiredAtOnce");
        QTest::addColumn<QString>("leftAtOnce");
        QTest::addColumn<qint64>("tickAfterMs");
        QTest::addColumn<QString>("leftAfterTick");
        QTest::addColumn<bool>("expiredAfterTick");

        QTest::newRow("just created")
            << kCreated << 0LL << false << u"剩余5分0秒"_s << 1000LL << u"剩余4分59秒"_s << false;
        // 299.5 s old leaves 500 ms, shown as 0分0秒 since part of a second is dropped; a tick 1 s
        // later is past the deadline.
        QTest::newRow("4 min 59.5 s old: live, gone at the first tick")
            << kCreated << 299500LL << false << u"剩余0分0秒"_s << 1000LL << u"剩余0分0秒"_s << true;
        // With nothing left the row is expired at once and no tick follows.
        QTest::newRow("exactly 5 min old: expired at once")
            << kCreated << 300000LL << true << u"剩余0分0秒"_s << 0LL << u""_s << true;
        QTest::newRow("1 min old: counts down")
            << kCreated << 60000LL << false << u"剩余4分0秒"_s << 1000LL << u"剩余3分59秒"_s << false;
        // 90.5 s old leaves 209.5 s, shown as 3分29秒; after 1 s, 208.5 s, shown as 3分28秒.
        QTest::newRow("part of a second is not shown")
            << kCreated << 90500LL << false << u"剩余3分29秒"_s << 1000LL << u"剩余3分28秒"_s << false;
        // A single tick an hour later expires the row at 0分0秒 rather than counting below zero.
        QTest::newRow("a tick long after the deadline, as after a sleep")
            << kCreated << 60000LL << false << u"剩余4分0秒"_s << 3600000LL << u"剩余0分0秒"_s << true;
        // A creation time that cannot be read expires the row at once.
        QTest::newRow("unreadable creation time")
            << u"unknown"_s << 0LL << true << u"剩余0分0秒"_s << 0LL << u""_s << true;
    }
    void countdown() {
        QFETCH(QString, createTime);
        QFETCH(qint64, openedAfterMs);
        QFETCH(bool, expiredAtOnce);
        QFETCH(QString, leftAtOnce);
        QFETCH(qint64, tickAfterMs);
        QFETCH(QString, leftAfterTick);
        QFETCH(bool, expiredAfterTick);

        // The clock lambda below captures now by reference, so moving now later moves the row's
        // clock too.
        QDateTime now = QDateTime::fromString(kCreated, u"yyyy-MM-dd HH:mm:ss"_s).addMSecs(openedAfterMs);
        ScopedTimings<OrderPageTimings> clock(
            OrderPageTimings{.tickMs = 3600000, .now = [&now] { return now; }});
        QWidget window;
        window.resize(1400, 60);
        // The two callbacks do nothing; the case only reads the row's own state.
        auto* row = new WaitOrderItem(
            orderCreated(createTime), [] {}, [] {}, &window);
        row->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(row->cell(u"支付剩余时间"_s)->shownText(), leftAtOnce);
        QCOMPARE(row->isExpired(), expiredAtOnce);
        QCOMPARE(row->isTicking(), !expiredAtOnce);
        QCOMPARE(row->payButton()->isVisible(), !expiredAtOnce);
        // The cancel button stays visible even on an expired row.
        QCOMPARE(row->cancelButton()->isVisible(), true);
        // An expired row has stopped ticking, so there is no tick to check.
        if (expiredAtOnce) return;
        now = now.addMSecs(tickAfterMs);
        // One tick, made by hand at the moved clock.
        row->handler();
        QCOMPARE(row->cell(u"支付剩余时间"_s)->text(), leftAfterTick);
        QCOMPARE(row->isExpired(), expiredAfterTick);
        QCOMPARE(row->isTicking(), !expiredAfterTick);
        QCOMPARE(row->payButton()->isVisible(), !expiredAfterTick);
    }

    // The unpaid rows show their time left as they arrive, before their first tick.
    void rowsArriveWithTheirTimeLeft() {
        // Invalid until the payable order's creation time is found below.
        QDateTime now;
        ScopedTimings<OrderPageTimings> clock(
            OrderPageTimings{.tickMs = 3600000, .now = [&now] { return now; }});
        UserOrderPage* page = openPage();
        // The service fixed the demo orders' creation times at its first list.
        for (const Json& order : orders()) {
            // now becomes that creation time plus 100 s, so the row should show 300 - 100 = 200 s,
            // 3分20秒.
            if (order.value("orderNo", "") == kPayable.toStdString())
                now = QDateTime::fromString(QString::fromStdString(order.value("createTime", "")),
                                            u"yyyy-MM-dd HH:mm:ss"_s)
                          .addSecs(100);
        }
        // Fails when the payable order is missing from the service's orders.
        QVERIFY(now.isValid());
        QVERIFY(test_support::clickWhereShown(page->tabButton(1)));
        settle();
        WaitOrderItem* row = rowOf(page, kPayable);
        QVERIFY(row);
        QCOMPARE(row->cell(u"支付剩余时间"_s)->shownText(), u"剩余3分20秒"_s);
    }

    void texts_data() {
        QTest::addColumn<QString>("orderJson");
        QTest::addColumn<QStringList>("expected");  // 赠送时长, 赠送云手机, 加速包套餐, 交易状态, 业务类型

        auto row = [](const char* name, const char* json, QStringList expected) {
            QTest::newRow(name) << QString::fromUtf8(json) << expected;
        };
        // 90000 s is 25 hours, shown as 1天1小时.
        row("one day and one hour", R"({"activityFreeSeconds": 90000, "orderStatus": 0, "orderType": "buy"})",
            {u"1天1小时 /台"_s, u"0"_s, u"0"_s, u"未支付"_s, u"新购"_s});
        // 5400 s is one and a half hours, shown as 1小时30分钟.
        row("one hour and a half",
            R"({"activityFreeSeconds": 5400, "orderStatus": -1, "orderType": "renewal"})",
            {u"1小时30分钟 /台"_s, u"0"_s, u"0"_s, u"交易取消"_s, u"续费"_s});
        row("one whole day", R"({"activityFreeSeconds": 86400, "orderStatus": 1, "orderType": "upgrade"})",
            {u"1天 /台"_s, u"0"_s, u"0"_s, u"已支付"_s, u"升级"_s});
        // With free phones present the free time column shows 0, though a day of free time is
        // given.
        row("free phones win over free time",
            R"({"activityFreeNumber": 2, "activityFreeSeconds": 86400, "orderStatus": 4, "orderType": "offline_buy"})",
            {u"0"_s, u"2台"_s, u"0"_s, u"交易超时"_s, u"客服操作购买"_s});
        // A blank type name is trimmed away, leaving name and trimmed sku joined by "+".
        row("blank accelerator type",
            R"({"name": "标准版", "accelerateOrder": {"accelerationTypeName": "  ", "accelerateSkuName": " 月包 "},
                "orderStatus": 2, "orderType": "offline_renew"})",
            {u"0"_s, u"0"_s, u"加速包标准版+月包"_s, u"交易成功"_s, u"客服操作续费"_s});
        // A blank sku name puts the type name in parentheses after the name instead.
        row("blank accelerator name",
            R"({"name": "标准版", "accelerateOrder": {"accelerationTypeName": "游戏", "accelerateSkuName": ""},
                "orderStatus": 3, "orderType": "activity_buy"})",
            {u"0"_s, u"0"_s, u"加速包标准版(游戏)"_s, u"交易成功"_s, u"活动购买"_s});
        row("other types", R"({"orderStatus": 7, "orderType": "activity_renewal"})",
            {u"0"_s, u"0"_s, u"0"_s, u"交易成功"_s, u"活动续费"_s});
        // A missing status shows the 交易成功 label.
        row("batch buy", R"({"orderType": "guest_batch_buy"})",
            {u"0"_s, u"0"_s, u"0"_s, u"交易成功"_s, u"批量购买"_s});
        row("batch renewal", R"({"orderType": "guest_batch_renewal"})",
            {u"0"_s, u"0"_s, u"0"_s, u"交易成功"_s, u"批量续费"_s});
        row("unknown type", R"({"orderType": "gift"})",
            {u"0"_s, u"0"_s, u"0"_s, u"交易成功"_s, u"未知类型"_s});
    }
    void texts() {
        QFETCH(QString, orderJson);
        QFETCH(QStringList, expected);
        // Parsed the same way as a service record, then each text helper is applied to it.
        const UserOrderData order = UserOrderData::fromJson(Json::parse(orderJson.toStdString()));
        QCOMPARE((QStringList{user_order_texts::freeTime(order), user_order_texts::freePhones(order),
                              buildAccelerateSkuName(order.name, order.accelerateOrder),
                              user_order_texts::orderStatus(order.orderStatus).label,
                              user_order_texts::orderType(order.orderType).label}),
                 expected);
        // A missing status counts as 2, so those rows also check the success text value from
        // order_palette.
        if (order.orderStatus.value_or(2) == 2)
            QCOMPARE(user_order_texts::orderStatus(order.orderStatus).text, order_palette::statusSucceeded);
    }

    void loadFailures_data() {
        QTest::addColumn<QString>("answer");  // "refusal", "malformed" or "wrong kind"
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("toast");  // a text ending in a blank: the start of it
        QTest::newRow("no msg") << u"refusal"_s << u""_s << u"加载失败"_s;
        QTest::newRow("with msg") << u"refusal"_s << u"服务繁忙"_s << u"加载失败: 服务繁忙"_s;
        QTest::newRow("unreadable answer") << u"malformed"_s << u""_s << u"加载失败: "_s;
        QTest::newRow("a value of the wrong kind")
            << u"wrong kind"_s << u""_s << u"加载失败: 响应数据格式错误"_s;
    }
    void loadFailures() {
        QFETCH(QString, answer);
        QFETCH(QString, msg);
        QFETCH(QString, toast);
        if (answer == u"wrong kind"_s)
            h_.server.state().withArea("orders", [](Json& orders) { orders[0]["name"] = 1714000000; });
        else
            h_.server.script("/api/order/list", answer == u"malformed"_s
                                                    ? ScriptedAnswer::malformed()
                                                    : ScriptedAnswer::envelope(500, msg.toStdString()));
        UserOrderPage* page = openPage();
        // A failed load leaves the list empty and shows a single toast.
        QCOMPARE(page->orderItems().size(), 0);
        QCOMPARE(toasts_.size(), 1);
        const QString shown = toasts_.first();
        // For an unreadable answer only the start is fixed; some message must follow it.
        if (toast.endsWith(u' '))
            QVERIFY2(shown.startsWith(toast) && shown.size() > toast.size(), qPrintable(shown));
        else
            QCOMPARE(shown, toast);
        // What a reader or the HTTP client says in English stays out of the user's sight.
        QVERIFY2(!shown.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(shown));
    }

    void tabsRefetchAndFilter() {
        UserOrderPage* page = openPage();
        // Opening the page fetches the list once.
        QCOMPARE(count("/api/order/list"), 1u);
        QCOMPARE(page->orderItems().size(), int(orders().size()));
        QCOMPARE(page->headerTitles(), UserOrderPage::allColumns);
        // The first fetch carries no query string.
        QVERIFY(h_.requests("/api/order/list").front().rawQuery.empty());

        QVERIFY(test_support::clickWhereShown(page->tabButton(1)));
        settle();
        // Every tab click fetches, and the wait tab uses its own columns.
        QCOMPARE(count("/api/order/list"), 2u);
        QCOMPARE(page->headerTitles(), UserOrderPage::waitColumns);
        // The wait tab shows one row per unpaid order in the service and clears the all tab's
        // rows.
        QCOMPARE(page->waitOrderItems().size(), unpaidInService());
        QCOMPARE(page->orderItems().size(), 0);
        test_support::keepPicture(*h_.host, u"orders_pending.png"_s);

        // The current tab fetches again too.
        QVERIFY(test_support::clickWhereShown(page->tabButton(1)));
        settle();
        QCOMPARE(count("/api/order/list"), 3u);

        QVERIFY(test_support::clickWhereShown(page->tabButton(0)));
        settle();
        QCOMPARE(count("/api/order/list"), 4u);
        test_support::keepPicture(*h_.host, u"orders_all.png"_s);

        // Five minutes old, unreadable and long past are expired; one minute old is not. (The order
        // 4 min 59 s old may be either by now.)
        QVERIFY(test_support::clickWhereShown(page->tabButton(1)));
        settle();
        // Each order number is paired with whether its row is expected expired.
        const QList<std::pair<QString, bool>> expired = {{kPayable, false},
                                                         {u"2024112015300012103"_s, true},
                                                         {u"2024112015300012104"_s, true},
                                                         {u"2024112015300012001"_s, true}};
        for (const auto& [orderNo, gone] : expired) {
            QVERIFY(rowOf(page, orderNo));
            QCOMPARE(rowOf(page, orderNo)->isExpired(), gone);
            QCOMPARE(rowOf(page, orderNo)->payButton()->isVisible(), !gone);
        }
    }

    void cancelling() {
        UserOrderPage* page = openPage();
        QVERIFY(test_support::clickWhereShown(page->tabButton(1)));
        settle();
        const int before = page->waitOrderItems().size();
        // Counts taken before cancelling, so the increases below are those the cancel caused.
        const std::size_t coupons = count("/api/coupon/alert/settings/list");
        const std::size_t lists = count("/api/order/list");
        QVERIFY(test_support::clickWhereShown(rowOf(page, kPayable)->cancelButton()));
        // A successful cancel fetches the list again.
        QTRY_COMPARE(count("/api/order/list"), lists + 1);
        settle();
        QVERIFY(toasts_.contains(u"取消成功."_s));
        // It also fetches the coupon alert settings once more.
        QTRY_COMPARE(count("/api/coupon/alert/settings/list"), coupons + 1);
        QCOMPARE(page->waitOrderItems().size(), before - 1);
        QVERIFY(!rowOf(page, kPayable));

        // An order the service no longer lets go: the list stays as it was.
        QCOMPARE(page->waitOrderItems().first()->cell(u"订单编号"_s)->text(), kNoPayType);
        // Only the cancel request of this order is refused.
        h_.server.script("GET", "/api/order/cancel/1858000000000000102",
                         ScriptedAnswer::envelope(500, "订单状态不可取消"));
        const std::size_t listsNow = count("/api/order/list");
        QVERIFY(test_support::clickWhereShown(page->waitOrderItems().first()->cancelButton()));
        QTRY_VERIFY(toasts_.contains(u"取消失败: 订单状态不可取消"_s));
        settle();
        // A refused cancel does not fetch the list again.
        QCOMPARE(count("/api/order/list"), listsNow);
    }

    // The service lists pay types: the order's own goes out and the tiles only show it.
    void payWithServicePayTypes() {
        UserOrderPage* page = openPage();
        QVERIFY(test_support::clickWhereShown(page->tabButton(1)));
        settle();
        UserOrderQrCodePage* pay = payFor(page, kPayable);
        QVERIFY(pay);
        // The pay page asks the service for its pay types once.
        QCOMPARE(count("/api/paymentMethod/getPayType"), 1u);
        // The pay string request carries the order's own pay type 13.
        QCOMPARE(
            payStringBody(0),
            uR"({"orderNo":"2024112015300012101","payType":13,"terminal":"pc_client","payScope":"scan"})"_s);
        QVERIFY(pay->qrBox()->hasPayString());
        QCOMPARE(pay->qrBox()->code()->text(), *pay->payString());
        // Service pay types show as tiles, one per type the notifier holds, and not as tabs.
        QVERIFY(pay->payTypeTabs().isEmpty());
        QCOMPARE(pay->payTypeItems().size(),
                 int(h_.container->get<DevicePayTypeNotifier>().state().payTypes.size()));
        int selected = 0;
        for (PayTypeItemNet* item : pay->payTypeItems()) selected += item->isSelected();
        // Exactly one tile starts selected.
        QCOMPARE(selected, 1);
        test_support::keepPicture(*h_.host, u"order_pay_page_with_code.png"_s);

        for (PayTypeItemNet* item : pay->payTypeItems()) QVERIFY(test_support::clickWhereShown(item));
        settle();
        // Clicking every tile sends no further pay string request, so the tiles only show the
        // order's type.
        QCOMPARE(count("/api/paymentMethod/getOrderStr"), 1u);

        // Not paid yet in the service's eyes: the page stays.
        h_.server.script("/api/paymentMethod/order/getOrderState",
                         ScriptedAnswer::envelope(500, "订单未支付"));
        // This click gets the scripted refusal; the next gets the normal answer, as the list below
        // shows.
        QVERIFY(test_support::clickWhereShown(pay->doneButton()));
        QTRY_VERIFY(toasts_.contains(u"获取订单状态失败: 订单未支付"_s));
        settle();
        QVERIFY(page->isPayPageShown());

        const std::size_t lists = count("/api/order/list");
        QVERIFY(test_support::clickWhereShown(pay->doneButton()));
        QTRY_VERIFY(toasts_.contains(u"支付成功"_s));
        settle();
        // The state query names the order by its number.
        QCOMPARE(
            QString::fromStdString(h_.requests("/api/paymentMethod/order/getOrderState").back().rawQuery),
            u"orderNo=2024112015300012101"_s);
        QVERIFY(!page->isPayPageShown());
        // Paying closes the pay page, fetches the list and drops the paid row.
        QCOMPARE(count("/api/order/list"), lists + 1);
        QVERIFY(!rowOf(page, kPayable));
    }

    void payWithBuiltInPayTypes() {
        // With no service pay types the page falls back to two built-in tabs.
        h_.server.state().withArea("pay_types", [](Json& types) { types = Json::array(); });
        UserOrderPage* page = openPage();
        QVERIFY(test_support::clickWhereShown(page->tabButton(1)));
        settle();
        UserOrderQrCodePage* pay = payFor(page, kPayable);
        QVERIFY(pay);
        QCOMPARE(pay->payTypeTabs().size(), 2);
        QVERIFY(pay->payTypeTabs()[0]->isSelected());
        // The amount is split into its whole part and a fraction with its point.
        QCOMPARE(pay->amountWhole()->text(), u"39"_s);
        QCOMPARE(pay->amountFraction()->text(), u".90"_s);
        QVERIFY(test_support::clickWhereShown(pay->payTypeTabs()[1]));
        settle();
        QVERIFY(pay->payTypeTabs()[1]->isSelected());
        // The request sent on opening used payType 2 for the first tab; picking the second tab
        // sent payType 1.
        QCOMPARE(payStringBody(0).section(u',', 1, 1), u"\"payType\":2"_s);
        QCOMPARE(
            payStringBody(1),
            uR"({"orderNo":"2024112015300012101","payType":1,"terminal":"pc_client","payScope":"scan"})"_s);

        // Close: the list comes back as it was, without a fetch.
        const std::size_t lists = count("/api/order/list");
        QVERIFY(test_support::clickWhereShown(pay->closeButton()));
        QTRY_VERIFY(!page->isPayPageShown());
        // Closing returns to the list without a fetch.
        QCOMPARE(count("/api/order/list"), lists);
        QVERIFY(rowOf(page, kPayable));
    }

    // With service pay types an order without one waits for the user's pick; nothing goes out before.
    void orderWithoutPayType() {
        // The order's createdSecondsAgo is removed and its createTime set to now, so its row is
        // inside the pay window and its pay button shows.
        h_.server.state().withArea("orders", [](Json& orders) {
            for (Json& order : orders)
                if (order.value("orderNo", "") == kNoPayType.toStdString()) order.erase("createdSecondsAgo");
            for (Json& order : orders)
                if (order.value("orderNo", "") == kNoPayType.toStdString())
                    order["createTime"] =
                        QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s).toStdString();
        });
        UserOrderPage* page = openPage();
        QVERIFY(test_support::clickWhereShown(page->tabButton(1)));
        settle();
        UserOrderQrCodePage* pay = payFor(page, kNoPayType);
        QVERIFY(pay);
        // No pay type yet, so no pay string request went out.
        QCOMPARE(count("/api/paymentMethod/getOrderStr"), 0u);
        QCOMPARE(pay->amountWhole()->text(), u"12"_s);
        QCOMPARE(pay->amountFraction()->text(), u".50"_s);
        // No tile is selected until the user picks one.
        for (PayTypeItemNet* item : pay->payTypeItems()) QVERIFY(!item->isSelected());
        test_support::keepPicture(*h_.host, u"order_pay_page_placeholder.png"_s);
        // The placeholder asks again only once there is a pay type.
        QVERIFY(test_support::clickWhereShown(pay->qrBox()->refreshButton()));
        settle();
        // Refreshing without a pay type sends nothing.
        QCOMPARE(count("/api/paymentMethod/getOrderStr"), 0u);

        QVERIFY(test_support::clickWhereShown(pay->payTypeItems().last()));
        settle();
        QCOMPARE(count("/api/paymentMethod/getOrderStr"), 1u);
        // The code of the last tile's pay type, which the body must carry.
        const qint64 code = *h_.container->get<DevicePayTypeNotifier>().state().payTypes.last().payType;
        QCOMPARE(
            payStringBody(0),
            uR"({"orderNo":"%1","payType":%2,"terminal":"pc_client","payScope":"scan"})"_s.arg(kNoPayType)
                .arg(code));
        QVERIFY(pay->payTypeItems().last()->isSelected());
    }

    void unreadableOrderNumberIsNotSent() {
        h_.server.state().withArea("pay_types", [](Json& types) { types = Json::array(); });
        h_.server.state().withArea("orders", [](Json& orders) {
            for (Json& order : orders)
                if (order.value("orderNo", "") == kPayable.toStdString()) order["orderNo"] = "12AB";
        });
        UserOrderPage* page = openPage();
        QVERIFY(test_support::clickWhereShown(page->tabButton(1)));
        settle();
        UserOrderQrCodePage* pay = payFor(page, u"12AB"_s);
        QVERIFY(pay);
        // No pay string is fetched for it.
        QVERIFY(!pay->qrBox()->hasPayString());
        QVERIFY(test_support::clickWhereShown(pay->doneButton()));
        QTRY_VERIFY(std::any_of(toasts_.begin(), toasts_.end(),
                                [](const QString& t) { return t.startsWith(u"获取订单状态失败"_s); }));
        settle();
        // The failure toast appears without any state request going out, and the pay page stays
        // open.
        QCOMPARE(count("/api/paymentMethod/order/getOrderState"), 0u);
        QVERIFY(page->isPayPageShown());
    }
};

QTEST_MAIN(UserOrdersTest)
#include "user_orders_test.moc"
