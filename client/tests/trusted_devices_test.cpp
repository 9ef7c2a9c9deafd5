/*
 * Drives the trusted-devices page HostsManagement against the scripted server held by
 * test_client::Dialogs. The tests check row order, the current-device badge and remove links, how
 * selection drives history requests, and removal through a confirmation dialog. They also cover
 * the free helpers that turn client types, times and device names into text. Each page test opens
 * the page through openPage, which waits for the first history answer, so assertions start only
 * once the list and the first device's history have both arrived. init signs in and fixes the
 * device id to kThisPc; cleanup clears it again.
 */
#include "screen/user/hosts_management.h"
#include "support/screenshot.h"
#include "support/test_client_dialogs.h"

#include "commons/widgets/lumo_text_button.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using standin::ScriptedAnswer;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// The demo account's PC, which the service lists third.
const QString kThisPc = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;

// A row as the user sees it: its name, whether it carries the current-device badge, and whether it
// offers a remove link. The defaulted == lets QCOMPARE compare whole lists of rows.
struct RowLook {
    QString name;
    bool badge;
    bool remove;
    bool operator==(const RowLook&) const = default;
};

// Reads the rows in display order, so comparing the result with a list also checks the order.
QList<RowLook> looks(const HostsManagement& page) {
    QList<RowLook> shown;
    for (HostRow* row : page.rows())
        shown << RowLook{row->name(), row->badge() != nullptr, row->removeLink() != nullptr};
    return shown;
}

}  // namespace

namespace QTest {
// Makes a failing QCOMPARE on RowLook print name, badge and remove markers. QTest frees the
// returned buffer with delete[], which is why it is copied with qstrdup.
template <>
char* toString(const RowLook& look) {
    return qstrdup(qPrintable(u"%1%2%3"_s.arg(look.name, look.badge ? u" [当前设备]"_s : QString(),
                                              look.remove ? u" [移除]"_s : QString())));
}
}  // namespace QTest

