// The exchange-code page: submitting codes for new phones and renewals, the renewal phone picker, the
// batch result dialog and the exchanged records, against the service stand-in over loopback.

#include "commons/widgets/lumo_local_captcha.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/record_table.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/exchange_codes/exchange_code_page.h"
#include "screen/exchange_codes/exchange_devices_tree.h"
#include "screen/exchange_codes/exchange_result_dialog.h"
#include "screen/exchange_codes/exchange_tables.h"
#include "screen/shop_kit/purchase_tips_dialog.h"
#include "support/picker_dialog_harness.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using picker_dialog_harness::shownOf;
using standin::ScriptedAnswer;
using test_client::DeviceState;

namespace {

// The captcha answer that init's captcha source always draws, so rows that type it or its
// lower-case form pass the captcha check. captchaRedrawnOnTap installs its own source instead.
const QString kCode = u"AB3K"_s;
// Timeout in milliseconds (20 s) for every QTRY wait on the server, the picker, the overlay and
// the dialogs.
constexpr int kWait = 20000;

// How the picker is ticked before a renewal is submitted.
enum class Ticks { none, two, twoAndViewer };

// Returns count distinct codes, "TLR-1" up to "TLR-count". Joined with newlines they give exactly
// count non-blank lines, so lines(100) sits at the limit and lines(101) is one over it.
QStringList lines(int count) {
    QStringList codes;
    for (int i = 1; i <= count; ++i) codes << u"TLR-%1"_s.arg(i);
    return codes;
}

// Builds the batch-record rows the result dialog loads. Each pair gives a productCode and its
// conversionStatus, and only status 1 gets the success message. For example,
// {"C1",1},{"C2",2},{"C3",3} gives one success message and two used-code messages. exchangeType is
// 1 on every row.
Json rowsOf(std::initializer_list<std::pair<const char*, int>> codes) {
    Json rows = Json::array();
    for (const auto& [code, status] : codes)
        rows.push_back({{"exchangeType", 1},
                        {"goodsName", "百度云手机·标准版·30天"},
                        {"productCode", code},
                        {"conversionStatus", status},
                        {"conversionMessage", status == 1 ? "兑换成功" : "兑换码已使用"}});
    return rows;
}

}  // namespace

// Each slot runs on a bench that init builds and cleanup tears down, so no ticks, scripts or
// recorded requests carry from one test or data row to the next.
class ExchangeCodesTest : public QObject {
    Q_OBJECT

    DeviceState bench;
    // The captcha's clock in milliseconds. Tests add to it after the page opens to age the
    // captcha: 600'001 ms past the draw is expired, while 600'000 ms still passes.
    qint64 clockMs = 1'000'000;
    // Timing overrides that last only while held; resetting the pointer ends them. cleanup ends
    // both before the bench is torn down.
    std::unique_ptr<ScopedTimings<ExchangeTimings>> seams;
    std::unique_ptr<ScopedTimings<DevicePickerTimings>> picker;

    // Shows the page over the whole window and clicks tab index tab unless it is the first tab. It
    // returns only after one more event-loop turn, so the fields' initial texts cannot overwrite
    // what the test types next.
    ExchangeCodePage* openPage(int tab) {
        auto* page = new ExchangeCodePage(*bench.container, bench.window.get());
        page->setGeometry(bench.window->rect());
        page->show();
        if (tab != 0) QTest::mouseClick(page->tabs().at(tab), Qt::LeftButton);
        // The fields put in their initial texts on the first turn of the event loop; a turn queued now
        // comes after theirs.
        bool turned = false;
        QTimer::singleShot(0, page, [&turned] { turned = true; });
        // The QTRY macros return from the enclosing function on failure, so they sit in a lambda
        // and openPage can still return a pointer.
        [&] { QTRY_VERIFY(turned); }();
        return page;
    }

    // The notifier in the bench's container that the picker and panel share; tests read its state
    // for ticks, the current line and the keyword.
    DeviceTreeNotifier& tree() { return bench.container->get<DeviceTreeNotifier>(); }

