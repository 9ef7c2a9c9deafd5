#include "commons/settings.h"
#include "provider/frame_plugs.h"
#include "provider/scheduled_task_notifier.h"
#include "screen/device/devices_control.h"
#include "screen/payment/expiration_pay_type_dialog.h"
#include "support/test_client_device_state.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::child;
using test_support::runTask;
using namespace Qt::StringLiterals;

// Registers ScriptedAnswer as a metatype so failures_data can use it as a data column and failures
// can read it back with QFETCH.
Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {

const std::string kExpirationPath = "/api/userProduct/selectExpirationList";
const std::string kRenewalPath = "/api/v2/order/submitRenewal";
// This path and kOrderPayPath are the two sources of the pay string. renewal expects this one when
// the pay-type list is non-empty and kOrderPayPath when it is empty.
const std::string kServicePayPath = "/api/paymentMethod/getOrderStr";
const std::string kOrderPayPath = "/api/order/getOrderStr";
// withoutPayTypes scripts this path to answer an empty list, and that empty list is what steers
// the renewal to kOrderPayPath.
const std::string kPayTypesPath = "/api/paymentMethod/getPayType";

// Holds one call of the openPayCode plug with its four arguments, so a test can check the kind,
// the amount and the chosen pay-type code after the flow ends.
struct PayCodeOpened {
    PayCodeKind kind = PayCodeKind::purchase;
    OrderStrResponse answer;
    Money amount;
    qint64 payTypeCode = 0;
};

}  // namespace

