/*
 * Tests the cloud-disk notifier's state. Selecting adds new ids in the given order and removes ids
 * while keeping order, and a change is published only when the selection changes. The tests also
 * cover filtering by file type, loading the file list and totals from the scripted server behind a
 * loading overlay, failure toasts, and clearing the selection from elsewhere. The Account and
 * executable directory last for the whole run. Each init resets the account and makes a new dialog
 * host and StateContainer, so every test gets new notifiers.
 */
#include "support/test_client.h"

#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/device_cloud_notifier.h"
#include "provider/home_page_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/cloud/cloud_disk_plugs.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"

#include <QSignalSpy>
#include <QTest>

using namespace test_client;
using namespace Qt::StringLiterals;

// Needed so Json can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Json)

namespace {

// Type defaults to 2.0. The name is the id plus ".bin", so only ids matter in the comparisons.
UserFileData file(const QString& id, std::optional<double> type = 2.0) {
    UserFileData f;
    f.id = id;
    f.appName = id + u".bin"_s;
    f.fileType = type;
    return f;
}

QList<UserFileData> files(const QStringList& ids) {
    QList<UserFileData> out;
    for (const QString& id : ids) out << file(id);
    return out;
}

QStringList idsOf(const QList<UserFileData>& list) {
    QStringList ids;
    // An entry without an id is listed as "-".
    for (const UserFileData& f : list) ids << f.id.value_or(u"-"_s);
    return ids;
}

QStringList shownToasts(QWidget& host) {
    QStringList texts;
    // Only toasts visible in the host are counted, so a toast that has already faded is not seen.
    for (LumoToastWidget* toast : test_support::visible<LumoToastWidget>(host)) texts << toast->text();
    return texts;
}

}  // namespace

class CloudDiskStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test_support::ScopedExecutableDirectory> directory_;
    std::unique_ptr<Account> h_;
    test_support::DialogHost host_;
    // Toasts and notices stay up for 60 seconds so a QTRY can still find them, and dialogs open
    // and fade with no delay.
    ScopedTimings<LumoDialogTimings> dialogTimings_{
        LumoDialogTimings{.toastMs = 60000, .noticeMs = 60000, .dialogOpenMs = 0, .fadeMs = 0}};
    std::unique_ptr<StateContainer> container_;

    DeviceCloudNotifier& cloud() { return container_->get<DeviceCloudNotifier>(); }

    void selectInitially(const QStringList& ids) {
        cloud().selectFiles(files(ids), true);
        // Confirms the starting selection holds exactly the ids given, in order, before the step
        // under test.
        QCOMPARE(cloud().state().selectedFileIds(), ids);
    }

    void failNext(const char* call, Json failure) {
        // Stores the failure in the server's cloud area under the call's name, so that call
        // answers with this failure.
        h_->server.state().withArea("cloud",
                                    [&](Json& area) { area["failures"][call] = std::move(failure); });
    }

  private Q_SLOTS:
    void initTestCase() {
        directory_ = std::make_unique<test_support::ScopedExecutableDirectory>();
        h_ = std::make_unique<Account>();
    }
    void cleanupTestCase() {
        h_.reset();
        directory_.reset();
    }
    void init() {
        h_->reset();
        host_ = test_support::dialogHost({800, 600});
        container_ = std::make_unique<StateContainer>();
    }
    void cleanup() {
        container_.reset();
        host_.reset();
    }

    void selecting_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("published");
        // Ids already selected and repeats in the given list are skipped. a plus c, b, c gives a,
        // c, b.
        QTest::newRow("add new ones in the given order")
            << QStringList{u"a"_s} << QStringList{u"c"_s, u"b"_s, u"c"_s} << true
            << QStringList{u"a"_s, u"c"_s, u"b"_s} << true;
        // Nothing changes here, so no change may be published.
        QTest::newRow("already selected") << QStringList{u"a"_s, u"b"_s} << QStringList{u"b"_s} << true
                                          << QStringList{u"a"_s, u"b"_s} << false;
        QTest::newRow("removing one not selected")
            << QStringList{u"a"_s} << QStringList{u"z"_s} << false << QStringList{u"a"_s} << false;
        QTest::newRow("removing keeps the order")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"b"_s} << false
            << QStringList{u"a"_s, u"c"_s} << true;
        // An empty list changes nothing and publishes nothing.
        QTest::newRow("nothing given")
            << QStringList{u"a"_s} << QStringList{} << true << QStringList{u"a"_s} << false;
    }
    void selecting() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, given);
        QFETCH(bool, selected);
        selectInitially(before);
        QSignalSpy changes(&cloud(), &NotifierBase::changed);
        cloud().selectFiles(files(given), selected);
        QTEST(cloud().state().selectedFileIds(), "after");
        // A change counts as published only if exactly one changed signal fired.
        QTEST(changes.size() == 1, "published");
    }

    void deletingSelected_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("published");
        // Only ids that are selected are removed. An empty list or ids that are not selected
        // publish nothing.
        QTest::newRow("none selected") << QStringList{u"x"_s, u"y"_s} << QStringList{u"a"_s, u"b"_s} << false;
        QTest::newRow("one of them") << QStringList{u"x"_s, u"b"_s} << QStringList{u"a"_s} << true;
        QTest::newRow("empty list") << QStringList{} << QStringList{u"a"_s, u"b"_s} << false;
    }
    void deletingSelected() {
        QFETCH(QStringList, ids);
        selectInitially({u"a"_s, u"b"_s});
        QSignalSpy changes(&cloud(), &NotifierBase::changed);
        cloud().deleteSelectedSomeFile(ids);
        QTEST(cloud().state().selectedFileIds(), "after");
        QTEST(changes.size() == 1, "published");
    }

    void filtering_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("shown");
        // Filter 0 keeps everything, including the file with no type. Filters 3 and 1 keep files
        // of that type. Filter 2 finds none here.
        QTest::newRow("all") << 0 << QStringList{u"apk"_s, u"pic"_s, u"untyped"_s, u"pic2"_s};
        QTest::newRow("images") << 3 << QStringList{u"pic"_s, u"pic2"_s};
        QTest::newRow("packages") << 1 << QStringList{u"apk"_s};
        QTest::newRow("other files") << 2 << QStringList{};
    }
    void filtering() {
        QFETCH(int, filter);
        cloud().updateCloudFiles({file(u"apk"_s, 1.0), file(u"pic"_s, 3.0), file(u"untyped"_s, std::nullopt),
                                  file(u"pic2"_s, 3.0)});
        QSignalSpy changes(&cloud(), &NotifierBase::changed);
        cloud().setFileTypeFilter(filter);
        // Setting the filter publishes once in every row, filter 0 included.
        QCOMPARE(changes.size(), 1);
        QTEST(idsOf(cloud().state().filteredCloudFiles()), "shown");
    }

    // The list and then the totals come from the service; the overlay is gone at the end.
    void loadingTheList() {
        h_->signIn();
        cloud().getUserCloudFiles();
        // The overlay shows at once when the request starts, before any answer arrives.
        QCOMPARE(test_support::visible<LumoLoadingWidget>(*host_).size(), 1);
        QCOMPARE(test_support::visible<LumoLoadingWidget>(*host_).first()->text(), u"正在获取云盘数据..."_s);
        // The totals come after the list, so waiting for totalDisk also covers the list.
        QTRY_COMPARE_WITH_TIMEOUT(cloud().state().totalDisk, 10485760.0, 10000);
        QCOMPARE(idsOf(cloud().state().userCloudFiles),
                 (QStringList{u"4501"_s, u"4502"_s, u"4503"_s, u"4504"_s, u"4505"_s, u"4506"_s, u"4507"_s}));
        QCOMPARE(cloud().state().useDisk, 1185056.0);
        QVERIFY(test_support::visible<LumoLoadingWidget>(*host_).isEmpty());
        const auto requests = h_->server.recorder().requests();
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const auto& r) {
            // The raw query names both keys with no values.
            return r.path == "/api/cloudDisk/userFile/page" && r.rawQuery == "bdyCode&fileType";
        }));
    }

    void failedList_data() {
        QTest::addColumn<Json>("failure");
        QTest::addColumn<QString>("toast");
        QTest::newRow("with a message")
            << Json{{"code", 500}, {"msg", "云盘维护中"}} << u"获取云盘数据失败: 云盘维护中"_s;
        QTest::newRow("without one") << Json{{"code", 500}} << u"获取云盘数据失败"_s;
    }
    void failedList() {
        QFETCH(Json, failure);
        QFETCH(QString, toast);
        h_->signIn();
        // The pre-loaded entry shows that a failed reload leaves the current list in place.
        cloud().updateCloudFiles(files({u"kept"_s}));
        failNext("list", failure);
        cloud().getUserCloudFiles();
        // The server's msg is added after a colon when there is one. Without it the toast is the
        // bare text.
        QTRY_COMPARE_WITH_TIMEOUT(shownToasts(*host_), QStringList{toast}, 10000);
        QVERIFY(test_support::visible<LumoLoadingWidget>(*host_).isEmpty());
        QCOMPARE(idsOf(cloud().state().userCloudFiles), QStringList{u"kept"_s});
    }

    void totals_data() {
        QTest::addColumn<Json>("answer");  // the totals' data; null: refused
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("total");
        // Missing fields, and a null data value alike, leave used and total at zero.
        QTest::newRow("without values") << Json::object() << 0.0 << 0.0;
        QTest::newRow("no data at all") << Json() << 0.0 << 0.0;
        QTest::newRow("only the capacity") << Json{{"storageTotal", 2048}} << 0.0 << 2048.0;
    }
    void totals() {
        QFETCH(Json, answer);
        h_->signIn();
        test_support::runTask(cloud().updateCloudDisk());
        // A normal update first makes sure the totals are non-zero, so the zeros below come from
        // the scripted answer.
        QVERIFY(cloud().state().totalDisk > 0);
        h_->server.script("GET", "/api/cloudDisk/sumStorage",
                          standin::ScriptedAnswer::envelope(200, "ok", answer));
        test_support::runTask(cloud().updateCloudDisk());
        QTEST(cloud().state().useDisk, "used");
        QTEST(cloud().state().totalDisk, "total");
    }

    void refusedTotalsChangeNothing() {
        h_->signIn();
        test_support::runTask(cloud().updateCloudDisk());
        const DeviceCloudState before = cloud().state();
        failNext("totals", Json{{"code", 500}, {"msg", "忙"}});
        QSignalSpy changes(&cloud(), &NotifierBase::changed);
        test_support::runTask(cloud().updateCloudDisk());
        // A refused totals call publishes nothing, leaves the state equal to before, and shows no
        // toast.
        QCOMPARE(changes.size(), 0);
        QVERIFY(cloud().state() == before);
        QVERIFY(shownToasts(*host_).isEmpty());
    }

    // The selection goes when the cloud-disk page is opened, when the toolbar opens the file picker and
    // when the user changes; the loaded list stays.
    void selectionClearedFromOutside_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("cloud-disk page") << 0;
        QTest::newRow("toolbar") << 1;
        QTest::newRow("user switch") << 2;
    }
    void selectionClearedFromOutside() {
        QFETCH(int, way);
        // Installing the cloud-disk plugs connects the page switch, the toolbar and the user
        // switch to clearing the selection.
        const std::vector<Registration> installed = cloud_disk::install(*container_);
        cloud().updateCloudFiles(files({u"a"_s, u"b"_s}));
        selectInitially({u"a"_s});
        if (way == 0) container_->get<HomePageNotifier>().switchActivePage(HomePage::cloudDisk);
        if (way == 1) container_->get<DeviceToolbarPlugs>().clearChosenCloudFiles();
        // runTask drives the user switch to completion before the selection is checked.
        if (way == 2) test_support::runTask(container_->get<UserDataNotifier>().switchUser());
        QCOMPARE(cloud().state().selectedFileIds(), QStringList());
        // Only the selection is cleared. The loaded file list stays.
        QCOMPARE(idsOf(cloud().state().userCloudFiles), (QStringList{u"a"_s, u"b"_s}));
    }
};

// QTEST_MAIN supplies main, and the moc include supplies the Q_OBJECT code for this class.
QTEST_MAIN(CloudDiskStateTest)
#include "cloud_disk_state_test.moc"
