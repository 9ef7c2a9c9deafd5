/*
 * Tests the timed-restart dialog's settings page: its field caps and defaults, the checks made
 * before sending, the create request and its aftermath, failures, and the toolbar entries that
 * open the dialog. The typed values go into the container's DeviceRestartValues (read here as
 * Kept), and the picked phones and the picker's mode live in DeviceTreeNotifier, so tests check
 * both the fields and those shared objects. openSettings waits until the fields show their
 * starting texts and the picker has loaded its phones, then clears recorded requests and messages
 * so that later counts cover only the test's own actions.
 */
#include "commons/widgets/lumo_text_button.h"
#include "screen/commons/tab_buttons.h"
#include "screen/device/device_menu_openers.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/timed_restarts/device_restart_clocking.h"
#include "screen/timed_restarts/device_restart_clocking_config.h"
#include "screen/timed_restarts/device_restart_clocking_list.h"
#include "screen/user/agreement_dialogs.h"
#include "support/picker_dialog_harness.h"
#include "support/screenshot.h"

#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::clickWhereShown;
using namespace picker_dialog_harness;
using namespace Qt::StringLiterals;

// Lets QFETCH carry scripted server answers in the data-driven tests.
Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {

const std::string kCreatePath = "/api/userProduct/custom/restart";
const std::string kSyncPath = "/api/userProduct/rewShiftList";

// A snapshot of the kept values with cycles first, unlike the fields' order; the defaulted == lets
// QCOMPARE compare two snapshots.
struct Kept {
    qint64 cycles, hours, minutes, seconds;
    bool operator==(const Kept&) const = default;
};

}  // namespace

namespace QTest {
// Gives QCOMPARE a readable failure text such as "4 cycles 1:2:3"; qstrdup is needed because QTest
// frees the returned string with delete[].
template <>
char* toString(const Kept& k) {
    const QByteArray text = QByteArray::number(k.cycles) + " cycles " + QByteArray::number(k.hours) + ":" +
                            QByteArray::number(k.minutes) + ":" + QByteArray::number(k.seconds);
    return qstrdup(text.constData());
}
}  // namespace QTest

