/*
 * Drives the keep-alive dialog and its plan editor with the mouse and keyboard against a scripted
 * server. open() spawns AppDaemonDialog::show, stores its eventual result in closed_, and waits
 * until the dialog, the editor and the phone picker are ready and the loading overlay is gone.
 * Helpers pick kinds from the "添加类型" menu, add apps through the app entry dialog and click table
 * row actions. Checks read DaemonPlanNotifier and DeviceTreeNotifier state, the editor's widgets,
 * and the requests and notices the bench recorded. A single DeviceState lasts the whole case and
 * is set up and torn down around every test.
 */
#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/daemon_plan_notifier.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/commons/tab_buttons.h"
#include "screen/device/device_menu_openers.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/keep_alive/app_daemon_dialog.h"
#include "screen/keep_alive/daemon_plan_create.h"
#include "screen/keep_alive/daemon_plan_dialogs.h"
#include "support/daemon_plan_harness.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QClipboard>
#include <QLabel>
#include <QTest>

using daemon_plan_harness::typeInto;
using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::runTask;
using namespace Qt::StringLiterals;

using IdSet = QSet<QString>;
using AppList = QList<std::pair<QString, QString>>;
using Kinds = QList<DaemonType>;

namespace {

// Keeps the order that entries() yields, so comparisons against an AppList also check the order of
// the apps.
AppList appsOf(const DaemonPlanState& state) {
    AppList out;
    for (const auto& [packageName, appName] : state.apps.entries()) out.append({packageName, appName});
    return out;
}

}  // namespace

