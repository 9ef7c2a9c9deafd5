/*
 * Checks the coupon texts that CouponTexts builds, and the coupon line and chooser widgets on the
 * test client's pages. Each test starts from a fresh DeviceState, set up in init and torn down in
 * cleanup. Tests fetch the coupon list through ScheduledTaskNotifier, open a page through
 * DevicePurchaseNotifier, and then place a CouponSelectList in the window. The chooser is opened
 * by tapping the line's chip and found again by searching the window, and choices are checked in
 * the notifier states after confirm or cancel. Some tests first script the server's coupon answer
 * so the list is empty or holds a coupon that fits every product.
 */
#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_bulk_renew_notifier.h"
#include "provider/device_pay_type_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_renew_notifier.h"
#include "provider/device_trade_notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "screen/purchase/purchase_screen.h"
#include "screen/shop_kit/coupon_select_list.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using test_client::DeviceState;
using test_client::zebraPhone;
using namespace Qt::StringLiterals;
using coupon_select_list_dialog::CouponItem;

namespace {

// Builds a coupon with a fixed collectId and only type and number set, so each text row varies
// just those two.
CouponInfo couponOf(std::optional<qint64> type, std::optional<double> number) {
    CouponInfo c;
    c.collectId = u"c"_s;
    c.couponType = type;
    c.couponNumber = number;
    return c;
}

}  // namespace

// The texts every coupon display shows, the shop's coupon line and the coupon chooser, over the demo
// shop signed in as the demo account.
class CouponLineTest : public QObject {
    Q_OBJECT

    DeviceState b_;
    // PageController timings of 5 ms polling and 50 ms give-up, held through a ScopedTimings
    // member for as long as the test object lives.
    ScopedTimings<methods::PageControllerTimings> pageTimings_{
        methods::PageControllerTimings{.pollMs = 5, .giveUpMs = 50}};

    StateContainer& c() { return *b_.container; }
    DevicePurchaseNotifier& purchase() { return c().get<DevicePurchaseNotifier>(); }
    // Runs the page switch to its end, then waits for the loading indicator to go, so the checks
    // that follow see the page's own state.
    void openOn(const QString& key) {
        test_support::runTask(purchase().switchActivePage(key));
        QTRY_VERIFY(!b_.loadingShown());
    }
    // Runs the coupon fetch to its end, so a page opened after it sees the coupon list.
    void fetchCoupons() { test_support::runTask(c().get<ScheduledTaskNotifier>().runCoupon()); }
    // The line is parented to the window, which owns and deletes it; it is shown with a size so
    // that taps land on its chip and box.
    CouponSelectList* placeLine() {
        auto* line = new CouponSelectList(c(), b_.window.get());
        line->setGeometry(10, 10, 900, 80);
        line->show();
        return line;
    }
    // Finds the chooser by searching the window's children; null while none is open.
    CouponSelectListDialog* chooser() { return b_.window->findChild<CouponSelectListDialog*>(); }
    // Opens the chooser with a tap on the line's chip, as the user does.
    CouponSelectListDialog* openChooser(CouponSelectList* line) {
        // Without a chip, as when no coupon is usable, nothing can be tapped and null is returned.
        if (!line->chip()) return nullptr;
        // The line may rebuild its chip as the chooser opens, so the chooser is what tells.
        test_support::clickWhereShown(line->chip());
        // Waits with QTest's default timeout; a chooser that never appears gives null.
        if (!QTest::qWaitFor([this] { return chooser() != nullptr; })) return nullptr;
        chooser()->window()->grab();  // lays the dialog out before anything is tapped
        return chooser();
    }
    // A card of the chooser other than the one chosen now.
    static CouponItem* otherCard(CouponSelectListDialog* dialog) {
        for (CouponItem* item : dialog->items())
            if (!item->isSelected()) return item;
        return nullptr;
    }

  private Q_SLOTS:
    void init() { b_.setUp(); }
    void cleanup() { b_.tearDown(); }