// The page of devices the account is signed in on.
class TrustedDevicesTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;

    // The page once its list and the first device's history have arrived.
    HostsManagement* openPage() {
        auto* page = new HostsManagement(*h_.container, h_.host.get());
        // The spy is created before show() so that a history answer arriving during or right after
        // showing is not missed.
        QSignalSpy history(page, &HostsManagement::historyAnswered);
        page->resize(1000, 640);
        page->show();
        // QVERIFY returns from the enclosing function on failure, which only compiles in a void
        // function, so it runs inside a lambda; on failure the test is marked failed but page is
        // still returned.
        [&] { QVERIFY(history.wait()); }();
        return page;
    }

  private Q_SLOTS:
    // startOnce runs once for the whole case, while init and cleanup wrap every test function.
    void initTestCase() { h_.startOnce(); }
    void init() {
        h_.reset();
        h_.signIn();
        // With this id, the service's third entry, DESKTOP-DEMO, is the device the page treats as
        // the current one.
        Global::Testing::setDeviceId(kThisPc);
    }
    void cleanup() {
        h_.tearDown();
        // Clears the id so no later run inherits the id set here or by a data row.
        Global::Testing::setDeviceId(QString());
    }

    void thisPcFirstAndOnlyItLabelled_data() {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QList<RowLook>>("expected");
        QTest::addColumn<QString>("detail");
        // With the current PC known, it moves to the top, carries the badge and has no remove
        // link; the other rows keep the service's order. In the second row no entry matches, so
        // all four stay in service order and all can be removed.
        QTest::newRow("this PC listed third") << kThisPc
                                              << QList<RowLook>{{u"DESKTOP-DEMO"_s, true, false},
                                                                {u"Redmi K60"_s, false, true},
                                                                {u"小王的iPhone"_s, false, true},
                                                                {u"未知设备"_s, false, true}}
                                              << u"DESKTOP-DEMO 当前设备"_s;
        // Another device is never passed off as this one, not even the first.
        QTest::newRow("this PC not listed") << u"some-other-pc"_s
                                            << QList<RowLook>{{u"Redmi K60"_s, false, true},
                                                              {u"小王的iPhone"_s, false, true},
                                                              {u"DESKTOP-DEMO"_s, false, true},
                                                              {u"未知设备"_s, false, true}}
                                            << u"Redmi K60"_s;
    }
    void thisPcFirstAndOnlyItLabelled() {
        QFETCH(QString, deviceId);
        QFETCH(QList<RowLook>, expected);
        QFETCH(QString, detail);
        Global::Testing::setDeviceId(deviceId);
        HostsManagement* page = openPage();
        QCOMPARE(looks(*page), expected);
        // The first shown row is selected in both cases, and the detail name includes the badge
        // text only when that row is the current PC.
        QCOMPARE(page->selectedIndex(), 0);
        QVERIFY(page->rows().front()->isSelected());
        QCOMPARE(page->shownDetailName(), detail);
        // The history shown is the first entry's.
        const auto history = h_.requests("/api/user/login/device/detail/page");
        // Exactly one history request is sent, and its uldId is the first shown row's id; in the
        // first case that is the moved PC, not the service's first entry.
        QCOMPARE(history.size(), std::size_t(1));
        QCOMPARE(history.front().param("uldId").value_or(""),
                 page->devices().front().at("id").get<std::string>());
        QVERIFY(!page->shownHistory().isEmpty());
        QCoreApplication::processEvents();
        // Only the labelled layout is saved as a screenshot.
        if (deviceId == kThisPc) page->grab().save(test_support::screenshotPath(u"trusted_devices.png"_s));
    }

    void clientTypeLabels_data() {
        QTest::addColumn<QString>("clientType");
        QTest::addColumn<QString>("label");
        // Only the JSON numbers 1 to 5 have labels. The numbers 0 and 6, null, and the JSON string
        // "5" all fall back to the unknown label.
        QTest::newRow("1") << u"1"_s << u"iOS客户端"_s;
        QTest::newRow("2") << u"2"_s << u"Android客户端"_s;
        QTest::newRow("3") << u"3"_s << u"小程序客户端"_s;
        QTest::newRow("4") << u"4"_s << u"H5版客户端"_s;
        QTest::newRow("5") << u"5"_s << u"PC客户端"_s;
        QTest::newRow("0") << u"0"_s << u"未知客户端"_s;
        QTest::newRow("6") << u"6"_s << u"未知客户端"_s;
        QTest::newRow("none") << u"null"_s << u"未知客户端"_s;
        QTest::newRow("text") << u"\"5\""_s << u"未知客户端"_s;
    }
    void clientTypeLabels() {
        QFETCH(QString, clientType);
        QFETCH(QString, label);
        // Each value is parsed as JSON, so the "text" row reaches clientTypeLabel as a JSON
        // string, not a number.
        QCOMPARE(hosts_management::clientTypeLabel(Json::parse(clientType.toStdString())), label);
    }

    void timeTexts_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("shown");
        // Mode 1 gives relative ages against now (2024-05-28 12:00). 05-25 12:00 is 3 days
        // earlier, and 2022-05-01 is 2 full years earlier. The ISO value with a Z suffix at 11:45
        // is expected to read as 15 minutes earlier.
        QTest::newRow("entry, days") << 1 << u"2024-05-25 12:00:00"_s << u"3天前"_s;
        QTest::newRow("entry, minutes, ISO") << 1 << u"2024-05-28T11:45:00.000Z"_s << u"15分钟前"_s;
        QTest::newRow("entry, years") << 1 << u"2022-05-01 12:00:00"_s << u"2年前"_s;
        // In mode 2, 30 seconds before now reads as just now. A time in the same year drops the
        // year and the seconds; a time in another year keeps the year but still drops the seconds.
        QTest::newRow("history, minutes") << 2 << u"2024-05-28 11:59:30"_s << u"刚刚"_s;
        QTest::newRow("history, this year") << 2 << u"2024-05-20 09:13:40"_s << u"05-20 09:13"_s;
        QTest::newRow("history, another year") << 2 << u"2023-11-02 10:21:36"_s << u"2023-11-02 10:21"_s;
        // Text that does not parse as a time is shown unchanged.
        QTest::newRow("unreadable") << 1 << u"昨天"_s << u"昨天"_s;
    }
    void timeTexts() {
        QFETCH(int, mode);
        QFETCH(QString, time);
        QFETCH(QString, shown);
        // A fixed now keeps every expected text independent of the real clock.
        const QDateTime now(QDate(2024, 5, 28), QTime(12, 0, 0));
        QCOMPARE(hosts_management::timeText(mode, time, now), shown);
    }

    void deviceNames_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("name");
        // A missing or empty deviceName both fall back to the unknown-device name. The test
        // expects the encoded value to be shown as the decoded name the row title states, while a
        // plain name is shown as given.
        QTest::newRow("absent") << u"{}"_s << u"未知设备"_s;
        QTest::newRow("empty") << u"{\"deviceName\":\"\"}"_s << u"未知设备"_s;
        QTest::newRow("Base64 of UTF-8")
            << u"{\"deviceName\":\"5bCP546L55qEaVBob25l\"}"_s << u"小王的iPhone"_s;
        QTest::newRow("plain") << u"{\"deviceName\":\"Redmi K60\"}"_s << u"Redmi K60"_s;
    }
    void deviceNames() {
        QFETCH(QString, device);
        QFETCH(QString, name);
        QCOMPARE(hosts_management::displayName(Json::parse(device.toStdString())), name);
    }

    // Another selection empties the history at once; an answer for a device no longer selected is dropped.
    void selectionChangeDropsStaleHistory() {
        HostsManagement* page = openPage();
        QSignalSpy answered(page, &HostsManagement::historyAnswered);
        // Delaying each history answer by 400 ms lets both clicks land before either answer
        // arrives.
        h_.server.script("/api/user/login/device/detail/page",
                         ScriptedAnswer::delayed(std::chrono::milliseconds(400)));
        QTest::mouseClick(page->rows()[1], Qt::LeftButton);
        QCOMPARE(page->selectedIndex(), 1);
        // The history empties at the click itself, before any answer for the new row has come.
        QVERIFY(page->shownHistory().isEmpty());
        QTest::mouseClick(page->rows()[2], Qt::LeftButton);
        // Both delayed answers arrive. The page stays on row 2 and shows three entries for that
        // device, so the answer for row 1 was dropped and not shown.
        QTRY_COMPARE(answered.size(), 2);
        QCOMPARE(page->selectedIndex(), 2);
        QCOMPARE(page->rows()[2]->name(), u"小王的iPhone"_s);
        const auto history = page->shownHistory();
        QCOMPARE(history.size(), 3);
        QCOMPARE(history[1].second, u"浙江省杭州市"_s);
        // A tap on the selected row asks nothing.
        const auto asked = h_.requests("/api/user/login/device/detail/page").size();
        // Clicking the row that is already selected must not send another history request.
        QTest::mouseClick(page->rows()[2], Qt::LeftButton);
        QCOMPARE(h_.requests("/api/user/login/device/detail/page").size(), asked);
    }

    void removalSignsTheDeviceOutAndReloads() {
        HostsManagement* page = openPage();
        const std::string removedId = "32";  // the second row's entry
        // clickWhereShown is checked to succeed, so the link must be on screen when it is clicked.
        QVERIFY(test_support::clickWhereShown(page->rows()[1]->removeLink()));
        RemoveTrustHostConfirmationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = h_.shown<RemoveTrustHostConfirmationDialog>()));
        // Only the confirmation opens: the row is not selected and its history not asked for.
        QCOMPARE(page->selectedIndex(), 0);
        // The single request is the one openPage waited for; clicking the remove link did not ask
        // for more.
        QCOMPARE(h_.requests("/api/user/login/device/detail/page").size(), 1u);
        QCOMPARE(dialog->shownTitle(), u"确认移除设备"_s);
        QVERIFY(!dialog->closeButton());
        QTest::mouseClick(dialog->findChild<LumoTextButton*>(u"confirmRemoval"_s), Qt::LeftButton);
        QTRY_VERIFY(!h_.shown<RemoveTrustHostConfirmationDialog>());
        QTRY_VERIFY(h_.toasts().contains(u"移除设备成功"_s));
        // The removal body carries the row's id as a JSON string.
        QCOMPARE(h_.server.recorder().last("/api//user/login/device/remove")->body, "{\"id\":\"32\"}");
        // The list comes again without the device, the first entry selected with its history.
        QTRY_COMPARE(looks(*page), (QList<RowLook>{{u"DESKTOP-DEMO"_s, true, false},
                                                   {u"小王的iPhone"_s, false, true},
                                                   {u"未知设备"_s, false, true}}));
        // After the reload the first row is selected again, and its history of two entries is
        // shown.
        QCOMPARE(page->selectedIndex(), 0);
        QTRY_COMPARE(page->shownHistory().size(), 2);
        // No history request at any point named the removed device.
        for (const auto& asked : h_.requests("/api/user/login/device/detail/page"))
            QVERIFY(asked.param("uldId") != removedId);
    }

    void cancelledOrRefusedRemovalKeepsTheList() {
        HostsManagement* page = openPage();
        const auto before = looks(*page);
        QVERIFY(test_support::clickWhereShown(page->rows()[3]->removeLink()));
        RemoveTrustHostConfirmationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = h_.shown<RemoveTrustHostConfirmationDialog>()));
        const auto buttons = dialog->findChildren<LumoTextButton*>();
        // The cancel button is found by its text; the test dereferences the result without
        // checking it against end.
        auto cancel =
            std::find_if(buttons.begin(), buttons.end(), [](auto* b) { return b->text() == u"取消"_s; });
        QTest::mouseClick(*cancel, Qt::LeftButton);
        QTRY_VERIFY(!h_.shown<RemoveTrustHostConfirmationDialog>());
        QVERIFY(h_.requests("/api//user/login/device/remove").empty());

        // The next removal answers with code 500 and a message. The page shows that message as the
        // only toast, and it neither reloads the list nor changes the rows.
        h_.server.script("/api//user/login/device/remove", ScriptedAnswer::envelope(500, "设备不存在"));
        const auto listed = h_.requests("/api/user/login/device/page").size();
        // The removal is called directly, without the dialog; runTask waits for it to finish.
        runTask(page->_removeTrustedDevice(u"34"_s));
        QCOMPARE(h_.toasts(), QStringList{u"设备不存在"_s});
        QCOMPARE(h_.requests("/api/user/login/device/page").size(), listed);
        QCOMPARE(looks(*page), before);
    }

    // An answer with no devices leaves the page as it was.
    void emptyListAnswerChangesNothing() {
        HostsManagement* page = openPage();
        const auto before = looks(*page);
        // The answer reports code 200 but with a total of zero and an empty data array.
        h_.server.script("/api/user/login/device/page",
                         ScriptedAnswer::json(
                             standin::Json{{"code", 200}, {"total", 0}, {"data", standin::Json::array()}}));
        runTask(page->_getUserClientList());
        QCOMPARE(looks(*page), before);
        QVERIFY(h_.toasts().isEmpty());
    }

    // A listed entry that is no record is shown as an unknown device, selected with its details.
    void entryThatIsNoRecord_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("number") << u"7"_s;
        QTest::newRow("text") << u"\"DESKTOP-DEMO\""_s;
        QTest::newRow("null") << u"null"_s;
        QTest::newRow("list") << u"[]"_s;
    }
    void entryThatIsNoRecord() {
        QFETCH(QString, entry);
        HostsManagement* page = openPage();
        // The list answer holds one entry that is not an object. The page shows it as a removable
        // unknown device, without the badge and without any toast.
        h_.server.script("/api/user/login/device/page",
                         ScriptedAnswer::json(standin::Json{
                             {"code", 200},
                             {"total", 1},
                             {"data", standin::Json::array({standin::Json::parse(entry.toStdString())})}}));
        // The spy waits for the history answer that follows when this lone entry becomes selected.
        QSignalSpy history(page, &HostsManagement::historyAnswered);
        runTask(page->_getUserClientList());
        QCOMPARE(looks(*page), (QList<RowLook>{{u"未知设备"_s, false, true}}));
        QCOMPARE(page->shownDetailName(), u"未知设备"_s);
        QCOMPARE(h_.toasts(), QStringList());
        QVERIFY(history.wait());
    }
};

// QTEST_MAIN builds the application and runs the private slots in order. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TrustedDevicesTest)
#include "trusted_devices_test.moc"
