/*
 * Tests the payment QR page, built from an OrderStrResponse, an amount and a pay-type code, both
 * on its own and pushed over the main window's home shell through FramePlugs. A DeviceState bench
 * made once per run supplies the container, the scripted server and a list of shown messages, with
 * setUp and tearDown around each test. The exit tests check that the page is destroyed, the home
 * shell returns, which page HomePageNotifier makes active, and whether ScheduledTaskNotifier
 * fetches coupons again and keeps its coupon timer running. Some tests save screenshots with
 * keepPicture.
 */
#include "commons/settings.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "screen/device/devices_control.h"
#include "screen/home_screen.h"
#include "screen/main_window.h"
#include "screen/payment/expiration_image_dialog.h"
#include "screen/payment/expiration_pay_type_dialog.h"
#include "screen/payment/payment_pay_code.h"
#include "screen/shop_kit/qr_code_view.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_client::kDemoMobile;
using test_support::runTask;
using namespace Qt::StringLiterals;

// Lets OrderStrResponse be a QTest data column.
Q_DECLARE_METATYPE(OrderStrResponse)

namespace {

// Coupon list endpoint; counting its requests shows whether the coupons were fetched again.
const std::string kCouponPath = "/api/coupon/alert/settings/list";
// Pay-type endpoint, scripted in afterAQuickRenewal.
const std::string kPayTypesPath = "/api/paymentMethod/getPayType";

// Builds a 200 answer; withData false leaves data empty, while a nullopt url gives data without a
// URL, the two cases of the "error" rows.
OrderStrResponse payString(std::optional<QString> url, bool withData = true) {
    OrderStrResponse answer;
    answer.code = 200;
    if (withData) {
        answer.data = OrderStrResponse::Data{};
        answer.data->url = std::move(url);
    }
    return answer;
}

}  // namespace