    void texts_data() {
        QTest::addColumn<CouponInfo>("coupon");
        QTest::addColumn<QStringList>("amountUnitKind");
        QTest::addColumn<QStringList>("largeSmall");
        CouponInfo thresholdHundred = couponOf(3, 10);
        thresholdHundred.thresholdPrice = 100;
        CouponInfo thresholdZero = couponOf(3, 10);
        thresholdZero.thresholdPrice = 0;
        // A discount shows couponNumber divided by 10, split at the decimal point: 85 gives 8.5,
        // large 8 and small .5, while 80 gives 8 with no small part.
        QTest::newRow("discount 85") << couponOf(2, 85) << QStringList{u"8.5"_s, u"折"_s, u"折扣券"_s}
                                     << QStringList{u"8"_s, u".5"_s};
        QTest::newRow("discount 80") << couponOf(2, 80) << QStringList{u"8"_s, u"折"_s, u"折扣券"_s}
                                     << QStringList{u"8"_s, QString()};
        QTest::newRow("discount 82.5") << couponOf(2, 82.5) << QStringList{u"8.25"_s, u"折"_s, u"折扣券"_s}
                                       << QStringList{u"8"_s, u".25"_s};
        // The percentage is divided as the decimal the service sent, never as a binary number.
        QTest::newRow("discount 88.8") << couponOf(2, 88.8) << QStringList{u"8.88"_s, u"折"_s, u"折扣券"_s}
                                       << QStringList{u"8"_s, u".88"_s};
        QTest::newRow("discount 77.7") << couponOf(2, 77.7) << QStringList{u"7.77"_s, u"折"_s, u"折扣券"_s}
                                       << QStringList{u"7"_s, u".77"_s};
        QTest::newRow("discount 66.6") << couponOf(2, 66.6) << QStringList{u"6.66"_s, u"折"_s, u"折扣券"_s}
                                       << QStringList{u"6"_s, u".66"_s};
        QTest::newRow("discount 90") << couponOf(2, 90) << QStringList{u"9"_s, u"折"_s, u"折扣券"_s}
                                     << QStringList{u"9"_s, QString()};
        // 5 gives 0.5, so a small number keeps its leading 0.
        QTest::newRow("discount 5") << couponOf(2, 5) << QStringList{u"0.5"_s, u"折"_s, u"折扣券"_s}
                                    << QStringList{u"0"_s, u".5"_s};
        QTest::newRow("discount 33") << couponOf(2, 33) << QStringList{u"3.3"_s, u"折"_s, u"折扣券"_s}
                                     << QStringList{u"3"_s, u".3"_s};
        // A discount without a number shows 10, as if nothing were taken off.
        QTest::newRow("discount without number")
            << couponOf(2, std::nullopt) << QStringList{u"10"_s, u"折"_s, u"折扣券"_s}
            << QStringList{u"10"_s, QString()};
        // The amount-off kind names its threshold, and a threshold of 0 gives the same kind text
        // as no threshold at all.
        QTest::newRow("amount off from 100")
            << thresholdHundred << QStringList{u"10"_s, u"元"_s, u"满100可用"_s}
            << QStringList{u"10"_s, QString()};
        QTest::newRow("amount off, threshold 0")
            << thresholdZero << QStringList{u"10"_s, u"元"_s, u"无门槛"_s} << QStringList{u"10"_s, QString()};
        // 0.57 off splits into large 0 and small .57.
        QTest::newRow("amount off, no threshold")
            << couponOf(3, 0.57) << QStringList{u"0.57"_s, u"元"_s, u"无门槛"_s}
            << QStringList{u"0"_s, u".57"_s};
        QTest::newRow("days without number")
            << couponOf(1, std::nullopt) << QStringList{u"0"_s, u"天"_s, u"加赠券"_s}
            << QStringList{u"0"_s, QString()};
        // An unknown type yields empty texts throughout.
        QTest::newRow("unknown type") << couponOf(7, 5) << QStringList{QString(), QString(), QString()}
                                      << QStringList{QString(), QString()};
    }
    // Amount, unit and kind by type, as the service sent the numbers.
    void texts() {
        QFETCH(CouponInfo, coupon);
        QFETCH(QStringList, amountUnitKind);
        QFETCH(QStringList, largeSmall);
        const CouponTexts t = CouponTexts::of(coupon);
        QCOMPARE((QStringList{t.amount, t.unit, t.kind}), amountUnitKind);
        QCOMPARE((QStringList{t.large, t.small}), largeSmall);
    }

