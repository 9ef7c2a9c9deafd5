#include "screen/device/left/devices_tree_all.h"
#include "commons/settings.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "screen/device/left/device_rows_view.h"
#include "screen/device/left/list_tick_box.h"
#include "screen/device/left/tree_header.h"
#include "support/test_client_device_state.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;
using test_support::child;
using test_support::runTask;

namespace {

QStringList idsOf(const QList<Device>& phones, qsizetype n = -1) {
    QStringList ids;
    for (const Device& d : phones.mid(0, n)) ids << d.id.value_or(QString());
    return ids;
}

}  // namespace

// The list of all phones: its header box and count, the custom order dragged and saved, the sort
// menu, the message of a search without match, and the control-window resolution handed to the host.
class DevicesTreeAllTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DeviceState& b() { return *bench_; }

    std::unique_ptr<DevicesTreeAll> showTree() {
        auto tree = std::make_unique<DevicesTreeAll>(*b().container, b().window.get());
        tree->setGeometry(0, 0, 300, 640);
        tree->show();
        return tree;
    }
    QStringList listed(DevicesTreeAll& tree, qsizetype n = -1) { return idsOf(tree.model()->devices(), n); }
    void search(const QString& keyword) { runTask(b().devices().filterDevices(std::nullopt, keyword)); }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        b().synchronise();
    }
    void cleanup() { b().tearDown(); }

    // Dragging the first of three rows below the third gives 2, 3, 1; the order stays local until
    // "保存排序" uploads it, and the button goes once the service took it.
    void customOrderDraggedAndSaved() {
        runTask(b().devices().sortDeviceList(0, DeviceSortOption::custom));
        auto tree = showTree();
        QTRY_VERIFY(tree->model()->rowCount() >= 3);
        auto* view = child<DeviceRowsView>(tree.get(), u"allDevicesList"_s);
        QVERIFY(view->handles());
        QVERIFY(!child<QPushButton>(child<TreeHeader>(tree.get(), u"treeHeader"_s), u"saveOrderButton"_s)
                     ->isVisible());
        const QStringList before = listed(*tree, 3);

        const QRect third = view->visualRect(tree->model()->index(2));
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->handleRect(0).center());
        QTest::mouseMove(view->viewport(), QPoint(third.center().x(), third.bottom() - 2));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {},
                            QPoint(third.center().x(), third.bottom() - 2));

        const QStringList expected{before[1], before[2], before[0]};
        QCOMPARE(listed(*tree, 3), expected);
        QTRY_VERIFY(b().state().deviceReordered);
        QTRY_COMPARE(idsOf(runTask(b().state().getDevicesInGroup(u"all"_s)), 3), expected);
        QTRY_COMPARE(listed(*tree, 3), expected);
        QTRY_VERIFY(child<QPushButton>(child<TreeHeader>(tree.get(), u"treeHeader"_s), u"saveOrderButton"_s)
                        ->isVisible());
        QCOMPARE(b().server.recorder().count("/api/userProduct/update/sort"), 0u);

        QTest::mouseClick(
            child<QPushButton>(child<TreeHeader>(tree.get(), u"treeHeader"_s), u"saveOrderButton"_s),
            Qt::LeftButton);
        QTRY_VERIFY(!child<QPushButton>(child<TreeHeader>(tree.get(), u"treeHeader"_s), u"saveOrderButton"_s)
                         ->isVisible());
        const auto upload = b().server.recorder().last("/api/userProduct/update/sort");
        QVERIFY(upload && upload->json);
        QHash<QString, qint64> sortOf;
        for (const Json& entry : *upload->json)
            sortOf.insert(json_kind::toQString(entry.at("id").get<std::string>()),
                          entry.at("sort").get<qint64>());
        QCOMPARE(
            (QList<qint64>{sortOf.value(expected[0]), sortOf.value(expected[1]), sortOf.value(expected[2])}),
            (QList<qint64>{1, 2, 3}));
    }

    void handlesOnlyInCustomSort_data() {
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("handles");
        for (const DeviceSortOption option : DeviceSortOption::devicesOfAllSortOptions())
            QTest::newRow(option.name().toUtf8().constData())
                << int(option) << (option == DeviceSortOption::custom);
    }
    // Only the custom sort shows handles; in any other a press on a row's end moves nothing.
    void handlesOnlyInCustomSort() {
        QFETCH(int, sort);
        QFETCH(bool, handles);
        runTask(b().devices().sortDeviceList(0, DeviceSortOption::Value(sort)));
        auto tree = showTree();
        QTRY_VERIFY(tree->model()->rowCount() >= 3);
        QCOMPARE(child<DeviceRowsView>(tree.get(), u"allDevicesList"_s)->handles(), handles);
        QCOMPARE(child<DeviceRowsView>(tree.get(), u"allDevicesList"_s)->handleRect(0).isEmpty(), !handles);
    }

    // The sort menu offers every option but the group orderings and marks the one in force; choosing
    // one sorts the list.
    void sortMenu() {
        auto tree = showTree();
        QStringList titles;
        for (const DeviceSortOption o : child<TreeHeader>(tree.get(), u"treeHeader"_s)->options())
            titles << o.title();
        QCOMPARE(titles, (QStringList{u"默认排序"_s, u"时间升序"_s, u"时间降序"_s, u"名称升序"_s,
                                      u"名称降序"_s, u"自定义排序"_s}));
        LumoPopupMenu* menu =
            child<LumoPopupMenu>(child<TreeHeader>(tree.get(), u"treeHeader"_s), u"sortMenu"_s);
        menu->_showMenu();
        QTRY_COMPARE(menu->entryButtons().size(), 6);
        QTest::mouseClick(menu->entryButtons()[4], Qt::LeftButton);
        QTRY_COMPARE(b().state().deviceSort, DeviceSortOption(DeviceSortOption::nameDesc));
        QTRY_COMPARE(menu->highlightedIndex(), 4);
        QTRY_VERIFY(tree->model()->rowCount() >= 2);
        QTRY_VERIFY(tree->model()->deviceAt(0).name >= tree->model()->deviceAt(1).name);
    }

    // Some of the listed phones previewed: mixed; a click takes them all out, the next puts them all in.
    void headerBox() {
        search(u"百度云-00"_s);
        auto tree = showTree();
        QTRY_VERIFY(tree->model()->rowCount() > 2);
        const QList<Device> listedPhones = tree->model()->devices();
        QCOMPARE(child<TreeHeader>(tree.get(), u"treeHeader"_s)->countLabel()->text(),
                 u"全部云手机(%1)"_s.arg(listedPhones.size()));
        ListTickBox* box = child<TreeHeader>(tree.get(), u"treeHeader"_s)->tickBox();
        QCOMPARE(box->value(), std::optional(false));
        runTask(b().devices().selectDevices(listedPhones.mid(0, 2), true));
        QTRY_COMPARE(box->value(), std::optional<bool>());
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(b().state().selectedDevices.isEmpty());
        QTRY_COMPARE(box->value(), std::optional(false));
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_COMPARE(b().state().selectedDevices.size(), listedPhones.size());
        QTRY_COMPARE(box->value(), std::optional(true));
    }

    // A keyword without match replaces the whole tree with a message naming it; clearing it brings the
    // list back.
    void noMatchMessage() {
        auto tree = showTree();
        QTRY_VERIFY(tree->model()->rowCount() > 0);
        search(u"没有这台"_s);
        QTRY_VERIFY(tree->findChild<QLabel*>(u"noMatchText"_s));
        QLabel* text = tree->findChild<QLabel*>(u"noMatchText"_s);
        QTRY_VERIFY(text->isVisible());
        QVERIFY(text->text().contains(u"没有这台"_s));
        QVERIFY(text->text().contains(u"您可修改或者缩短搜索词重新搜索"_s));
        QVERIFY(!child<TreeHeader>(tree.get(), u"treeHeader"_s)->isVisible());
        search(QString());
        QTRY_VERIFY(child<TreeHeader>(tree.get(), u"treeHeader"_s)->isVisible());
        QVERIFY(!tree->findChild<QLabel*>(u"noMatchText"_s));
        QTRY_VERIFY(tree->model()->rowCount() > 0);
    }

    void aRefreshWithoutAPhoneListKeepsThePhones_data() {
        QTest::addColumn<QString>("answer");  // "deep": data nested 100,000 lists deep
        QTest::newRow("data null") << R"({"code":200,"msg":"ok","data":null})";
        QTest::newRow("no data") << R"({"code":200,"msg":"ok"})";
        QTest::newRow("nested 100,000 deep") << "deep";
    }
    // "刷新" whose answer holds no list of phones fails as a synchronisation: the user is told, and the
    // page and the cache keep their phones.
    void aRefreshWithoutAPhoneListKeepsThePhones() {
        QFETCH(QString, answer);
        auto tree = showTree();
        QTRY_VERIFY(tree->model()->rowCount() > 0);
        const QStringList before = listed(*tree);
        const QList<Device> cached = b().cachedOn(SupplierLine::baiduyun);
        const std::string body =
            answer == u"deep"_s ? test_support::deeplyNestedAnswer() : answer.toStdString();
        b().server.script("/api/userProduct/rewShiftList", ScriptedAnswer::raw(body, "application/json"));
        b().shown.clear();

        QTest::mouseClick(child<TreeHeader>(tree.get(), u"treeHeader"_s)->refreshButton(), Qt::LeftButton);

        QTRY_VERIFY(b().shown.contains(u"notice 获取云机数据失败"_s));
        QTRY_VERIFY(!b().loadingShown());
        QCOMPARE(listed(*tree), before);
        QCOMPARE(b().cachedOn(SupplierLine::baiduyun), cached);
    }

    void resolutionReplay_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariantList>("sent");
        QTest::newRow("fixed 720x1280") << u"4|720|1280|1"_s << QVariantList{720, 1280};
        QTest::newRow("fixed 1080x1920") << u"4|1080|1920|1"_s << QVariantList{1080, 1920};
        QTest::newRow("flag off") << u"4|720|1280|0"_s << QVariantList{};
        QTest::newRow("never written") << QString() << QVariantList{};
        QTest::newRow("three parts") << u"720|1280|1"_s << QVariantList{};
        QTest::newRow("not integers") << u"4|wide|1280|1"_s << QVariantList{};
    }
    // Creating the tree hands the host the stored control-window resolution when it is fixed.
    void resolutionReplay() {
        QFETCH(QString, stored);
        QFETCH(QVariantList, sent);
        settings::set(settings::resolutionRadio, stored);
        b().host->clearCalls();
        auto tree = showTree();
        // A later call through the same channel: the host has seen everything sent before it.
        runTask(BaiduSdkManager::initialize().setLandscapeScreen(false));
        QVariantList got;
        for (const auto& call : b().host->callsOf(u"TLR-Native_SetFormResolutionRatio"_s)) {
            const QVariantMap args = call.arguments.toMap();
            got << args.value(u"cx"_s).toInt() << args.value(u"cy"_s).toInt();
        }
        QCOMPARE(got, sent);
        QVERIFY(tree->isVisible());
    }
};

QTEST_MAIN(DevicesTreeAllTest)
#include "devices_tree_all_test.moc"