// The quick renewal behind the expiry badge, driven as the user does it against the service stand-in:
// which requests it sends for the chosen pay type, what the user is told when a step is refused, and
// that only a renewal that reaches the pay-code page puts the reminder away.
class ExpirationRenewalTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Built anew in every init and destroyed in cleanup, so each test starts with a freshly shown
    // control.
    std::unique_ptr<DevicesControl> area_;
    // Keeps the openPayCode plug for one test. cleanup resets it before the control and the bench
    // go, because the lambda captures this.
    Registration payCodePlug_;
    // Each pay-code page opened during the test, in order. An empty list means the renewal never
    // reached that page.
    QList<PayCodeOpened> payCodes_;

    DeviceState& b() { return *bench_; }
    // The poller in the bench's container. Its state carries expirationData and
    // needHandleExpirationPayment, which the tests inspect.
    ScheduledTaskNotifier& poller() { return b().container->get<ScheduledTaskNotifier>(); }

    // The service reminds of phone 100001 with these texts (null for an absent one) and no picture.
    void remind(const Json& skuId = "1782000000001005", const Json& reminderId = "8801",
                const Json& phoneId = "100001") {
        // The reminder has an empty renewImage, so no picture is shown. Any of its three texts can
        // be passed as a null Json to make the reminder incomplete.
        Json vo{{"id", reminderId}, {"renewSkuId", skuId}, {"renewImage", ""}};
        Json item{{"id", phoneId}, {"expirationReminderVo", vo}};
        // Scripts the list to answer once: code 200 wrapping an array with the single phone item.
        b().server.script(kExpirationPath, ScriptedAnswer::envelope(200, "ok", Json::array({item})));
        // runTask runs the poller's fetch to its end, so expirationData is already set when the
        // next line checks it.
        runTask(poller().runExpirationList());
        QVERIFY(poller().state().expirationData);
        // The badge must be visible, because renew and incompleteReminder click it.
        QVERIFY(child<QPushButton>(area_.get(), u"expirationBadge"_s)->isVisible());
        // Clearing the recorder and the shown log here means later checks see only what follows
        // the reminder. For example, incompleteReminder asserts that no request at all was sent.
        b().server.recorder().clear();
        b().shown.clear();
    }
    void withoutPayTypes() {
        // Sticky makes the empty list answer every call to this path for the rest of the test, not
        // only the first call.
        b().server.script(kPayTypesPath, ScriptedAnswer::envelope(200, "ok", Json::array()),
                          standin::Times::Sticky);
    }
    ExpirationPayTypeDialog* payTypeDialog() {
        // Processing events first lets a dialog that has just opened become visible. The function
        // returns nullptr when none is shown, so QTRY_VERIFY can poll it.
        QCoreApplication::processEvents();
        const auto shown = test_support::visible<ExpirationPayTypeDialog>(*b().window);
        return shown.isEmpty() ? nullptr : shown.first();
    }
    // Taps the badge and answers the pay-type dialog with `code` (none: cancelled); waits for the end.
    void renew(std::optional<int> code) {
        // The spy is created before the click so that it catches the single expirationHandled
        // emitted when the flow ends.
        QSignalSpy handled(area_.get(), &DevicesControl::expirationHandled);
        QTest::mouseClick(child<QPushButton>(area_.get(), u"expirationBadge"_s), Qt::LeftButton);
        QTRY_VERIFY(payTypeDialog());
        // The dialog must come up with pay type 2 already chosen before the test answers it.
        QCOMPARE(payTypeDialog()->chosenCode(), 2);
        // Closes the dialog by its tag. A code answers with that pay type; an empty QVariant
        // answers as a cancel.
        LumoDialog::dismiss(QString::fromLatin1(ExpirationPayTypeDialog::tag),
                            code ? QVariant(*code) : QVariant());
        // Waits for the flow to end and for the loading indicator to go, so every check after
        // renew sees the whole renewal done.
        QTRY_COMPARE(handled.size(), 1);
        QTRY_VERIFY(!b().loadingShown());
    }
    std::vector<standin::Request> requestsTo(const std::string& path) const {
        return bench_->server.recorder().requests(path);
    }
    QStringList toasts() const {
        QStringList out;
        // Only entries beginning with "toast " count. mid(6) strips that six-character prefix, so
        // "toast abc" becomes "abc".
        for (const QString& s : bench_->shown)
            if (s.startsWith(u"toast "_s)) out << s.mid(6);
        return out;
    }
    // The reminder waits for another try: kept, with its badge, and no pay-code page.
    void reminderKept() {
        QVERIFY(poller().state().expirationData);
        QVERIFY(child<QPushButton>(area_.get(), u"expirationBadge"_s)->isVisible());
        QVERIFY(payCodes_.isEmpty());
    }

  private Q_SLOTS:
    // One bench serves the whole run. init and cleanup only call setUp and tearDown on it.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        // Stores the same fixed past time as the previous expiration data time before every test,
        // so no test inherits the value another one left.
        settings::setPreviousExpirationDataTime(QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
        area_ = std::make_unique<DevicesControl>(*b().container, b().window.get());
        // The control is sized and shown because the badge checks use isVisible, which is false
        // while any ancestor is hidden.
        area_->resize(1000, 700);
        area_->show();
        payCodes_.clear();
        // The plug only records its arguments into payCodes_, so no real pay-code page is opened.
        payCodePlug_ = b().container->get<FramePlugs>().openPayCode.plug(
            [this](PayCodeKind kind, OrderStrResponse answer, Money amount, qint64 code) {
                payCodes_ << PayCodeOpened{kind, std::move(answer), amount, code};
            });
    }
    void cleanup() {
        // The plug goes first, then the control, and only then the bench, since both of the first
        // two refer to the bench's container.
        payCodePlug_.reset();
        area_.reset();
        b().tearDown();
    }

    void incompleteReminder_data() {
        QTest::addColumn<Json>("skuId");
        QTest::addColumn<Json>("reminderId");
        QTest::addColumn<Json>("phoneId");
        // Each row breaks one field of the reminder: a null package id, an empty reminder id, or a
        // null phone id.
        QTest::newRow("no package") << Json() << Json("8801") << Json("100001");
        QTest::newRow("empty reminder id") << Json("1782000000001005") << Json("") << Json("100001");
        QTest::newRow("no phone") << Json("1782000000001005") << Json("8801") << Json();
    }
    // A reminder that cannot name its renewal is refused at once, before any dialog or request.
    void incompleteReminder() {
        QFETCH(Json, skuId);
        QFETCH(Json, reminderId);
        QFETCH(Json, phoneId);
        remind(skuId, reminderId, phoneId);
        QTest::mouseClick(child<QPushButton>(area_.get(), u"expirationBadge"_s), Qt::LeftButton);
        // The toast list must hold exactly this one text. QTRY keeps polling until the toast
        // arrives.
        QTRY_COMPARE(toasts(), QStringList{u"到期续费信息不完整"_s});
        QVERIFY(!payTypeDialog());
        // requests() with no path covers every endpoint, and remind emptied the recorder, so this
        // proves nothing was sent.
        QVERIFY(b().server.recorder().requests().empty());
        reminderKept();
    }

    // Cancelling the pay-type choice sends no order and keeps the badge.
    void cancelledChoice() {
        remind();
        renew(std::nullopt);
        // A cancel must not reach the order endpoint, and it produces no toast either.
        QVERIFY(requestsTo(kRenewalPath).empty());
        QVERIFY(toasts().isEmpty());
        reminderKept();
    }

    void renewal_data() {
        QTest::addColumn<bool>("payTypesKnown");
        QTest::addColumn<int>("code");
        // With pay types listed the test answers with 13. Without them it answers with 2, the
        // dialog's preselected code.
        QTest::newRow("service pay types") << true << 13;
        QTest::newRow("no service pay types") << false << 2;
    }
    // The renewal orders the reminded phone alone; the pay string comes from the pay-method service when
    // it lists pay types, else from the order channel; the pay-code page gets the order's amount and the
    // chosen code, and the reminder and its badge go.
    void renewal() {
        QFETCH(bool, payTypesKnown);
        QFETCH(int, code);
        // The empty pay-type list is scripted before the badge is tapped, so it is already in
        // place when the renewal runs.
        if (!payTypesKnown) withoutPayTypes();
        remind();
        renew(code);
        QCOMPARE(toasts(), QStringList{});
        QVERIFY(b().shown.contains(u"loading 正在生成订单..."_s));

        const auto orders = requestsTo(kRenewalPath);
        QCOMPARE(orders.size(), std::size_t(1));
        // Expected order body: only the reminded phone in userProductIds, null optional fields,
        // and isBuyAccelerator 1. It is compared as the dumped string, so key order and nulls must
        // match too.
        const Json body{{"skuId", "1782000000001005"}, {"expirationReminderId", "8801"},
                        {"activityId", nullptr},       {"collectId", nullptr},
                        {"ladderId", nullptr},         {"userProductIds", {"100001"}},
                        {"renewalSeconds", nullptr},   {"isBuyAccelerator", 1}};
        QCOMPARE(QString::fromStdString(orders.front().body), QString::fromStdString(body.dump()));
        const Json order = b().server.state().area("orders").front();
        const std::string orderNo = order["orderNo"].get<std::string>();
        if (payTypesKnown) {
            const auto asked = requestsTo(kServicePayPath);
            QCOMPARE(asked.size(), std::size_t(1));
            // The pay-method service gets a JSON body carrying the order number, the chosen code,
            // and a fixed terminal and scope.
            QCOMPARE(Json::parse(asked.front().body), (Json{{"orderNo", orderNo},
                                                            {"payType", code},
                                                            {"terminal", "pc_client"},
                                                            {"payScope", "scan"}}));
            QVERIFY(requestsTo(kOrderPayPath).empty());
        } else {
            const auto asked = requestsTo(kOrderPayPath);
            QCOMPARE(asked.size(), std::size_t(1));
            // The order channel takes its parameters in the query, not a body. For code 2 the
            // query reads orderNo=<n>&payType=2&source=pc.
            QCOMPARE(QString::fromStdString(asked.front().rawQuery),
                     QString::fromStdString("orderNo=" + orderNo + "&payType=" + std::to_string(code) +
                                            "&source=pc"));
            QVERIFY(requestsTo(kServicePayPath).empty());
        }

        QCOMPARE(payCodes_.size(), 1);
        QCOMPARE(payCodes_[0].kind, PayCodeKind::expiryRenewal);
        QCOMPARE(payCodes_[0].payTypeCode, qint64(code));
        // The page's amount must equal the order's price parsed by Money::fromJson.
        QCOMPARE(payCodes_[0].amount, *Money::fromJson(order["price"]));
        QVERIFY(!payCodes_[0].answer.data->url.value_or(QString()).isEmpty());
        // Only a renewal that reached the pay-code page clears the reminder and hides the badge.
        QVERIFY(!poller().state().expirationData);
        QVERIFY(!child<QPushButton>(area_.get(), u"expirationBadge"_s)->isVisible());
    }

    // An order the service gives without a price is paid as 0.
    void orderWithoutPrice() {
        remind();
        // The order answer carries only an order number, with no price field.
        b().server.script(kRenewalPath, ScriptedAnswer::envelope(200, "ok", Json{{"orderNo", "7001"}}));
        b().server.script(kServicePayPath, ScriptedAnswer::envelope(
                                               200, "ok", Json{{"orderStatus", 0}, {"url", "weixin://x"}}));
        renew(13);
        QCOMPARE(payCodes_.size(), 1);
        // A default Money is the expected amount when the order has no price.
        QCOMPARE(payCodes_[0].amount, Money());
        QVERIFY(!poller().state().expirationData);
    }

    void failures_data() {
        QTest::addColumn<bool>("payTypesKnown");
        QTest::addColumn<QString>("path");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("toast");  // ending in "…": only its beginning is compared
        // Order-step refusals read "获取订单失败" followed by the message, or the bare prefix when the
        // message is empty.
        QTest::newRow("order refused")
            << true << QString::fromStdString(kRenewalPath) << ScriptedAnswer::envelope(500, "库存不足")
            << u"获取订单失败：库存不足"_s;
        QTest::newRow("order refused without message")
            << true << QString::fromStdString(kRenewalPath) << ScriptedAnswer::envelope(500, "")
            << u"获取订单失败"_s;
        QTest::newRow("order lost on the way")
            << true << QString::fromStdString(kRenewalPath) << ScriptedAnswer::drop() << u"获取订单失败：…"_s;
        QTest::newRow("order pay parameters refused")
            << false << QString::fromStdString(kOrderPayPath) << ScriptedAnswer::envelope(500, "订单已关闭")
            << u"获取支付参数失败：订单已关闭"_s;
        QTest::newRow("order pay parameters refused without message")
            << false << QString::fromStdString(kOrderPayPath) << ScriptedAnswer::envelope(500, "")
            << u"获取支付参数失败"_s;
        // A pay-method refusal gains the "生成订单失败: (code)" prefix, and the message's surrounding
        // spaces are trimmed: " 渠道维护 " becomes "渠道维护".
        QTest::newRow("service pay parameters refused")
            << true << QString::fromStdString(kServicePayPath) << ScriptedAnswer::envelope(500, " 渠道维护 ")
            << u"生成订单失败: (500)获取支付参数失败：渠道维护"_s;
        QTest::newRow("service pay parameters refused without message")
            << true << QString::fromStdString(kServicePayPath) << ScriptedAnswer::envelope(600, "")
            << u"生成订单失败: (600)获取支付参数失败"_s;
        QTest::newRow("service pay parameters lost on the way")
            << true << QString::fromStdString(kServicePayPath) << ScriptedAnswer::drop()
            << u"生成订单失败: 获取支付参数失败：…"_s;
        // An order answer with a string code and no data is unreadable. Only the generic failure
        // prefix is checked for it.
        QTest::newRow("order answer unreadable")
            << true << QString::fromStdString(kRenewalPath)
            << ScriptedAnswer::json(Json{{"code", "200"}, {"msg", "ok"}}) << u"生成订单失败: …"_s;
    }
    // Each refusal is told in its own words; the reminder stays for another try.
    void failures() {
        QFETCH(bool, payTypesKnown);
        QFETCH(QString, path);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, toast);
        if (!payTypesKnown) withoutPayTypes();
        remind();
        // Sticky: the chosen path gives this answer to every call during the test.
        b().server.script(path.toStdString(), answer, standin::Times::Sticky);
        // Any non-null code will do here, since the failure comes from the scripted path and not
        // from the choice.
        renew(payTypesKnown ? 12 : 1);
        QTRY_COMPARE(toasts().size(), 1);
        // A trailing "…" turns the check into a prefix match. chopped(1) drops the ellipsis, so
        // "获取订单失败：…" accepts any toast starting with "获取订单失败：".
        if (toast.endsWith(u"…"_s)) {
            QVERIFY2(toasts().first().startsWith(toast.chopped(1)), qPrintable(toasts().first()));
        } else {
            QCOMPARE(toasts().first(), toast);
        }
        reminderKept();
    }

    // The poller's payment request starts the renewal by itself, once: the request is taken back first.
    void automaticTrigger() {
        remind();
        QSignalSpy handled(area_.get(), &DevicesControl::expirationHandled);
        // Starts the renewal from the poller with no tap on the badge.
        poller().triggerExpirationPayment();
        QTRY_VERIFY(payTypeDialog());
        // The request flag must already be cleared while the dialog is up, so the same request
        // cannot start a second renewal.
        QVERIFY(!poller().state().needHandleExpirationPayment);
        // Dismissing with no value cancels, so the reminder must survive.
        LumoDialog::dismiss(QString::fromLatin1(ExpirationPayTypeDialog::tag));
        QTRY_COMPARE(handled.size(), 1);
        QVERIFY(!payTypeDialog());
        reminderKept();
    }
};

QTEST_MAIN(ExpirationRenewalTest)
#include "expiration_renewal_test.moc"