    void namesAndLines_data() {
        QTest::addColumn<CouponInfo>("coupon");
        QTest::addColumn<QStringList>("nameValidityChipScope");
        CouponInfo bare = couponOf(3, 1);
        CouponInfo full = bare;
        full.couponName = u"满50减5"_s;
        full.couponTime = u"2025-12-31 23:59:59"_s;
        full.spuNames = u"全部商品"_s;
        full.notSpuNames = u"高配版"_s;
        CouponInfo excluded = bare;
        excluded.spuNames = QString();
        excluded.notSpuNames = u"高配版"_s;
        // With only type and number sent, the name falls back to a default, the validity keeps its
        // label with nothing after it, and the chip validity and scope stay empty.
        QTest::newRow("nothing sent")
            << bare << QStringList{u"优惠券"_s, u"有效期至："_s, QString(), QString()};
        QTest::newRow("everything sent") << full
                                         << QStringList{u"满50减5"_s, u"有效期至：2025-12-31 23:59:59"_s,
                                                        u"2025-12-31 23:59:59前可用"_s, u"全部商品"_s};
        // spuNames set to an empty string lets the scope fall back to notSpuNames.
        QTest::newRow("only excluded products")
            << excluded << QStringList{u"优惠券"_s, u"有效期至："_s, QString(), u"高配版"_s};
    }
    void namesAndLines() {
        QFETCH(CouponInfo, coupon);
        QFETCH(QStringList, nameValidityChipScope);
        const CouponTexts t = CouponTexts::of(coupon);
        QCOMPARE((QStringList{t.name, t.validity, t.chipValidity, t.scope}), nameValidityChipScope);
    }

    // Without a coupon the chip reads "无可用券" and a tap opens nothing; the box still works.
    void noCouponChipIsInert() {
        // Every coupon request gets an empty list while this script stands, so the page has no
        // coupon.
        b_.server.script("/api/coupon/alert/settings/list",
                         standin::ScriptedAnswer::envelope(200, "ok", Json::array()), standin::Times::Sticky);
        fetchCoupons();
        openOn(u"purchase"_s);
        CouponSelectList* line = placeLine();
        QVERIFY(!purchase().state().coupon());
        QCOMPARE(line->chipTexts(), QStringList{u"无可用券"_s});
        QVERIFY(test_support::clickWhereShown(line->chip()));
        // Lets any queued opening run before checking that no chooser or dialog came up.
        QCoreApplication::processEvents();
        QVERIFY(!chooser());
        QVERIFY(!LumoDialog::isAnyOpen());
        // The box can still be ticked without any coupon, and ticking it sets doNotUseCoupon.
        QVERIFY(test_support::clickWhereShown(line->noCouponBox()));
        QCOMPARE(purchase().state().doNotUseCoupon, std::optional<bool>(true));
    }

    // Ticking the box hides the chip and drops the coupon; unticking brings both back.
    void declineAndTakeBack() {
        fetchCoupons();
        openOn(u"purchase"_s);
        const auto used = purchase().state().coupon();
        QVERIFY(used);
        CouponSelectList* line = placeLine();
        const CouponTexts texts = CouponTexts::of(*used);
        // The chip's first text is the coupon name and its last is the amount joined to its unit.
        QCOMPARE(line->chipTexts().first(), texts.name);
        QCOMPARE(line->chipTexts().last(), texts.amount + texts.unit);

        QVERIFY(test_support::clickWhereShown(line->noCouponBox()));
        QVERIFY(!purchase().state().coupon());
        // The chip goes only once the line rebuilds, so the check waits for it.
        QTRY_VERIFY(!line->chip());
        QVERIFY(line->noCouponBox()->value() == true);

        QVERIFY(test_support::clickWhereShown(line->noCouponBox()));
        // Unticking restores the very coupon used before, not just any coupon.
        QCOMPARE(purchase().state().coupon(), used);
        QTRY_VERIFY(line->chip() && line->chip()->isVisible());
        QCOMPARE(line->chipTexts().first(), texts.name);
    }

    // The exchange page has no coupons: the box is there but cannot be used.
    void exchangeHasNoHolder() {
        fetchCoupons();
        openOn(u"exchange"_s);
        CouponSelectList* line = placeLine();
        QCOMPARE(line->chipTexts(), QStringList{u"无可用券"_s});
        QVERIFY(!line->noCouponBox()->isEnabled());
        // The box must not show as ticked.
        QVERIFY(line->noCouponBox()->value() != true);
    }

