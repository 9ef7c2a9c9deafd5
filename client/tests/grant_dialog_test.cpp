#include "commons/log/tlr_logs.h"
#include "commons/state/debouncer.h"
#include "commons/widgets/lumo_text_button.h"
#include "screen/commons/tab_buttons.h"
#include "screen/grants/device_auth.h"
#include "screen/grants/devices_auth_records.h"
#include "screen/grants/grant_form_parts.h"
#include "support/picker_dialog_harness.h"
#include "support/screenshot.h"

#include <QFile>
#include <QLabel>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::runTask;
using namespace picker_dialog_harness;
using namespace Qt::StringLiterals;

namespace {

const std::string kGrantPath = "/api/userProduct/authorize";
const std::string kRecordsPath = "/api/userProduct/authorizeRecordV2PC";
const std::string kSyncPath = "/api/userProduct/rewShiftList";

}  // namespace

// The authorisation dialog and its grant form against the service stand-in.
class GrantDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;

    DeviceState& b() { return *bench_; }
    DeviceTreeNotifier& holder() { return b().container->get<DeviceTreeNotifier>(); }

    DeviceAuth* open(int page, QSet<QString> ids = {}) {
        HiDefend::spawn(DeviceAuth::show(*b().container, page, std::move(ids)));
        return shownDialog<DeviceAuth>(*b().window);
    }
    DeviceAuthCreate* form(DeviceAuth* dialog) { return qobject_cast<DeviceAuthCreate*>(dialog->page()); }

    // The form with two picked phones, a valid account and code, and the agreement as given.
    DeviceAuthCreate* filledForm(QSet<QString>* picked, bool agree = true) {
        runTask(b().devices().syncDevicesData());
        *picked = pickablePhones(b(), DeviceTreeType::authorize, 2);
        DeviceAuthCreate* f = form(open(0, *picked));
        [&] {
            QTRY_COMPARE(holder().state().selectedDeviceIds(), *picked);
            QTRY_COMPARE(f->daysField()->text(), u"1"_s);
            typeInto(f->accountField(), kPartnerMobile);
            typeInto(f->codeField(), kDemoCode);
            if (agree) click(f->agreementBar()->box());
            QVERIFY(f->agreementBar()->button()->isEnabled());
        }();
        b().server.recorder().clear();
        b().shown.clear();
        return f;
    }

  private slots:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void init() {
        b().setUp();
        b().window->resize(1400, 860);
    }
    void cleanup() { b().tearDown(); }
    void cleanupTestCase() { bench_.reset(); }

    // "确认授权" waits for an account of two or more letters or digits, a code of six, and 24 hours or more.
    void buttonFollowsTheFields_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("tooShort");
        QTest::newRow("all valid") << u"ab"_s << u"a2c4e6"_s << u"1"_s << u"0"_s << true << false;
        QTest::newRow("one-letter account") << u"a"_s << u"a2c4e6"_s << u"1"_s << u"0"_s << false << false;
        QTest::newRow("account with a dash") << u"a-b"_s << u"a2c4e6"_s << u"1"_s << u"0"_s << false << false;
        QTest::newRow("code of 5") << u"ab"_s << u"a2c4e"_s << u"1"_s << u"0"_s << false << false;
        QTest::newRow("code of 7") << u"ab"_s << u"a2c4e6g"_s << u"1"_s << u"0"_s << false << false;
        QTest::newRow("23 hours") << u"ab"_s << u"a2c4e6"_s << u"0"_s << u"23"_s << false << true;
        QTest::newRow("0 days 24 hours is 0 days 23")
            << u"ab"_s << u"a2c4e6"_s << u"0"_s << u"24"_s << false << true;
    }
    void buttonFollowsTheFields() {
        QFETCH(QString, account);
        QFETCH(QString, code);
        QFETCH(QString, days);
        QFETCH(QString, hours);
        QFETCH(bool, enabled);
        QFETCH(bool, tooShort);
        DeviceAuthCreate* f = form(open(0));
        QTRY_COMPARE(f->daysField()->text(), u"1"_s);
        QVERIFY(!f->agreementBar()->button()->isEnabled());
        typeInto(f->accountField(), account);
        typeInto(f->codeField(), code);
        typeInto(f->daysField(), days);
        typeInto(f->hoursField(), hours);
        QCOMPARE(f->agreementBar()->button()->isEnabled(), enabled);
        QCOMPARE(f->shortLine()->isVisible(), tooShort);
        QCOMPARE(f->shortLine()->text(), u"授权时长总计不能低于24小时"_s);
        QCOMPARE(f->accountField()->errorText().isEmpty(), account.size() >= 2 && !account.contains(u'-'));
        // All the remaining time needs no length.
        click(f->residueBox());
        QVERIFY(!f->shortLine()->isVisible());
        QCOMPARE(f->agreementBar()->button()->isEnabled(),
                 f->accountField()->isValid() && f->codeField()->isValid());
    }

    // Choosing all the remaining time hides the custom fields; "自定义时长" stays at the left of its
    // column, over "全部剩余时长", where the user last saw it.
    void customBoxStaysAtTheLeft() {
        b().window->resize(1920, 1080);
        DeviceAuthCreate* f = form(open(0));
        QTRY_COMPARE(f->daysField()->text(), u"1"_s);
        const auto leftOf = [f](QWidget* w) { return w->mapTo(f, QPoint(0, 0)).x(); };
        const int left = leftOf(f->customBox());
        QCOMPARE(left, leftOf(f->residueBox()));
        const auto settle = [] {
            for (int nested = 0; nested < 4; ++nested)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        };
        QVERIFY(test_support::clickWhereShown(f->residueBox()));
        settle();
        QVERIFY(!f->daysField()->isVisible());
        QCOMPARE(leftOf(f->customBox()), left);
        QVERIFY(test_support::clickWhereShown(f->customBox()));
        settle();
        QVERIFY(f->daysField()->isVisible());
        QCOMPARE(leftOf(f->customBox()), left);
    }

    // The grant goes out in the query of a POST without body, in its key order; success reloads the phones,
    // empties the picks and then says so.
    void grantSendsItsQuery_data() {
        QTest::addColumn<bool>("residue");
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("tail");
        QTest::newRow("1 day 0 hours")
            << false << false << u""_s << u"hour=24&isAuthorizedOperate=1&isResidue=0"_s;
        QTest::newRow("1 day 5 hours, view only")
            << false << true << u"5"_s << u"hour=29&isAuthorizedOperate=0&isResidue=0"_s;
        QTest::newRow("all remaining time")
            << true << false << u""_s << u"hour=24&isAuthorizedOperate=1&isResidue=1"_s;
    }
    void grantSendsItsQuery() {
        QFETCH(bool, residue);
        QFETCH(bool, viewOnly);
        QFETCH(QString, hours);
        QFETCH(QString, tail);
        QSet<QString> picked;
        DeviceAuthCreate* f = filledForm(&picked);
        if (!hours.isEmpty()) typeInto(f->hoursField(), hours);
        if (viewOnly) click(f->viewBox());
        if (residue) click(f->residueBox());
        click(f->agreementBar()->button());
        DeviceAuthSuccessDialog* success = nullptr;
        QTRY_VERIFY((success = test_support::visible<DeviceAuthSuccessDialog>(*b().window).value(0)));
        QTRY_VERIFY(!b().loadingShown());

        const auto grants = sent(b(), kGrantPath);
        QCOMPARE(grants.size(), 1u);
        QCOMPARE(grants.front().method, "POST");
        QVERIFY(grants.front().body.empty());
        // Each picked phone once, first; then the other keys in their order.
        QSet<QString> ids;
        QString prefix;
        for (const auto& item : grants.front().query) {
            if (item.key != "productIds") continue;
            ids.insert(QString::fromStdString(item.value.value_or("")));
            prefix += u"productIds="_s + QString::fromStdString(item.value.value_or("")) + u'&';
        }
        QCOMPARE(ids, picked);
        QCOMPARE(QString::fromStdString(grants.front().rawQuery),
                 prefix + u"mobile=13900139000&code=246810&day&"_s + tail);
        // The reload came after the grant, the picks are gone, the overlays in order.
        const auto syncs = sent(b(), kSyncPath);
        QVERIFY(!syncs.empty() && syncs.front().seq > grants.front().seq);
        QVERIFY(holder().state().selectedDevices.isEmpty());
        QCOMPARE(holder().state().deviceTreeType, DeviceTreeType::authorize);
        QCOMPARE(shownOf(b(), u"loading"_s).value(0), u"正在授权设备..."_s);
        // The success dialog closes alone; the form keeps its values.
        click(success->confirmButton());
        QTRY_VERIFY(test_support::visible<DeviceAuthSuccessDialog>(*b().window).isEmpty());
        QVERIFY(f->isVisible());
        QCOMPARE(f->accountField()->text(), kPartnerMobile);
        QCOMPARE(f->codeField()->text(), kDemoCode);
    }

    // A refused grant shows the service's words and keeps the fields and the picks; nothing is reloaded.
    void refusalKeepsEverything() {
        QSet<QString> picked;
        DeviceAuthCreate* f = filledForm(&picked);
        typeInto(f->codeField(), u"135790"_s);
        click(f->agreementBar()->button());
        QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{u"安全码错误"_s});
        QTRY_VERIFY(!b().loadingShown());
        QCOMPARE(sent(b(), kGrantPath).size(), 1u);
        QVERIFY(sent(b(), kSyncPath).empty());
        QCOMPARE(holder().state().selectedDeviceIds(), picked);
        QCOMPARE(f->accountField()->text(), kPartnerMobile);
        QVERIFY(test_support::visible<DeviceAuthSuccessDialog>(*b().window).isEmpty());
    }

    // Without the agreement or without picks the user is told so and nothing is sent.
    void noticesInsteadOfARequest_data() {
        QTest::addColumn<bool>("agree");
        QTest::addColumn<bool>("dropPicks");
        QTest::addColumn<QString>("notice");
        QTest::newRow("agreement not ticked")
            << false << false << u"请先阅读并同意《Tellura云手机授权协议》"_s;
        QTest::newRow("no phones picked") << true << true << u"请选择授权设备"_s;
    }
    void noticesInsteadOfARequest() {
        QFETCH(bool, agree);
        QFETCH(bool, dropPicks);
        QFETCH(QString, notice);
        QSet<QString> picked;
        DeviceAuthCreate* f = filledForm(&picked, agree);
        if (dropPicks) {
            for (const QString& id : picked) clickPhone(f->picker(), id);
            QTRY_VERIFY(holder().state().selectedDevices.isEmpty());
        }
        click(f->agreementBar()->button());
        QTRY_COMPARE(shownOf(b(), u"notice"_s), QStringList{notice});
        QVERIFY(sent(b(), kGrantPath).empty());
    }

    // On the "huaweiyun" line the rights are hidden and the last choice still goes out.
    void rightsFollowTheLine() {
        runTask(b().devices().syncDevicesData());
        const QSet<QString> phones =
            pickablePhones(b(), DeviceTreeType::authorize, 1, SupplierLine::huaweiyun);
        DeviceAuthCreate* f = form(open(0));
        QTRY_COMPARE(f->daysField()->text(), u"1"_s);
        QVERIFY(f->rightsSection()->isVisible());
        click(f->viewBox());
        runTask(holder().preselectCheckableDevices(phones, SupplierLine::huaweiyun));
        QTRY_COMPARE(holder().state().supplierCode, SupplierLine::huaweiyun);
        QTRY_VERIFY(!f->rightsSection()->isVisible());
        typeInto(f->accountField(), kPartnerMobile);
        typeInto(f->codeField(), kDemoCode);
        click(f->agreementBar()->box());
        b().server.recorder().clear();
        click(f->agreementBar()->button());
        QTRY_VERIFY(!test_support::visible<DeviceAuthSuccessDialog>(*b().window).isEmpty());
        QVERIFY(QString::fromStdString(sent(b(), kGrantPath).front().rawQuery)
                    .contains(u"isAuthorizedOperate=0"_s));
    }

    // Taps on the tabs within 300 ms act once, as the last; the records come from one source that every
    // later change of tab reloads; the shown tab ignores taps.
    void tabTapsActOnce() {
        DeviceAuth* dialog = open(0);
        b().server.recorder().clear();
        click(dialog->tab(1));
        click(dialog->tab(2));
        QTRY_COMPARE(dialog->activePage(), 2);
        QTRY_COMPARE(sent(b(), kRecordsPath).size(), 1u);
        QCOMPARE(sent(b(), kRecordsPath).front().rawQuery.find("status=-1") != std::string::npos, true);
        DevicesAuthRecordsDataSource* source = dialog->dataSource();
        QVERIFY(source);
        QVERIFY(qobject_cast<DevicesAuthRecords*>(dialog->page()));
        QVERIFY(dialog->tab(2)->isSelected() && !dialog->tab(0)->isSelected());

        click(dialog->tab(1));
        QTRY_COMPARE(dialog->activePage(), 1);
        QTRY_COMPARE(sent(b(), kRecordsPath).size(), 2u);
        QCOMPARE(dialog->dataSource(), source);
        QVERIFY(sent(b(), kRecordsPath).back().rawQuery.find("status=1") != std::string::npos);
        click(dialog->tab(1));
        QVERIFY(Debouncer::instance().isPending(u"DeviceAuthChangePage"_s));
        QTRY_VERIFY(!Debouncer::instance().isPending(u"DeviceAuthChangePage"_s));
        QCOMPARE(sent(b(), kRecordsPath).size(), 2u);
    }

    // Opened on the records, the form puts the picker into the grant mode when it is first shown; picks
    // survive a trip to the records and back; the close icon unsets the picker.
    void formOnALaterTab() {
        runTask(b().devices().syncDevicesData());
        holder().init(DeviceTreeType::transfer);
        DeviceAuth* dialog = open(1);
        QCOMPARE(holder().state().deviceTreeType, DeviceTreeType::transfer);
        click(dialog->tab(0));
        QTRY_COMPARE(dialog->activePage(), 0);
        QCOMPARE(holder().state().deviceTreeType, DeviceTreeType::authorize);
        DeviceAuthCreate* f = form(dialog);
        QTRY_VERIFY(f->picker()->isLoaded());
        const QSet<QString> phones = pickablePhones(b(), DeviceTreeType::authorize, 1);
        clickPhone(f->picker(), *phones.begin());
        QTRY_COMPARE(holder().state().selectedDeviceIds(), phones);
        click(dialog->tab(1));
        QTRY_COMPARE(dialog->activePage(), 1);
        click(dialog->tab(0));
        QTRY_COMPARE(dialog->activePage(), 0);
        QCOMPARE(holder().state().selectedDeviceIds(), phones);
        click(dialog->closeButton());
        QTRY_VERIFY(test_support::visible<DeviceAuth>(*b().window).isEmpty());
        QCOMPARE(holder().state().deviceTreeType, DeviceTreeType::unset);
    }

    // Pictures of the filled form beside the picker and of the demo account's current grants in the dialog.
    void picturesOfTheDialog() {
        QSet<QString> picked;
        filledForm(&picked);
        QVERIFY(test_support::keepPicture(*b().window, u"grant_form.png"_s));
        DeviceAuth* dialog = shownDialog<DeviceAuth>(*b().window);
        click(dialog->tab(1));
        QTRY_COMPARE(dialog->activePage(), 1);
        auto* records = qobject_cast<DevicesAuthRecords*>(dialog->page());
        QVERIFY(records);
        QTRY_VERIFY(records->tableView()->model()->rowCount() > 0);
        QVERIFY(test_support::keepPicture(*b().window, u"grant_dialog_current.png"_s));
    }

    // The security code reaches no log line, also when the grant fails in the transport.
    void codeInNoLogLine() {
        QSet<QString> picked;
        DeviceAuthCreate* f = filledForm(&picked);
        b().server.script(kGrantPath, ScriptedAnswer::drop());
        click(f->agreementBar()->button());
        QTRY_VERIFY(!shownOf(b(), u"toast"_s).isEmpty());
        QFile log(TlrLogs::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY(text.contains(u"Api Exception"_s));
        QVERIFY(!text.contains(kDemoCode));
    }
};

QTEST_MAIN(GrantDialogTest)
#include "grant_dialog_test.moc"