    // The renewal picker once it has opened for exchange codes and shows the phones.
    void waitForTree(ExchangeCodePanel* panel) {
        // Waits in order: the notifier switches to the exchange-code type, then the picker loads
        // with at least one group and the server has recorded a request, then the loading overlay
        // is gone. Tests therefore tick and click only after the load has finished.
        QVERIFY(panel->tree());
        QTRY_VERIFY_WITH_TIMEOUT(tree().state().deviceTreeType == DeviceTreeType::exchangeCode, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(panel->tree()->picker()->isLoaded() &&
                                     panel->tree()->picker()->model()->groupCount() > 0 &&
                                     bench.server.recorder().count() > 0,
                                 kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!bench.loadingShown(), kWait);
    }

    // Returns up to count phones from the cache of the notifier's current line that the
    // exchange-code rule lets be ticked, in cache order. It returns fewer if the line has fewer,
    // so callers check the size.
    QList<Device> pickable(int count) {
        QList<Device> phones;
        for (const Device& d : bench.cachedOn(tree().state().supplierCode))
            if (phones.size() < count &&
                device_item_status::getDeviceItemCheckableAttribute(d, DeviceTreeType::exchangeCode)
                    .checkable)
                phones << d;
        return phones;
    }

    // The spy exists before the click so that a finished signal emitted during the click is
    // counted. The wait demands exactly one.
    void submit(ExchangeCodePanel* panel) {
        QSignalSpy finished(panel, &ExchangeCodePanel::finished);
        QVERIFY(test_support::clickWhereShown(panel->submitButton()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    }

  private slots:
    // Per-test setup: the clock goes back to 1'000'000 so every row's ageMs counts from the same
    // point. The details delay and the picker's search debounce are zero. The row throttle is
    // 3'600'000 ms (an hour), so repeated row taps within one test fall in one throttle window.
    void init() {
        // The time left's colours are derived without the service.
        if (test_client::currentTestIsOneOf({"timeLeftColours"}))
            bench.setUpWithoutService();
        else
            bench.setUp();
        clockMs = 1'000'000;
        seams = std::make_unique<ScopedTimings<ExchangeTimings>>(
            ExchangeTimings{.detailsDelayMs = 0,
                            .captchaClock = [this] { return clockMs; },
                            .captchaCodes = [] { return kCode; }});
        picker = std::make_unique<ScopedTimings<DevicePickerTimings>>(
            DevicePickerTimings{.searchDebounceMs = 0, .rowThrottleMs = 60 * 60 * 1000});
    }
    void cleanup() {
        // Dialogs still open hold the container: they go before it does.
        LumoDialog::setHost(nullptr);
        // Flushes pending deleteLater calls, so dialogs detached from the host are destroyed now,
        // before the timing overrides and the bench they use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        seams.reset();
        picker.reset();
        bench.tearDown();
    }

    // One row per submission case. Which toast appears shows the order of the panel's checks: code
    // count, empty codes, blank answer, missing phone, then the captcha's value and age.
    void exchange_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<Ticks>("ticks");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<int>("scripted");  // -1: the stand-in's own answer; 0: a refused connection
        QTest::addColumn<QString>("scriptedMsg");
        QTest::addColumn<QString>("scriptedData");
        QTest::addColumn<QString>("toast");  // empty: none
        QTest::addColumn<QString>("body");   // empty: nothing sent; "renew": the renewal body
        QTest::addColumn<bool>("tips");
        QTest::addColumn<bool>("result");

        const QString ok = kCode;
        // On the new-phones tab, blank and whitespace-only lines are dropped, but kept lines go
        // into the JSON array exactly as typed, spaces included.
        QTest::newRow("blank lines skipped, spaces kept for new phones")
            << 0 << u"  TLR-BUY-7Q2M-K9PX \n\n   \nTLR-BUY-3HVN-A8WE\n"_s << ok << Ticks::none << 0ll << 200
            << u""_s << u""_s << u"兑换成功"_s << u"[\"  TLR-BUY-7Q2M-K9PX \",\"TLR-BUY-3HVN-A8WE\"]"_s
            << false << false;
        // The server's own renewal answer leads to the batch result dialog. The sent body is
        // rebuilt below from the trimmed lines and the ticked ids.
        QTest::newRow("renewal codes trimmed, each line ended")
            << 1 << u" TLR-REN-5TGB-Y6HN \n\n TLR-REN-8UJM-I9OL"_s << ok << Ticks::two << 0ll << -1 << u""_s
            << u""_s << u""_s << u"renew"_s << false << true;
        // The body marker "100" means only the array length is checked, not its 100 strings.
        QTest::newRow("100 codes pass") << 0 << lines(100).join(u'\n') << ok << Ticks::none << 0ll << 200
                                        << u""_s << u""_s << u"兑换成功"_s << u"100"_s << false << false;
        // No answer is typed, yet the count toast shows and nothing is sent, so the limit is
        // checked before the captcha.
        QTest::newRow("101 codes, before the captcha")
            << 0 << lines(101).join(u'\n') << u""_s << Ticks::none << 0ll << 200 << u""_s << u""_s
            << u"单次兑换不超过100个"_s << u""_s << false << false;
        QTest::newRow("no codes") << 0 << u"\n  \n"_s << ok << Ticks::none << 0ll << 200 << u""_s << u""_s
                                  << u"兑换码不能为空"_s << u""_s << false << false;
        // A blank answer on the renewal tab with nothing ticked gets the empty-captcha toast, so
        // the answer check precedes the phone check.
        QTest::newRow("blank answer before a missing phone")
            << 1 << u"TLR-1"_s << u"   "_s << Ticks::none << 0ll << 200 << u""_s << u""_s
            << u"验证码不能为空"_s << u""_s << false << false;
        // With nothing ticked, both a wrong answer and an expired right one get the missing-phone
        // toast, so the phone check precedes the captcha's value and age.
        QTest::newRow("missing phone before a wrong captcha")
            << 1 << u"TLR-1"_s << u"ZZZZ"_s << Ticks::none << 0ll << 200 << u""_s << u""_s
            << u"请选择要续费的设备"_s << u""_s << false << false;
        QTest::newRow("missing phone before an expired captcha")
            << 1 << u"TLR-1"_s << ok << Ticks::none << 600'001ll << 200 << u""_s << u""_s
            << u"请选择要续费的设备"_s << u""_s << false << false;
        QTest::newRow("wrong captcha") << 0 << u"TLR-1"_s << u"AB3X"_s << Ticks::none << 0ll << 200 << u""_s
                                       << u""_s << u"验证码错误"_s << u""_s << false << false;
        QTest::newRow("lower case matches")
            << 0 << u"TLR-1"_s << u"ab3k"_s << Ticks::none << 0ll << 200 << u""_s << u""_s << u"兑换成功"_s
            << u"[\"TLR-1\"]"_s << false << false;
        // 600'001 ms is expired and 600'000 ms in the next row still passes, which pins the
        // boundary at 600 s inclusive.
        QTest::newRow("right answer, 600 s later")
            << 0 << u"TLR-1"_s << ok << Ticks::none << 600'001ll << 200 << u""_s << u""_s << u"验证码已过期"_s
            << u""_s << false << false;
        QTest::newRow("right answer just in time")
            << 0 << u"TLR-1"_s << ok << Ticks::none << 600'000ll << 200 << u""_s << u""_s << u"兑换成功"_s
            << u"[\"TLR-1\"]"_s << false << false;
        // Three codes and three held phones, yet the count-mismatch toast shows and nothing is
        // sent. The phone without the operate right is not counted.
        QTest::newRow("a granted phone without the operate right")
            << 1 << u"TLR-1\nTLR-2\nTLR-3"_s << ok << Ticks::twoAndViewer << 0ll << 200 << u""_s << u""_s
            << u"兑换码与云机数量不一致！"_s << u""_s << false << false;
        // The renewal is sent, but the answer's data is an empty string, which gets the
        // empty-batch-ID toast and no result dialog.
        QTest::newRow("renewal without a batch number")
            << 1 << u"TLR-1\nTLR-2"_s << ok << Ticks::two << 0ll << 200 << u""_s << u"\"\""_s
            << u"续费兑换业务ID为空！"_s << u"renew"_s << false << false;
        // A scripted code 500 shows its message after the failure prefix.
        QTest::newRow("renewal refused")
            << 1 << u"TLR-1\nTLR-2"_s << ok << Ticks::two << 0ll << 500 << u"兑换码不存在"_s << u""_s
            << u"兑换失败：兑换码不存在"_s << u"renew"_s << false << false;
        // The server's own answer for this code gives no toast and opens the purchase tips dialog
        // instead.
        QTest::newRow("out of stock")
            << 0 << u"TLR-BUY-SOLD-OUT1"_s << ok << Ticks::none << 0ll << -1 << u""_s << u""_s << u""_s
            << u"[\"TLR-BUY-SOLD-OUT1\"]"_s << true << false;
        QTest::newRow("new phones refused")
            << 0 << u"TLR-NOPE"_s << ok << Ticks::none << 0ll << -1 << u""_s << u""_s
            << u"兑换失败：兑换码不存在：TLR-NOPE"_s << u"[\"TLR-NOPE\"]"_s << false << false;
        // Scripted 0 points the service at loopback port 1, so the connection is refused and
        // nothing reaches the recorder.
        QTest::newRow("refused connection") << 0 << u"TLR-1"_s << ok << Ticks::none << 0ll << 0 << u""_s
                                            << u""_s << u"访问异常"_s << u""_s << false << false;
    }

    void exchange() {
        QFETCH(int, tab);
        QFETCH(QString, text);
        QFETCH(QString, answer);
        QFETCH(Ticks, ticks);
        QFETCH(qint64, ageMs);
        QFETCH(int, scripted);
        QFETCH(QString, scriptedMsg);
        QFETCH(QString, scriptedData);
        QFETCH(QString, toast);
        QFETCH(QString, body);
        QFETCH(bool, tips);
        QFETCH(bool, result);

        // The endpoint that each tab posts to; only requests to it are checked.
        const std::string path =
            tab == 1 ? "/api/productCode/exchangeRenewalV2" : "/api/productCode/exchangeBuy";
        ExchangeCodePage* page = openPage(tab);
        ExchangeCodePanel* panel = page->panel();
        QCOMPARE(panel->index(), tab);
        // Only the renewal tab has the picker, and ticking must wait until it has loaded.
        if (tab == 1) waitForTree(panel);
        if (ticks != Ticks::none) {
            QList<Device> phones = pickable(2);
            QCOMPARE(phones.size(), 2);
            if (ticks == Ticks::twoAndViewer) {
                // The third checkable phone is edited in this copy to authType 2 with no operate
                // right. The picker would not let it be ticked, so it is added through
                // selectDevices below.
                Device viewer = pickable(3).value(2);
                viewer.authType = 2;
                viewer.isAuthorizedOperate = 0;
                phones << viewer;
            }
            // A selection the picker holds, whatever its rule said when it was made.
            test_support::runTask(tree().selectDevices(phones, {.init = true, .status = std::nullopt}));
        }
        // Captured before submitting; the renewal body's productIds must list these ids in this
        // order.
        const QStringList ticked = tree().state().selectedDeviceIdList();

        panel->editor()->setFocus();
        panel->editor()->setPlainText(text);
        if (!answer.isEmpty()) picker_dialog_harness::typeInto(panel->answerField(), answer);
        // The captcha was drawn when the page opened at 1'000'000, so it is validated ageMs later.
        clockMs += ageMs;
        // Held until the test function returns, so the loopback address covers the whole
        // submission.
        std::unique_ptr<ScopedServiceAddresses> nowhere;
        if (scripted == 0) {
            nowhere = std::make_unique<ScopedServiceAddresses>(u"http://127.0.0.1:1"_s);
        } else if (scripted > 0) {
            // An empty column means a null data field; the text "\"\"" parses to an empty string.
            const Json data = scriptedData.isEmpty() ? Json() : Json::parse(scriptedData.toStdString());
            bench.server.script(path, ScriptedAnswer::envelope(scripted, scriptedMsg.toStdString(), data));
        }
        // Clearing the shown log and the recorder keeps the picker's load out of the counts, so
        // only this submission's toasts and requests are compared.
        bench.shown.clear();
        bench.server.recorder().clear();
        submit(panel);

        const auto sent = bench.server.recorder().requests(path);
        if (body.isEmpty()) {
            QCOMPARE(sent.size(), std::size_t(0));
        } else {
            QCOMPARE(sent.size(), std::size_t(1));
            if (body == u"renew") {
                // Rebuilds the renewal text: lines trimmed, blanks dropped, joined with newlines
                // plus a final newline. For example, " TLR-REN-5TGB-Y6HN \n\n TLR-REN-8UJM-I9OL"
                // becomes "TLR-REN-5TGB-Y6HN\nTLR-REN-8UJM-I9OL\n".
                QStringList trimmed;
                for (const QString& line : text.split(u'\n'))
                    if (!line.trimmed().isEmpty()) trimmed << line.trimmed();
                const Json expected{{"productIds", Json::array()},
                                    {"renewCodes", (trimmed.join(u'\n') + u'\n').toStdString()}};
                Json wanted = expected;
                for (const QString& id : ticked) wanted["productIds"].push_back(id.toStdString());
                // Compared as dumped text, so key order and formatting must match the sent body
                // exactly.
                QCOMPARE(QString::fromStdString(sent.front().body), QString::fromStdString(wanted.dump()));
            } else if (body == u"100") {
                QCOMPARE(sent.front().json->size(), std::size_t(100));
            } else {
                QCOMPARE(QString::fromStdString(sent.front().body), body);
            }
        }
        const QStringList toasts = shownOf(bench, u"toast"_s);
        if (toast.isEmpty()) {
            QCOMPARE(toasts, QStringList());
        } else {
            QCOMPARE(toasts.size(), 1);
            // For the refused connection, any text after the access-error prefix and its
            // full-width colon is accepted.
            QVERIFY2(
                toasts.front() == toast || (toast == u"访问异常" && toasts.front().startsWith(u"访问异常：")),
                qPrintable(toasts.front()));
        }
        // The verifying overlay is expected only when a request was sent with a toast expected.
        // The excluded toasts come from checks made before sending, and scripted 0 never reaches
        // the server.
        if (scripted != 0 && !toast.isEmpty() && toast != u"单次兑换不超过100个" &&
            toast != u"兑换码不能为空" && !toast.startsWith(u"验证码") && toast != u"请选择要续费的设备" &&
            toast != u"兑换码与云机数量不一致！")
            QCOMPARE(shownOf(bench, u"loading"_s), QStringList{u"正在验证..."_s});
        // The overlay must be gone before the dialogs are checked.
        QTRY_VERIFY_WITH_TIMEOUT(!bench.loadingShown(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(!test_support::visible<PurchaseTipsDialog>(*bench.window).isEmpty(), tips,
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(!test_support::visible<ExchangeResultDialog>(*bench.window).isEmpty(),
                                  result, kWait);
        // The server's own answer to the two-code renewal row loads two result rows.
        if (result) {
            ExchangeResultDialog* dialog =
                test_support::visible<ExchangeResultDialog>(*bench.window).value(0);
            QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), kWait);
            QCOMPARE(dialog->rows().size(), 2);
        }
        // Nothing is cleared after a submission.
        QCOMPARE(panel->editor()->toPlainText(), text);
        QCOMPARE(panel->answerField()->editor()->text(), answer);
    }

    // The first draw gives AAAA and every later draw gives BBBB, so a changed code shows a redraw
    // happened.
    void captchaRedrawnOnTap() {
        int drawn = 0;
        // init's override is released before this one is installed.
        seams.reset();
        seams = std::make_unique<ScopedTimings<ExchangeTimings>>(
            ExchangeTimings{.detailsDelayMs = 0,
                            .captchaClock = [this] { return clockMs; },
                            .captchaCodes = [&drawn] { return ++drawn == 1 ? u"AAAA"_s : u"BBBB"_s; }});
        ExchangeCodePage* page = openPage(0);
        ExchangeCodePanel* panel = page->panel();
        clockMs += 600'001;
        QCOMPARE(panel->captchaController()->validate(u"AAAA"_s), CaptchaResult::codeExpired);
        QVERIFY(test_support::clickWhereShown(panel->captcha()));
        // The clock has not moved since expiry, so the redraw restarts the captcha's age, and the
        // lower-case answer matches.
        QCOMPARE(panel->captchaController()->validate(u"bbbb"_s), CaptchaResult::valid);
        // The typed codes do not outlive their tab.
        panel->editor()->setPlainText(u"TLR-1"_s);
        // Switching away and back builds a new panel.
        QTest::mouseClick(page->tabs().at(2), Qt::LeftButton);
        QTest::mouseClick(page->tabs().at(0), Qt::LeftButton);
        // page->panel() is replaced, so the test waits for the new first-tab panel before reading
        // its editor.
        QTRY_VERIFY(page->panel() && page->panel()->index() == 0);
        QCOMPARE(page->panel()->editor()->toPlainText(), QString());
    }

    void pickerBoxesAndTicks() {
        ExchangeCodePage* page = openPage(1);
        ExchangeCodePanel* panel = page->panel();
        waitForTree(panel);
        test_support::keepPicture(*bench.window, u"exchange_renewal_tab.png"_s);
        DevicesTreeCommon* common = panel->tree()->picker();
        const SupplierLine line = tree().state().supplierCode;
        // A phone of the line that the account may only view cannot be ticked.
        const QString viewer = *bench.cachedOn(line).first().id;
        bench.grantForViewing(viewer);
        // A phone moves to the line at the service too, so that its count in the line box shows when the
        // refresh has recounted the lines: a recount that starts after the keyword below counts under it.
        QString moved;
        // Takes the first phone of the last other line that has more than one cached phone.
        for (const SupplierItem& other : supplierList())
            if (other.code != line && bench.cachedOn(other.code).size() > 1)
                moved = *bench.cachedOn(other.code).first().id;
        QVERIFY(!moved.isEmpty());
        // Counted before the move. After the refresh the line's box entry ends with one more; for
        // example, 5 phones before shows "(6)".
        const qsizetype onLine = bench.cachedOn(line).size();
        bench.changePhone(
            moved, [&](Json& phone) { phone["supplierCode"] = json_kind::toStd(supplierCodeOf(line)); });
        QVERIFY(test_support::clickWhereShown(panel->tree()->refreshButton()));
        QComboBox* lines = common->lineBox();
        const QString recounted = u"("_s + QString::number(onLine + 1) + u")"_s;
        QTRY_VERIFY_WITH_TIMEOUT(lines->itemText(lines->findData(supplierCodeOf(line))).endsWith(recounted),
                                 kWait);
        // The cache must show the view-only grant before the picker's list is read.
        QTRY_VERIFY_WITH_TIMEOUT(bench.cached(viewer) && bench.cached(viewer)->authType == 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(common->isLoaded() && common->shownPhones().size() > 1, kWait);
        // The picker shows the phone as the account may now use it (its list follows the cache a turn later).
        const auto viewerShownAsViewed = [&] {
            for (const Device& d : common->shownPhones())
                if (d.id == viewer) return d.authType == 2;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(viewerShownAsViewed(), kWait);

        QTRY_VERIFY_WITH_TIMEOUT(!bench.loadingShown(), kWait);  // the refresh's overlay is gone
        // Select-all ticks only the phones the rule allows. Since the view-only phone is shown but
        // not allowed, the box ends mixed and the tick count equals the allowed count.
        QVERIFY(test_support::clickWhereShown(common->selectAllBox()));
        QTRY_VERIFY_WITH_TIMEOUT(!tree().state().selectedDevices.isEmpty(), kWait);
        const QSet<QString> ticked = tree().state().selectedDeviceIds();
        QVERIFY(!ticked.contains(viewer));
        qsizetype allowed = 0;
        for (const Device& d : common->shownPhones())
            allowed += device_item_status::getDeviceItemCheckableAttribute(d, DeviceTreeType::exchangeCode)
                           .checkable;
        QVERIFY(allowed < common->shownPhones().size());
        QCOMPARE(qsizetype(ticked.size()), allowed);
        QCOMPARE(common->selectAllBox()->value(), PickBox::mixed);

        // A keyword keeps the ticks, even of the phones it hides.
        picker_dialog_harness::typeInto(common->searchField(), u"zz-no-such-phone"_s);
        QTRY_COMPARE_WITH_TIMEOUT(tree().state().searchKeyword, u"zz-no-such-phone"_s, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(common->notFoundLabel()->isVisible(), kWait);
        QVERIFY(common->notFoundLabel()->text().contains(u"zz-no-such-phone"_s));
        QCOMPARE(tree().state().selectedDeviceIds(), ticked);

        // Another line empties them.
        QVERIFY(lines->count() > 1);
        lines->setFocus();
        // Down unless the current line is last, then Up, so the line changes either way.
        QTest::keyClick(lines, lines->currentIndex() + 1 < lines->count() ? Qt::Key_Down : Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(tree().state().supplierCode != line, kWait);
        QCOMPARE(tree().state().selectedDevices.size(), 0);
    }

    // Two taps on one row inside the hour-long throttle window: only the first counts, so the
    // phone ends ticked once. A second counted tap would untick it.
    void rowTapsThrottled() {
        ExchangeCodePage* page = openPage(1);
        DevicesTreeCommon* common = page->panel()->tree()->picker();
        waitForTree(page->panel());
        const Device phone = pickable(1).value(0);
        QVERIFY(phone.id);
        picker_dialog_harness::clickPhone(common, *phone.id);
        picker_dialog_harness::clickPhone(common, *phone.id);
        QTRY_COMPARE_WITH_TIMEOUT(tree().state().selectedDeviceIdList(), QStringList{*phone.id}, kWait);
        // The box itself is not throttled.
        picker_dialog_harness::clickPhone(common, *phone.id, true);
        QTRY_COMPARE_WITH_TIMEOUT(tree().state().selectedDevices.size(), 0, kWait);
    }

    // Phones granted with authType 2 turn urgent at 2 days left but not at 6, while own phones are
    // urgent at 6 days and not at 7. Each count carries 5 extra hours to keep clear of whole-day
    // edges.
    void timeLeftColours_data() {
        QTest::addColumn<int>("authType");
        QTest::addColumn<int>("hoursLeft");
        QTest::addColumn<bool>("red");
        QTest::newRow("granted, 2 days") << 2 << 2 * 24 + 5 << true;
        QTest::newRow("granted, 6 days") << 2 << 6 * 24 + 5 << false;
        QTest::newRow("own, 6 days") << 0 << 6 * 24 + 5 << true;
        QTest::newRow("own, 7 days") << 0 << 7 * 24 + 5 << false;
    }
    void timeLeftColours() {
        QFETCH(int, authType);
        QFETCH(int, hoursLeft);
        QFETCH(bool, red);
        // A fixed now is passed in the phone's own now field, so the result does not depend on the
        // wall clock.
        const QDateTime now(QDate(2024, 11, 20), QTime(10, 0));
        Device phone{.id = u"1"_s,
                     .endTime = now.addSecs(hoursLeft * 3600).toString(Qt::ISODate),
                     .now = now.toString(Qt::ISODate)};
        phone.authType = authType;
        QCOMPARE(device_picker::timeLeftOf(phone).urgent, red);
    }

    // Success and failure counts are compared with what the dialog shows, and the clipboard and
    // notice with what the copy button gives. With statuses 1, 2 and 3, the expected counts are
    // one and one, yet the copy takes both C2 and C3 and the notice counts 2.
    void resultDialog_data() {
        QTest::addColumn<QString>("rows");  // empty: the load fails
        QTest::addColumn<int>("success");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("notice");
        const auto text = [](const Json& rows) { return QString::fromStdString(rows.dump()); };
        QTest::newRow("statuses 1, 2 and 3") << text(rowsOf({{"C1", 1}, {"C2", 2}, {"C3", 3}})) << 1 << 1
                                             << u"C2 C3"_s << u"已复制失败兑换码 2个"_s;
        QTest::newRow("all succeeded")
            << text(rowsOf({{"C1", 1}, {"C2", 1}})) << 2 << 0 << u""_s << u"已复制失败兑换码 0个"_s;
        QTest::newRow("no rows") << u"[]"_s << 0 << 0 << u""_s << u"已复制失败兑换码 0个"_s;
        QTest::newRow("failed load") << u""_s << 0 << 0 << u""_s << u"已复制失败兑换码 0个"_s;
    }
    void resultDialog() {
        QFETCH(QString, rows);
        QFETCH(int, success);
        QFETCH(int, failure);
        QFETCH(QString, copied);
        QFETCH(QString, notice);
        // Ticks two phones first so the test can show that opening the dialog clears them.
        bench.synchronise();
        tree().init(DeviceTreeType::exchangeCode);
        test_support::runTask(tree().selectDevices(pickable(2), {}));
        QCOMPARE(tree().state().selectedDevices.size(), 2);
        const std::string path = "/api/productCode/exchangeRenewalRecordByBatchOrdersNo";
        if (rows.isEmpty())
            bench.server.script(path, ScriptedAnswer::envelope(500, "服务繁忙"));
        else
            bench.server.script(path, ScriptedAnswer::envelope(200, "", Json::parse(rows.toStdString())));
        // Seeded so that a copy with no failures is seen to replace it with empty text.
        QGuiApplication::clipboard()->setText(u"before"_s);

        ExchangeResultDialog::show(*bench.container, u"RB20241120000001"_s);
        ExchangeResultDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = test_support::visible<ExchangeResultDialog>(*bench.window).value(0)), kWait);
        QVERIFY(dialog->table()->spinner()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), kWait);
        // Asks for the batch as one page of up to 9999 rows.
        QCOMPARE(bench.server.recorder().last(path)->body,
                 std::string(R"({"batchOrdersNo":"RB20241120000001","pageNum":1,"pageSize":9999})"));
        QCOMPARE(dialog->successCount(), success);
        QCOMPARE(dialog->failCount(), failure);
        QCOMPARE(dialog->successLabel()->text(), QString::number(success));
        QCOMPARE(dialog->failLabel()->text(), QString::number(failure));
        QVERIFY(!dialog->table()->spinner()->isVisible());
        if (rows.isEmpty()) QCOMPARE(shownOf(bench, u"toast"_s), QStringList{u"查询兑换详情结果失败"_s});
        // No ticks are left once the dialog has opened.
        QTRY_COMPARE_WITH_TIMEOUT(tree().state().selectedDevices.size(), 0, kWait);

        if (rows.contains(u"C3"_s)) {
            QTableView* table = dialog->table()->table();
            const auto cell = [&](int row, int column) {
                return table->model()->index(row, column).data().toString();
            };
            // Column 3 shows the result of row 0 (status 1) and row 2 (status 3), column 4 is
            // empty on success, and column 0 shows the renewal type for exchangeType 1.
            QCOMPARE(cell(0, 3), u"成功"_s);
            QCOMPARE(cell(0, 4), QString());
            QCOMPARE(cell(2, 3), u"失败"_s);
            QCOMPARE(cell(2, 0), u"续费"_s);
            test_support::keepPicture(*bench.window, u"exchange_result_dialog.png"_s);
        }
        bench.shown.clear();
        QVERIFY(test_support::clickWhereShown(dialog->copyButton()));
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        QTRY_COMPARE_WITH_TIMEOUT(shownOf(bench, u"notice"_s), QStringList{notice}, kWait);
        QVERIFY(test_support::clickWhereShown(dialog->closeButton()));
        QTRY_VERIFY_WITH_TIMEOUT(test_support::visible<ExchangeResultDialog>(*bench.window).isEmpty(), kWait);
    }

    void records() {
        // Three types and three time forms: an ISO time in UTC, text that is not a time, and a
        // plain local-style time.
        const Json rows = Json::array(
            {{{"exchangeType", 0},
              {"codeNo", "EX1"},
              {"exchangeCode", "A"},
              {"goodsName", "g"},
              {"exchangeTime", "2024-11-05T06:20:00Z"}},
             {{"exchangeType", 2}, {"codeNo", "EX2"}, {"exchangeCode", "B"}, {"exchangeTime", "not a time"}},
             {{"exchangeType", 1},
              {"codeNo", "EX3"},
              {"exchangeCode", "C"},
              {"goodsName", "g"},
              {"exchangeTime", "2024-11-06 08:00:00"}}});
        bench.server.script("/api/productCode/list", ScriptedAnswer::envelope(200, "", rows));
        ExchangeCodePage* page = openPage(2);
        ExchangeCodePanel* panel = page->panel();
        QTRY_COMPARE_WITH_TIMEOUT(panel->recordRows().size(), 3, kWait);
        QCOMPARE(shownOf(bench, u"loading"_s), QStringList{u"正在查询已兑换记录..."_s});
        // The list is fetched as one page of up to 9999 rows, passed in the query string.
        QCOMPARE(bench.server.recorder().last("/api/productCode/list")->target,
                 std::string("/api/productCode/list?pageNum=1&pageSize=9999"));
        QTableView* table = panel->records()->table();
        QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 3, kWait);
        const auto cell = [&](int row, int column) {
            return table->model()->index(row, column).data().toString();
        };
        QCOMPARE(cell(0, 0), u"新购"_s);
        QCOMPARE(cell(1, 0), u"未兑换"_s);
        QCOMPARE(cell(2, 0), u"续费"_s);
        // The UTC time shows converted to local time; the unparseable text passes through
        // unchanged, and the plain form is kept as given.
        QCOMPARE(cell(0, 4), QDateTime(QDate(2024, 11, 5), QTime(6, 20), Qt::UTC)
                                 .toLocalTime()
                                 .toString(u"yyyy-MM-dd HH:mm:ss"_s));
        QCOMPARE(cell(1, 4), u"not a time"_s);
        // The row without goodsName shows an empty goods cell.
        QCOMPARE(cell(1, 3), QString());
        QCOMPARE(cell(2, 4), u"2024-11-06 08:00:00"_s);
        test_support::keepPicture(*bench.window, u"exchange_records.png"_s);

        // The first column starts as the ascending sort column: its first tap sorts descending.
        QHeaderView* header = table->horizontalHeader();
        const auto tapHeading = [&](int section) {
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                       header->height() / 2));
        };
        tapHeading(0);
        // Descending order on column 0 puts the not-exchanged row first and the new-purchase row
        // last.
        QTRY_COMPARE_WITH_TIMEOUT(cell(0, 0), u"未兑换"_s, kWait);
        QCOMPARE(cell(1, 0), u"续费"_s);
        QCOMPARE(cell(2, 0), u"新购"_s);
        // Tapping column 1 sorts ascending by codeNo, EX1 to EX3.
        tapHeading(1);
        QTRY_COMPARE_WITH_TIMEOUT(cell(0, 1), u"EX1"_s, kWait);
        QCOMPARE(cell(2, 1), u"EX3"_s);
    }
};

// The class is declared in this source file, so its meta-object code comes from the moc file
// included below.
QTEST_MAIN(ExchangeCodesTest)
#include "exchange_codes_test.moc"