    // The chooser starts at the coupon in use; a tap moves the choice, "取消" hands nothing over and
    // "确定" hands the choice over.
    void chooserHandsBackOnConfirm() {
        fetchCoupons();
        openOn(u"purchase"_s);
        const QString before = purchase().state().coupon()->collectId.value();
        CouponSelectList* line = placeLine();
        CouponSelectListDialog* dialog = openChooser(line);
        QVERIFY(dialog);
        QCOMPARE(dialog->selection(), std::optional<QString>(before));
        // The chooser lists the page's sorted coupons, and at least two are needed for a card
        // other than the chosen one.
        QCOMPARE(dialog->items().size(), purchase().state().sortedCoupons().size());
        QVERIFY(dialog->items().size() >= 2);
        CouponItem* other = otherCard(dialog);
        const QString otherId = other->coupon().collectId.value();
        QVERIFY(test_support::clickWhereShown(other));
        QCOMPARE(dialog->selection(), std::optional<QString>(otherId));
        QCoreApplication::processEvents();  // the cards are drawn again for the new choice
        for (CouponItem* item : dialog->items())
            if (item->isSelected()) QVERIFY(test_support::clickWhereShown(item));  // the chosen card again
        QCOMPARE(dialog->selection(), std::optional<QString>(otherId));
        QStringList chosen;
        // Exactly one card shows as selected after the move.
        for (CouponItem* item : dialog->items())
            if (item->isSelected()) chosen << item->coupon().collectId.value();
        QCOMPARE(chosen, QStringList{otherId});
        // value_or accepts an unset collectId as well as the old one; either way nothing changed
        // before confirm.
        QCOMPARE(purchase().state().collectId.value_or(before), before);  // nothing before "确定"

        // The QPointer turns null when the dialog is deleted, which shows that cancel closed it.
        QPointer<CouponSelectListDialog> guard(dialog);
        QVERIFY(test_support::clickWhereShown(dialog->cancelButton()));
        QTRY_VERIFY(!guard);
        QCOMPARE(purchase().state().coupon()->collectId, std::optional<QString>(before));

        dialog = openChooser(line);
        QVERIFY(dialog);
        // The state is back to the old coupon, so otherCard picks the same card as before and its
        // id is otherId again.
        other = otherCard(dialog);
        QVERIFY(test_support::clickWhereShown(other));
        guard = dialog;
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(!guard);
        QCOMPARE(purchase().state().coupon()->collectId, std::optional<QString>(otherId));
        // The chip shows the new coupon's name once the line rebuilds.
        QTRY_COMPARE(line->chipTexts().first(), CouponTexts::of(*purchase().state().coupon()).name);
    }

    // With no coupon in use the chooser opens with nothing chosen, and "确定" hands back none.
    void chooserWithoutCouponInUse() {
        fetchCoupons();
        openOn(u"purchase"_s);
        // With the box ticked the line shows no chip, so the chooser is opened directly through
        // LumoDialog for the purchase page.
        purchase().setDoNotUseCoupon(true);
        const auto collectBefore = purchase().state().collectId;
        StateContainer* container = &c();
        HiDefend::spawn(
            LumoDialog::show([container] { return new CouponSelectListDialog(*container, u"purchase"_s); },
                             QString::fromLatin1(CouponSelectListDialog::tag)));
        QTRY_VERIFY(chooser());
        QPointer<CouponSelectListDialog> dialog = chooser();
        dialog->window()->grab();
        QVERIFY(!dialog->items().isEmpty());
        // No card starts selected when no coupon is in use.
        for (CouponItem* item : dialog->items()) QVERIFY(!item->isSelected());
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(!dialog);
        // Confirming with nothing chosen leaves collectId as it was and the page still without a
        // coupon.
        QCOMPARE(purchase().state().collectId, collectBefore);
        QVERIFY(!purchase().state().coupon());
    }

    // A discount row shows its amount split in two, its unit and its kind; the chooser is as wide and
    // high as the shop asks.
    void chooserRow() {
        // The demo's 8.5折 coupon, made to apply to every product.
        Json coupons = test_support::runTask(device_module::getCouponList()).data->data.value();
        // Setting all three id lists of C9002 to "0" makes it admit any product, so it is listed
        // for the page's goods.
        for (Json& coupon : coupons) {
            if (coupon["collectId"] != "C9002") continue;
            for (const char* ids : {"spuIds", "categoryIds", "skuIds"}) coupon[ids] = "0";
        }
        b_.server.script("/api/coupon/alert/settings/list",
                         standin::ScriptedAnswer::envelope(200, "ok", coupons), standin::Times::Sticky);
        fetchCoupons();
        openOn(u"purchase"_s);
        CouponSelectListDialog* dialog = openChooser(placeLine());
        QVERIFY(dialog);
        // The chooser must be 380 by 440, and each card 80 high.
        QCOMPARE(dialog->size(), QSize(380, 440));
        CouponItem* discount = nullptr;
        // If more than one card has the number 85, the last one is checked.
        for (CouponItem* item : dialog->items())
            if (item->coupon().couponNumber == 85) discount = item;
        QVERIFY(discount);
        QCOMPARE(discount->height(), 80);
        QCOMPARE(discount->amount()->largeText(), u"8"_s);
        QCOMPARE(discount->amount()->smallText(), u".5"_s);
        QCOMPARE(discount->amount()->unitText(), u"折"_s);
        QCOMPARE(discount->texts().first(), u"折扣券"_s);
    }

