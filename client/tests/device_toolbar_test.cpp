#include "screen/device/toolbar/device_toolbar.h"
#include "commons/app_paths.h"
#include "commons/async/hi_defend.h"
#include "commons/settings.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_switch.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_manager_notifier.h"
#include "provider/frame_plugs.h"
#include "screen/device/toolbar/batch_screenshot.h"
#include "screen/device/toolbar/device_menu_plugs.h"
#include "screen/device/toolbar/device_toolbar_actions.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/device_operation/device_batch_input_dialogs.h"
#include "screen/device_operation/device_power_dialogs.h"
#include "screen/device_operation/device_question_dialogs.h"
#include "support/stream_entries.h"
#include "support/test_client_device_state.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Both types are used as QTest data columns and read back with QFETCH, which needs them registered
// as metatypes.
Q_DECLARE_METATYPE(SupplierLine)
Q_DECLARE_METATYPE(toolbar_menu::SubMenuEntry)

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::runTask;
using namespace Qt::StringLiterals;
using toolbar_menu::AppControlMenu;
using toolbar_menu::BatchManagerMenu;
using toolbar_menu::DeviceControlMenu;
using toolbar_menu::DeviceToolbarMenus;
using toolbar_menu::FileTransferMenu;
using toolbar_menu::NewPhoneMenu;
using toolbar_menu::SubMenuEntry;

namespace {

// Toast shown when an action needs chosen phones and none are chosen.
const QString kEmpty = u"请在控制区选择您需要操作的设备"_s;
// Toast shown when phones are chosen but none of them may be operated, for example all view-only
// or all without a cloud id.
const QString kNoOperable = u"请选择需允许操作的云机"_s;

// Keeps the items' order, so menu checks compare both the entries and their sequence.
QStringList titles(const QList<TondoMenuItemPtr>& items) {
    QStringList out;
    for (const TondoMenuItemPtr& item : items) out << item->title();
    return out;
}

}  // namespace

