#include "support/cloud_disk_bench.h"

#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_tree_notifier.h"
#include "screen/cloud/cloud_file_screen.h"
#include "screen/cloud/cloud_select_dialog.h"
#include "screen/commons/devices_tree_common.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace cloud_disk_bench;
using test_support::runTask;

// Registering the type lets `QList<Device>` be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<Device>)

namespace {

// Builds an expected recorded push line: the path constant, a space, then JSON whose phone list is
// the ids joined by `","`. For example, phones {A, B} and id 4501 give `["A","B"]` with
// `"id":"4501"`. An empty list would give `[""]`, and every caller here passes at least one phone.
QString pushBody(const QStringList& phones, const QString& id) {
    return kPushPath +
           uR"( {"bdyCode":null,"bdyCodeList":["%1"],"id":"%2"})"_s.arg(phones.join(u"\",\""_s), id);
}
// Same shape as a push line, with the file ids first and then the phones, so one uninstall request
// carries every selected file.
QString uninstallBody(const QStringList& ids, const QStringList& phones) {
    return kUninstallPath +
           uR"( {"ids":["%1"],"bdyCodeList":["%2"]})"_s.arg(ids.join(u"\",\""_s), phones.join(u"\",\""_s));
}

}  // namespace

// Push, uninstall and delete of cloud-disk files: which phones a task reaches, which endpoint a removal
// takes and what the user is told, over loopback to the service stand-in; the phone chooser and the delete
// question as a user clicks them.
class CloudFileActionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CloudBench> b_;
    // Valid only between initTestCase and cleanupTestCase, which own the bench.
    CloudBench& b() { return *b_; }

    template <class W>
    W* shownDialog() {
        QList<W*> found;
        // QTRY macros return on failure, which is only allowed in a void function, so the wait
        // runs inside a lambda. A failed wait still reaches the return below.
        [&] { QTRY_COMPARE((found = test_support::visible<W>(*b().window)).size(), 1); }();
        // An empty last lookup yields nullptr, and each caller stops at its QVERIFY.
        return found.isEmpty() ? nullptr : found.front();
    }

  private Q_SLOTS:
    // One bench serves the whole class. State is reset per row in `init`, not rebuilt.
    void initTestCase() { b_ = std::make_unique<CloudBench>(); }
    void cleanupTestCase() { b_.reset(); }
    void init() {
        // Setup and the disk load run before the clears so that their own requests and messages
        // are not counted against the row.
        b().setUpCloud();
        b().loadDisk();
        b().server.recorder().clear();
        b().shown.clear();
    }

    // `chosen` holds picked phone ids and `phones` the device records. `isSingle` and `single`
    // stand for a row-level action and its fixed phone. `firstFails` scripts an error answer, and
    // `requests` and `said` hold the expected traffic and messages.
    void routines_data() {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QList<Device>>("phones");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("isSingle");
        QTest::addColumn<QString>("single");
        QTest::addColumn<bool>("firstFails");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("said");

        const Device a = CloudBench::phone(kPhoneA), b = CloudBench::phone(kPhoneB),
                     c = CloudBench::phone(kPhoneC);
        const Device viewOnlyA = CloudBench::phone(kPhoneA, 2, 0),
                     viewOnlyB = CloudBench::phone(kPhoneB, 2, 0);
        const QStringList abc{kPhoneA, kPhoneB, kPhoneC};

        QTest::newRow("push: no operable phone")
            << u"push"_s << QStringList{kPhoneA, kPhoneB} << QList<Device>{viewOnlyA, viewOnlyB}
            << QStringList{u"4501"_s} << false << QString() << false << QStringList()
            << QStringList{u"toast 请选择需允许操作的云机"_s};
        QTest::newRow("push: nothing chosen")
            << u"push"_s << QStringList() << QList<Device>{a} << QStringList{u"4501"_s} << false << QString()
            << false << QStringList() << QStringList{u"toast 请选择需要推送的云机"_s};
        // Two files give two requests, one per file, and each lists all three phones. With the
        // scripted 500 answer in play, the result is the partial-failure notice.
        QTest::newRow("push: two files to three phones, one failing")
            << u"push"_s << abc << QList<Device>{a, b, c} << QStringList{u"4501"_s, u"4504"_s} << false
            << QString() << true << QStringList{pushBody(abc, u"4501"_s), pushBody(abc, u"4504"_s)}
            << QStringList{u"notice 部分任务添加失败"_s};
        // The fixed phone A overrides the chosen B, so all three requests go to A alone.
        QTest::newRow("push: one fixed phone, three files")
            << u"push"_s << QStringList{kPhoneB} << QList<Device>{b}
            << QStringList{u"4501"_s, u"4502"_s, u"4504"_s} << false << kPhoneA << false
            << QStringList{pushBody({kPhoneA}, u"4501"_s), pushBody({kPhoneA}, u"4502"_s),
                           pushBody({kPhoneA}, u"4504"_s)}
            << QStringList{u"notice 所有任务添加成功"_s};
        // Chosen {C, A} against records {a, b, c} gives `[A, C]`. The order follows the records,
        // and B is dropped because it was not chosen.
        QTest::newRow("push: only chosen phones, in the records' order")
            << u"push"_s << QStringList{kPhoneC, kPhoneA} << QList<Device>{a, b, c} << QStringList{u"4504"_s}
            << false << QString() << false << QStringList{pushBody({kPhoneA, kPhoneC}, u"4504"_s)}
            << QStringList{u"notice 所有任务添加成功"_s};
        // Only A appears in `bdyCodeList`, because B's record lacks the operate right.
        QTest::newRow("uninstall: the phone granted without the operate right is left out")
            << u"remove"_s << QStringList{kPhoneA, kPhoneB} << QList<Device>{a, viewOnlyB}
            << QStringList{u"4501"_s} << false << QString() << false
            << QStringList{uninstallBody({u"4501"_s}, {kPhoneA})} << QStringList{u"notice 任务添加成功"_s};
        QTest::newRow("uninstall: nothing chosen")
            << u"remove"_s << QStringList() << QList<Device>{a} << QStringList{u"4501"_s} << false
            << QString() << false << QStringList() << QStringList{u"toast 请选择需要卸载的云机"_s};
        QTest::newRow("uninstall: a mixed selection sends every id")
            << u"remove"_s << QStringList{kPhoneA} << QList<Device>{a}
            << QStringList{u"4501"_s, u"4504"_s, u"4506"_s} << false << QString() << false
            << QStringList{uninstallBody({u"4501"_s, u"4504"_s, u"4506"_s}, {kPhoneA})}
            << QStringList{u"notice 任务添加成功"_s};
        QTest::newRow("uninstall refused")
            << u"remove"_s << QStringList{kPhoneA} << QList<Device>{a} << QStringList{u"4501"_s} << false
            << QString() << true << QStringList{uninstallBody({u"4501"_s}, {kPhoneA})}
            << QStringList{u"notice 任务添加失败：服务繁忙"_s};
        // A row delete with neither a fixed phone nor chosen phones takes the remove endpoint with
        // a bare id array.
        QTest::newRow("row delete of a file, no phone: deleted from the disk")
            << u"remove"_s << QStringList() << QList<Device>() << QStringList{u"4504"_s} << true << QString()
            << false << QStringList{kRemovePath + uR"( ["4504"])"_s} << QStringList{u"toast 删除成功"_s};
        // The same row delete with a fixed phone becomes an uninstall for that phone instead.
        QTest::newRow("row delete of a file, for a phone: an uninstall for that phone")
            << u"remove"_s << QStringList() << QList<Device>() << QStringList{u"4504"_s} << true << kPhoneA
            << false << QStringList{uninstallBody({u"4504"_s}, {kPhoneA})}
            << QStringList{u"notice 任务添加成功"_s};
        QTest::newRow("row uninstall of an app, no phone: an uninstall for the chosen phones")
            << u"remove"_s << QStringList{kPhoneB} << QList<Device>{b} << QStringList{u"4501"_s} << true
            << QString() << false << QStringList{uninstallBody({u"4501"_s}, {kPhoneB})}
            << QStringList{u"notice 任务添加成功"_s};
    }
    void routines() {
        QFETCH(QString, routine);
        QFETCH(QStringList, chosen);
        QFETCH(QList<Device>, phones);
        QFETCH(QStringList, files);
        QFETCH(bool, isSingle);
        QFETCH(QString, single);
        QFETCH(bool, firstFails);
        // The script has to be in place before the routine runs so that its request meets the
        // error answer.
        if (firstFails) {
            b().server.script(routine == u"push"_s ? kPushPath.toStdString() : kUninstallPath.toStdString(),
                              standin::ScriptedAnswer::envelope(500, " 服务繁忙 "));
        }
        if (routine == u"push"_s) {
            runTask(cloud_file_screen::push(chosen, phones, files, single));
        } else {
            // `remove` takes file records, so the ids are resolved through the bench first.
            runTask(cloud_file_screen::remove(chosen, phones, b().files(files), isSingle, single));
        }
        QTEST(b().taskRequests(), "requests");
        // Waits for the loading indicator to close before the messages are compared, so the final
        // message is in place.
        QTRY_VERIFY(!b().loadingShown());
        QTEST(b().messages(), "said");
    }

    // The chooser sends the picked phones with the chosen files, closes at once and leaves the picks.
    void chooserSendsThePickedPhones_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("requests");
        // Devices are picked as 100002 and then 100001, and the bodies list B then A, so the
        // picking order carries into the requests.
        QTest::newRow("push") << int(CloudSelectDialog::pushMode) << u"上传"_s
                              << QStringList{pushBody({kPhoneB, kPhoneA}, u"4501"_s),
                                             pushBody({kPhoneB, kPhoneA}, u"4504"_s)};
        QTest::newRow("uninstall") << int(CloudSelectDialog::uninstallMode) << u"卸载"_s
                                   << QStringList{uninstallBody({u"4501"_s, u"4504"_s}, {kPhoneB, kPhoneA})};
    }
    void chooserSendsThePickedPhones() {
        QFETCH(int, mode);
        // Syncs the bench before the files are selected and the dialog opens.
        b().synchronise();
        b().cloud().selectFiles(b().files({u"4501"_s, u"4504"_s}), true);
        DeviceTreeNotifier& picker = b().container->get<DeviceTreeNotifier>();
        // Opens the picker's tree in netdisk mode. The test later checks that confirming keeps
        // both that mode and the picks.
        picker.init(DeviceTreeType::netdisk);
        CloudSelectDialog::open(*b().container, mode);
        CloudSelectDialog* dialog = shownDialog<CloudSelectDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->size(), QSize(400, 600));
        QCOMPARE(dialog->shownTitle(), u"选择云机"_s);
        QTEST(dialog->confirmButton()->text(), "button");
        // Checks that the chooser shows no filter tabs.
        QVERIFY(dialog->picker()->filterTabs().isEmpty());
        runTask(picker.selectDevices(QStringList{u"100002"_s, u"100001"_s}));
        QCOMPARE(picker.state().selectedDevices.size(), 2);
        // Drops messages raised while picking, so the one counted at the end comes from
        // confirming.
        b().shown.clear();
        QTRY_VERIFY(dialog->picker()->isLoaded());
        if (mode == CloudSelectDialog::pushMode)
            test_support::keepPicture(*b().window, u"cloud_select_dialog.png"_s);

        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        QTRY_VERIFY(test_support::visible<CloudSelectDialog>(*b().window).isEmpty());
        // The only expected message is the task result, which can take up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(b().messages().size(), 1, 10000);
        QTEST(b().taskRequests(), "requests");
        QCOMPARE(picker.state().deviceTreeType, DeviceTreeType::netdisk);
        QCOMPARE(picker.state().selectedDevices.size(), 2);
        // What the service took on.
        const Json tasks = b().server.state().area("cloud").value(
            mode == CloudSelectDialog::pushMode ? "pushes" : "uninstalls", Json::array());
        QCOMPARE(tasks.size(), std::size_t(mode == CloudSelectDialog::pushMode ? 2 : 1));
        QCOMPARE(tasks.back().value("bdyCodeList", Json()),
                 (Json{kPhoneB.toStdString(), kPhoneA.toStdString()}));
    }

    // The close icon resets the picker; a click outside closes the chooser and leaves it.
    void closingTheChooser_data() {
        QTest::addColumn<bool>("byIcon");
        QTest::newRow("close icon") << true;
        QTest::newRow("click outside") << false;
    }
    void closingTheChooser() {
        QFETCH(bool, byIcon);
        b().synchronise();
        b().cloud().selectFiles(b().files({u"4501"_s}), true);
        DeviceTreeNotifier& picker = b().container->get<DeviceTreeNotifier>();
        picker.init(DeviceTreeType::netdisk);
        // A phone is picked before opening so the test can tell whether closing cleared it.
        runTask(picker.selectDevices(QStringList{u"100001"_s}));
        CloudSelectDialog::open(*b().container, CloudSelectDialog::pushMode);
        CloudSelectDialog* dialog = shownDialog<CloudSelectDialog>();
        QVERIFY(dialog);
        if (byIcon) {
            QVERIFY(test_support::clickWhereShown(dialog->closeButton()));
        } else {
            // (5, 5) is a point on the window outside the dialog.
            test_support::clickAt(*b().window, {5, 5});
        }
        QTRY_VERIFY(test_support::visible<CloudSelectDialog>(*b().window).isEmpty());
        // The icon returns the tree to unset with no picks, while an outside click leaves netdisk
        // mode and the single pick.
        QCOMPARE(picker.state().deviceTreeType, byIcon ? DeviceTreeType::unset : DeviceTreeType::netdisk);
        QCOMPARE(picker.state().selectedDevices.size(), byIcon ? 0 : 1);
        // Neither way of closing sends a task.
        QVERIFY(b().taskRequests().isEmpty());
    }

    // Confirming deletes the selection and empties it; a refusal keeps it; without a selection the
    // question stays open.
    void deleteQuestion_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<bool>("staysOpen");
        // Two selected files go in one remove request, and the selection ends empty.
        QTest::newRow("deleted") << QStringList{u"4504"_s, u"4505"_s} << false
                                 << QStringList{kRemovePath + uR"( ["4504","4505"])"_s}
                                 << QStringList{u"toast 删除成功"_s} << 0 << false;
        QTest::newRow("refused") << QStringList{u"4504"_s} << true
                                 << QStringList{kRemovePath + uR"( ["4504"])"_s}
                                 << QStringList{u"toast 删除失败：服务繁忙"_s} << 1 << false;
        // With nothing selected, no request is sent, a toast is shown and the question stays open.
        QTest::newRow("nothing selected") << QStringList() << false << QStringList()
                                          << QStringList{u"toast 请选择需要删除的文件"_s} << 0 << true;
    }
    void deleteQuestion() {
        QFETCH(QStringList, selected);
        QFETCH(bool, refused);
        QFETCH(int, selectedAfter);
        QFETCH(bool, staysOpen);
        // For the empty row this selects no files, which is the case where the dialog is expected
        // to stay open.
        b().cloud().selectFiles(b().files(selected), true);
        // The stand-in refuses deletions on request.
        if (refused) b().setDiskValue("failures", Json{{"remove", {{"code", 500}, {"msg", "服务繁忙 "}}}});
        DeleteFileDialog::open(*b().container);
        DeleteFileDialog* dialog = shownDialog<DeleteFileDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->size(), QSize(380, 225));
        QCOMPARE(dialog->shownTitle(), u"删除应用"_s);
        QVERIFY(test_support::clickWhereShown(dialog->confirmButton()));
        // Waits for the single result message before reading the requests.
        QTRY_COMPARE_WITH_TIMEOUT(b().messages().size(), 1, 10000);
        QTRY_VERIFY(!b().loadingShown());
        QTEST(b().taskRequests(), "requests");
        QTEST(b().messages(), "said");
        QCOMPARE(b().cloud().state().selectedFiles.size(), selectedAfter);
        QCOMPARE(test_support::visible<DeleteFileDialog>(*b().window).size(), staysOpen ? 1 : 0);
    }
};

// Builds the application object and runs each slot. The `.moc` include is needed because the
// Q_OBJECT class is defined in this `.cpp` file.
QTEST_MAIN(CloudFileActionsTest)
#include "cloud_file_actions_test.moc"
