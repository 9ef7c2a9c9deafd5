/*
 * Drives the resolution configuration dialog end to end against the scripted test server held by
 * DeviceState. Each test opens the dialog through open(), which spawns the dialog's show task,
 * records its completion in closed_, and waits until the dialog is visible and ready. The tests
 * then check three things: the shared DeviceTreeNotifier holder's selection for the phones
 * preselected or dropped, the server recorder for what reached the resolutionRatio endpoint, and
 * the bench's list of shown messages for toasts and loading text. The bench lives for the whole
 * run, and setUp and tearDown reset it around every test function.
 */
#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/device/device_menu_openers.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/device_operation/resolution/device_resolution_config_dialog.h"
#include "support/test_client_device_state.h"

#include <QAbstractButton>
#include <QTest>

// Registers Json with Qt's meta-type system so QTest::addColumn<Json> and QFETCH can carry
// dictionaries and scripted answers as data columns.
Q_DECLARE_METATYPE(Json)

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// Builds the dictionary array the dialog takes, one object per entry. dictCode is set only when
// the code is present, so {"1080x1920", nullopt} yields an object holding just dictLabel, with no
// dictCode key at all.
Json dictionaryOf(const QList<std::pair<QString, std::optional<QString>>>& entries) {
    Json list = Json::array();
    for (const auto& [label, code] : entries) {
        Json entry{{"dictLabel", label.toStdString()}};
        if (code) entry["dictCode"] = code->toStdString();
        list.push_back(entry);
    }
    return list;
}

}  // namespace