// The timed-restart dialog and its settings page against the service stand-in.
class TimedRestartSettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;

    DeviceState& b() { return *bench_; }
    DeviceTreeNotifier& picks() { return b().container->get<DeviceTreeNotifier>(); }
    Kept kept() {
        const DeviceRestartValues& v = b().container->get<DeviceRestartValues>();
        return {v.cycles, v.hours, v.minutes, v.seconds};
    }

    // page 0 is the settings page and 1 the list.
    DeviceRestart* open(int page) {
        HiDefend::spawn(DeviceRestart::show(*b().container, page));
        return shownDialog<DeviceRestart>(*b().window);
    }
    // Null when the dialog shows the list page.
    static DeviceRestartClockingConfig* settings(DeviceRestart* dialog) {
        return qobject_cast<DeviceRestartClockingConfig*>(dialog->page());
    }
    // Once the fields have taken their starting texts, which they do after the page's first frame.
    static void settle(DeviceRestartClockingConfig* page) {
        QVERIFY(page);
        // The minutes field showing "3" marks the moment the starting texts (0 / 3 / 0 / empty)
        // are in place.
        QTRY_COMPARE(page->minutesField()->text(), u"3"_s);
        QCoreApplication::processEvents();
    }
    // The settings page once its fields show their starting texts and the picker its phones.
    DeviceRestartClockingConfig* openSettings() {
        DeviceRestartClockingConfig* page = settings(open(0));
        // The void lambda lets the QVERIFY-style macros return on failure while openSettings still
        // returns the page.
        [&] {
            settle(page);
            QTRY_VERIFY(page->picker()->isLoaded());
        }();
        // Forgets the opening sync and messages so that later request counts start at zero.
        b().server.recorder().clear();
        b().shown.clear();
        return page;
    }
    static QStringList texts(DeviceRestartClockingConfig* page) {
        return {page->hoursField()->text(), page->minutesField()->text(), page->secondsField()->text(),
                page->cyclesField()->text()};
    }
    // Fills in the order hours, minutes, seconds, cycles, so {1, 2, 3, 4} becomes Kept{4, 1, 2,
    // 3}.
    static void fill(DeviceRestartClockingConfig* page, const QStringList& values) {
        typeInto(page->hoursField(), values[0]);
        typeInto(page->minutesField(), values[1]);
        typeInto(page->secondsField(), values[2]);
        typeInto(page->cyclesField(), values[3]);
    }
    QStringList pick(DeviceRestartClockingConfig* page, int count) {
        // Takes count phones that can be picked in schedule mode and clicks each one in the
        // picker.
        QStringList ids = pickablePhones(b(), DeviceTreeType::schedule, count).values();
        for (const QString& id : ids) clickPhone(page->picker(), id);
        [&] { QTRY_COMPARE(picks().state().selectedDevices.size(), qsizetype(count)); }();
        // Returns the notifier's id list, in the notifier's order, which is the order the create
        // body uses.
        return picks().state().selectedDeviceIdList();
    }

  private slots:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void init() {
        b().setUp();
        b().window->resize(1300, 800);
    }
    void cleanup() { b().tearDown(); }
    void cleanupTestCase() { bench_.reset(); }

    // The checks in their order: cycles first, then the 3-minute floor (only without hours), then the picks.
    void checksBeforeSending_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("refusal");
        // 2:59 with no hours is below the 3-minute floor even with a phone picked.
        QTest::newRow("2 min 59 s") << QStringList{u"0"_s, u"2"_s, u"59"_s, u"5"_s} << true
                                    << u"重启时间间隔不能小于3分钟"_s;
        // Empty cycles are refused before both the short interval and the missing phone.
        QTest::newRow("empty cycles before a short interval")
            << QStringList{u"0"_s, u"2"_s, u"0"_s, u""_s} << false << u"重启次数需大于0"_s;
        QTest::newRow("no phone") << QStringList{u"0"_s, u"3"_s, u"0"_s, u"5"_s} << false
                                  << u"请选择要重启的云机"_s;
        QTest::newRow("3 min") << QStringList{u"0"_s, u"3"_s, u"0"_s, u"5"_s} << true << QString();
        // With 1 hour set, the empty minutes do not trigger the 3-minute floor.
        QTest::newRow("1 h, no minutes") << QStringList{u"1"_s, u""_s, u"0"_s, u"1"_s} << true << QString();
    }
    void checksBeforeSending() {
        QFETCH(QStringList, values);
        QFETCH(bool, picked);
        QFETCH(QString, refusal);
        DeviceRestartClockingConfig* page = openSettings();
        if (picked) pick(page, 1);
        fill(page, values);
        QVERIFY(clickWhereShown(page->confirmButton()));
        if (!refusal.isEmpty()) {
            QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{refusal});
            QCOMPARE(sent(b(), kCreatePath).size(), 0u);
            // A refusal keeps the picks as they were.
            QCOMPARE(picks().state().selectedDevices.size(), qsizetype(picked ? 1 : 0));
            return;
        }
        QTRY_VERIFY(test_support::visible<SuccessConfirmationDialog>(*b().window).value(0));
        QCOMPARE(sent(b(), kCreatePath).size(), 1u);
        // A create that passes the checks shows the success dialog and no toast.
        QCOMPARE(shownOf(b(), u"toast"_s), QStringList());
    }

    // The body in its key order; afterwards the phones are reloaded (now marked), the picker is empty and
    // in its mode, the values stay, and once the success dialog is closed a new try has no phone.
    void creationSendsItsBody() {
        DeviceRestartClockingConfig* page = openSettings();
        const QStringList ids = pick(page, 2);
        fill(page, {u"1"_s, u"2"_s, u"3"_s, u"4"_s});
        QCOMPARE(kept(), (Kept{4, 1, 2, 3}));
        QVERIFY(clickWhereShown(page->confirmButton()));
        SuccessConfirmationDialog* done = nullptr;
        QTRY_VERIFY((done = test_support::visible<SuccessConfirmationDialog>(*b().window).value(0)));
        QTRY_VERIFY(!b().loadingShown());
        QCOMPARE(QString::fromStdString(sent(b(), kCreatePath).front().body),
                 uR"({"userProductIds":["%1","%2"],"hour":1,"minute":2,"second":3,"circulateNum":4})"_s.arg(
                     ids[0], ids[1]));
        QCOMPARE(shownOf(b(), u"loading"_s).value(0), u"设置定时重启中..."_s);
        QCOMPARE(sent(b(), kSyncPath).size(), 1u);
        // After the sync, the picked phone is cached as marked (isMacro 1).
        QCOMPARE(b().cached(ids[0])->isMacro.value_or(0), 1);
        // The service writes the next restart with a "T", its milliseconds and its zone.
        const Json made = b().server.state().area("restarts").back();
        QVERIFY(QRegularExpression(uR"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.000[+-]\d\d:\d\d$)"_s)
                    .match(QString::fromStdString(made.at("restartDate").get<std::string>()))
                    .hasMatch());
        // After success the picker is emptied but stays in schedule mode, while the field texts
        // are kept.
        QVERIFY(picks().state().selectedDevices.isEmpty());
        QCOMPARE(picks().state().deviceTreeType, DeviceTreeType::schedule);
        QCOMPARE(texts(page), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));

        QVERIFY(clickWhereShown(done->confirmButton()));
        QTRY_VERIFY(test_support::visible<SuccessConfirmationDialog>(*b().window).isEmpty());
        // With the success dialog closed, a new confirm finds no picked phone and sends nothing
        // more.
        QVERIFY(clickWhereShown(page->confirmButton()));
        QTRY_COMPARE(shownOf(b(), u"toast"_s), QStringList{u"请选择要重启的云机"_s});
        QCOMPARE(sent(b(), kCreatePath).size(), 1u);
    }

    // A refusal or a lost connection: "设置定时重启失败" with the message after "：" (trimmed); the
    // values and the picks stay.
    void failedCreationKeepsEverything_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("toast");
        // The spaces around the message are trimmed before it follows "：".
        QTest::newRow("refused") << ScriptedAnswer::envelope(500, "  云机剩余时长不足 ")
                                 << u"设置定时重启失败：云机剩余时长不足"_s;
        QTest::newRow("refused without message")
            << ScriptedAnswer::envelope(500, "") << u"设置定时重启失败"_s;
        // A dropped connection gives the prefix with "：", whatever text follows it, so the check
        // uses startsWith.
        QTest::newRow("connection dropped") << ScriptedAnswer::drop() << u"设置定时重启失败："_s;
    }
    void failedCreationKeepsEverything() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, toast);
        DeviceRestartClockingConfig* page = openSettings();
        const QStringList ids = pick(page, 1);
        fill(page, {u"2"_s, u"0"_s, u"0"_s, u"9"_s});
        b().server.script(kCreatePath, answer);
        QVERIFY(clickWhereShown(page->confirmButton()));
        QTRY_COMPARE(shownOf(b(), u"toast"_s).size(), 1);
        QVERIFY(shownOf(b(), u"toast"_s).front().startsWith(toast));
        QTRY_VERIFY(!b().loadingShown());
        QCOMPARE(picks().state().selectedDeviceIdList(), ids);
        // fill {2, 0, 0, 9} is kept as 9 cycles at 2:0:0.
        QCOMPARE(kept(), (Kept{9, 2, 0, 0}));
        QVERIFY(test_support::visible<SuccessConfirmationDialog>(*b().window).isEmpty());
    }

    // Opened on the list, the picker is still put into its mode and reloaded; the settings tab then starts
    // at 0 / 3 / 0 / empty and sets the kept values to match, and so does every later showing of it.
    void settingsPageStartsAfresh() {
        DeviceRestartValues& values = b().container->get<DeviceRestartValues>();
        // Sets kept values that are not the defaults, so the test can show that the settings tab
        // overwrites them.
        values.cycles = 7;
        values.hours = 5;
        DeviceRestart* dialog = open(1);
        QVERIFY(qobject_cast<DeviceRestartClockingList*>(dialog->page()));
        QVERIFY(dialog->tab(1)->isSelected());
        QTRY_VERIFY(!b().loadingShown());
        // Even when the dialog opens on the list, the picker is put into schedule mode and the
        // phones are synced once.
        QCOMPARE(picks().state().deviceTreeType, DeviceTreeType::schedule);
        QCOMPARE(sent(b(), kSyncPath).size(), 1u);
        QVERIFY(clickWhereShown(dialog->tab(0)));
        DeviceRestartClockingConfig* page = settings(dialog);
        settle(page);
        QCOMPARE(texts(page), (QStringList{u"0"_s, u"3"_s, u"0"_s, QString()}));
        // The empty cycles field is kept as 0 cycles.
        QCOMPARE(kept(), (Kept{0, 0, 3, 0}));
        fill(page, {u"4"_s, u"5"_s, u"6"_s, u"7"_s});
        QVERIFY(clickWhereShown(dialog->tab(1)));
        // The list's fetch holds the loading overlay over the dialog until it has answered.
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(clickWhereShown(dialog->tab(0)));
        // Reads the dialog's current page again instead of reusing the pointer from before the tab
        // switches.
        page = settings(dialog);
        settle(page);
        QCOMPARE(texts(page), (QStringList{u"0"_s, u"3"_s, u"0"_s, QString()}));
        QCOMPARE(kept(), (Kept{0, 0, 3, 0}));
    }

    // The close icon puts the kept values back to their starting values and the picker to unset.
    void closeIconResets() {
        // Opens the page without waiting for the picker, because only the values and the picker
        // mode matter here.
        DeviceRestart* dialog = open(0);
        DeviceRestartClockingConfig* page = settings(dialog);
        settle(page);
        fill(page, {u"4"_s, u"5"_s, u"6"_s, u"7"_s});
        QCOMPARE(kept(), (Kept{7, 4, 5, 6}));
        QVERIFY(clickWhereShown(dialog->closeButton()));
        QTRY_VERIFY(test_support::visible<DeviceRestart>(*b().window).isEmpty());
        // Closing puts the kept values back to 0 cycles at 0:3:0.
        QCOMPARE(kept(), (Kept{0, 0, 3, 0}));
        QCOMPARE(picks().state().deviceTreeType, DeviceTreeType::unset);
    }

    // Typed values above a field's maximum become the maximum; a typed 0 stays 0.
    void fieldsCapTheirValues_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("shown");
        // Each field is capped at its maximum: 80 becomes 71 hours, 75 becomes 59 minutes, 61
        // becomes 59 seconds and 120 becomes 99 cycles.
        QTest::newRow("above the maxima") << QStringList{u"80"_s, u"75"_s, u"61"_s, u"120"_s}
                                          << QStringList{u"71"_s, u"59"_s, u"59"_s, u"99"_s};
        // "00" is shown as "0", and a typed 0 is not raised.
        QTest::newRow("zeros") << QStringList{u"0"_s, u"00"_s, u"0"_s, u"0"_s}
                               << QStringList{u"0"_s, u"0"_s, u"0"_s, u"0"_s};
    }
    void fieldsCapTheirValues() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, shown);
        DeviceRestartClockingConfig* page = openSettings();
        fill(page, typed);
        QCOMPARE(texts(page), shown);
        // The kept values match the capped texts, rearranged into Kept's cycles-first order.
        QCOMPARE(kept(), (Kept{shown[3].toLongLong(), shown[0].toLongLong(), shown[1].toLongLong(),
                               shown[2].toLongLong()}));
    }

    // The toolbar's two entries open the dialog on their page.
    void toolbarEntriesOpenTheirPage_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("定时重启") << 0;
        QTest::newRow("定时重启列表") << 1;
    }
    void toolbarEntriesOpenTheirPage() {
        QFETCH(int, page);
        // The registrations are held in plugged until the test ends.
        const std::vector<Registration> plugged = device_operations::plugDeviceMenus(*b().container);
        b().container->get<DeviceToolbarPlugs>().openTimedRestart(page);
        DeviceRestart* dialog = shownDialog<DeviceRestart>(*b().window);
        QCOMPARE(dialog->activePage(), page);
        QVERIFY(dialog->tab(page)->isSelected());
        // Only page 0 is the settings page.
        QCOMPARE(qobject_cast<DeviceRestartClockingConfig*>(dialog->page()) != nullptr, page == 0);
        QCOMPARE(dialog->options().title, u"定时重启管理"_s);
    }

    // A picture of the settings page beside the picker, with two phones picked.
    void pictureOfTheSettingsPage() {
        DeviceRestartClockingConfig* page = openSettings();
        pick(page, 2);
        fill(page, {u"1"_s, u"30"_s, u"0"_s, u"10"_s});
        // Saves a picture of the settings page with two phones picked and 1 h 30 min, 10 cycles
        // typed in.
        QVERIFY(test_support::keepPicture(*b().window, u"timed_restart_settings.png"_s));
    }
};

// Generates main(), which runs each private slot of the test class as a test.
QTEST_MAIN(TimedRestartSettingsTest)
#include "timed_restart_settings_test.moc"