    void renewalHolder_data() {
        QTest::addColumn<bool>("bulk");
        QTest::newRow("bulk renewal on") << true;
        QTest::newRow("bulk renewal off") << false;
    }
    // On the renewal page the line follows the bulk renewal exactly while it is on, and the choice
    // reaches that holder only.
    void renewalHolder() {
        QFETCH(bool, bulk);
        fetchCoupons();
        // Selects one device so the renewal page has something to renew.
        test_support::runTask(c().get<DeviceTradeNotifier>().selectDevices({zebraPhone(u"701"_s)}, true));
        openOn(u"renew"_s);
        auto& bulkRenew = c().get<DeviceBulkRenewNotifier>();
        auto& single = c().get<DeviceRenewNotifier>();
        // The two calls put the bulk renewal into the row's state; the wait below confirms that
        // useBulk matches it before the line is placed.
        if (bulk)
            bulkRenew.setSkuIndex(0);
        else
            bulkRenew.setUseBulk();
        QTRY_COMPARE(bulkRenew.state().useBulk, bulk);
        const auto chosenCoupons = bulk ? bulkRenew.state().sortedCoupons() : single.state().sortedCoupons();
        QVERIFY(chosenCoupons.size() >= 2);
        // The holder not in use keeps this id, checked at the end to prove the choice did not
        // reach it.
        const auto otherBefore = bulk ? single.state().collectId : bulkRenew.state().collectId;

        CouponSelectList* line = placeLine();
        CouponSelectListDialog* dialog = openChooser(line);
        QVERIFY(dialog);
        QList<CouponInfo> listed;
        for (CouponItem* item : dialog->items()) listed << item->coupon();
        // The cards match the active holder's sorted coupons, in order.
        QCOMPARE(listed, chosenCoupons);
        CouponItem* other = otherCard(dialog);
        const QString otherId = other->coupon().collectId.value();
        QVERIFY(test_support::clickWhereShown(other));
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QCOMPARE(bulk ? bulkRenew.state().collectId : single.state().collectId,
                 std::optional<QString>(otherId));
        QCOMPARE(bulk ? single.state().collectId : bulkRenew.state().collectId, otherBefore);
    }

    // The coupon line and its chooser on the shop's purchase page, signed in as the demo account.
    void linePictures() {
        fetchCoupons();
        // Fetched before the page shows, so no late pay-type choice rebuilds the line under the click.
        test_support::runTask(c().get<DevicePayTypeNotifier>().getPayTypeInfo());
        // The window is sized before the screen fills it, so the pictures have a fixed size.
        b_.window->resize(1100, 720);
        auto* screen = new PurchaseScreen(c(), b_.window.get());
        screen->setGeometry(b_.window->rect());
        screen->show();
        // Waits for the goods and for the end of loading before looking for the line.
        QTRY_VERIFY(purchase().state().goods.has_value());
        QTRY_VERIFY(!b_.loadingShown());
        auto* line = screen->subPage(0)->findChild<CouponSelectList*>();
        QVERIFY(line);
        // The line must have a coupon, a chip and be visible before anything is measured.
        QTRY_VERIFY(purchase().state().coupon().has_value() && line->chip() && line->isVisible());
        QScrollArea* scroll = nullptr;
        // Walks up from the line to its nearest enclosing scroll area.
        for (QWidget* up = line->parentWidget(); up && !scroll; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea*>(up);
        QVERIFY(scroll);
        // The selectors grow once the pay types and the line show; the line is scrolled to after that.
        QTRY_VERIFY(scroll->widget()->height() >= scroll->widget()->sizeHint().height());
        scroll->ensureWidgetVisible(line);
        // Waits until the chip's visible part is as high as the chip, so the scroll area's edge
        // does not cut it off.
        QTRY_VERIFY(line->chip()->visibleRegion().boundingRect().height() == line->chip()->height());
        QCoreApplication::processEvents();
        // keepPicture saves the window's image, and the test fails if it cannot.
        QVERIFY(test_support::keepPicture(*b_.window, u"coupon_line.png"_s));
        QVERIFY(openChooser(line));
        QCoreApplication::processEvents();
        QVERIFY(test_support::keepPicture(*b_.window, u"coupon_chooser.png"_s));
    }
};

QTEST_MAIN(CouponLineTest)
#include "coupon_line_test.moc"