// The resolution dialog over the shared picker holder, against the service stand-in: which phones and which
// code it sends, how it opens and what cancelling leaves behind.
class ResolutionDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Set by the task spawned in open() once the dialog's show task finishes. It is reset at each
    // open so that an earlier dialog's completion cannot satisfy a later check.
    bool closed_ = false;

    DeviceState& b() { return *bench_; }
    // The picker state shared through the container; tests read its selection to see what the
    // dialog preselected or dropped.
    DeviceTreeNotifier& holder() { return b().container->get<DeviceTreeNotifier>(); }

    // The coroutine lambda has no captures and takes the show task and the flag pointer as
    // parameters, which live in its coroutine frame. Handing it to HiDefend::spawn lets the test
    // keep driving the UI while the dialog is up.
    DeviceResolutionConfigDialog* open(Json dictionary, QSet<QString> preselected) {
        closed_ = false;
        HiDefend::spawn([](QCoro::Task<> shown, bool* closed) -> QCoro::Task<> {
            co_await std::move(shown);
            *closed = true;
        }(DeviceResolutionConfigDialog::show(*b().container, std::move(dictionary), std::move(preselected)),
                                                              &closed_));
        DeviceResolutionConfigDialog* dialog = nullptr;
        // QTRY_VERIFY returns from the enclosing function on failure, so it runs inside a void
        // lambda; on a timeout open returns whatever dialog holds, possibly nullptr, with the test
        // already marked failed.
        [&] {
            QTRY_VERIFY((dialog = test_support::visible<DeviceResolutionConfigDialog>(*b().window).value(0)));
            QTRY_VERIFY(dialog->isReady());
        }();
        return dialog;
    }

    // Keeps only entries prefixed "toast " and strips those six characters, so "toast X" becomes
    // "X".
    QStringList toasts() {
        QStringList out;
        for (const QString& s : b().shown)
            if (s.startsWith(u"toast "_s)) out << s.mid(6);
        return out;
    }

    // Two pickable phones of the cache, by id.
    QSet<QString> twoPhones() {
        // Syncs first so the cache is filled. The size check caps the set at two ids, and fewer
        // come back if the cache has fewer devices checkable in the resolution tree.
        runTask(b().devices().syncDevicesData());
        QSet<QString> ids;
        for (const Device& d : b().cachedOn(SupplierLine::baiduyun)) {
            if (ids.size() < 2 &&
                device_item_status::getDeviceItemCheckableAttribute(d, DeviceTreeType::resolutionRatio)
                    .checkable)
                ids.insert(*d.id);
        }
        return ids;
    }

  private Q_SLOTS:
    // The bench is built once per run; the per-test init and cleanup only reset it.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    void sendsPickedPhonesWithTheCode_data() {
        QTest::addColumn<Json>("dictionary");
        QTest::addColumn<bool>("second");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<Json>("answer");  // null: the stand-in's own
        // Codes "1" and "2" in label order; rows with second set click choice box 1 and so expect
        // "2" in the request.
        const Json both = dictionaryOf({{u"720x1280"_s, u"1"_s}, {u"1080x1920"_s, u"2"_s}});
        QTest::newRow("default size") << both << false << u"1"_s << u"设置分辨率成功"_s << Json();
        QTest::newRow("second size") << both << true << u"2"_s << u"设置分辨率成功"_s << Json();
        // When the chosen size has no entry, the request still goes out, exactly once, with an
        // empty dictCode, and the failure toast follows.
        QTest::newRow("size missing from the dictionary") << dictionaryOf({{u"720x1280"_s, u"1"_s}}) << true
                                                          << u""_s << u"设置失败：分辨率不存在"_s << Json();
        // Both entries share a label and only the later one has a code, yet the row expects an
        // empty dictCode.
        QTest::newRow("entry without a code")
            << dictionaryOf({{u"1080x1920"_s, std::nullopt}, {u"1080x1920"_s, u"2"_s}}) << true << u""_s
            << u"设置失败：分辨率不存在"_s << Json();
        // A reply whose code is 200.0 with msg "ok" must count as a failure: the toast carries the
        // msg and the dialog stays open.
        QTest::newRow("code 200.0 is no success")
            << both << false << u"1"_s << u"设置失败：ok"_s << Json{{"code", 200.0}, {"msg", "ok"}};
    }
    void sendsPickedPhonesWithTheCode() {
        QFETCH(Json, dictionary);
        QFETCH(bool, second);
        QFETCH(QString, code);
        QFETCH(QString, toast);
        QFETCH(Json, answer);
        const QSet<QString> phones = twoPhones();
        auto* dialog = open(dictionary, phones);
        // Opening hands the preselected ids to the shared holder.
        QCOMPARE(holder().state().selectedDeviceIds(), phones);
        QVERIFY(dialog->confirmButton()->isEnabled());
        if (second) QTest::mouseClick(dialog->choiceBox(1), Qt::LeftButton);
        // Clicking box 1 moves the choice off the first entry; without a click the first stays
        // chosen.
        QCOMPARE(dialog->firstChosen(), !second);
        // Cleared after opening so only the confirm click's request and messages are counted.
        b().server.recorder().clear();
        b().shown.clear();
        if (!answer.is_null())
            b().server.script("/api/userProduct/resolutionRatio", ScriptedAnswer::json(answer));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(toasts(), QStringList{toast});
        // Waits for the loading indicator to go away, then checks that its message was shown at
        // some point.
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(b().shown.contains(u"loading 正在设置云机分辨率..."_s));

        const auto sent = b().server.recorder().requests("/api/userProduct/resolutionRatio");
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(sent.front().json->at("dictCode"), Json(code.toStdString()));
        QSet<QString> ids;
        for (const Json& id : sent.front().json->at("productIds"))
            ids.insert(QString::fromStdString(id.get<std::string>()));
        QCOMPARE(ids, phones);
        const bool succeeded = toast == u"设置分辨率成功";
        // The show task ends only on the success toast; on any failure closed_ stays false and the
        // dialog must still be visible.
        QTRY_COMPARE(closed_, succeeded);
        if (!succeeded) QVERIFY(dialog->isVisible());
    }

    // The toolbar's entry opens the dialog with the phones it hands over once the operations are plugged in.
    void toolbarOpensTheDialog() {
        const QSet<QString> phones = twoPhones();
        // The registrations are held until the test returns; openResolution is called only after
        // plugDeviceMenus has run.
        const std::vector<Registration> plugged = device_operations::plugDeviceMenus(*b().container);
        b().container->get<DeviceToolbarPlugs>().openResolution(dictionaryOf({{u"720x1280"_s, u"1"_s}}),
                                                                phones);
        DeviceResolutionConfigDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = test_support::visible<DeviceResolutionConfigDialog>(*b().window).value(0)));
        QTRY_VERIFY(dialog->isReady());
        QCOMPARE(holder().state().selectedDeviceIds(), phones);
    }

    // Without preselected phones the picker starts empty and "确认调整" waits for a pick.
    void emptyPreselectionWaitsForAPick() {
        runTask(b().devices().syncDevicesData());
        auto* dialog = open(dictionaryOf({{u"720x1280"_s, u"1"_s}}), {});
        QVERIFY(holder().state().selectedDevices.isEmpty());
        // Opening also switches the shared holder to the resolution tree type.
        QCOMPARE(holder().state().deviceTreeType, DeviceTreeType::resolutionRatio);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        // Confirm stays disabled until the picker has loaded phones and select-all picks them.
        QTRY_VERIFY(dialog->picker()->isLoaded() && !dialog->picker()->shownPhones().isEmpty());
        QTest::mouseClick(dialog->picker()->selectAllBox(), Qt::LeftButton);
        QTRY_VERIFY(dialog->confirmButton()->isEnabled());
    }

    // Cancelling, by its button or the close cross, drops the picks for the next user of the resolution
    // picker.
    void cancelDropsThePicks_data() {
        QTest::addColumn<bool>("cross");
        QTest::newRow("取消") << false;
        QTest::newRow("close cross") << true;
    }
    void cancelDropsThePicks() {
        QFETCH(bool, cross);
        // An empty dictionary is enough because nothing is confirmed.
        auto* dialog = open(dictionaryOf({}), twoPhones());
        QVERIFY(!holder().state().selectedDevices.isEmpty());
        if (cross)
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        else
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(closed_);
        QVERIFY(holder().state().selectedDevices.isEmpty());
        // Neither cancel path may send a resolution request.
        QCOMPARE(b().server.recorder().count("/api/userProduct/resolutionRatio"), 0u);
    }
};

QTEST_MAIN(ResolutionDialogTest)
#include "resolution_dialog_test.moc"