// The cashier page: what it shows for a pay type and an amount, the code it draws, and where its two
// ways out lead when it is pushed over the home shell of the main window.
class PayCodePageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DeviceState& b() { return *bench_; }
    // Counts the requests recorded for the coupon path since the bench was last set up.
    int couponRequests() const { return int(bench_->server.recorder().requests(kCouponPath).size()); }
    // Shown entries for toasts start with "toast " (six characters), so mid(6) leaves only the
    // toast text.
    QStringList toasts() const {
        QStringList out;
        for (const QString& s : bench_->shown)
            if (s.startsWith(u"toast "_s)) out << s.mid(6);
        return out;
    }

  private Q_SLOTS:
    // Built once and destroyed in cleanupTestCase; setUp and tearDown run around every test.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    // Each row gives the amount in fen, the pay-type code, the expected label, a fragment of the
    // title picture and the two amount strings.
    void looks_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("fraction");
        QTest::newRow("Alipay, 24 yuan")
            << qint64(2400) << qint64(2) << u"支付宝"_s << u"title_ali_pay"_s << u"24"_s << u".00"_s;
        QTest::newRow("WeChat") << qint64(1999) << qint64(1) << u"微信"_s << u"title_wechat_pay"_s << u"19"_s
                                << u".99"_s;
        // Code 5 has no label of its own and reads as WeChat; 5 fen shows as "0" and ".05", the
        // fen padded to two digits.
        QTest::newRow("an unknown code reads as WeChat")
            << qint64(5) << qint64(5) << u"微信"_s << u"title_wechat_pay"_s << u"0"_s << u".05"_s;
        // 120050 fen splits into 1200 yuan and 50 fen, so "1200" and ".50".
        QTest::newRow("aggregated WeChat") << qint64(120050) << qint64(12) << u"微信聚合"_s
                                           << u"title_lkl_wechat_pay"_s << u"1200"_s << u".50"_s;
        // A zero amount still shows "0" and ".00".
        QTest::newRow("aggregated Alipay")
            << qint64(0) << qint64(13) << u"支付宝聚合"_s << u"title_lkl_ali_pay"_s << u"0"_s << u".00"_s;
    }
    // The label and title picture follow the code; the amount shows its yuan large and its fen small.
    void looks() {
        QFETCH(qint64, cents);
        QFETCH(qint64, code);
        QFETCH(QString, label);
        QFETCH(QString, picture);
        QFETCH(QString, whole);
        QFETCH(QString, fraction);
        PaymentPayCode page(*b().container, std::nullopt, payString(u"https://pay.example/qr?o=1"_s),
                            Money::fromCents(cents), code);
        page.resize(900, 700);
        page.show();
        // Waiting for exposure makes fonts and layout final before sizes are compared.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.payTypeLabel(), label);
        QVERIFY(page.titlePicture().contains(picture));
        auto* wholeLabel = page.findChild<QLabel*>(u"payAmountWhole"_s);
        auto* fractionLabel = page.findChild<QLabel*>(u"payAmountFraction"_s);
        QVERIFY(wholeLabel && fractionLabel);
        QCOMPARE(wholeLabel->text(), whole);
        QCOMPARE(fractionLabel->text(), fraction);
        // The yuan part must use a larger pixel size than the fen part.
        QVERIFY(wholeLabel->font().pixelSize() > fractionLabel->font().pixelSize());
        QCOMPARE(page.findChild<QLabel*>(u"payScanHint"_s)->text(),
                 u"请用"_s + label + u"扫码进行支付，请勿重复支付"_s);
        QCOMPARE(page.qrCode()->size(), QSize(180, 180));
        // Only the Alipay row keeps a screenshot.
        if (code == 2) test_support::keepPicture(page, u"pay_code_alipay.png"_s);
    }

    void encodedText_data() {
        QTest::addColumn<OrderStrResponse>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("the pay URL") << payString(u"weixin://wxpay/bizpayurl?pr=abc"_s)
                                     << u"weixin://wxpay/bizpayurl?pr=abc"_s;
        QTest::newRow("no data") << payString(std::nullopt, false) << u"error"_s;
        QTest::newRow("no URL") << payString(std::nullopt) << u"error"_s;
    }
    // The QR code carries the answer's URL, or the text "error" when there is none.
    void encodedText() {
        QFETCH(OrderStrResponse, answer);
        QFETCH(QString, text);
        // Amount and code are fixed, so only the answer decides the encoded text.
        PaymentPayCode page(*b().container, 1, answer, Money::fromCents(100), 2);
        QCOMPARE(page.qrCode()->text(), text);
        // The smallest QR symbol has 21 modules a side, so even the "error" text is drawn as a
        // real code.
        QVERIFY(page.qrCode()->moduleCount() >= 21);
    }

    void waysOut_data() {
        // Each row gives the kind, whether "支付完成" or the close mark is clicked, the expected
        // active page, the expected coupon fetch count and whether a toast appears.
        QTest::addColumn<PayCodeKind>("kind");
        QTest::addColumn<bool>("done");  // "支付完成", else the close mark
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("couponRuns");
        QTest::addColumn<bool>("toast");
        QTest::newRow("done after a purchase")
            << PayCodeKind::purchase << true << int(HomePage::devices) << 1 << true;
        QTest::newRow("closed after a purchase")
            << PayCodeKind::purchase << false << int(HomePage::devices) << 1 << false;
        QTest::newRow("done after a renewal")
            << PayCodeKind::renewal << true << int(HomePage::purchase) << 0 << true;
        QTest::newRow("closed after a renewal")
            << PayCodeKind::renewal << false << int(HomePage::purchase) << 0 << false;
    }
    // Pushed over the home shell, the page leads back to it: after a purchase to the device page with
    // the coupons fetched again, after a renewal to where the user was; "支付完成" also tells the user
    // the phone is being prepared.
    void waysOut() {
        QFETCH(PayCodeKind, kind);
        QFETCH(bool, done);
        QFETCH(int, page);
        QFETCH(int, couponRuns);
        QFETCH(bool, toast);
        MainWindow window(*b().container);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Dialogs and toasts are hosted on this window during the test; the bench window is
        // restored at the end.
        LumoDialog::setHost(&window);
        // Starting on the purchase page shows both outcomes: renewals keep it, purchases switch to
        // the device page.
        b().container->get<HomePageNotifier>().switchActivePage(HomePage::purchase);
        HomeScreen* home = window.home();
        b().container->get<FramePlugs>().openPayCode(kind, payString(u"https://pay.example/qr"_s),
                                                     Money::fromCents(2400), 2);
        auto* payCode = qobject_cast<PaymentPayCode*>(window.topPage());
        QVERIFY(payCode);
        QTRY_VERIFY(payCode->isVisible());
        QVERIFY(!home->isVisible());

        // The QPointer becomes null once the page is deleted, so QTRY_VERIFY(!alive) waits for its
        // destruction.
        QPointer<PaymentPayCode> alive(payCode);
        // The cast gives both branches of the conditional the same type, as the two buttons
        // differ.
        QWidget* button = done ? static_cast<QWidget*>(payCode->doneButton()) : payCode->closeButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTRY_VERIFY(!alive);
        QCOMPARE(window.topPage(), home);
        QTRY_VERIFY(home->isVisible());
        QCOMPARE(int(b().container->get<HomePageNotifier>().state().activePage), page);
        // The coupon fetch runs asynchronously after the page closes, hence the polling compare.
        QTRY_COMPARE(couponRequests(), couponRuns);
        if (couponRuns)
            QTRY_VERIFY(!b().container->get<ScheduledTaskNotifier>().state().couponData.isEmpty());
        // Waits for the toast to arrive before the exact comparison below.
        if (toast) QTRY_VERIFY(!toasts().isEmpty());
        QCOMPARE(toasts(), toast ? QStringList{PaymentPayCode::doneToast} : QStringList{});
        // The coupon timer runs only in rows that fetched coupons, that is after a purchase.
        QCOMPARE(b().container->get<ScheduledTaskNotifier>().isTimerRunning(ScheduledTask::coupon),
                 couponRuns > 0);
        LumoDialog::setHost(b().window.get());
    }

    // The reminder picture of the device page leads through the pay-type choice, Alipay chosen at
    // first, to this page over the home shell; being a renewal, "支付完成" only tells and closes.
    void afterAQuickRenewal() {
        // Stores an old previous expiration time for the demo mobile before the expiration list is
        // run.
        settings::setPreviousExpirationDataTime(QDateTime(QDate(2000, 1, 1), QTime(12, 0)), kDemoMobile);
        // Sticky makes every pay-type request get the empty list; the choice dialog still starts
        // with code 2 chosen.
        b().server.script(kPayTypesPath, ScriptedAnswer::envelope(200, "ok", Json::array()),
                          standin::Times::Sticky);
        MainWindow window(*b().container);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The device area is parented to the bench window, which is where the reminder and choice
        // dialogs are looked for; it is deleted at the end.
        auto* area = new DevicesControl(*b().container, b().window.get());
        area->resize(1000, 700);
        area->show();
        // Runs the expiration list directly, so the reminder picture appears without waiting for a
        // timer.
        runTask(b().container->get<ScheduledTaskNotifier>().runExpirationList());

        ExpirationImageDialog* picture = nullptr;
        // The assignment inside the condition keeps the first visible reminder dialog once one
        // appears.
        QTRY_VERIFY((picture = test_support::visible<ExpirationImageDialog>(*b().window).value(0)));
        QTRY_VERIFY(!picture->picture().isNull());
        test_support::keepPicture(*b().window, u"reminder_picture.png"_s);
        QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());

        ExpirationPayTypeDialog* choice = nullptr;
        QTRY_VERIFY((choice = test_support::visible<ExpirationPayTypeDialog>(*b().window).value(0)));
        // Code 2 is the one that labels the page "支付宝" in looks, which the pay page checks again
        // below.
        QCOMPARE(choice->chosenCode(), 2);
        test_support::keepPicture(*b().window, u"expiry_pay_type_dialog.png"_s);
        QTest::mouseClick(choice->nextButton(), Qt::LeftButton, {}, choice->nextButton()->rect().center());

        PaymentPayCode* payCode = nullptr;
        QTRY_VERIFY((payCode = qobject_cast<PaymentPayCode*>(window.topPage())));
        QTRY_VERIFY(payCode->isVisible());
        QCOMPARE(payCode->payTypeLabel(), u"支付宝"_s);
        QVERIFY(payCode->qrCode()->text() != u"error"_s);
        test_support::keepPicture(window, u"pay_code_after_quick_renewal.png"_s);

        QPointer<PaymentPayCode> alive(payCode);
        QTest::mouseClick(payCode->doneButton(), Qt::LeftButton, {}, payCode->doneButton()->rect().center());
        QTRY_VERIFY(!alive);
        QCOMPARE(window.topPage(), window.home());
        QTRY_COMPARE(toasts(), QStringList{PaymentPayCode::doneToast});
        // A renewal does not fetch coupons again.
        QCOMPARE(couponRequests(), 0);
        delete area;
    }
};

QTEST_MAIN(PayCodePageTest)
#include "pay_code_page_test.moc"
