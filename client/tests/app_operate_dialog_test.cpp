/*
 * Drives DeviceAppOperateDialog against a scripted test server inside a DeviceState bench: loading
 * the package list with one retry, ticks and chips, the custom package, what one operation sends
 * and closing while a query is pending. The bench and a 20 ms query delay are made once for the
 * case, and each test brackets itself with setUp and tearDown. choosePhones syncs devices, takes
 * up to three unfrozen phones, previews them in reverse, chooses the first and third, then clears
 * the request recorder and shown messages so tests count only the dialog's own traffic. open
 * clears the notifier before opening and polls until the dialog is visible.
 */
#include "commons/network/request/utils/notice_module.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_app_control_notifier.h"
#include "provider/device_manager_notifier.h"
#include "screen/device_operation/app_control/device_app_operate_dialog.h"
#include "support/test_client_device_state.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::runTask;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const std::string kPackages = "/api/cloudDisk/packageTaskList";
const std::string kOperate = "/api/cloudDisk/operatingApplication";

// How the service answers one query of the package task.
enum class Listing { apps, emptyList, refused };

}  // namespace

Q_DECLARE_METATYPE(Listing)

// The app operation dialog against the service stand-in: the timed package queries, ticks, chips and the
// custom package, and what one operation sends.
class AppOperateDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Reset before the bench in cleanupTestCase, so the default timings return first.
    std::unique_ptr<ScopedTimings<AppOperateTimings>> timings_;
    // p1, p2, p3; p1 and p3 chosen, previewed in the order p3, p2, p1.
    QList<Device> p_;

    DeviceState& b() { return *bench_; }
    DeviceAppControlNotifier& apps() { return b().container->get<DeviceAppControlNotifier>(); }

    void choosePhones(bool withoutCloudIds = false) {
        runTask(b().devices().syncDevicesData());
        // Rebuilds p_ from scratch, skipping phones with freezeStatus 1, so it can be rerun after
        // a second sync.
        const auto pick = [&] {
            p_.clear();
            for (const Device& d : runTask(b().state().getDevicesInGroup(u"all"_s)))
                if (d.freezeStatus != 1 && p_.size() < 3) p_ << d;
        };
        pick();
        // Clears each picked phone's cloud id on the server, then syncs and picks again so p_
        // holds the updated devices.
        if (withoutCloudIds) {
            for (const Device& d : p_)
                b().changePhone(*d.id, [](Json& phone) { phone["cloudId"] = nullptr; });
            runTask(b().devices().syncDevicesData());
            pick();
        }
        // Previewed as p3, p2, p1; then only p1 and p3 are chosen, with an empty cloud id where
        // one is missing.
        runTask(b().devices().selectDevices({p_[2], p_[1], p_[0]}, true));
        b().container->get<DeviceManagerNotifier>().updateSelectedDevices(
            {*p_[0].id, *p_[2].id}, {p_[0].cloudId.value_or(QString()), p_[2].cloudId.value_or(QString())});
        b().server.recorder().clear();
        b().shown.clear();
    }

    void script(Listing listing) {
        if (listing == Listing::emptyList)
            b().server.script(kPackages, ScriptedAnswer::envelope(200, "ok", Json::array()));
        if (listing == Listing::refused)
            b().server.script(kPackages, ScriptedAnswer::envelope(500, " 任务未完成 "));
    }

    DeviceAppOperateDialog* open(const QString& operation = u"start"_s) {
        apps().initDeviceAppControl();
        DeviceAppOperateDialog::open(*b().container, operation, Json::array({"task-1"}));
        DeviceAppOperateDialog* dialog = nullptr;
        // QTRY_VERIFY returns on failure, which a function returning a pointer cannot do, so it
        // runs in a void lambda; dialog stays null on timeout.
        [&] {
            QTRY_VERIFY((dialog = test_support::visible<DeviceAppOperateDialog>(*b().window).value(0)));
        }();
        return dialog;
    }
    DeviceAppOperateDialog* shownDialog() {
        // Lets a pending close take effect before looking; value(0) is null when no dialog is
        // visible.
        QCoreApplication::processEvents();
        return test_support::visible<DeviceAppOperateDialog>(*b().window).value(0);
    }

    QStringList toasts() {
        QStringList out;
        for (const QString& s : b().shown)
            if (s.startsWith(u"toast "_s)) out << s.mid(6);
        return out;
    }

    void tick(DeviceAppOperateDialog* dialog, int row) {
        QTableWidgetItem* item = dialog->table()->item(row, 0);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    // Something sent after `path`'s answer is due, and answered later still: once it is back, the earlier
    // answer has been handled.
    void settle() {
        b().server.script("/api/cloudDisk/executeGainPackageName", ScriptedAnswer::delayed(1500ms));
        // Blocks for the 1500 ms answer, longer than the 1 s delay used in the close test, so any
        // late package answer is handled before checks run.
        runTask(device_module::getAppInstallListTaskId({u"settle"_s}));
    }

  private Q_SLOTS:
    void initTestCase() {
        bench_ = std::make_unique<DeviceState>();
        timings_ = std::make_unique<ScopedTimings<AppOperateTimings>>(AppOperateTimings{.queryDelayMs = 20});
    }
    void cleanupTestCase() {
        timings_.reset();
        bench_.reset();
    }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    void loadingWithOneRetry_data() {
        QTest::addColumn<Listing>("first");
        QTest::addColumn<Listing>("second");
        QTest::addColumn<int>("queries");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("told");
        // An empty list counts as a failure like a refusal: it is retried once, and two failures
        // end with the server's message and a hint to enter a package by hand.
        QTest::newRow("first lists") << Listing::apps << Listing::apps << 1 << 2 << QStringList{};
        QTest::newRow("empty list, then listed")
            << Listing::emptyList << Listing::apps << 2 << 2 << QStringList{};
        QTest::newRow("refused twice")
            << Listing::refused << Listing::refused << 2 << 0
            << QStringList{u"操作失败：任务未完成"_s, u"您可以选择手动填写包名来操作应用！"_s};
        QTest::newRow("empty twice") << Listing::emptyList << Listing::emptyList << 2 << 0
                                     << QStringList{u"操作失败：ok"_s,
                                                    u"您可以选择手动填写包名来操作应用！"_s};
    }
    void loadingWithOneRetry() {
        QFETCH(Listing, first);
        QFETCH(Listing, second);
        QFETCH(int, queries);
        QFETCH(int, rows);
        QFETCH(QStringList, told);
        choosePhones();
        script(first);
        auto* dialog = open();
        QVERIFY(dialog->progress()->isVisible());
        // The second script is set only after the first query arrives, so it answers just the
        // retry.
        QTRY_COMPARE(int(b().server.recorder().count(kPackages)), 1);
        script(second);
        QTRY_VERIFY(!dialog->isLoading());
        QTRY_COMPARE(toasts(), told);
        QCOMPARE(int(b().server.recorder().count(kPackages)), queries);
        QCOMPARE(dialog->table()->rowCount(), rows);
        QVERIFY(!dialog->progress()->isVisible());
        // Confirm stays disabled until an app is ticked or a custom package is added.
        QCOMPARE(dialog->confirmButton()->isEnabled(), false);
        if (rows > 0) QCOMPARE(dialog->table()->item(0, 1)->text(), u"直播助手"_s);
    }

    // Two apps ticked in reverse order and a custom package: chips and the request follow the ticking order,
    // the custom package last; the phones are the operable chosen ones by cloud id.
    void confirmSendsTickedPackagesThenCustom() {
        choosePhones();
        auto* dialog = open(u"restart"_s);
        QTRY_COMPARE(dialog->table()->rowCount(), 2);
        QVERIFY(!dialog->chipArea()->isVisible());
        // Row 1 is ticked before row 0, so chips and packages begin with row 1's app.
        tick(dialog, 1);
        tick(dialog, 0);

        QTest::mouseClick(dialog->addCustomButton(), Qt::LeftButton);
        DeviceAppControlAddCustomDialog* custom = nullptr;
        QTRY_VERIFY((custom = test_support::visible<DeviceAppControlAddCustomDialog>(*b().window).value(0)));
        QVERIFY(!custom->confirmButton()->isEnabled());
        QTest::keyClicks(custom->field()->editor(), u"com.example.live"_s);
        QVERIFY(custom->confirmButton()->isEnabled());
        QTest::mouseClick(custom->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(test_support::visible<DeviceAppControlAddCustomDialog>(*b().window).isEmpty());

        QCOMPARE(dialog->chipTexts(), (QStringList{u"小店"_s, u"直播助手"_s, u"com.example.live"_s}));
        QVERIFY(dialog->countLabel()->text().contains(u">2<"_s));
        QVERIFY(dialog->chipArea()->isVisible());
        QCoreApplication::processEvents();
        const QString folder = qEnvironmentVariable("TLR_DIALOG_SHOTS");
        // The screenshot is saved only when the folder variable is set.
        if (!folder.isEmpty()) QVERIFY(dialog->grab().save(folder + u"/app_operate_dialog.png"_s));

        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog());
        QTRY_COMPARE(toasts(), QStringList{u"重启应用执行完成"_s});
        QVERIFY(b().shown.contains(u"loading 正在执行应用重启..."_s));
        const auto sent = b().server.recorder().requests(kOperate);
        QCOMPARE(sent.size(), 1u);
        // Ticked packages in ticking order, then the custom one; the custom package equals row 0's
        // and is sent twice, not merged.
        QCOMPARE(sent.front().json->at("packageName"),
                 Json::array({"com.example.shop", "com.example.live", "com.example.live"}));
        QCOMPARE(sent.front().json->at("operateType"), Json("restart"));
        // The ids follow the preview order, p3 before p1, not the order in which the phones were
        // chosen.
        QCOMPARE(sent.front().json->at("cloudPhoneIds"),
                 Json::array({p_[2].cloudId->toStdString(), p_[0].cloudId->toStdString()}));
    }

    // A tick made while searching stays after the search is cleared; the custom chip alone enables the
    // button, and removing it disables it again.
    void ticksSurviveSearchAndChipsRemove() {
        choosePhones();
        auto* dialog = open();
        QTRY_COMPARE(dialog->table()->rowCount(), 2);
        // The uppercase search narrows the table to one row; ticking its row 0 ticks what is row 1
        // in the full list.
        QTest::keyClicks(dialog->searchField()->editor(), u"SHOP"_s);
        QTRY_COMPARE(dialog->table()->rowCount(), 1);
        tick(dialog, 0);
        dialog->searchField()->clear();
        QTRY_COMPARE(dialog->table()->rowCount(), 2);
        QCOMPARE(dialog->table()->item(1, 0)->checkState(), Qt::Checked);
        QCOMPARE(dialog->table()->item(0, 0)->checkState(), Qt::Unchecked);

        // Removing the app chip unticks its row and disables confirm again.
        QTest::mouseClick(dialog->chipRemovers().first(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->confirmButton()->isEnabled());
        QCOMPARE(dialog->table()->item(1, 0)->checkState(), Qt::Unchecked);
        // Set through the notifier directly; the custom chip alone enables confirm.
        apps().updateCustomPackageName(u"com.x"_s);
        QVERIFY(dialog->confirmButton()->isEnabled());
        QTest::mouseClick(dialog->chipRemovers().first(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->confirmButton()->isEnabled());
        QVERIFY(!dialog->chipArea()->isVisible());
    }

    // Phones without a cloud id cannot be addressed; with none left nothing is sent.
    void noCloudIdSendsNothing() {
        choosePhones(true);
        auto* dialog = open();
        // Set without waiting for the list, so only the phone check decides what happens.
        apps().updateCustomPackageName(u"com.x"_s);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The dialog stays open, nothing is sent and no loading message appears.
        QTRY_COMPARE(toasts(), QStringList{u"请选择需允许操作的云机"_s});
        QVERIFY(shownDialog());
        QCOMPARE(b().server.recorder().count(kOperate), 0u);
        QVERIFY(b().shown.filter(u"loading "_s).isEmpty());
    }

    // Closing the dialog drops its pending query, or the answer of a query already sent.
    void closedDialogDropsQueriesAndAnswers_data() {
        QTest::addColumn<bool>("sentFirst");
        QTest::newRow("before the query") << false;
        QTest::newRow("while the query runs") << true;
    }
    void closedDialogDropsQueriesAndAnswers() {
        QFETCH(bool, sentFirst);
        choosePhones();
        // The 1 s delay keeps the query in flight while the dialog closes.
        if (sentFirst) b().server.script(kPackages, ScriptedAnswer::delayed(1s));
        // Unless the query is to go out first, it waits longer than the test takes.
        ScopedTimings<AppOperateTimings> waiting(AppOperateTimings{.queryDelayMs = sentFirst ? 20 : 600000});
        auto* dialog = open();
        if (sentFirst) QTRY_COMPARE(int(b().server.recorder().count(kPackages)), 1);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog());
        // Makes sure any answer that was pending has been handled before the checks below.
        settle();
        QCoreApplication::processEvents();
        QCOMPARE(int(b().server.recorder().count(kPackages)), sentFirst ? 1 : 0);
        // A closed dialog stores no list and shows no toast.
        QVERIFY(apps().state().appControlData.isEmpty());
        QVERIFY(toasts().isEmpty());
    }
};

QTEST_MAIN(AppOperateDialogTest)
#include "app_operate_dialog_test.moc"
