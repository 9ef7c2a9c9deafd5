/*
 * Tests the device group tree and the group dialogs against a DeviceState bench whose server
 * records each request with an increasing seq. init sets the bench up, sorts the device list and
 * synchronises; each test builds its own tree with showTree and may narrow the phones with search.
 * Dialogs are started with HiDefend::spawn around a coroutine that stores the dialog's result in a
 * local optional, and the test waits until that optional fills. Request checks compare recorded
 * bodies, raw queries and the paths that follow a given seq.
 */
#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "screen/device/left/device_rows_view.h"
#include "screen/device/left/devices_tree_group.h"
#include "screen/device/left/list_tick_box.h"
#include "screen/device/left/tree_header.h"
#include "screen/device_operation/group_dialogs.h"
#include "support/test_client_device_state.h"

#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QTextDocumentFragment>

using test_client::DeviceState;
using namespace Qt::StringLiterals;
using test_support::child;
using test_support::runTask;

// The group tree and the group dialogs: groups opening to their phones, the pinned group, copying a
// group's ids, the requests of creating, renaming and removing a group and what each reloads, clearing
// the preview area and the transfer-reset question.
class GroupTreeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DeviceState& b() { return *bench_; }

    // The returned pointer owns the tree, so it is destroyed when the test function returns,
    // before cleanup tears the bench down.
    std::unique_ptr<DevicesTreeGroup> showTree() {
        auto tree = std::make_unique<DevicesTreeGroup>(*b().container, b().window.get());
        tree->setGeometry(0, 0, 300, 660);
        tree->show();
        return tree;
    }
    // Runs the filter to completion with no first argument and only the keyword.
    void search(const QString& keyword) { runTask(b().devices().filterDevices(std::nullopt, keyword)); }
    template <class D>
    D* dialog() {
        const auto shown = test_support::visible<D>(*b().window);
        return shown.isEmpty() ? nullptr : shown.first();
    }
    // The requests after the one numbered `seq`, by path.
    QStringList pathsAfter(std::uint64_t seq) {
        QStringList paths;
        for (const auto& r : b().server.recorder().requests())
            if (r.seq > seq) paths << QString::fromStdString(r.path);
        return paths;
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        // Every test starts from the same sort, followed by a synchronise.
        runTask(b().devices().sortDeviceList(1));
        b().synchronise();
    }
    void cleanup() { b().tearDown(); }

    // An open group with 3 matching phones is 32 + 3 × 42 px high, closed 32 px; its rows are its phones.
    void groupHeight() {
        search(u"百度云-00"_s);
        auto tree = showTree();
        QTRY_VERIFY(tree->section(u"2001"_s));
        GroupSection* group = tree->section(u"2001"_s);
        QTRY_COMPARE(group->info().deviceCount, 3);
        QCOMPARE(group->height(), 32);
        // Clicked where the user clicks: on the name itself, not on the line beneath it.
        QTest::mouseClick(child<QLabel>(group, u"groupName"_s), Qt::LeftButton, {},
                          child<QLabel>(group, u"groupName"_s)->rect().center());
        QVERIFY(group->isOpen());
        QTRY_COMPARE(group->height(), 158);
        QTRY_COMPARE(group->model()->rowCount(), 3);
        QTest::mouseClick(child<QLabel>(group, u"groupName"_s), Qt::LeftButton, {},
                          child<QLabel>(group, u"groupName"_s)->rect().center());
        // Closing is checked at once, while opening was only awaited.
        QCOMPARE(group->height(), 32);
        // The tree's total for this keyword is expected to be 9.
        QCOMPARE(tree->total(), 9);
    }

    // In the custom group sort only the other groups have handles; a group dropped on the pinned
    // group's place goes back, and nothing is reordered.
    void pinnedGroupKeepsItsPlace() {
        runTask(b().devices().sortDeviceList(1, DeviceSortOption::custom));
        auto tree = showTree();
        QTRY_VERIFY(tree->sections_.size() >= 2);
        const QList<GroupSection*> before = tree->sections_;
        // The pinned group must come first and have neither a drag handle nor any menu entry
        // except copying ids.
        GroupSection* pinned = before.first();
        QVERIFY(pinned->isPinned());
        QVERIFY(!pinned->hasHandle());
        QStringList pinnedMenu;
        for (const auto& entry : pinned->menuEntries()) pinnedMenu << entry.first;
        QCOMPARE(pinnedMenu, QStringList{u"批量复制ID"_s});
        GroupSection* movable = nullptr;
        for (GroupSection* s : before)
            if (!s->isPinned()) movable = s;
        QVERIFY(movable);
        QVERIFY(movable->hasHandle());
        QStringList movableMenu;
        for (const auto& entry : movable->menuEntries()) movableMenu << entry.first;
        QCOMPARE(movableMenu, (QStringList{u"删除分组"_s, u"修改分组名称"_s, u"批量复制ID"_s}));

        QWidget* handle = child<QWidget>(movable, u"groupHandle"_s);
        // Presses on the handle and releases over a point of the pinned group, mapped through the
        // window into the handle's coordinates.
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseRelease(handle, Qt::LeftButton, {},
                            handle->mapFrom(tree->window(), pinned->mapTo(tree->window(), QPoint(20, 2))));
        // The drop must leave the section order unchanged and send no reorder to the state.
        QCOMPARE(tree->sections_, before);
        QVERIFY(!b().state().groupReordered);

        // Under a name sort no group has a handle.
        runTask(b().devices().sortDeviceList(1, DeviceSortOption::nameAsc));
        QTRY_VERIFY(!tree->sections_.isEmpty());
        for (GroupSection* s : tree->sections_) QVERIFY(!s->hasHandle());
    }

    // The name is cut at its first "*"; the count follows it.
    void starredName() {
        // Renames group 2002 on the server; synchronise then pulls the new name into the bench.
        b().server.state().withArea("groups", [](Json& groups) {
            for (Json& g : groups)
                if (g.value("id", Json()) == "2002") g["name"] = "工作*A";
        });
        b().synchronise();
        auto tree = showTree();
        QTRY_VERIFY(tree->section(u"2002"_s));
        GroupSection* group = tree->section(u"2002"_s);
        QTRY_COMPARE(GroupSection::titleText(group->info()), u"工作"_s);
        // The label holds HTML, so it is turned into plain text before its prefix is checked.
        const QString shown =
            QTextDocumentFragment::fromHtml(child<QLabel>(group, u"groupName"_s)->text()).toPlainText();
        QVERIFY2(shown.startsWith(u"工作 ("_s), qPrintable(shown));
        QVERIFY(!shown.contains(u'*'));
    }

    // A group whose phones all fail the keyword says it has none; another copies all its ids, whatever
    // the keyword, joined by one blank.
    void copyIds() {
        // With this keyword group 2001 shows one matching phone and group 2002 none.
        search(u"百度云-001"_s);
        auto tree = showTree();
        QTRY_VERIFY(tree->section(u"2002"_s) && tree->section(u"2001"_s));
        GroupSection* empty = tree->section(u"2002"_s);
        QTRY_COMPARE(empty->info().deviceCount, 0);
        // The empty group's tick box is inert.
        QVERIFY(child<ListTickBox>(empty, u"groupTickBox"_s)->inert_);
        runTask(empty->copyIds());
        QVERIFY(b().shown.contains(u"notice 当前组无设备"_s));

        GroupSection* withPhones = tree->section(u"2001"_s);
        QTRY_COMPARE(withPhones->info().deviceCount, 1);
        // Cleared first so that the clipboard holds only what this copy wrote.
        QGuiApplication::clipboard()->clear();
        runTask(withPhones->copyIds());
        const QStringList copied = QGuiApplication::clipboard()->text().split(u' ');
        // Reads the group's phones with an empty keyword; more than one of them shows that the
        // copy ignores the search that left only one row.
        const QList<Device> all = runTask(b().state().getDevicesInGroup(u"2001"_s, {.keyword = QString()}));
        QVERIFY(all.size() > 1);
        QCOMPARE(copied.size(), all.size());
        QCOMPARE(copied.first(), *all.first().id);
        // One notice at a time: the newer one takes over the shown box.
        const auto notices = test_support::visible<LumoNotifyWidget>(*b().window);
        QVERIFY(!notices.isEmpty());
        QCOMPARE(notices.last()->text(), u"已复制%1台云手机ID"_s.arg(all.size()));
    }

    // A keyword without a phone in any group leaves only the message.
    void noMatch() {
        auto tree = showTree();
        // Searching after the tree is shown must replace it with the message and hide the header.
        search(u"没有这台"_s);
        QTRY_VERIFY(tree->findChild<QLabel*>(u"noMatchText"_s));
        QVERIFY(
            tree->findChild<QLabel*>(u"noMatchText"_s)->text().contains(u"您可修改或缩短搜索词重新搜索"_s));
        QVERIFY(!child<TreeHeader>(tree.get(), u"treeHeader"_s)->isVisible());
    }

    void groupRequests_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("groupQuery");
        QTest::addColumn<bool>("phonesReloaded");
        // groupQuery is the raw query of the newest group-list reload: empty for create and remove
        // and "id=2003" for rename; only remove also reloads the phones.
        QTest::newRow("create") << u"create"_s << u"/api/mobileGroup/save"_s
                                << u"{\"supplierCode\":\"baiduyun\",\"name\":\"新组.1,2\"}"_s << QString()
                                << false;
        QTest::newRow("rename") << u"rename"_s << u"/api/mobileGroup/edit"_s
                                << u"{\"id\":\"2003\",\"name\":\"新组.1,2\",\"sort\":null}"_s << u"id=2003"_s
                                << false;
        QTest::newRow("remove") << u"remove"_s << u"/api/mobileGroup/remove/"_s << u"{\"id\":\"2003\"}"_s
                                << QString() << true;
    }
    // Each dialog sends its body, reloads what it changed (the groups, one group, or groups and phones)
    // and closes with true.
    void groupRequests() {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, groupQuery);
        QFETCH(bool, phonesReloaded);
        const QList<DeviceGroupInfo> groups = runTask(b().state().getDeviceGroupInfoList());
        DeviceGroupInfo group;
        // Picks group 2003 from the bench's list for rename and remove; create needs no group.
        for (const DeviceGroupInfo& g : groups)
            if (g.group.id == u"2003"_s) group = g;
        // The outer optional fills when the dialog's task finishes; the inner one holds the
        // dialog's own result.
        std::optional<std::optional<QVariant>> result;
        auto run = [&result](QCoro::Task<std::optional<QVariant>> task) -> QCoro::Task<> {
            result = co_await std::move(task);
        };
        OperationDialog* shown = nullptr;
        if (kind == u"create") {
            HiDefend::spawn(run(GroupCreateConfirmationDialog::show(*b().container)));
            QTRY_VERIFY((shown = dialog<GroupCreateConfirmationDialog>()));
        } else if (kind == u"rename") {
            HiDefend::spawn(run(GroupRenameConfirmationDialog::show(*b().container, group)));
            QTRY_VERIFY((shown = dialog<GroupRenameConfirmationDialog>()));
        } else {
            HiDefend::spawn(run(GroupRemoveConfirmationDialog::show(*b().container, group)));
            QTRY_VERIFY((shown = dialog<GroupRemoveConfirmationDialog>()));
        }
        // Only dialogs that take a name go through the name checks: rename starts with the current
        // name and confirm enabled, create starts empty and disabled.
        if (auto* named = qobject_cast<GroupNameDialog*>(shown)) {
            QTRY_COMPARE(named->nameField()->text(), kind == u"rename"_s ? *group.group.name : QString());
            QCOMPARE(named->confirmButton()->isEnabled(), kind == u"rename"_s);
            // 33 characters exceeds the 1 to 32 limit, so confirm turns off and the error wording
            // depends on the dialog.
            named->nameField()->setText(QString(33, u'x'));
            QVERIFY(!named->confirmButton()->isEnabled());
            QCOMPARE(named->nameField()->errorText(),
                     kind == u"rename"_s ? u"新名称必须为1-32个字符"_s : u"名称必须为1-32个字符"_s);
            // A name with dots and commas is within the rule and enables confirm again.
            named->nameField()->setText(u"新组.1,2"_s);
            QVERIFY(named->confirmButton()->isEnabled());
        }
        const auto& recorder = b().server.recorder();
        // The newest seq before the click, or 0 when nothing has been recorded yet.
        const std::uint64_t before = recorder.requests().empty() ? 0 : recorder.requests().back().seq;
        QTest::mouseClick(shown->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::optional<QVariant>(true));
        const auto sent = recorder.last(path.toStdString());
        QVERIFY(sent && sent->json);
        QCOMPARE(*sent->json, Json::parse(body.toStdString()));
        // Reloads are checked among the requests that follow the dialog's own request.
        const QStringList after = pathsAfter(sent->seq);
        QVERIFY(after.contains(u"/api/mobileGroup/list"_s));
        QCOMPARE(after.contains(u"/api/userProduct/rewShiftList"_s), phonesReloaded);
        const auto list = recorder.last("/api/mobileGroup/list");
        QCOMPARE(QString::fromStdString(list->rawQuery), groupQuery);
        // Shows that the request came from this click rather than from earlier setup.
        QVERIFY(sent->seq > before);
        QTRY_VERIFY(!b().loadingShown());
    }

    // "清理" closes the dialog before the clean-up shows its overlay.
    void clearClosesBeforeCleaning() {
        std::optional<std::optional<QVariant>> result;
        auto run = [&result](QCoro::Task<std::optional<QVariant>> task) -> QCoro::Task<> {
            result = co_await std::move(task);
        };
        HiDefend::spawn(run(DevicesClearConfirmationDialog::show(*b().container)));
        DevicesClearConfirmationDialog* shown = nullptr;
        QTRY_VERIFY((shown = dialog<DevicesClearConfirmationDialog>()));
        // Logs the dialog's hide into the same list that records shown toasts and overlays, so the
        // order of the two can be compared.
        struct Watch : QObject {
            QStringList* log;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Hide) *log << u"dialog closed"_s;
                return false;
            }
        } watch;
        watch.log = &b().shown;
        shown->installEventFilter(&watch);
        // Cleared right before the click, so the first entry must be the hide, before the
        // clean-up's loading text.
        b().shown.clear();
        QTest::mouseClick(shown->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::optional<QVariant>(true));
        QTRY_VERIFY(b().shown.contains(u"loading 正在清理缓存数据..."_s));
        QCOMPARE(b().shown.first(), u"dialog closed"_s);
    }

    void transferQuestion_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        // The confirm button answers true; the cancel button and the close cross both answer
        // false.
        QTest::newRow("恢复出厂") << u"confirm"_s << true;
        QTest::newRow("取消") << u"cancel"_s << false;
        QTest::newRow("close cross") << u"cross"_s << false;
    }
    // Every way of closing the transfer question answers: only "恢复出厂" says yes.
    void transferQuestion() {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        std::optional<bool> result;
        auto run = [&result](QCoro::Task<bool> task) -> QCoro::Task<> { result = co_await std::move(task); };
        HiDefend::spawn(run(DeviceTransferResetConfirmationDialog::show(*b().container)));
        DeviceTransferResetConfirmationDialog* shown = nullptr;
        QTRY_VERIFY((shown = dialog<DeviceTransferResetConfirmationDialog>()));
        // The cross is pressed through click() on the button, the other two with a mouse click.
        if (how == u"cross")
            shown->closeButton()->click();
        else
            QTest::mouseClick(how == u"confirm" ? shown->confirmButton() : shown->cancelButton(),
                              Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, answer);
    }
};

QTEST_MAIN(GroupTreeTest)
#include "group_tree_test.moc"
