/*
 * Tests the device transfer dialog, its form and records pages, and the device toolbar entries
 * that open the grant and transfer dialogs, against a scripted service. One DeviceState bench
 * serves the whole run and is set up and torn down around each test. filledForm opens the dialog
 * with chosen phones, waits for the tree selection to match, fills account and code and optionally
 * the agreement, then clears recorded requests and shown messages. Each test then submits or
 * switches tabs and checks the requests recorded on the transfer and records paths, the messages
 * shown, and the reset, IP and consent questions.
 */
#include "commons/state/debouncer.h"
#include "commons/widgets/lumo_text_button.h"
#include "screen/commons/tab_buttons.h"
#include "screen/device/device_menu_openers.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/device_operation/group_dialogs.h"
#include "screen/grants/device_auth.h"
#include "screen/grants/grant_form_parts.h"
#include "screen/transfers/device_transfer.h"
#include "screen/transfers/devices_transfer_records.h"
#include "support/picker_dialog_harness.h"
#include "support/screenshot.h"

#include <QTest>

using test_client::DeviceState;
using test_support::runTask;
using namespace picker_dialog_harness;
using namespace Qt::StringLiterals;

namespace {

// Request paths whose recorded calls the tests count and read.
const std::string kTransferPath = "/api/userProduct/shift";
const std::string kRecordsPath = "/api/userProduct/shift/page";
// A demo phone with an IP bound (the other one, 100002, is in a timed restart, which no transfer takes).
const QString kBoundPhone = u"100005"_s;

}  // namespace