// The keep-alive dialog and its plan editor over the service stand-in, driven by mouse and keyboard.
class DaemonPlanEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Empty while the dialog is open; it holds show()'s result once that task finishes, for
    // example false after the close button.
    std::optional<bool> closed_;

    DeviceState& b() { return *bench_; }
    DaemonPlanNotifier& plans() { return daemon_plan::daemonPlanProvider(*b().container); }
    DeviceTreeNotifier& picks() { return b().container->get<DeviceTreeNotifier>(); }

    // preselected is handed to show() as the phones to pick; the picker keeps only those it
    // offers.
    AppDaemonDialog* open(IdSet preselected = {}) {
        closed_.reset();
        // The coroutine gets the task and the pointer as parameters, not captures. A lambda
        // coroutine's captures live in the temporary closure, which is destroyed while the
        // coroutine is suspended, whereas parameters are copied into the coroutine frame.
        HiDefend::spawn([](QCoro::Task<bool> shown, std::optional<bool>* closed) -> QCoro::Task<> {
            *closed = co_await std::move(shown);
        }(AppDaemonDialog::show(*b().container, std::move(preselected)), &closed_));
        AppDaemonDialog* dialog = nullptr;
        // The QTRY macros return on failure and need a void function, so they run in a lambda;
        // when they fail, dialog may still be null.
        [&] {
            // value(0) gives null while no dialog is visible, so the QTRY keeps polling until one
            // appears.
            QTRY_VERIFY((dialog = test_support::visible<AppDaemonDialog>(*b().window).value(0)));
            QTRY_VERIFY(dialog->isReady());
            QTRY_VERIFY(editorOf(dialog) && editorOf(dialog)->picker()->isLoaded());
            // The editor reloads the phones as it shows; its overlay would take the clicks.
            QTRY_VERIFY(!b().loadingShown());
        }();
        return dialog;
    }

    // Null while the dialog shows another page, such as the records list tab.
    static DaemonPlanCreate* editorOf(AppDaemonDialog* dialog) {
        return qobject_cast<DaemonPlanCreate*>(dialog->page());
    }

    // The bench records entries as a kind, a space and then the text; for kind "toast", "toast
    // 保存成功" becomes "保存成功".
    QStringList shownOf(const QString& kind) {
        QStringList out;
        for (const QString& s : b().shown)
            if (s.startsWith(kind + u" "_s)) out << s.mid(kind.size() + 1);
        return out;
    }

    // The label the picker gives a phone; none when the phone has no row.
    static std::optional<QString> pickerLabel(DevicesTreeCommon* picker, const QString& id) {
        // Walks every row of every group and returns the label of the first row whose id matches.
        DevicePickerModel* model = picker->model();
        for (int g = 0; g < model->groupCount(); ++g) {
            const QModelIndex group = model->groupIndex(g);
            for (int row = 0; row < model->rowCount(group); ++row) {
                const QModelIndex phone = model->index(row, 0, group);
                if (phone.data(DevicePickerModel::IdRole).toString() == id)
                    return phone.data(DevicePickerModel::LabelRole).toString();
            }
        }
        return std::nullopt;
    }

    // Chooses a kind from "添加类型" as a user does.
    void addKind(DaemonPlanCreate* editor, const QString& label) {
        QVERIFY(test_support::clickWhereShown(editor->addTypeButton()));
        // The menu is read after the click, and the QTRY waits until it is actually showing before
        // its entries are searched.
        LumoPopupMenu* menu = editor->addTypeMenu();
        QTRY_VERIFY(menu->isShowing());
        for (LumoPopupMenuEntry* entry : menu->entryButtons()) {
            auto* text = entry->findChild<QLabel*>();
            // Entries are matched by the text of their label child, so a changed menu label makes
            // the QFAIL below fire.
            if (text && text->text() == label) {
                QTest::mouseClick(entry, Qt::LeftButton);
                return;
            }
        }
        QFAIL(qPrintable(u"no entry "_s + label));
    }

    DaemonPlanConfigApp* appDialog() {
        DaemonPlanConfigApp* dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = test_support::visible<DaemonPlanConfigApp>(*b().window).value(0))); }();
        // Its fields take their first text once the dialog has been on screen; the user types after that.
        QCoreApplication::processEvents();
        return dialog;
    }

    // Adds an app through the app entry dialog.
    void addApp(DaemonPlanCreate* editor, const QString& name, const QString& package) {
        QVERIFY(test_support::clickWhereShown(editor->addAppButton()));
        DaemonPlanConfigApp* dialog = appDialog();
        QVERIFY(dialog);
        typeInto(dialog->appNameField(), name);
        typeInto(dialog->packageNameField(), package);
        // QTRY because the button is enabled only after the typed text is validated.
        QTRY_VERIFY(dialog->confirmButton()->isEnabled());
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        // Waits for the dialog to close so the next appDialog() call cannot pick up this one
        // through value(0).
        QTRY_VERIFY(test_support::visible<DaemonPlanConfigApp>(*b().window).isEmpty());
    }

    void clickAppAction(DaemonPlanCreate* editor, int row, DaemonAppsView::Action action) {
        DaemonAppsView* view = editor->appsView();
        // actionRect is in viewport coordinates, so the click goes to the viewport at that
        // rectangle's centre.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->actionRect(row, action).center());
    }

  private Q_SLOTS:
    // One bench for the whole case; init and cleanup set it up and tear it down around each test.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        b().window->resize(1400, 900);
    }
    void cleanup() { b().tearDown(); }

    // Phone 100004 is in the demo plan, so the keep-alive picker offers only the other two.
    void openingPreselectsThePickablePhones_data() {
        QTest::addColumn<IdSet>("handed");
        QTest::addColumn<IdSet>("picked");
        // Phone 100004 is dropped from the handed set; an empty set picks nothing.
        QTest::newRow("three of one line, one in a plan")
            << IdSet{u"100001"_s, u"100002"_s, u"100004"_s} << IdSet{u"100001"_s, u"100002"_s};
        QTest::newRow("none") << IdSet{} << IdSet{};
    }
    void openingPreselectsThePickablePhones() {
        QFETCH(IdSet, handed);
        QFETCH(IdSet, picked);
        AppDaemonDialog* dialog = open(handed);
        QCOMPARE(dialog->shownTitle(), u"应用守护计划"_s);
        // Opening switches the shared picker into daemon mode, which closing later resets to
        // unset.
        QCOMPARE(picks().state().deviceTreeType, DeviceTreeType::daemon);
        QCOMPARE(picks().state().selectedDeviceIds(), picked);
        QCOMPARE(picks().state().supplierCode, SupplierLine::baiduyun);
        QCOMPARE(plans().state().activePageKey(), std::optional(u"saveDaemonPlan"_s));
        QVERIFY(dialog->tabs().at(0)->isSelected());
        // QTRY because the picker's label arrives only after it reloads the phones.
        QTRY_COMPARE(pickerLabel(editorOf(dialog)->picker(), u"100004"_s), std::optional(u"守护任务"_s));
    }

    void saveNeedsKindsAppsAndPhones_data() {
        QTest::addColumn<Kinds>("kinds");
        QTest::addColumn<bool>("app");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("enabled");
        // Save is enabled only with at least one kind, one app and one picked phone, and a single
        // kind of either sort is enough.
        const QList<DaemonType> restart{DaemonType::restart};
        const QList<DaemonType> both{DaemonType::daemon, DaemonType::restart};
        QTest::newRow("nothing") << QList<DaemonType>{} << false << false << false;
        QTest::newRow("app and phone without a kind") << QList<DaemonType>{} << true << true << false;
        QTest::newRow("restart and phone without an app") << restart << false << true << false;
        QTest::newRow("kinds and app without a phone") << both << true << false << false;
        QTest::newRow("restart, app and phone") << restart << true << true << true;
        QTest::newRow("keep-alive, app and phone")
            << QList<DaemonType>{DaemonType::daemon} << true << true << true;
    }
    void saveNeedsKindsAppsAndPhones() {
        QFETCH(Kinds, kinds);
        QFETCH(bool, app);
        QFETCH(bool, phone);
        QFETCH(bool, enabled);
        // The phone comes from preselection, while kinds and apps go straight through the notifier
        // below.
        AppDaemonDialog* dialog = open(phone ? IdSet{u"100001"_s} : IdSet{});
        DaemonPlanCreate* editor = editorOf(dialog);
        QVERIFY(!editor->saveButton()->isEnabled());
        for (DaemonType kind : kinds) plans().addPlan(kind);
        if (app) plans().addApp(u"com.a"_s, u"A"_s);
        QCOMPARE(editor->saveButton()->isEnabled(), enabled);
        // The editor shows kinds in the order they were added to the notifier.
        QCOMPARE(editor->shownKinds(), kinds);
    }

    // What the editor sends: the keys in their order, the timer keys only with a timed restart.
    void saveBody_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QString>("body");
        // The whole body is compared as one dumped string, so key order counts. B is added before
        // A and stays first, so apps keep their insertion order.
        QTest::newRow("new keep-alive plan")
            << false << false
            << uR"({"id":null,"isKeepAlive":1,"isTimedReboot":0,"userProductIds":["100001"],)"
               uR"("targetApps":[{"packageName":"com.b","appName":"B"},{"packageName":"com.a","appName":"A"}]})"_s;
        QTest::newRow("new plan with a timed restart")
            << false << true
            << uR"({"id":null,"isKeepAlive":1,"isTimedReboot":1,"userProductIds":["100001"],"cycleCount":1,)"
               uR"("hours":2,"minutes":0,"seconds":0,)"
               uR"("targetApps":[{"packageName":"com.b","appName":"B"},{"packageName":"com.a","appName":"A"}]})"_s;
        // The loaded plan's numeric id 9001 is sent as the string "9001", and its phones and apps
        // come from the loaded record.
        QTest::newRow("loaded plan")
            << true << false
            << uR"({"id":"9001","isKeepAlive":1,"isTimedReboot":0,"userProductIds":["100004"],)"
               uR"("targetApps":[{"packageName":"com.example.live","appName":"直播助手"}]})"_s;
    }
    void saveBody() {
        QFETCH(bool, loaded);
        QFETCH(bool, restart);
        QFETCH(QString, body);
        AppDaemonDialog* dialog = open(loaded ? IdSet{} : IdSet{u"100001"_s});
        DaemonPlanCreate* editor = editorOf(dialog);
        if (loaded) {
            // Loading a plan moves the picker's selection to the plan's userProductIds, which the
            // QTRY below waits for.
            plans().updatePlan(
                Json{{"id", 9001},
                     {"isKeepAlive", 1},
                     {"isTimedReboot", 0},
                     {"userProductIds", {"100004"}},
                     {"targetAppsVoList", {{{"packageName", "com.example.live"}, {"appName", "直播助手"}}}}});
            QTRY_COMPARE(picks().state().selectedDeviceIds(), IdSet{u"100004"_s});
        } else {
            addKind(editor, u"应用保活"_s);
            if (restart) {
                addKind(editor, u"定时重启"_s);
                // The restart row's fields exist only once the kind is added, so restartField is
                // null until then.
                QTRY_VERIFY(editor->restartField("hours"));
                // Waits for the field's first text, so the typed value is not replaced by it
                // afterwards.
                QTRY_COMPARE(editor->restartField("hours")->text(), u"0"_s);
                typeInto(editor->restartField("hours"), u"2"_s);
            }
            addApp(editor, u"B"_s, u"com.b"_s);
            addApp(editor, u"A"_s, u"com.a"_s);
        }
        QTRY_VERIFY(editor->saveButton()->isEnabled());
        // Cleared so the only recorded request on the save path is the one this click causes.
        b().server.recorder().clear();
        QVERIFY(test_support::clickWhereShown(editor->saveButton()));
        QTRY_COMPARE(shownOf(u"toast"_s), QStringList{u"保存成功"_s});
        const auto sent = b().server.recorder().requests("/api/guardPlan/addAndUpdatePlan");
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(QString::fromStdString(sent.front().json->dump()), body);
        // The loading notice is up while the save runs and is gone once it settles.
        QVERIFY(b().shown.contains(u"loading 正在保存守护计划..."_s));
        QTRY_VERIFY(!b().loadingShown());
    }

    // The restart row takes whole numbers up to each field's maximum; what it shows is what it stores.
    void restartFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<bool>("warned");
        // Values over the maximum are clamped with a notice: 80 hours becomes 71, 100 cycles
        // becomes 99, 60 seconds becomes 59. An emptied field shows nothing and stores 0, and a
        // pasted minus sign is dropped, so "-5" becomes 5.
        QTest::newRow("hours over the maximum") << u"hours"_s << u"80"_s << false << u"71"_s << 71LL << true;
        QTest::newRow("hours emptied") << u"hours"_s << u""_s << false << u""_s << 0LL << false;
        QTest::newRow("minus pasted into hours") << u"hours"_s << u"-5"_s << true << u"5"_s << 5LL << false;
        QTest::newRow("cycles") << u"times"_s << u"12"_s << false << u"12"_s << 12LL << false;
        QTest::newRow("cycles over the maximum")
            << u"times"_s << u"100"_s << false << u"99"_s << 99LL << true;
        QTest::newRow("seconds over the maximum")
            << u"seconds"_s << u"60"_s << false << u"59"_s << 59LL << true;
    }
    void restartFields() {
        QFETCH(QString, field);
        QFETCH(QString, input);
        QFETCH(bool, paste);
        QFETCH(QString, shown);
        QFETCH(qint64, stored);
        QFETCH(bool, warned);
        AppDaemonDialog* dialog = open();
        DaemonPlanCreate* editor = editorOf(dialog);
        addKind(editor, u"定时重启"_s);
        NumericLumoTextField* target = nullptr;
        QTRY_VERIFY((target = editor->restartField(field.toLatin1().constData())));
        // Cycles start at 1 and the time fields at 0.
        QTRY_COMPARE(target->text(), field == u"times" ? u"1"_s : u"0"_s);
        // Cleared so that only notices caused by this input are counted.
        b().shown.clear();
        if (paste) {
            QGuiApplication::clipboard()->setText(input);
            // Select-all first, so the paste replaces the initial text instead of joining it.
            QTest::keyClick(target->editor(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(target->editor(), Qt::Key_V, Qt::ControlModifier);
        } else {
            typeInto(target, input);
        }
        QCOMPARE(target->text(), shown);
        // The restart record stores each field under the same key that restartField takes.
        const Json& record = *plans().state().plans.find(DaemonType::restart);
        QCOMPARE(record.at(field.toStdString()), Json(stored));
        // The notice names the stored value; for 80 typed into hours it reads 71.
        const QString notice = u"无效数值或最大值超限，将替换为最大值(%1)"_s.arg(stored);
        QCOMPARE(shownOf(u"notice"_s).contains(notice), warned);
    }

    void afterASaveTheEditorStartsOver() {
        AppDaemonDialog* dialog = open({u"100001"_s, u"100002"_s});
        DaemonPlanCreate* editor = editorOf(dialog);
        addKind(editor, u"定时重启"_s);
        addKind(editor, u"应用保活"_s);
        QCOMPARE(editor->shownKinds(), (QList<DaemonType>{DaemonType::restart, DaemonType::daemon}));
        // The add button hides once both kinds are present, since none is left to offer.
        QVERIFY(!editor->addTypeButton()->isVisible());
        addApp(editor, u"直播"_s, u"com.live"_s);
        QVERIFY(test_support::clickWhereShown(editor->saveButton()));
        QTRY_COMPARE(shownOf(u"toast"_s), QStringList{u"保存成功"_s});

        QVERIFY(editor->shownKinds().isEmpty());
        QCOMPARE(editor->appsModel()->rowCount(), 0);
        QVERIFY(picks().state().selectedDevices.isEmpty());
        QCOMPARE(picks().state().deviceTreeType, DeviceTreeType::daemon);
        // The editor is reset in place; the same object stays on the page.
        QCOMPARE(editorOf(dialog), editor);
        QVERIFY(editor->addTypeButton()->isVisible());
        QVERIFY(test_support::clickWhereShown(editor->addTypeButton()));
        QTRY_VERIFY(editor->addTypeMenu()->isShowing());
        QStringList offered;
        for (LumoPopupMenuEntry* entry : editor->addTypeMenu()->entryButtons())
            offered << entry->findChild<QLabel*>()->text();
        // Both kinds are offered again after the reset, in this fixed order.
        QCOMPARE(offered, (QStringList{u"应用保活"_s, u"定时重启"_s}));
        // The saved phones are now in a plan, and the reloaded picker says so.
        QTRY_COMPARE(pickerLabel(editor->picker(), u"100001"_s), std::optional(u"守护任务"_s));
        QCOMPARE(pickerLabel(editor->picker(), u"100002"_s), std::optional(u"守护任务"_s));
    }

    void aRefusedSaveKeepsEverything() {
        AppDaemonDialog* dialog = open({u"100001"_s});
        DaemonPlanCreate* editor = editorOf(dialog);
        addKind(editor, u"应用保活"_s);
        addApp(editor, u"直播"_s, u"com.live"_s);
        // Snapshot taken so the refused save can be shown to leave the plan untouched.
        const DaemonPlanState before = plans().state();
        // An envelope with status 500 makes its message the toast text.
        b().server.script("/api/guardPlan/addAndUpdatePlan", ScriptedAnswer::envelope(500, "计划保存失败"));
        QVERIFY(test_support::clickWhereShown(editor->saveButton()));
        QTRY_COMPARE(shownOf(u"toast"_s), QStringList{u"计划保存失败"_s});
        QTRY_VERIFY(!b().loadingShown());
        QCOMPARE(plans().state(), before);
        QCOMPARE(picks().state().selectedDeviceIds(), IdSet{u"100001"_s});
        QCOMPARE(editor->shownKinds(), QList<DaemonType>{DaemonType::daemon});
        QVERIFY(editor->saveButton()->isEnabled());
    }

    // The list tab drops a loaded plan but keeps one the user is composing.
    void listTabAndBack_data() {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("new plan") << false;
        QTest::newRow("loaded plan") << true;
    }
    void listTabAndBack() {
        QFETCH(bool, loaded);
        AppDaemonDialog* dialog = open({u"100001"_s});
        DaemonPlanCreate* editor = editorOf(dialog);
        if (loaded) {
            // The loaded plan's phone 100004 replaces the preselected 100001 in the picker.
            plans().updatePlan(
                Json{{"id", "9001"},
                     {"isKeepAlive", 1},
                     {"userProductIds", {"100004"}},
                     {"targetAppsVoList", {{{"packageName", "com.example.live"}, {"appName", "直播助手"}}}}});
            QTRY_COMPARE(picks().state().selectedDeviceIds(), IdSet{u"100004"_s});
        } else {
            addKind(editor, u"应用保活"_s);
            addApp(editor, u"直播"_s, u"com.live"_s);
        }
        QVERIFY(test_support::clickWhereShown(dialog->tabs().at(1)));
        QTRY_COMPARE(dialog->pageKey(), u"daemonPlanRecords"_s);
        QVERIFY(dialog->tabs().at(1)->isSelected() && !dialog->tabs().at(0)->isSelected());
        QVERIFY(test_support::clickWhereShown(dialog->tabs().at(0)));
        // Returning to the editor tab yields an editor found anew, so the pointer is fetched
        // again.
        QTRY_VERIFY(editorOf(dialog));
        editor = editorOf(dialog);
        // A loaded plan is dropped on the way back, while a composed one keeps its kind, app and
        // phone.
        if (loaded) {
            QVERIFY(editor->shownKinds().isEmpty());
            QCOMPARE(editor->appsModel()->rowCount(), 0);
            QVERIFY(picks().state().selectedDevices.isEmpty());
        } else {
            QCOMPARE(editor->shownKinds(), QList<DaemonType>{DaemonType::daemon});
            QCOMPARE(editor->appsModel()->rowCount(), 1);
            QCOMPARE(picks().state().selectedDeviceIds(), IdSet{u"100001"_s});
        }
    }

    void closingClearsThePlanAndThePicker() {
        AppDaemonDialog* dialog = open({u"100001"_s});
        addKind(editorOf(dialog), u"应用保活"_s);
        QVERIFY(test_support::clickWhereShown(dialog->closeButton()));
        // The close button ends show() with false.
        QTRY_COMPARE(closed_, std::optional(false));
        QVERIFY(plans().state().plans.isEmpty());
        QCOMPARE(picks().state().deviceTreeType, DeviceTreeType::unset);
        QVERIFY(picks().state().selectedDevices.isEmpty());
    }

    void toolbarOpensTheDialog() {
        // Syncs the devices and plugs the device menus first; the registrations stay in plugged
        // for the rest of the test.
        runTask(b().devices().syncDevicesData());
        const std::vector<Registration> plugged = device_operations::plugDeviceMenus(*b().container);
        // The toolbar entry opens the dialog with the given phone picked.
        b().container->get<DeviceToolbarPlugs>().openAppDaemon(IdSet{u"100002"_s});
        AppDaemonDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = test_support::visible<AppDaemonDialog>(*b().window).value(0)));
        QTRY_VERIFY(dialog->isReady());
        QCOMPARE(picks().state().selectedDeviceIds(), IdSet{u"100002"_s});
    }

    void appEntryNeedsBothFields() {
        DaemonPlanCreate* editor = editorOf(open());
        QVERIFY(test_support::clickWhereShown(editor->addAppButton()));
        DaemonPlanConfigApp* dialog = appDialog();
        QCOMPARE(dialog->shownTitle(), u"新增应用"_s);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        typeInto(dialog->appNameField(), u"直播"_s);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        // The package keeps its surrounding spaces, which is stored as typed below.
        typeInto(dialog->packageNameField(), u" com.live "_s);
        QVERIFY(dialog->confirmButton()->isEnabled());
        // Emptying the name disables confirm again and shows the field's error text.
        typeInto(dialog->appNameField(), u""_s);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        QCOMPARE(dialog->appNameField()->errorText(), u"应用名称不能为空"_s);
        // Markup in the name is stored and displayed as literal text.
        typeInto(dialog->appNameField(), u"<b>直播</b>"_s);
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(test_support::visible<DaemonPlanConfigApp>(*b().window).isEmpty());
        // Taken as typed, shown as plain text.
        QCOMPARE(appsOf(plans().state()), (AppList{{u" com.live "_s, u"<b>直播</b>"_s}}));
        QCOMPARE(editor->appsModel()->index(0, DaemonAppsModel::nameColumn).data().toString(),
                 u"<b>直播</b>"_s);
    }

    void addingAKnownPackageRenamesItsRow() {
        DaemonPlanCreate* editor = editorOf(open());
        addApp(editor, u"旧名"_s, u"com.a"_s);
        addApp(editor, u"其他"_s, u"com.b"_s);
        // A package already in the list keeps its position and takes the new name, so the list
        // stays at two rows.
        addApp(editor, u"新名"_s, u"com.a"_s);
        QCOMPARE(appsOf(plans().state()), (AppList{{u"com.a"_s, u"新名"_s}, {u"com.b"_s, u"其他"_s}}));
        QCOMPARE(editor->appsModel()->rowCount(), 2);
    }

    void editingARowFromTheTable() {
        DaemonPlanCreate* editor = editorOf(open());
        addApp(editor, u"A"_s, u"com.a"_s);
        addApp(editor, u"B"_s, u"com.b"_s);
        clickAppAction(editor, 1, DaemonAppsView::Action::edit);
        DaemonPlanConfigApp* dialog = appDialog();
        QCOMPARE(dialog->shownTitle(), u"修改应用"_s);
        QTRY_VERIFY(dialog->confirmButton()->isEnabled());
        QCOMPARE(dialog->packageNameField()->text(), u"com.b"_s);
        typeInto(dialog->appNameField(), u"B2"_s);
        // Changing row B's package to com.a folds it into the existing com.a entry with the new
        // name, leaving one app.
        typeInto(dialog->packageNameField(), u"com.a"_s);
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(test_support::visible<DaemonPlanConfigApp>(*b().window).isEmpty());
        QCOMPARE(appsOf(plans().state()), (AppList{{u"com.a"_s, u"B2"_s}}));
    }

    // "删除" asks first; only "确认" removes.
    void removingRows_data() {
        QTest::addColumn<bool>("kind");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("text");
        const QString kindText = u"一旦删除，类型信息无法找回，是否删除该类型吗?"_s;
        const QString appText = u"一旦删除，应用信息无法找回，是否删除该应用吗?"_s;
        QTest::newRow("kind confirmed") << true << true << kindText;
        QTest::newRow("kind cancelled") << true << false << kindText;
        QTest::newRow("app confirmed") << false << true << appText;
        QTest::newRow("app cancelled") << false << false << appText;
    }
    void removingRows() {
        QFETCH(bool, kind);
        QFETCH(bool, confirm);
        QFETCH(QString, text);
        DaemonPlanCreate* editor = editorOf(open());
        addKind(editor, u"应用保活"_s);
        addApp(editor, u"A"_s, u"com.a"_s);
        if (kind) {
            // Each kind has its own remove link; the app is removed through its row's remove
            // action.
            QVERIFY(test_support::clickWhereShown(editor->removeKindLink(DaemonType::daemon)));
        } else {
            clickAppAction(editor, 0, DaemonAppsView::Action::remove);
        }
        DaemonPlanRemove* ask = nullptr;
        QTRY_VERIFY((ask = test_support::visible<DaemonPlanRemove>(*b().window).value(0)));
        QCOMPARE(ask->messageLabel()->text(), text);
        QVERIFY(test_support::clickWhereShown(confirm ? ask->confirmButton() : ask->cancelButton()));
        QTRY_VERIFY(test_support::visible<DaemonPlanRemove>(*b().window).isEmpty());
        // Kinds are empty only when a kind removal is confirmed, and apps only when an app removal
        // is confirmed.
        QTRY_COMPARE(plans().state().plans.isEmpty(), kind && confirm);
        QTRY_COMPARE(plans().state().apps.isEmpty(), !kind && confirm);
    }

    // Pictures for a person to judge: the editor with both kinds, two apps and picked phones, and the app
    // entry dialog over it.
    void picturesOfTheEditor() {
        DaemonPlanCreate* editor = editorOf(open({u"100001"_s, u"100002"_s, u"100003"_s}));
        addKind(editor, u"应用保活"_s);
        addKind(editor, u"定时重启"_s);
        QTRY_VERIFY(editor->restartField("hours"));
        QTRY_COMPARE(editor->restartField("hours")->text(), u"0"_s);
        typeInto(editor->restartField("hours"), u"6"_s);
        addApp(editor, u"直播助手"_s, u"com.example.live"_s);
        addApp(editor, u"商城"_s, u"com.example.shop"_s);
        QTRY_VERIFY(editor->saveButton()->isEnabled());
        QVERIFY(b().window->grab().save(test_support::screenshotPath(u"daemon_plan_editor.png"_s)));
        // The second picture shows the edit dialog for the second app over the filled editor.
        clickAppAction(editor, 1, DaemonAppsView::Action::edit);
        DaemonPlanConfigApp* dialog = appDialog();
        QTRY_VERIFY(dialog->confirmButton()->isEnabled());
        QVERIFY(b().window->grab().save(test_support::screenshotPath(u"daemon_plan_app_entry.png"_s)));
    }

    void removalTexts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("shown");
        // With no custom text, type all shows its fixed text; a custom text replaces it.
        QTest::newRow("whole plan") << int(DaemonPlanRemoveType::all) << QString()
                                    << u"一旦删除，计划数据将无法找回，是否删除该计划?"_s;
        QTest::newRow("custom text") << int(DaemonPlanRemoveType::all) << u"删除这条日志?"_s
                                     << u"删除这条日志?"_s;
    }
    void removalTexts() {
        QFETCH(int, type);
        QFETCH(QString, custom);
        QFETCH(QString, shown);
        std::optional<bool> answer;
        // Same parameter-passing coroutine as in open(), for the same lifetime reason.
        HiDefend::spawn([](QCoro::Task<bool> asked, std::optional<bool>* out) -> QCoro::Task<> {
            *out = co_await std::move(asked);
        }(DaemonPlanRemove::ask(*b().container, DaemonPlanRemoveType(type), custom), &answer));
        DaemonPlanRemove* ask = nullptr;
        QTRY_VERIFY((ask = test_support::visible<DaemonPlanRemove>(*b().window).value(0)));
        QCOMPARE(ask->shownTitle(), u"确认删除"_s);
        QCOMPARE(ask->messageLabel()->text(), shown);
        // The close icon answers the question with false.
        QVERIFY(test_support::clickWhereShown(ask->closeButton()));
        QTRY_COMPARE(answer, std::optional(false));
    }

    void aWronglyShapedKindShowsAnError() {
        DaemonPlanCreate* editor = editorOf(open());
        // A freshly added restart kind is well formed and shows no error label.
        plans().addPlan(DaemonType::restart);
        QVERIFY(!editor->configErrorLabel(DaemonType::restart));
        // A record that is a plain string and not an object shows "配置错误" in place of the restart
        // fields.
        plans().updatePlan(Json("every day"), DaemonType::restart);
        QVERIFY(editor->configErrorLabel(DaemonType::restart));
        QCOMPARE(editor->configErrorLabel(DaemonType::restart)->text(), u"配置错误"_s);
        QVERIFY(!editor->restartField("hours"));
    }
};

QTEST_MAIN(DaemonPlanEditorTest)
#include "daemon_plan_editor_test.moc"