// The device page's toolbar as a user drives it, against the service and host stand-ins: which phones
// its controls choose, what the host and the service are sent, and what the user is told.
class DeviceToolbarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // The previewed phones in list order; the indices passed to choose(), idsOf() and
    // grantForViewing() are positions in this list.
    QList<Device> previewed_;
    // Owned by the test: null until preview() builds it, deleted in cleanup(); any test that uses
    // actions() or the toolbar's widgets must call preview() first.
    DeviceToolbar* toolbar_ = nullptr;

    DeviceState& b() { return *bench_; }
    StateContainer& container() { return *b().container; }
    DeviceManagerNotifier& manager() { return container().get<DeviceManagerNotifier>(); }
    // Dereferences toolbar_, so it is only valid after preview().
    DeviceToolbarActions& actions() { return toolbar_->actions(); }

    // Previews the first `count` phones of `line` in the list's order (names ascending).
    // `viewOnly`: these of them are phones another account granted this one for viewing only.
    void preview(SupplierLine line, int count, const QList<int>& viewOnly = {},
                 const std::function<void(const QStringList& ids)>& prepare = {}) {
        // Loads the service's phones into the cache before filtering and sorting work on them.
        runTask(b().devices().syncDevicesData());
        // Switches the line only when the state shows a different one.
        if (b().state().supplierCode != line) runTask(b().devices().filterDevices(line));
        // Sorts by name ascending so the positions used by the tests name the same phones on every
        // run.
        runTask(b().devices().sortDeviceList(0, DeviceSortOption::nameAsc));
        // Keeps the first `count` phones of group "all"; later phones are skipped, so a count
        // above the group's size leaves fewer.
        auto load = [&] {
            previewed_.clear();
            for (const Device& d : runTask(b().state().getDevicesInGroup(u"all"_s)))
                if (previewed_.size() < count) previewed_ << d;
        };
        load();
        // A prepare step or view-only grants change phones on the service, so the list is synced
        // again and previewed_ is rebuilt from the cache by id, which gives the Device values the
        // changed fields.
        if (!viewOnly.isEmpty() || prepare) {
            grantForViewing(viewOnly);
            if (prepare) {
                QStringList ids;
                for (const Device& d : previewed_) ids << *d.id;
                // prepare gets the ids in preview order, so it can change a phone by position,
                // such as ids.at(3) for the fourth phone.
                prepare(ids);
            }
            runTask(b().devices().syncDevicesData());
            QStringList ids;
            for (const Device& d : previewed_) ids << *d.id;
            previewed_.clear();
            // Dereferences the cache lookup, so each previewed id must still be cached after the
            // resync.
            for (const QString& id : ids) previewed_ << *b().cached(id);
        }
        runTask(b().devices().selectDevices(previewed_, true));
        // Fails the test if fewer than `count` phones reached the selection.
        QCOMPARE(b().state().selectedDevices.size(), count);
        // Built after the selection, so the toolbar starts from the previewed phones.
        toolbar_ = new DeviceToolbar(container(), b().window.get());
        toolbar_->show();
        // Clearing here means every later count of host calls, requests or shown messages starts
        // at zero for the test's own steps.
        b().host->clearCalls();
        b().server.recorder().clear();
        b().shown.clear();
    }
    // Replaces the chosen set with the given positions; the sets drop duplicates and order, and a
    // phone without a cloud id contributes an empty cloud id.
    void choose(const QList<int>& indices) {
        QSet<QString> ids, cloudIds;
        for (int i : indices) {
            ids << *previewed_.at(i).id;
            cloudIds << previewed_.at(i).cloudId.value_or(QString());
        }
        manager().updateSelectedDevices(ids, cloudIds);
    }
    QSet<QString> idsOf(const QList<int>& indices) const {
        QSet<QString> ids;
        for (int i : indices) ids << *previewed_.at(i).id;
        return ids;
    }
    // The phone becomes one the other demo account granted this one for viewing only.
    void grantForViewing(const QList<int>& indices) {
        for (int i : indices) b().grantForViewing(*previewed_.at(i).id);
    }
    // Keeps only "toast " entries and strips that six-character prefix.
    QStringList toasts() {
        QStringList out;
        for (const QString& s : b().shown)
            if (s.startsWith(u"toast "_s)) out << s.mid(6);
        return out;
    }
    template <class D>
    D* dialog() {
        // Lets queued work run first, so a dialog opened asynchronously is visible before the
        // lookup.
        QCoreApplication::processEvents();
        const auto list = test_support::visible<D>(*b().window);
        // Null when no dialog of that type is visible; otherwise the first one found.
        return list.isEmpty() ? nullptr : list.first();
    }
    void run(QCoro::Task<> task) { runTask(std::move(task)); }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        // Safe file names are derived without the service.
        if (test_client::currentTestIsOneOf({"screenshotNameParts"}))
            b().setUpWithoutService();
        else
            b().setUp();
        // false means the view-only hint dialog appears; the dispatcher and root tests set it true
        // to skip that dialog.
        settings::set(settings::haveNoAccessDevice, false);
        settings::set(settings::zoomLevel, QString());
        settings::set(settings::landscapeMode, false);
        // screenshotFiles asserts the folder does not exist before taking screenshots, so each
        // test starts with it removed.
        QDir(batch_screenshot::folder()).removeRecursively();
        // Tests that never call preview() leave this null, and deleting null in cleanup() does
        // nothing.
        toolbar_ = nullptr;
    }
    void cleanup() {
        // The toolbar goes before the bench's teardown, while the state it was built over still
        // exists.
        delete toolbar_;
        b().tearDown();
    }

    // The box's value for the selections, then two presses on it.
    void selectAll_data() {
        QTest::addColumn<QList<int>>("chosen");
        // Encodes the box's three-state value: 1 checked, 0 unchecked, -1 mixed, which the test
        // maps to an empty optional.
        QTest::addColumn<int>("shown");  // 1 true, 0 false, -1 mixed
        QTest::addColumn<int>("afterFirst");
        QTest::addColumn<int>("afterSecond");
        // Positions 1 and 3 of five chosen: the box is mixed, the first press clears the selection
        // to 0, the second selects all 5.
        QTest::newRow("two of five: mixed, cleared, all") << QList<int>{1, 3} << -1 << 0 << 5;
        QTest::newRow("none: empty, all, cleared") << QList<int>{} << 0 << 5 << 0;
        QTest::newRow("all five: checked, cleared, all") << QList<int>{0, 1, 2, 3, 4} << 1 << 0 << 5;
    }
    void selectAll() {
        QFETCH(QList<int>, chosen);
        QFETCH(int, shown);
        QFETCH(int, afterFirst);
        QFETCH(int, afterSecond);
        preview(SupplierLine::baiduyun, 5);
        choose(chosen);
        // Turns the column's encoding into the box's optional value: -1 gives no value, 1 gives
        // true, 0 gives false.
        auto value = [](int v) { return v < 0 ? std::optional<bool>() : std::optional<bool>(v == 1); };
        SelectAllButton* box = toolbar_->selectAllButton();
        QTRY_COMPARE(box->value(), value(shown));
        // Beside the box the button does nothing.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 2, box->height() / 2));
        QCoreApplication::processEvents();
        QCOMPARE(manager().state().selectedDeviceIds.size(), qsizetype(chosen.size()));
        for (int expected : {afterFirst, afterSecond}) {
            // Each press lands in the middle of the box itself.
            QTest::mouseClick(box, Qt::LeftButton, {}, box->boxRect().center());
            QTRY_COMPARE(manager().state().selectedDeviceIds.size(), qsizetype(expected));
        }
    }

    // Phones still chosen after the preview lost them all do not make the box checked.
    void selectAllWithNothingPreviewed() {
        // Nothing previewed but one phone still chosen reads as mixed, not checked; nothing
        // previewed and nothing chosen reads as unchecked.
        QCOMPARE(DeviceToolbar::selectAllValue({}, {u"100001"_s}), std::optional<bool>());
        QCOMPARE(DeviceToolbar::selectAllValue({}, {}), std::optional<bool>(false));
    }

    void pickNumber_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("chosen");
        // With 30 previewed and only the 30th chosen, picking 20 gives exactly the first 20, so
        // the 30th is no longer chosen.
        QTest::newRow("20 of 30: the first 20, the outsider dropped") << 20 << 20;
        // A number above the preview's size is capped at the 30 phones shown.
        QTest::newRow("50 of 30: all 30") << 50 << 30;
    }
    void pickNumber() {
        QFETCH(int, n);
        QFETCH(int, chosen);
        preview(SupplierLine::baiduyun, 30);
        choose({29});
        toolbar_->onPick(n);
        QTRY_COMPARE(manager().state().selectedDeviceIds.size(), qsizetype(chosen));
        QList<int> first;
        for (int i = 0; i < chosen; ++i) first << i;
        QCOMPARE(manager().state().selectedDeviceIds, idsOf(first));
        // Fixed numbers choose directly without opening the count dialog.
        QVERIFY(!dialog<DeviceNumberInput>());
    }

    void pickCustomOpensTheCountDialog() {
        preview(SupplierLine::baiduyun, 30);
        // -1 is the custom entry: it opens the count dialog and leaves the selection unchanged
        // until confirmed.
        toolbar_->onPick(-1);
        auto* input = dialog<DeviceNumberInput>();
        QVERIFY(input);
        QVERIFY(manager().state().selectedDeviceIds.isEmpty());
        QTest::keyClicks(input->countField()->editor(), u"7"_s);
        QTest::mouseClick(input->confirmButton(), Qt::LeftButton);
        // Typing 7 and confirming chooses 7 of the 30 phones and closes the dialog.
        QTRY_COMPARE(manager().state().selectedDeviceIds.size(), 7);
        QTRY_VERIFY(!dialog<DeviceNumberInput>());
    }

    void countDialogLimits() {
        preview(SupplierLine::baiduyun, 5);
        // The dialog is shown directly, tied to the toolbar's lifetime, so the test can inspect it
        // while its task is still waiting.
        spawn(toolbar_,
              [](StateContainer& c) -> QCoro::Task<> { co_await DeviceNumberInput::show(c); }(container()));
        auto* input = dialog<DeviceNumberInput>();
        QVERIFY(input);
        // The field starts empty, so confirm starts disabled.
        QVERIFY(!input->confirmButton()->isEnabled());
        QTest::keyClicks(input->countField()->editor(), u"20000"_s);
        // Input above the upper limit is capped: typing 20000 leaves 10000.
        QCOMPARE(input->countField()->text(), u"10000"_s);
        input->countField()->clear();
        // Once the field has been cleared, confirm is enabled, and pressing it only shows a toast
        // asking for a count; the dialog stays open and nothing is chosen.
        QTRY_VERIFY(input->confirmButton()->isEnabled());
        QTest::mouseClick(input->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(toasts(), QStringList{u"请输入要选中的数量"_s});
        QCOMPARE(dialog<DeviceNumberInput>(), input);
        QVERIFY(manager().state().selectedDeviceIds.isEmpty());
    }

    // Turning synchronous operation on passes the access check; off never needs it.
    void syncSwitch_data() {
        QTest::addColumn<QList<int>>("chosen");
        // When true, the chosen phones are granted for viewing only, which brings up the hint
        // dialog.
        QTest::addColumn<bool>("viewOnly");  // the chosen phone is one this account may only view
        QTest::addColumn<QVariant>("hintAnswer");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("toast");
        // With nothing chosen, turning sync on is refused with the empty-selection toast.
        QTest::newRow("empty selection refused") << QList<int>{} << false << QVariant() << false << kEmpty;
        QTest::newRow("own phones") << QList<int>{0} << false << QVariant() << true << QString();
        QTest::newRow("view-only, hint declined")
            << QList<int>{0} << true << QVariant(false) << false << QString();
        QTest::newRow("view-only, hint agreed")
            << QList<int>{0} << true << QVariant(true) << true << QString();
    }
    void syncSwitch() {
        QFETCH(QList<int>, chosen);
        QFETCH(bool, viewOnly);
        QFETCH(QVariant, hintAnswer);
        QFETCH(bool, on);
        QFETCH(QString, toast);
        preview(SupplierLine::baiduyun, 3, viewOnly ? chosen : QList<int>{});
        choose(chosen);
        QTest::mouseClick(toolbar_->syncSwitch(), Qt::LeftButton);
        // Only the view-only rows get the hint dialog; it is dismissed with the row's answer, and
        // declining leaves sync off.
        if (hintAnswer.isValid()) {
            QTRY_VERIFY(dialog<DeviceBatchHintConfirmationDialog>());
            LumoDialog::dismiss(DeviceBatchHintConfirmationDialog::tag, hintAnswer);
        }
        QTRY_COMPARE(manager().state().isSyncOperation, on);
        QTRY_COMPARE(toasts(), toast.isEmpty() ? QStringList{} : QStringList{toast});
        // The host is told only when sync is actually turned on.
        QCOMPARE(b().host->callsOf(u"TLR-Native_SetSyncOperation"_s).size(), on ? 1 : 0);
        QCOMPARE(toolbar_->syncSwitch()->isOn(), on);
        if (!on) return;
        // Off again: no check, not even with nothing chosen.
        manager().updateSelectedDevices({}, {});
        QTest::mouseClick(toolbar_->syncSwitch(), Qt::LeftButton);
        QTRY_VERIFY(!manager().state().isSyncOperation);
        QCOMPARE(toasts(), QStringList{});
    }

    void windowTiling_data() {
        QTest::addColumn<SupplierLine>("line");
        // false means the host call carries no argument at all, and the host tiles the windows it
        // already has.
        QTest::addColumn<bool>("list");  // the host gets a list (false: no argument)
        QTest::newRow("zijieyun") << SupplierLine::zijieyun << true;
        QTest::newRow("aliyun") << SupplierLine::aliyun << true;
        QTest::newRow("baiduyun tiles what the host has") << SupplierLine::baiduyun << false;
    }
    void windowTiling() {
        QFETCH(SupplierLine, line);
        QFETCH(bool, list);
        preview(line, 5);
        // With nothing chosen, tiling shows the empty-selection toast and the host is not called.
        toolbar_->onWindows(1);
        QTRY_COMPARE(toasts(), QStringList{kEmpty});
        QCOMPARE(b().host->callsOf(u"TLR-Native_setMultiPhoneWindows"_s).size(), 0);

        settings::set(settings::videoLevel, qint64(3));
        settings::set(settings::landscapeMode, true);
        // Chosen 4, 0 and 2; only 0 and 4 have stream entries.
        choose({4, 0, 2});
        // The tokens "t4" and "t0" let the test tell which entry carries which phone's stream.
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), test_support::streamEntries({{*previewed_[4].id, {{u"token"_s, u"t4"_s}}},
                                                    {*previewed_[0].id, {{u"token"_s, u"t0"_s}}}}));
        toolbar_->onWindows(1);
        QTRY_COMPARE(b().host->callsOf(u"TLR-Native_setMultiPhoneWindows"_s).size(), 1);
        const QVariant sent = b().host->callsOf(u"TLR-Native_setMultiPhoneWindows"_s).first().arguments;
        if (!list) {
            QVERIFY(!sent.isValid() || sent.isNull());
        } else {
            const QVariantList entries = sent.toList();
            QCOMPARE(entries.size(), 2);
            for (int k = 0; k < 2; ++k) {
                // Entries follow the preview's order, not the choosing order: k = 0 is phone 0 and
                // k = 1 is phone 4.
                const Device& phone = previewed_[k == 0 ? 0 : 4];  // the grid's order
                const QVariantMap entry = entries[k].toMap();
                QCOMPARE(entry.value(u"id"_s).toString(), *phone.id);
                QCOMPARE(entry.value(u"token"_s).toString(), k == 0 ? u"t0"_s : u"t4"_s);
                QCOMPARE(entry.value(u"name"_s).toString(), *phone.name);
                QCOMPARE(entry.value(u"padCode"_s).toString(), *phone.cloudId);
                QCOMPARE(entry.value(u"deviceCode"_s).toString(), *phone.code);
                QCOMPARE(entry.value(u"supplierCode"_s).toString(), supplierCodeOf(line));
                // Comes from the videoLevel setting of 3 written above; isLandscape likewise
                // follows the landscape setting.
                QCOMPARE(entry.value(u"videoLevel"_s).toInt(), 3);
                QCOMPARE(entry.value(u"isLandscape"_s).toBool(), true);
                QVERIFY(entry.contains(u"previewVideoQuality"_s));
            }
        }
        manager().updateSelectedDevices({}, {});
        // 0 closes the tiled windows; it needs no chosen phones.
        toolbar_->onWindows(0);
        QTRY_COMPARE(b().host->callsOf(u"TLR-Native_closeMultiPhoneWindows"_s).size(), 1);
    }

    void zoomIsStored() {
        preview(SupplierLine::baiduyun, 2);
        // The label is stored as text and read back as a factor: "80%" gives 0.8.
        toolbar_->onZoom(u"80%"_s);
        QCOMPARE(settings::get(settings::zoomLevel), u"80%"_s);
        QCOMPARE(container().get<GlobalDataNotifier>().state().zoomValue(), 0.8);
        QVERIFY(toolbar_->zoomFace()->text().startsWith(u"80%"_s));
        QCOMPARE(toolbar_->zoomMenu()->highlightedIndex(),
                 DeviceToolbarMenus::zoomLabels().indexOf(u"80%"_s));
        // What a restart reads: the settings box written on disk.
        b().settingsBox.reset();
        b().settingsBox = PersistentDataBox::open(u"cache"_s, b().settingsDir.path());
        Global::Testing::setPersistentDataBox(b().settingsBox.get());
        QCOMPARE(settings::get(settings::zoomLevel), u"80%"_s);
    }

    // Which entries the batch menus hold on each line, in order.
    void menusByLine_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<QStringList>("manager");
        QTest::addColumn<QStringList>("functions");
        // Entries every line's batch management menu has, in order; each row adds its own entries
        // around them.
        const QStringList common{u"重启云手机"_s, u"复制ID"_s, u"移动分组"_s, u"升级云手机"_s,
                                 u"一键新机"_s,   u"重命名"_s, u"恢复出厂"_s};
        const QStringList fewFunctions{u"输入法"_s, u"截图"_s};
        const QStringList allFunctions{u"应用控制"_s, u"摇一摇"_s, u"输入法"_s, u"截图"_s};
        // Inserts `more` one after another starting at `at`: with(common, 1, {IP entry}) puts the
        // IP entry second, right after the first common entry.
        auto with = [](QStringList list, int at, const QStringList& more) {
            for (const QString& m : more) list.insert(at++, m);
            return list;
        };
        QTest::newRow("baiduyun") << SupplierLine::baiduyun
                                  << with(common, 1, {u"IP管理"_s}) +
                                         QStringList{u"一键root"_s, u"强制刷新"_s, u"应用守护"_s,
                                                     u"分辨率设置"_s}
                                  << allFunctions;
        QTest::newRow("zebyun") << SupplierLine::zebyun
                                << with(common, 1, {u"IP管理"_s}) +
                                       QStringList{u"强制刷新"_s, u"应用守护"_s, u"分辨率设置"_s}
                                << allFunctions;
        QTest::newRow("aliyun") << SupplierLine::aliyun
                                << common + QStringList{u"强制刷新"_s, u"分辨率设置"_s} << fewFunctions;
        QTest::newRow("huaweiyun") << SupplierLine::huaweiyun << common + QStringList{u"分辨率设置"_s}
                                   << fewFunctions;
        QTest::newRow("zijieyun") << SupplierLine::zijieyun << common + QStringList{u"分辨率设置"_s}
                                  << fewFunctions;
    }
    void menusByLine() {
        QFETCH(SupplierLine, line);
        QFETCH(QStringList, manager);
        QFETCH(QStringList, functions);
        preview(line, 2);
        QTRY_VERIFY(!toolbar_->menuBars().isEmpty());
        // Waits until the menus are built and bar 1 is the batch management menu before reading
        // any children.
        QTRY_COMPARE(toolbar_->menuBars().at(1)->menuWidgets().first()->item()->title(), u"批量管理"_s);
        auto childrenOf = [&](int bar) {
            return titles(toolbar_->menuBars().at(bar)->menuWidgets().first()->item()->children());
        };
        QCOMPARE(childrenOf(1), manager);
        QCOMPARE(childrenOf(2), functions);
        // Bars 0, 3 and 4 hold the same entries on every line: file transfer, grant and transfer,
        // and orientation.
        QCOMPARE(childrenOf(0), (QStringList{u"安装应用"_s, u"推送文件"_s, u"卸载应用"_s}));
        QCOMPARE(childrenOf(3), (QStringList{u"授权云手机"_s, u"转移云手机"_s}));
        QCOMPARE(childrenOf(4), (QStringList{u"竖屏显示"_s, u"横屏显示"_s}));
        // The groups of the line are the move entry's children.
        const auto groups = runTask(b().state().getDeviceGroupInfoList());
        auto moveEntries = [&] {
            return titles(toolbar_->menuBars()
                              .at(1)
                              ->menuWidgets()
                              .first()
                              ->item()
                              ->children()
                              .at(manager.indexOf(u"移动分组"_s))
                              ->children());
        };
        QStringList names;
        for (const DeviceGroupInfo& g : groups) names << g.group.name.value_or(QString());
        QVERIFY(!names.isEmpty());
        // Retried, since the groups can reach the menu after the lists load.
        QTRY_COMPARE(moveEntries(), names);
    }

    // A wider list makes the toolbar compact; the orientation entry follows the setting.
    void compactAndOrientation() {
        preview(SupplierLine::huaweiyun, 2);
        const QStringList wide{u"文件传输"_s, u"批量管理"_s, u"云手机功能"_s, u"云手机管理"_s, u"竖屏"_s};
        auto tops = [&] {
            QStringList out;
            for (TondoMenuBar* bar : toolbar_->menuBars()) out << bar->menuWidgets().first()->item()->title();
            return out;
        };
        auto widths = [&] {
            QList<int> out;
            for (TondoMenuBar* bar : toolbar_->menuBars()) out << bar->width();
            return out;
        };
        QCOMPARE(tops(), wide);
        // Widths of the five bars in pixels while the device list is not expanded.
        QCOMPARE(widths(), (QList<int>{92, 92, 106, 110, 66}));
        QCOMPARE(toolbar_->clearButton()->text(), u"清空预览区"_s);
        // Expanding the device list switches the toolbar to compact: no titles, 30-pixel bars and
        // no text on the clear button.
        container().get<UserDataNotifier>().expandDeviceList(true);
        QTRY_COMPARE(tops(), (QStringList{QString(), QString(), QString(), QString(), QString()}));
        QCOMPARE(widths(), (QList<int>{30, 30, 30, 30, 30}));
        QCOMPARE(toolbar_->clearButton()->text(), QString());
        container().get<UserDataNotifier>().expandDeviceList(false);
        QTRY_COMPARE(tops(), wide);

        // Landscape again while landscape: sent and stored again.
        for (int round = 0; round < 2; ++round) {
            run(actions().setLandscapeMode(true));
            QCOMPARE(b().host->callsOf(u"TLR-Native_SetLandscapeScreen"_s).size(), round + 1);
            QVERIFY(settings::get(settings::landscapeMode));
        }
        QTRY_COMPARE(tops().last(), u"横屏"_s);
        // A failing host does not keep the setting back.
        b().host->failNextCall(u"TLR-Native_SetLandscapeScreen"_s);
        run(actions().setLandscapeMode(false));
        QVERIFY(!settings::get(settings::landscapeMode));
    }

    // Only view-only phones chosen: one hint, whatever their number, then each entry's own verdict.
    void dispatcherWithViewOnlyPhones_data() {
        QTest::addColumn<SubMenuEntry>("entry");
        QTest::addColumn<QString>("toast");  // empty: the restart dialog opens
        // Restart still opens its own dialog after the hint, for view-only phones too.
        QTest::newRow("restart") << SubMenuEntry(BatchManagerMenu::restartPhone) << QString();
        // Root and custom model refuse view-only phones, and all chosen phones here are view-only.
        QTest::newRow("root") << SubMenuEntry(BatchManagerMenu::rootPhone) << kNoOperable;
        QTest::newRow("custom model") << SubMenuEntry(NewPhoneMenu::custom) << kNoOperable;
        // App control shows the empty-selection toast here.
        QTest::newRow("app control") << SubMenuEntry(AppControlMenu::start) << kEmpty;
    }
    void dispatcherWithViewOnlyPhones() {
        QFETCH(SubMenuEntry, entry);
        QFETCH(QString, toast);
        // Phones 0 and 2 are granted for viewing only and both are chosen, so the hint names two
        // phones but appears once.
        preview(SupplierLine::baiduyun, 3, {0, 2});
        choose({0, 2});
        // Started with spawn rather than run, since the task waits on the hint dialog that the
        // test answers next.
        spawn(toolbar_, actions().inkWellSubMenu(entry, 1));
        QTRY_VERIFY(dialog<DeviceBatchHintConfirmationDialog>());
        LumoDialog::dismiss(DeviceBatchHintConfirmationDialog::tag, true);
        if (toast.isEmpty()) {
            QTRY_VERIFY(dialog<DeviceBatchRestartConfirmationDialog>());
        } else {
            QTRY_COMPARE(toasts(), QStringList{toast});
        }
        // Whatever the verdict, no root request and no app control request reach the service.
        QCOMPARE(b().server.recorder().requests("/api/phone/rootBatchBody").size(), 0u);
        QCOMPARE(b().server.recorder().requests("/api/cloudDisk/executeGainPackageName").size(), 0u);

        // Not reminded again: straight to the verdict.
        LumoDialog::dismiss(DeviceBatchRestartConfirmationDialog::tag);
        // With the setting on, the hint is skipped and the entry gives its verdict straight away.
        settings::set(settings::haveNoAccessDevice, true);
        b().shown.clear();
        run(actions().inkWellSubMenu(BatchManagerMenu::rootPhone, 1));
        QVERIFY(!dialog<DeviceBatchHintConfirmationDialog>());
        QTRY_COMPARE(toasts(), QStringList{kNoOperable});
    }

    void dispatcherDeclinedOrEmpty() {
        preview(SupplierLine::baiduyun, 3, {1});
        // Nothing chosen: the empty-selection toast, and the restart dialog never opens.
        run(actions().inkWellSubMenu(BatchManagerMenu::restartPhone));
        QTRY_COMPARE(toasts(), QStringList{kEmpty});
        QVERIFY(!dialog<DeviceBatchRestartConfirmationDialog>());
        choose({1});
        spawn(toolbar_, actions().inkWellSubMenu(BatchManagerMenu::restartPhone));
        QTRY_VERIFY(dialog<DeviceBatchHintConfirmationDialog>());
        // Declining the hint ends the action, so the restart dialog never follows.
        LumoDialog::dismiss(DeviceBatchHintConfirmationDialog::tag, false);
        QTRY_VERIFY(!dialog<DeviceBatchHintConfirmationDialog>());
        QCoreApplication::processEvents();
        QVERIFY(!dialog<DeviceBatchRestartConfirmationDialog>());
    }

    void oneKeyRoot_data() {
        QTest::addColumn<int>("type");
        // 0: the service accepts; 1: it refuses with a message; 2: it answers with a code and no
        // message.
        QTest::addColumn<int>("answer");  // 0 accepted, 1 refused, 2 refused without a message
        QTest::addColumn<QString>("toast");
        QTest::newRow("enable") << 1 << 0 << u"启用root权限成功"_s;
        QTest::newRow("disable") << 0 << 0 << u"关闭root权限成功"_s;
        QTest::newRow("refused") << 1 << 1 << u"云机正忙"_s;
        // Without a message, the toast holds only its fixed prefix.
        QTest::newRow("refused without a message") << 0 << 2 << u"内部错误: "_s;
    }
    void oneKeyRoot() {
        QFETCH(int, type);
        QFETCH(int, answer);
        QFETCH(QString, toast);
        // Phone 1 is view-only and the hint is switched off, so choosing 2, 0 and 1 leaves phones
        // 0 and 2 to send.
        preview(SupplierLine::baiduyun, 4, {1});
        settings::set(settings::haveNoAccessDevice, true);
        choose({2, 0, 1});
        if (answer == 1)
            b().server.script("/api/phone/rootBatchBody", ScriptedAnswer::envelope(500, "云机正忙"));
        if (answer == 2)
            b().server.script("/api/phone/rootBatchBody", ScriptedAnswer::json(Json{{"code", 500}}));
        run(actions().inkWellSubMenu(BatchManagerMenu::rootPhone, type));
        QTRY_COMPARE(b().server.recorder().requests("/api/phone/rootBatchBody").size(), 1u);
        const auto sent = b().server.recorder().requests("/api/phone/rootBatchBody");
        // The operable phones in the preview's order; no overlay.
        QCOMPARE(*sent.front().json,
                 (Json{{"productIds", {previewed_[0].id->toStdString(), previewed_[2].id->toStdString()}},
                       {"root", type == 1}}));
        QTRY_COMPARE(toasts().size(), 1);
        QVERIFY2(toasts().first().startsWith(toast), qPrintable(toasts().first()));
        // Root shows no loading overlay at any point.
        QVERIFY(b().shown.filter(u"loading"_s).isEmpty());
    }

    // The three file entries open the one picker, each time with its chosen files emptied first.
    void fileEntriesOpenThePicker() {
        preview(SupplierLine::zebyun, 2);
        choose({0});
        QStringList events;
        // The plugs stand in for the picker's owners and record the order of calls while the
        // registrations live.
        Registration clear =
            container().get<DeviceToolbarPlugs>().clearChosenCloudFiles.plug([&] { events << u"clear"_s; });
        Registration open =
            manager().openCloudFileSelect.plug([&](QString id) { events << u"open:"_s + id; });
        for (FileTransferMenu entry :
             {FileTransferMenu::installApp, FileTransferMenu::pushFile, FileTransferMenu::uninstallApp})
            run(actions().inkWellSubMenu(entry));
        // Each of the three entries clears the chosen files and then opens the picker, here with
        // an empty id.
        QCOMPARE(events,
                 (QStringList{u"clear"_s, u"open:"_s, u"clear"_s, u"open:"_s, u"clear"_s, u"open:"_s}));
    }

    // Entries whose dialogs other areas provide: what they are handed.
    void dialogEntriesHandOver() {
        preview(SupplierLine::zebyun, 3);
        choose({0, 2});
        QStringList got;
        auto& plugs = container().get<DeviceToolbarPlugs>();
        // Reduces a set of ids to its size, so the expected strings do not depend on which ids
        // were chosen.
        auto text = [](const QSet<QString>& ids) { return QString::number(ids.size()); };
        std::vector<Registration> handles;
        handles.push_back(plugs.openAuthorization.plug(
            [&](int page, QSet<QString> ids) { got << u"auth %1 %2"_s.arg(page).arg(text(ids)); }));
        handles.push_back(plugs.openTransfer.plug(
            [&](int page, QSet<QString> ids) { got << u"transfer %1 %2"_s.arg(page).arg(text(ids)); }));
        handles.push_back(plugs.openTimedRestart.plug([&](int page) { got << u"timed %1"_s.arg(page); }));
        handles.push_back(plugs.openBindAgents.plug([&](SupplierLine line, QSet<QString> ids) {
            got << u"bind %1 %2"_s.arg(supplierCodeOf(line), text(ids));
        }));
        handles.push_back(
            plugs.openAppDaemon.plug([&](QSet<QString> ids) { got << u"daemon "_s + text(ids); }));
        actions().showAuthorization(0);
        actions().showAuthorization(2);
        actions().showTransfer(0);
        actions().showTransfer(1);
        actions().showTimedRestart(1);
        actions().showBindAgents();
        actions().showAppDaemon();
        // Page 0 of authorization and transfer gets the two chosen phones; the other pages get an
        // empty set.
        QCOMPARE(got, (QStringList{u"auth 0 2"_s, u"auth 2 0"_s, u"transfer 0 2"_s, u"transfer 1 0"_s,
                                   u"timed 1"_s, u"bind zebyun 2"_s, u"daemon 2"_s}));
        // The tile menu's grant and transfer entries open the same dialogs, on their first pages.
        container().get<DeviceMenuPlugs>().openDeviceAuth(idsOf({1}));
        container().get<DeviceMenuPlugs>().openDeviceTransfer(idsOf({1}));
        QCOMPARE(got.mid(7), (QStringList{u"auth 0 1"_s, u"transfer 0 1"_s}));
        container().get<DeviceMenuPlugs>().openBatchRename();
        QVERIFY(dialog<DeviceBatchRenameConfirmationDialog>());
        LumoDialog::dismiss(DeviceBatchRenameConfirmationDialog::tag);
        // An entry nobody provides opens nothing and says so in the log only.
        actions().showUnbindAgents();
        QVERIFY(toasts().isEmpty());
    }

    void upgradeAndResolutionEntries() {
        preview(SupplierLine::baiduyun, 2);
        int upgrades = 0;
        std::optional<Json> dictionary;
        auto& plugs = container().get<DeviceToolbarPlugs>();
        Registration u = plugs.openUpgradeSelect.plug([&] { ++upgrades; });
        Registration r = plugs.openResolution.plug([&](Json d, QSet<QString>) { dictionary = d; });
        // The upgrade check runs under a loading message, then opens the upgrade picker once; the
        // overlay is gone afterwards.
        run(actions().handleUpgradeDevice());
        QCOMPARE(upgrades, 1);
        QVERIFY(b().shown.contains(u"loading 正在查询可否升级..."_s));
        QVERIFY(!b().loadingShown());
        run(actions().showResolutionConfigDialog());
        QVERIFY(dictionary.has_value());
        // A refused dictionary query shows a toast with the service's message trimmed of blanks,
        // and no dialog opens.
        b().server.script("/api/userProduct/resolutionRatioDictionaries",
                          ScriptedAnswer::envelope(500, " 暂不可用 "));
        run(actions().showResolutionConfigDialog());
        QTRY_COMPARE(toasts(), QStringList{u"查询分辨率设置字典失败，：暂不可用"_s});
        // A refused upgrade check shows the service's message, and the upgrade picker is not
        // opened again.
        b().server.script("/api/sys/upgrade/v2/checkUpgrade", ScriptedAnswer::envelope(500, "无可升级云机"));
        run(actions().handleUpgradeDevice());
        QTRY_COMPARE(toasts().last(), u"无可升级云机"_s);
        QCOMPARE(upgrades, 1);
        QVERIFY(!b().loadingShown());
    }

    void batchRename() {
        // Phone 1 is view-only, and both it and phone 0 are chosen for renaming.
        preview(SupplierLine::baiduyun, 3, {1});
        choose({0, 1});
        actions().handleRenameSelectedDevices();
        auto* shown = dialog<DeviceBatchRenameConfirmationDialog>();
        QVERIFY(shown);
        QVERIFY(!shown->confirmButton()->isEnabled());
        // Separators and punctuation are dropped as typed: "a/b:c.d,e" leaves "abcde".
        QTest::keyClicks(shown->prefixField()->editor(), u"a/b:c.d,e"_s);
        QCOMPARE(shown->prefixField()->text(), u"abcde"_s);
        QVERIFY(shown->confirmButton()->isEnabled());
        shown->prefixField()->clear();
        QTRY_VERIFY(!shown->confirmButton()->isEnabled());
        QTest::keyClicks(shown->prefixField()->editor(), u"shop"_s);
        QVERIFY(shown->confirmButton()->isEnabled());
        // Typing after the initial "1" would give 123456, above the field's limit, so it shows
        // 99999.
        QTest::keyClicks(shown->startField()->editor(), u"23456"_s);  // after the "1" shown at start
        QCOMPARE(shown->startField()->text(), u"99999"_s);
        shown->digitsField()->clear();
        QTest::keyClicks(shown->digitsField()->editor(), u"7"_s);
        // A digit count of 7 is capped at 5.
        QCOMPARE(shown->digitsField()->text(), u"5"_s);
        // The view-only phone is sent too; the service refuses a phone that is not this account's, and the
        // dialog stays open with what was typed.
        QTest::mouseClick(shown->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(toasts().size(), 1);
        QTRY_VERIFY(!b().loadingShown());
        QCOMPARE(dialog<DeviceBatchRenameConfirmationDialog>(), shown);
        auto sent = b().server.recorder().requests("/api/userProduct/update/name");
        QCOMPARE(sent.size(), 1u);
        Json body = *sent.front().json;
        QStringList keys;
        for (const auto& [key, value] : body.items()) keys << QString::fromStdString(key);
        // Checks the order of the body's keys as well as their names.
        QCOMPARE(keys, (QStringList{u"upIds"_s, u"name"_s, u"initialSize"_s, u"serialNumberDigit"_s}));
        QSet<QString> ids;
        for (const Json& id : body.at("upIds")) ids << QString::fromStdString(id.get<std::string>());
        QCOMPARE(ids, idsOf({0, 1}));
        QCOMPARE(body.at("name"), Json("shop"));
        QCOMPARE(body.at("initialSize"), Json(99999));
        QCOMPARE(body.at("serialNumberDigit"), Json(5));

        // With only the account's own phone chosen, the same dialog's confirm succeeds and the
        // dialog closes.
        choose({0});
        QTest::mouseClick(shown->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog<DeviceBatchRenameConfirmationDialog>());
        QVERIFY(b().shown.contains(u"loading 正在重命名云机..."_s));
        // The lists were reloaded before the dialog closed: the cache holds the new name.
        QCOMPARE(*b().cached(*previewed_[0].id)->name, u"shop99999"_s);
    }

    void batchRenameDefaultsAndEmptySelection() {
        preview(SupplierLine::baiduyun, 2);
        // Nothing chosen: the empty-selection toast, and no dialog opens.
        actions().handleRenameSelectedDevices();
        QCOMPARE(toasts(), QStringList{kEmpty});
        QVERIFY(!dialog<DeviceBatchRenameConfirmationDialog>());
        choose({1});
        actions().handleRenameSelectedDevices();
        auto* shown = dialog<DeviceBatchRenameConfirmationDialog>();
        QVERIFY(shown);
        QTest::keyClicks(shown->prefixField()->editor(), u"p"_s);
        // The start field defaults to "1".
        QTRY_COMPARE(shown->startField()->text(), u"1"_s);
        shown->startField()->clear();
        shown->digitsField()->clear();
        QTest::mouseClick(shown->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog<DeviceBatchRenameConfirmationDialog>());
        const Json body = *b().server.recorder().requests("/api/userProduct/update/name").front().json;
        // Cleared start and digits fields are sent as 1 and 1.
        QCOMPARE(body.at("initialSize"), Json(1));
        QCOMPARE(body.at("serialNumberDigit"), Json(1));
    }

    // The input method goes to the cloud ids of the chosen phones this account may operate.
    void inputMethod_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("answer");  // 0 accepted, 1 refused
        QTest::addColumn<QString>("toast");
        QTest::newRow("on") << true << 0 << u"开启输入法成功"_s;
        QTest::newRow("off") << false << 0 << u"关闭输入法成功"_s;
        QTest::newRow("refused") << true << 1 << u"开启输入法失败：云机离线"_s;
    }
    void inputMethod() {
        QFETCH(bool, on);
        QFETCH(int, answer);
        QFETCH(QString, toast);
        // Phone 1 is view-only and phone 3 loses its cloud id, so of the chosen 4, 1, 3 and 0 only
        // phones 0 and 4 are sent.
        preview(SupplierLine::baiduyun, 5, {1}, [&](const QStringList& ids) {
            b().changePhone(ids.at(3), [](Json& phone) { phone["cloudId"] = nullptr; });
        });
        settings::set(settings::haveNoAccessDevice, true);
        choose({4, 1, 3, 0});
        if (answer == 1)
            b().server.script("/api/phone/inputMethod", ScriptedAnswer::envelope(500, " 云机离线 "));
        run(actions().handleImeSwitch(on));
        const auto sent = b().server.recorder().requests("/api/phone/inputMethod");
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(
            *sent.front().json,
            (Json{{"codeList", {previewed_[0].cloudId->toStdString(), previewed_[4].cloudId->toStdString()}},
                  {"inputLabel", on ? 0 : 1}}));
        QTRY_COMPARE(toasts(), QStringList{toast});
        QVERIFY(b().shown.contains(on ? u"loading 正在开启输入法..."_s : u"loading 正在关闭输入法..."_s));
        QVERIFY(!b().loadingShown());

        // Only phones without a cloud id left: nothing is sent.
        b().shown.clear();
        // Phone 3 alone has no cloud id: the not-operable toast, and the request count stays at 1.
        choose({3});
        run(actions().handleImeSwitch(on));
        QTRY_COMPARE(toasts(), QStringList{kNoOperable});
        QCOMPARE(b().server.recorder().requests("/api/phone/inputMethod").size(), 1u);
    }

    // aliyun: the connections are dropped, the overlay stays for the pause, then new ones are fetched.
    void forcedRefreshOnAliyun() {
        // Shortens the pause between dropping and refetching connections to 40 ms for this test.
        ScopedTimings<ToolbarTimings> fast({.aliRefreshPauseMs = 40});
        preview(SupplierLine::aliyun, 3, {2});
        choose({2, 0});
        actions().handleForceRefresh();
        // The overlay is up as soon as the call returns, before any request completes.
        QVERIFY(b().loadingShown());
        QVERIFY(b().shown.contains(u"loading 开始强制刷新，请稍候.."_s));
        QTRY_COMPARE(b().server.recorder().count("/api/phone/connect/aliCloseConnectTokensBatch"), 1u);
        QTRY_COMPARE(b().server.recorder().count("/api/phone/connect/aliConnectTokensBatch"), 1u);
        QTRY_VERIFY(!b().loadingShown());
        const auto paths = b().server.recorder().requests();
        std::vector<std::string> order;
        for (const auto& r : paths)
            if (r.path.find("/api/phone/connect/ali") == 0) order.push_back(r.path);
        // The close request comes before any connect request.
        QCOMPARE(order.front(), std::string("/api/phone/connect/aliCloseConnectTokensBatch"));
        // View-only phones are refreshed too.
        const Json refreshed =
            b().server.recorder().last("/api/phone/connect/aliConnectTokensBatch")->json->at("upIds");
        // Phone 2 is view-only yet refreshed as well, so both chosen ids are sent.
        QCOMPARE(refreshed.size(), std::size_t(2));
    }

    void forcedRefreshElsewhereAndEmpty() {
        preview(SupplierLine::zebyun, 3);
        // Nothing chosen: the empty-selection toast.
        actions().handleForceRefresh();
        QTRY_COMPARE(toasts(), QStringList{kEmpty});
        choose({1});
        actions().handleForceRefresh();
        // Off aliyun, a forced refresh goes to a different batch path.
        QTRY_COMPARE(b().server.recorder().count("/api/phone/connect/phone/yhBatchV3"), 1u);
    }

    // Codes in the preview's order; phones without a code are left out of the text and the count.
    void copyCodes() {
        // Phone 2 gets no code, so choosing 3, 2 and 0 copies two codes.
        preview(SupplierLine::baiduyun, 4, {}, [&](const QStringList& ids) {
            b().changePhone(ids.at(2), [](Json& phone) { phone["code"] = nullptr; });
        });
        actions().handleCopySelectedDeviceIds();
        QTRY_COMPARE(toasts(), QStringList{kEmpty});
        choose({3, 2, 0});
        actions().handleCopySelectedDeviceIds();
        // Codes are joined by a single space in preview order, phone 0 then phone 3.
        QCOMPARE(QGuiApplication::clipboard()->text(), *previewed_[0].code + u" "_s + *previewed_[3].code);
        QTRY_VERIFY(b().shown.contains(u"notice 已复制2台云手机ID"_s));
    }

    // The lists are reloaded after a move the service took, never after a refusal.
    void moveToGroup_data() {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }
    void moveToGroup() {
        QFETCH(bool, accepted);
        preview(SupplierLine::baiduyun, 3);
        const auto groups = runTask(b().state().getDeviceGroupInfoList());
        // At least two groups are needed so there is a group the phone is not already in.
        QVERIFY(groups.size() >= 2);
        const std::optional<QString> groupBefore = b().cached(*previewed_[0].id)->groupId;
        QString target;
        // Takes the last group that differs from phone 0's current group.
        for (const DeviceGroupInfo& g : groups)
            if (std::optional<QString>(g.group.id) != groupBefore) target = g.group.id;
        QVERIFY(!target.isEmpty());
        run(actions().handleMoveGroup(target));
        // Nothing chosen gives its own toast asking for phones to move, not the general one.
        QTRY_COMPARE(toasts(), QStringList{u"请选择需要移动的云机"_s});
        b().shown.clear();
        choose({0, 2});
        if (!accepted)
            b().server.script("/api/mobileGroup/move", ScriptedAnswer::envelope(500, "分组不存在"));
        run(actions().handleMoveGroup(target));
        const auto sent = b().server.recorder().requests("/api/mobileGroup/move");
        QCOMPARE(sent.size(), 1u);
        QStringList ids;
        QString group;
        // The move is sent as query items; the ids come under keys beginning with
        // "userProductIds", possibly joined by commas, so they are split back out before
        // comparing.
        for (const auto& item : sent.front().query) {
            if (item.key == "userMobileGroupId") group = QString::fromStdString(item.value.value_or(""));
            if (item.key.rfind("userProductIds", 0) == 0)
                ids << QString::fromStdString(item.value.value_or(""));
        }
        QCOMPARE(group, target);
        const QStringList sentIds = ids.join(u',').split(u',');
        QCOMPARE(QSet<QString>(sentIds.cbegin(), sentIds.cend()), idsOf({0, 2}));
        QVERIFY(b().shown.contains(u"loading 正在移动云机..."_s));
        QVERIFY(!b().loadingShown());
        if (accepted) {
            // An accepted move reloads the lists, so the cache already shows the new group without
            // a toast.
            QCOMPARE(b().cached(*previewed_[0].id)->groupId, std::optional<QString>(target));
            QVERIFY(toasts().isEmpty());
        } else {
            // A refusal leaves the cache as it was and shows the service's message.
            QCOMPARE(b().cached(*previewed_[0].id)->groupId, groupBefore);
            QTRY_COMPARE(toasts(), QStringList{u"移动云机失败：分组不存在"_s});
        }
    }

    void screenshotNameParts_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("safe");
        QTest::newRow("separators and colons") << u"a/b:c"_s << u"abc"_s;
        QTest::newRow("climbing out") << u"..\\..\\x"_s << u"x"_s;
        // A name that is a reserved device name gets an underscore in front.
        QTest::newRow("a device name") << u"con"_s << u"_con"_s;
        QTest::newRow("dots and blanks around") << u" .手机. "_s << u"手机"_s;
        QTest::newRow("control characters") << u"a\tb\nc\u0001"_s << u"abc"_s;
        QTest::newRow("reserved characters") << u"a<b>c\"d|e?f*g"_s << u"abcdefg"_s;
        // Longer parts are cut to batch_screenshot::maxNamePartLength characters.
        QTest::newRow("capped") << QString(100, u'x') << QString(batch_screenshot::maxNamePartLength, u'x');
    }
    void screenshotNameParts() {
        QFETCH(QString, given);
        QFETCH(QString, safe);
        QCOMPARE(batch_screenshot::safeNamePart(given), safe);
    }

    // baiduyun: the service's pictures become files in "screenshot" beside the executable.
    void screenshotFiles() {
        QStringList cloudIds;
        // Phone 0 gets a name with separators, phones 1 and 3 an alias supplier code, and phone 4
        // a name of dots only.
        preview(SupplierLine::baiduyun, 5, {}, [&](const QStringList& ids) {
            b().changePhone(ids.at(0), [](Json& phone) { phone["name"] = "a/b:c"; });
            b().changePhone(ids.at(1), [](Json& phone) { phone["aliasSupplierCode"] = "baiduAPaas"; });
            b().changePhone(ids.at(3), [](Json& phone) { phone["aliasSupplierCode"] = "baiduAPaas"; });
            b().changePhone(ids.at(4), [](Json& phone) { phone["name"] = "..."; });
        });
        for (const Device& d : previewed_) cloudIds << *d.cloudId;
        b().server.state().withArea("screens", [&](Json& screens) {
            screens = Json{{"failed", {cloudIds[2].toStdString()}}, {"missing", {cloudIds[3].toStdString()}}};
        });
        const QDir folder(QDir(app_paths::executableDirectory()).filePath(u"screenshot"_s));
        // init() removed the folder, so its existence afterwards shows the screenshot step made
        // it.
        QVERIFY(!folder.exists());
        choose({0, 1, 2, 3, 4});
        runTask(batch_screenshot::take(container()));

        const auto sent = b().server.recorder().requests("/api/phone/bdy/batch/getScreen");
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(sent.front().json->at("ids").size(), std::size_t(5));
        QStringList files = folder.entryList(QDir::Files, QDir::Name);
        // Five phones are asked for in one request; only phones 0, 1 and 4 come back as files.
        QCOMPARE(files.size(), 3);
        // Only what the service shot and could be fetched; each named after its phone and code.
        const QRegularExpression stamp(u"^(.+)@\\d{17}-(.+)\\.png$"_s);
        QMap<QString, QString> written;
        for (const QString& f : files) {
            const auto m = stamp.match(f);
            QVERIFY2(m.hasMatch(), qPrintable(f));
            // Maps each phone code to the name part used in its file.
            written.insert(m.captured(2), m.captured(1));
        }
        QCOMPARE(written.value(*previewed_[0].code), u"abc"_s);
        QCOMPARE(written.value(*previewed_[1].code), *previewed_[1].name);
        // A name of dots alone: the file is named after the phone's id.
        QCOMPARE(written.value(*previewed_[4].code), u"phone-"_s + *previewed_[4].id);
        for (const QString& f : files) {
            QFile file(folder.filePath(f));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY(bytes.startsWith("\x89PNG"));
            // Only phone 1's picture, fetched for an alias-coded phone, holds those bytes; phone 3
            // also has the alias code but no file.
            QCOMPARE(bytes.contains("apaas-"), f.contains(*previewed_[1].code));
        }
        // The host is told once after the files are written, and no toast appears.
        QCOMPARE(b().host->callsOf(u"TLR-Native_batchScreenSave"_s).size(), 1);
        QVERIFY(toasts().isEmpty());
    }

    void screenshotWithoutPhonesOrAnswer() {
        preview(SupplierLine::baiduyun, 2);
        const QDir folder(QDir(app_paths::executableDirectory()).filePath(u"screenshot"_s));
        // Nothing chosen: asked all the same; the empty list makes the folder and nothing more.
        runTask(batch_screenshot::take(container()));
        QCOMPARE(b().server.recorder().requests("/api/phone/bdy/batch/getScreen").front().json->at("ids"),
                 Json::array());
        QVERIFY(folder.exists());
        QVERIFY(folder.entryList(QDir::Files).isEmpty());
        QCOMPARE(b().host->callsOf(u"TLR-Native_batchScreenSave"_s).size(), 0);

        choose({0});
        // A refused request shows a trimmed toast and writes no file.
        b().server.script("/api/phone/bdy/batch/getScreen", ScriptedAnswer::envelope(500, " 云机忙 "));
        runTask(batch_screenshot::take(container()));
        QTRY_COMPARE(toasts(), QStringList{u"截图失败：云机忙"_s});
        QVERIFY(folder.entryList(QDir::Files).isEmpty());
    }

    void screenshotOnOtherLines() {
        preview(SupplierLine::zebyun, 3);
        // On this line, nothing chosen gives the not-operable toast rather than the
        // empty-selection one.
        runTask(batch_screenshot::take(container()));
        QTRY_COMPARE(toasts(), QStringList{kNoOperable});
        choose({2, 0});
        runTask(batch_screenshot::take(container()));
        // With phones chosen, the host saves the screenshots for their ids, and the service's
        // screenshot path is never called.
        QTRY_COMPARE(b().host->callsOf(u"TLR-Native_batchScreenSave"_s).size(), 1);
        const QStringList ids = b().host->callsOf(u"TLR-Native_batchScreenSave"_s)
                                    .first()
                                    .arguments.toMap()
                                    .value(u"ids"_s)
                                    .toStringList();
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()), idsOf({0, 2}));
        QCOMPARE(b().server.recorder().requests("/api/phone/bdy/batch/getScreen").size(), 0u);
    }

    // Signed out, the toolbar's own controls open the login dialog and do nothing else.
    void signedOutOpensLogin() {
        preview(SupplierLine::baiduyun, 3);
        int logins = 0;
        // Counts every request to open the login dialog while the registration lives.
        Registration login = container().get<FramePlugs>().openLoginDialog.plug([&] { ++logins; });
        runTask(container().get<UserDataNotifier>().logoutAndClean());
        toolbar_->onPick(20);
        toolbar_->onSelectAll(true);
        toolbar_->onWindows(1);
        QTest::mouseClick(toolbar_->invertButton(), Qt::LeftButton);
        // Each of the four controls opens the login dialog once, so four in all.
        QCOMPARE(logins, 4);
        QCoreApplication::processEvents();
        // Signed out, no control changes the selection or shows a toast.
        QVERIFY(manager().state().selectedDeviceIds.isEmpty());
        QVERIFY(toasts().isEmpty());
    }
};

QTEST_MAIN(DeviceToolbarTest)
#include "device_toolbar_test.moc"