// The transfer dialog and its form against the service stand-in, and how the device page's entries open
// the grant and transfer dialogs.
class TransferDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;

    DeviceState& b() { return *bench_; }
    DeviceTreeNotifier& holder() { return b().container->get<DeviceTreeNotifier>(); }

    // Page 0 is the transfer form and 1 the records; the show task is handed to HiDefend::spawn
    // and the dialog is then taken from the window.
    DeviceTransfer* open(int page, QSet<QString> ids = {}) {
        HiDefend::spawn(DeviceTransfer::show(*b().container, page, std::move(ids)));
        return shownDialog<DeviceTransfer>(*b().window);
    }
    // Null when the dialog's current page is not the form.
    DeviceEmpower* form(DeviceTransfer* dialog) { return qobject_cast<DeviceEmpower*>(dialog->page()); }

    // The form with these phones picked, a valid account and code, and the agreement as given.
    DeviceEmpower* filledForm(const QSet<QString>& picked, bool agree) {
        DeviceEmpower* f = form(open(0, picked));
        // The checks sit in a lambda because QVERIFY and QTRY do a plain return on failure, which
        // a function returning a pointer cannot; a failure ends only the lambda and is still
        // recorded.
        [&] {
            QTRY_COMPARE(holder().state().selectedDeviceIds(), picked);
            // The submit button stays disabled until account and code are typed, and is enabled
            // after them whether or not the agreement is ticked.
            QVERIFY(!f->agreementBar()->button()->isEnabled());
            typeInto(f->accountField(), kPartnerMobile);
            typeInto(f->codeField(), kDemoCode);
            if (agree) click(f->agreementBar()->box());
            QVERIFY(f->agreementBar()->button()->isEnabled());
        }();
        // Cleared last so each test sees only what its own submit sends and shows.
        b().server.recorder().clear();
        b().shown.clear();
        return f;
    }
    // Asks for two more phones than needed, drops kBoundPhone and erases from the front until
    // count remain: for count 1 it takes three ids and keeps one of those left.
    QSet<QString> plainPhones(int count) {
        runTask(b().devices().syncDevicesData());
        QSet<QString> ids = pickablePhones(b(), DeviceTreeType::transfer, count + 2);
        ids.remove(kBoundPhone);
        while (int(ids.size()) > count) ids.erase(ids.begin());
        return ids;
    }
    // Answers the reset question with the button named.
    void answerReset(DeviceEmpower* f, const QString& answer) {
        click(f->resetBox());
        DeviceTransferResetConfirmationDialog* asked = nullptr;
        QTRY_VERIFY(
            (asked = test_support::visible<DeviceTransferResetConfirmationDialog>(*b().window).value(0)));
        // Only the exact restore label confirms; any other answer presses cancel.
        click(answer == u"恢复出厂" ? static_cast<QWidget*>(asked->confirmButton()) : asked->cancelButton());
        // Waits for the question to close so the next tap asks afresh.
        QTRY_VERIFY(test_support::visible<DeviceTransferResetConfirmationDialog>(*b().window).isEmpty());
    }

  private slots:
    // One bench for the whole run; init and cleanup set it up and tear it down around each test.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void init() {
        b().setUp();
        b().window->resize(1400, 860);
    }
    void cleanup() { b().tearDown(); }
    void cleanupTestCase() { bench_.reset(); }

    // The body in its key order; after the transfer the picks are gone, and a second submit has none.
    void transferSendsItsBody() {
        const QSet<QString> picked = plainPhones(1);
        DeviceEmpower* f = filledForm(picked, true);
        click(f->agreementBar()->button());
        QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{u"转移成功"_s});
        QTRY_VERIFY(!b().loadingShown());
        const auto transfers = sent(b(), kTransferPath);
        QCOMPARE(transfers.size(), 1u);
        // Compared as text, so key order and the null codeMobile matter; with one plain phone,
        // reset is 0 and ipTransfer is 1.
        QCOMPARE(QString::fromStdString(transfers.front().body),
                 u"{\"upIds\":[\"%1\"],\"mobile\":\"13900139000\",\"reset\":0,\"codeMobile\":null,"
                 u"\"code\":\"246810\",\"codeType\":1,\"ipTransfer\":1}"_s.arg(*picked.begin()));
        QCOMPARE(shownOf(b(), u"loading"_s).value(0), u"正在转移设备..."_s);
        // The picks are cleared but the typed account is kept, so the second submit fails only on
        // the missing phones, shows the notice and sends nothing more.
        QVERIFY(holder().state().selectedDevices.isEmpty());
        QCOMPARE(f->accountField()->text(), kPartnerMobile);
        click(f->agreementBar()->button());
        QTRY_COMPARE(shownOf(b(), u"notice"_s), QStringList{u"请选择转移设备"_s});
        QCOMPARE(sent(b(), kTransferPath).size(), 1u);
    }

    // Every tap on the reset box asks; the answer sets it.
    void resetBoxAsksEveryTap_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("reset");
        QTest::newRow("restore") << QStringList{u"恢复出厂"_s} << true;
        QTest::newRow("restore, then cancel") << QStringList{u"恢复出厂"_s, u"取消"_s} << false;
        QTest::newRow("restore twice") << QStringList{u"恢复出厂"_s, u"恢复出厂"_s} << true;
    }
    void resetBoxAsksEveryTap() {
        QFETCH(QStringList, answers);
        QFETCH(bool, reset);
        DeviceEmpower* f = filledForm(plainPhones(1), true);
        for (const QString& answer : answers) {
            answerReset(f, answer);
            // Confirming ticks the box and cancelling unticks it, so the last answer decides:
            // restore then cancel ends false.
            QTRY_COMPARE(f->resetBox()->value(), answer == u"恢复出厂");
        }
        QCOMPARE(f->resetBox()->value(), reset);
        click(f->agreementBar()->button());
        QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{u"转移成功"_s});
        // The box's value goes out as 1 or 0.
        QCOMPARE(sent(b(), kTransferPath).front().json->at("reset"), Json(reset ? 1 : 0));
    }

    // The IP box shows while a picked phone has an IP bound; hidden it still sends 1, unless it was turned
    // off while shown.
    void ipBoxFollowsThePicks_data() {
        QTest::addColumn<bool>("turnOff");
        QTest::addColumn<bool>("keepBound");
        QTest::addColumn<int>("ipTransfer");
        QTest::newRow("left on, bound phone dropped") << false << false << 1;
        QTest::newRow("turned off, bound phone kept") << true << true << 0;
        QTest::newRow("turned off, bound phone dropped") << true << false << 0;
    }
    void ipBoxFollowsThePicks() {
        QFETCH(bool, turnOff);
        QFETCH(bool, keepBound);
        QFETCH(int, ipTransfer);
        DeviceEmpower* f = filledForm(plainPhones(1), true);
        // Hidden while only plain phones are picked.
        QVERIFY(!f->ipBox()->isVisible());
        QTRY_VERIFY(f->picker()->isLoaded());
        // Picking the bound phone shows the box, ticked by default.
        clickPhone(f->picker(), kBoundPhone);
        QTRY_VERIFY(f->ipBox()->isVisible());
        QVERIFY(f->ipBox()->value());
        if (turnOff) click(f->ipBox());
        if (!keepBound) {
            // This row drops the bound phone again, and the box hides.
            clickPhone(f->picker(), kBoundPhone, true);
            QTRY_VERIFY(!f->ipBox()->isVisible());
        }
        click(f->agreementBar()->button());
        QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{u"转移成功"_s});
        // So ipTransfer is 0 only when the box was turned off while shown, whether or not the
        // bound phone stays.
        QCOMPARE(sent(b(), kTransferPath).front().json->at("ipTransfer"), Json(ipTransfer));
    }

    // A picture of the filled form with a phone whose IP can move along.
    void pictureOfTheFormWithTheIpBox() {
        DeviceEmpower* f = filledForm(plainPhones(1), true);
        QTRY_VERIFY(f->picker()->isLoaded());
        clickPhone(f->picker(), kBoundPhone);
        QTRY_VERIFY(f->ipBox()->isVisible());
        QVERIFY(test_support::keepPicture(*b().window, u"transfer_form.png"_s));
    }

    // Without the agreement box the consent is asked: "取消" sends nothing, consenting sends and leaves the
    // box unticked, so the next submit asks again.
    void consentBeforeTransfer() {
        const QSet<QString> picked = plainPhones(2);
        // The agreement is left unticked, so the submit asks for consent.
        DeviceEmpower* f = filledForm(picked, false);
        click(f->agreementBar()->button());
        DevicesTransferConfirmationDialog* consent = nullptr;
        QTRY_VERIFY(
            (consent = test_support::visible<DevicesTransferConfirmationDialog>(*b().window).value(0)));
        click(consent->cancelButton());
        QTRY_VERIFY(test_support::visible<DevicesTransferConfirmationDialog>(*b().window).isEmpty());
        // Cancelling sends nothing and keeps both picks.
        QVERIFY(sent(b(), kTransferPath).empty());
        QCOMPARE(holder().state().selectedDeviceIds(), picked);

        click(f->agreementBar()->button());
        QTRY_VERIFY(
            (consent = test_support::visible<DevicesTransferConfirmationDialog>(*b().window).value(0)));
        click(consent->agreeButton());
        QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{u"转移成功"_s});
        QCOMPARE(sent(b(), kTransferPath).size(), 1u);
        // Consenting sends once but does not tick the agreement box.
        QVERIFY(!f->agreementBar()->agreed());
    }

    // Opened on the records, the first page of 10 loads; two taps within 300 ms act once, as the last.
    void recordsTabAndTaps() {
        DeviceTransfer* dialog = open(1);
        auto* records = qobject_cast<DevicesTransferRecords*>(dialog->page());
        QVERIFY(records);
        // Opening on the records loads a first page of 10 rows with one request.
        QTRY_COMPARE(records->tableView()->model()->rowCount(), 10);
        QCOMPARE(sent(b(), kRecordsPath).size(), 1u);
        b().server.recorder().clear();
        // Two quick taps are debounced under DeviceTransferChangePage; only the last, back to the
        // records, takes effect, so no new records request goes out.
        click(dialog->tab(0));
        click(dialog->tab(1));
        QTRY_VERIFY(!Debouncer::instance().isPending(u"DeviceTransferChangePage"_s));
        QCOMPARE(dialog->activePage(), 1);
        QVERIFY(sent(b(), kRecordsPath).empty());
        // Taps with waits between them each act: the form page sets the tree to transfer, and
        // returning to the records fetches them once again.
        click(dialog->tab(0));
        QTRY_COMPARE(dialog->activePage(), 0);
        QCOMPARE(holder().state().deviceTreeType, DeviceTreeType::transfer);
        click(dialog->tab(1));
        QTRY_COMPARE(dialog->activePage(), 1);
        QTRY_COMPARE(sent(b(), kRecordsPath).size(), 1u);
    }

    // Each entry of the device page opens its dialog on its page with the phones it hands over.
    void menuEntriesOpenTheirDialogs_data() {
        QTest::addColumn<bool>("grant");
        QTest::addColumn<int>("page");
        QTest::newRow("授权云手机") << true << 0;
        QTest::newRow("授权中") << true << 1;
        QTest::newRow("授权历史") << true << 2;
        QTest::newRow("转移云手机") << false << 0;
        QTest::newRow("转移记录") << false << 1;
    }
    void menuEntriesOpenTheirDialogs() {
        QFETCH(bool, grant);
        QFETCH(int, page);
        const QSet<QString> phones = plainPhones(2);
        const std::vector<Registration> plugged = device_operations::plugDeviceMenus(*b().container);
        DeviceToolbarPlugs& plugs = b().container->get<DeviceToolbarPlugs>();
        // Only page 0 is handed the phones; the other pages get an empty set.
        const QSet<QString> handed = page == 0 ? phones : QSet<QString>();
        PickerTabsDialog* dialog = nullptr;
        if (grant) {
            plugs.openAuthorization(page, handed);
            dialog = shownDialog<DeviceAuth>(*b().window);
        } else {
            plugs.openTransfer(page, handed);
            dialog = shownDialog<DeviceTransfer>(*b().window);
        }
        QCOMPARE(dialog->activePage(), page);
        QVERIFY(dialog->tab(page)->isSelected());
        // Only the picking page sets the tree type and selection: authorize for grants, transfer
        // for transfers.
        if (page == 0) {
            QCOMPARE(holder().state().deviceTreeType,
                     grant ? DeviceTreeType::authorize : DeviceTreeType::transfer);
            QCOMPARE(holder().state().selectedDeviceIds(), phones);
        }
    }
};

QTEST_MAIN(TransferDialogTest)
#include "transfer_dialog_test.moc"
