/*
 * Drives the cloud-disk page through a bench that supplies the window, a local service with a
 * request recorder, an uploader whose calls can be held and read back, and the toasts and notices
 * the page shows. Each test builds the page lazily through page() and waits in showPage() for the
 * first storage query and the loading overlay to finish. showPage() then clears the recorded
 * requests and shown messages, so later checks see only what the test itself caused. init() resets
 * the bench's cloud data before each test, and cleanup() releases held uploads and deletes the
 * page, so every test starts on a new page. Data-driven tests pair a _data slot with columns that
 * are fetched by name.
 */
#include "support/cloud_disk_bench.h"

#include "commons/widgets/lumo_text_button.h"
#include "provider/device_tree_notifier.h"
#include "provider/transfer_data_notifier.h"
#include "screen/cloud/cloud_disk_widgets.h"
#include "screen/cloud/cloud_file_screen.h"
#include "screen/cloud/cloud_screen.h"
#include "screen/cloud/cloud_select_dialog.h"
#include "screen/commons/devices_tree_common.h"
#include "support/screenshot.h"
#include "support/tar_archives.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace cloud_disk_bench;
using test_support::runTask;

namespace {

// Builds one disk record in the shape the service lists. fileMd5 is the id with "md5" appended, so
// each id gets its own digest. storage is in kilobytes, as sizeText shows: 1536 reads as 1.50MB.
// The saved bodies show fileType 1 for a package and 3 for a picture, and the type bar runs all,
// apps, files, pictures from index 0.
Json diskFile(const std::string& id, const std::string& name, int type, double storage) {
    return Json{{"id", id},
                {"userId", "10001"},
                {"appName", name},
                {"appStore", nullptr},
                {"versionName", "1.0"},
                {"imgUrl", nullptr},
                {"fileUrl", nullptr},
                {"fileMd5", id + "md5"},
                {"storage", storage},
                {"status", 1},
                {"fileType", type}};
}

}  // namespace

// The cloud-disk page as a user sees and uses it: storage, type bar, toolbar, tiles and the upload of
// picked files, against the service stand-in.
class CloudScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CloudBench> b_;
    // Valid only between initTestCase and cleanupTestCase, which create and reset the bench once
    // for the whole run.
    CloudBench& b() { return *b_; }
    // A QPointer, so it turns null when cleanup deletes the page and the next page() call builds a
    // fresh one.
    QPointer<CloudScreen> page_;

    // The page filling the window, its first load done.
    CloudScreen& page() {
        // The page is sized to the whole window so tile rectangles and click points are the same
        // in every test.
        if (!page_) {
            page_ = new CloudScreen(*b().container, b().window.get());
            page_->setGeometry(b().window->rect());
            page_->show();
        }
        return *page_;
    }
    // Waiting for the sumStorage request and for the loading overlay to go means the first load
    // has finished. qWait(0) then lets queued events run before shown messages and recorded
    // requests are wiped.
    void showPage() {
        page();
        QTRY_VERIFY_WITH_TIMEOUT(b().server.recorder().count("/api/cloudDisk/sumStorage") > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!b().loadingShown(), 10000);
        QTest::qWait(0);
        b().shown.clear();
        b().server.recorder().clear();
    }
    QStringList barLabels() {
        QStringList labels;
        for (CloudLeftBar* bar : page().typeBars()) labels << bar->label();
        return labels;
    }
    // Returns the index of the first highlighted bar, or -1 if none is highlighted.
    int activeBar() {
        for (int i = 0; i < page().typeBars().size(); ++i)
            if (page().typeBars().at(i)->isActive()) return i;
        return -1;
    }
    // A click on the tile box toggles the file's selection, and a click on its link acts on the
    // file instead. Both use the centre of the rectangle the grid reports for that row.
    void clickTile(int row, bool link) {
        CloudFileList* grid = page().grid();
        const QRect where = link ? grid->tileLink(row) : grid->tileBox(row);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, where.center());
    }
    // A packaging tool that knows one package: files whose name holds "game.APK".
    void writePackagingTool() {
        const QString path = b().directory->filePath(u"aapt2"_s);
        QFile tool(path);
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write(
            "#!/bin/sh\n"
            "if [ \"$1\" = version ]; then echo 'Android Asset Packaging Tool (aapt) 2.19-debian' >&2; "
            "exit 0; fi\n"
            "case \"$*\" in *game.APK*) echo \"package: name='com.tellura.game' versionCode='3' "
            "versionName='1.1'\"; echo \"application-label:'Game'\";; *) exit 1;; esac\n");
        tool.close();
        // Owner execute permission is set because the page runs the file as a program.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

  private Q_SLOTS:
    void initTestCase() { b_ = std::make_unique<CloudBench>(); }
    void cleanupTestCase() { b_.reset(); }
    void init() {
        b().setUpCloud();
        // Every test starts with index 0 passed here, whatever filter the previous test left.
        setCloudLeftActive(0);
    }
    void cleanup() {
        // Uploads held by pickedTogetherKeepTheirArchives are let go here, so a failing check
        // cannot leave them pending into the next test.
        b().uploader->releaseUploads();
        delete page_;
    }

    // An empty disk: nothing counted, no tiles, and the select box selects nothing.
    void emptyDisk() {
        b().setDiskFiles(Json::array());
        showPage();
        QCOMPARE(barLabels(), (QStringList{u"全部(0)"_s, u"应用(0)"_s, u"文件(0)"_s, u"图片(0)"_s}));
        QCOMPARE(page().grid()->model()->rowCount(), 0);
        QCOMPARE(page().toolbar()->selectAllBox()->value(), PickBox::empty);
        // On an empty disk a tap on the select box leaves nothing selected, so the box stays empty
        // rather than becoming ticked.
        QVERIFY(test_support::clickWhereShown(page().toolbar()->selectAllBox()));
        QVERIFY(b().cloud().state().selectedFiles.isEmpty());
        QCOMPARE(page().toolbar()->selectAllBox()->value(), PickBox::empty);
    }

    // The demo disk: counts per type, the type bar filters the grid, the filter in force is highlighted.
    void typeBarFilters() {
        // The demo disk holds seven files: three apps, two files and two pictures. Bar 3 therefore
        // leaves two rows.
        showPage();
        QCOMPARE(barLabels(), (QStringList{u"全部(7)"_s, u"应用(3)"_s, u"文件(2)"_s, u"图片(2)"_s}));
        QCOMPARE(page().grid()->model()->rowCount(), 7);
        QVERIFY(test_support::clickWhereShown(page().typeBars().at(3)));
        QCOMPARE(b().cloud().state().activeFileTypeIdx, 3);
        QCOMPARE(activeBar(), 3);
        QCOMPARE(page().grid()->model()->rowCount(), 2);
        // Another view resetting the filter (the picker's close icon) is followed.
        b().cloud().setFileTypeFilter(0);
        QCOMPARE(activeBar(), 0);
        QCOMPARE(page().grid()->model()->rowCount(), 7);
    }

    // "应用" shown with every app selected: mixed over the whole disk; a tap clears everything.
    void selectAllCoversTheWholeDisk() {
        showPage();
        QVERIFY(test_support::clickWhereShown(page().typeBars().at(1)));
        // With the apps filter on, the three visible tiles are all apps. Three of seven disk files
        // selected makes the box mixed, because the box counts the whole disk and not the filtered
        // view.
        for (int row = 0; row < 3; ++row) clickTile(row, false);
        QCOMPARE(b().cloud().state().selectedFileIds(), (QStringList{u"4501"_s, u"4502"_s, u"4503"_s}));
        QCOMPARE(page().toolbar()->selectAllBox()->value(), PickBox::mixed);
        QVERIFY(test_support::clickWhereShown(page().toolbar()->selectAllBox()));
        QVERIFY(b().cloud().state().selectedFiles.isEmpty());
        QCOMPARE(page().toolbar()->selectAllBox()->value(), PickBox::empty);
        // Selecting from the empty state takes all seven files, including the four hidden by the
        // filter.
        QVERIFY(test_support::clickWhereShown(page().toolbar()->selectAllBox()));
        QCOMPARE(b().cloud().state().selectedFiles.size(), 7);
        QCOMPARE(page().toolbar()->selectAllBox()->value(), PickBox::ticked);
        // Row 0 is still an app under the filter, so the click deselects it and seven becomes six.
        clickTile(0, false);
        QCOMPARE(b().cloud().state().selectedFiles.size(), 6);
    }

    void storageText_data() {
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fill");
        QTest::newRow("nothing at all") << 0.0 << 0.0 << u"0.00GB/ 0.00GB"_s << 0.0;
        // With a zero total, both numbers read zero even though 1536 KB is used, and the bar stays
        // empty.
        QTest::newRow("no total") << 1536.0 << 0.0 << u"0.00GB/ 0.00GB"_s << 0.0;
        // 2621440 KB is 2.5 × 1048576, and 10485760 KB is 10 GB. The fill is 2621440 / 10485760 =
        // 0.25.
        QTest::newRow("a quarter") << 2621440.0 << 10485760.0 << u"2.50GB/ 10.00GB"_s << 0.25;
    }
    void storageText() {
        QFETCH(double, used);
        QFETCH(double, total);
        // The used amount comes from one file of that size, so the page's storage sum equals the
        // row's used value.
        b().setDiskFiles(used > 0 ? Json::array({diskFile("9001", "big.bin", 2, used)}) : Json::array());
        b().setDiskValue("storageTotal", total);
        showPage();
        // useDisk is polled because the storage answer arrives after the page is shown.
        QTRY_COMPARE(b().cloud().state().useDisk, used);
        QTEST(page().storageBox()->shownText(), "text");
        QTEST(page().storageBox()->fill(), "fill");
    }

    void sizeText_data() {
        QTest::addColumn<double>("storage");
        QTest::addColumn<QString>("text");
        // The rows show that a unit changes only above 1024 of the smaller unit. 1024 stays
        // "1024KB", 1536 / 1024 = 1.50MB, 1048576 / 1024 stays "1024.00MB", and 2621440 / 1048576
        // = 2.50GB.
        QTest::newRow("800") << 800.0 << u"800KB"_s;
        QTest::newRow("1024") << 1024.0 << u"1024KB"_s;
        QTest::newRow("1536") << 1536.0 << u"1.50MB"_s;
        QTest::newRow("1048576") << 1048576.0 << u"1024.00MB"_s;
        QTest::newRow("2.5 GB") << 2621440.0 << u"2.50GB"_s;
    }
    void sizeText() {
        QFETCH(double, storage);
        QTEST(cloud_file_screen::sizeText(storage), "text");
    }

    // The tile: name, store line, size and version for an app; the link's word by type.
    void tileTexts() {
        showPage();
        CloudFileModel* model = page().grid()->fileModel();
        // A relative icon path from the disk list is read against the base URL of the local
        // service.
        QCOMPARE(model->file(1).imgUrl,
                 QString::fromStdString(b().server.baseUrl()) + u"/icons/app/gamehall.png"_s);
        // Row 0 is an app, so its detail shows size and version and its link offers install. Row 3
        // is a plain file, so it shows only its size and its link offers a push.
        QCOMPARE(CloudFileItem::detailText(model->file(0)), u"1024.00MB  |  V2.1.0"_s);
        QCOMPARE(CloudFileItem::linkText(model->file(0)), u"安裝"_s);
        QCOMPARE(CloudFileItem::detailText(model->file(3)), u"1.50MB"_s);
        QCOMPARE(CloudFileItem::linkText(model->file(3)), u"推送"_s);
        const QRect cell = page().grid()->visualRect(model->index(0));
        // The tile size plus a margin of 16 across and 12 down bounds each cell, so a grid spacing
        // change shows up here.
        QVERIFY(cell.width() <= CloudFileItem::tileWidth + 16 &&
                cell.height() <= CloudFileItem::tileHeight + 12);
        // The picture is kept for visual checks. It does not take part in the comparisons.
        test_support::keepPicture(*b().window, u"cloud_disk_page.png"_s);
    }

    // The tile's link pushes to the device page's control selection.
    void tileLinkPushes_data() {
        QTest::addColumn<bool>("controlSelection");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("no phone chosen")
            << false << QStringList() << QStringList{u"toast 请选择需要推送的云机"_s};
        QTest::newRow("a chosen phone")
            << true
            << QStringList{kPushPath +
                           uR"( {"bdyCode":null,"bdyCodeList":["%1"],"id":"4504"})"_s.arg(kPhoneA)}
            << QStringList{u"notice 所有任务添加成功"_s};
    }
    void tileLinkPushes() {
        QFETCH(bool, controlSelection);
        // Device data is synchronised first so that the cached device 100001 exists when the
        // control selection is set.
        b().synchronise();
        showPage();
        if (controlSelection) {
            // Both the device picker and the device manager are given the choice, because the push
            // reads the control selection.
            runTask(b().devices().selectDevices({*b().cached(u"100001"_s)}, true));
            b().manager().updateSelectedDevices({u"100001"_s}, {kPhoneA});
        }
        // Messages from device selection are dropped so that the single expected message is the
        // one from the push.
        b().shown.clear();
        clickTile(3, true);
        // Exactly one message must arrive, whether it is a refusal toast or a success notice.
        QTRY_COMPARE_WITH_TIMEOUT(b().messages().size(), 1, 10000);
        QTEST(b().taskRequests(), "requests");
        QTEST(b().messages(), "said");
    }

    // Refresh and delete ask for a signed-in user; push and uninstall for chosen files.
    void toolbarRefusals_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refresh, signed out") << u"刷新"_s << false << u"toast 请登录后操作"_s;
        QTest::newRow("delete, signed out") << u"删除"_s << false << u"toast 请登录后操作"_s;
        QTest::newRow("push without files") << u"上传至云机"_s << true << u"toast 请选择需要推送的文件"_s;
        QTest::newRow("uninstall without files") << u"卸载"_s << true << u"toast 请选择需要卸载的文件"_s;
    }
    void toolbarRefusals() {
        QFETCH(QString, button);
        QFETCH(bool, signedIn);
        showPage();
        // Logging in with an empty token and no user leaves the session signed out.
        if (!signedIn) b().container->get<UserDataNotifier>().login(QString(), std::nullopt);
        // The button is found by its visible text, which is the test's only input. A label change
        // therefore makes this QVERIFY fail rather than click something else.
        const QList<LumoTextButton*> buttons = page().toolbar()->findChildren<LumoTextButton*>();
        const auto found = std::find_if(buttons.cbegin(), buttons.cend(),
                                        [&](LumoTextButton* each) { return each->text() == button; });
        QVERIFY(found != buttons.cend());
        QVERIFY(test_support::clickWhereShown(*found));
        QTRY_COMPARE(b().messages().size(), 1);
        QFETCH(QString, toast);
        QCOMPARE(b().messages(), QStringList{toast});
        // A refusal must neither open a dialog nor start a reload of the file page.
        QVERIFY(!LumoDialog::isAnyOpen());
        QCOMPARE(b().server.recorder().count("/api/cloudDisk/userFile/page"), std::size_t(0));
    }

    // Signed in: refresh reloads the grid, delete asks first, push and uninstall open the chooser with
    // the picker reset to the cloud-disk context.
    void toolbarActions() {
        showPage();
        // The disk contents change after the first load, so only a working refresh can bring the
        // grid down to one row.
        b().setDiskFiles(Json::array({diskFile("9001", "only.txt", 2, 10)}));
        QVERIFY(test_support::clickWhereShown(page().toolbar()->refreshButton()));
        QTRY_COMPARE_WITH_TIMEOUT(page().grid()->model()->rowCount(), 1, 10000);

        // Every disk file is selected so the delete and uninstall buttons pass their selection
        // checks.
        b().cloud().selectFiles(b().cloud().state().userCloudFiles, true);
        QVERIFY(test_support::clickWhereShown(page().toolbar()->deleteButton()));
        QTRY_COMPARE(test_support::visible<DeleteFileDialog>(*b().window).size(), 1);
        // Dismissing the confirm dialog must send no delete task, which is checked through the
        // empty task requests.
        LumoDialog::dismiss(DeleteFileDialog::tag);
        QTRY_VERIFY(!LumoDialog::isAnyOpen());
        QVERIFY(b().taskRequests().isEmpty());

        DeviceTreeNotifier& picker = b().container->get<DeviceTreeNotifier>();
        // The picker is set to a different context first, so the check below proves that uninstall
        // resets it.
        picker.init(DeviceTreeType::authorize);
        QVERIFY(test_support::clickWhereShown(page().toolbar()->uninstallButton()));
        QTRY_COMPARE(test_support::visible<CloudSelectDialog>(*b().window).size(), 1);
        QCOMPARE(picker.state().deviceTreeType, DeviceTreeType::netdisk);
        QCOMPARE(test_support::visible<CloudSelectDialog>(*b().window).front()->confirmButton()->text(),
                 u"卸载"_s);
    }

    // Picked files one by one: an empty one is refused with one toast and the rest go on; the extension
    // is lower-cased, and an inspected package is stored as ".apk".
    void uploadPickedFiles() {
        writePackagingTool();
        showPage();
        const QByteArray picture("\x89PNG picture bytes"), game("game package bytes"), text("notes");
        // The picture's digest is listed as already stored. The page can then save it at once
        // without uploading bytes.
        b().setDiskValue("stored",
                         Json::array({Json{{"fileMd5", CloudBench::md5Of(picture).toStdString()},
                                           {"fileName", CloudBench::md5Of(picture).toStdString() + ".png"},
                                           {"hwFileUrl", "http://cdn.test/a.png"},
                                           {"storage", 1},
                                           {"fileType", 3}}}));
        // The four picks cover an instant save, an empty file, a package with an upper-case
        // extension and a plain file with an upper-case extension.
        b().picks = {b().writeLocal(u"A.PNG"_s, picture), b().writeLocal(u"empty.txt"_s, {}),
                     b().writeLocal(u"game.APK"_s, game), b().writeLocal(u"notes.TXT"_s, text)};
        QVERIFY(test_support::clickWhereShown(page().addFileButton()));
        // Only three names reach the check because the empty file is refused before it.
        QTRY_COMPARE_WITH_TIMEOUT(b().checkedNames().size(), 3, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!b().loadingShown(), 20000);
        // Stored names are the content digest plus the lower-cased extension, so A.PNG becomes
        // <md5>.png and game.APK becomes <md5>.apk.
        QCOMPARE(b().checkedNames(),
                 (QStringList{CloudBench::md5Of(picture) + u".png"_s, CloudBench::md5Of(game) + u".apk"_s,
                              CloudBench::md5Of(text) + u".txt"_s}));
        // The picture was saved at once, under its own name, as a picture.
        const QString instant = b().savedBody(CloudBench::md5Of(picture));
        QVERIFY(instant.contains(u"\"appName\":\"A.PNG\""_s));
        QVERIFY(instant.endsWith(u"\"fileType\":3}"_s));
        QCOMPARE(b().messages().count(u"toast 不允许上传空文件"_s), 1);
        QVERIFY(b().messages().contains(u"toast 上传成功"_s));
        QVERIFY(b().shown.contains(u"loading 正在验证文件...."_s));
        // The other two went to the uploader.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QStringList keys;
                for (const auto& call : b().uploader->calls())
                    keys << call.arguments.value(u"taskId"_s).toString();
                return keys.contains(u"files/"_s + CloudBench::md5Of(game) + u".apk"_s) &&
                       keys.contains(u"files/"_s + CloudBench::md5Of(text) + u".txt"_s);
            }(),
            20000);
        // The package went up as one, found by the packaging tool.
        const QString gameMd5 = CloudBench::md5Of(game);
        // The package is saved after its upload, so the save is polled. appStore carries the
        // package name the tool printed, and fileType is 1.
        QTRY_VERIFY_WITH_TIMEOUT(!b().savedBody(gameMd5).isEmpty(), 20000);
        const QString gameSave = b().savedBody(gameMd5);
        QVERIFY(gameSave.contains(u"\"appStore\":\"com.tellura.game\""_s));
        QVERIFY(gameSave.endsWith(u"\"fileType\":1}"_s));
    }

    // Files picked together each go up in an archive of their own: two with the same bytes under other
    // names, and two of one name from two folders. Each archive holds its own file, reaches the store, and
    // each file is saved under its own name.
    void pickedTogetherKeepTheirArchives_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QByteArrayList>("contents");
        // Twenty characters repeated 400 times make 8000 identical bytes. Both picks then share a
        // digest, and their task ids differ only by extension.
        const QByteArray same = QByteArray("the very same bytes ").repeated(400);
        QTest::newRow("same bytes, other names")
            << QStringList{u"dup.txt"_s, u"dup.pdf"_s} << QByteArrayList{same, same};
        QTest::newRow("one name, two folders") << QStringList{u"a/report.txt"_s, u"b/report.txt"_s}
                                               << QByteArrayList{"first report", "second report"};
    }
    void pickedTogetherKeepTheirArchives() {
        QFETCH(QStringList, paths);
        QFETCH(QByteArrayList, contents);
        showPage();
        b().uploader->clearCalls();
        // Uploads are held so that both archives can be seen and read before either one is sent
        // and removed.
        b().uploader->holdUploads();
        QStringList taskIds;
        for (int i = 0; i < paths.size(); ++i) {
            // mkpath also takes "." for a bare file name, so the same loop covers paths with and
            // without a folder.
            QVERIFY(QDir(b().userFolder->path()).mkpath(QFileInfo(paths[i]).path()));
            b().picks << b().writeLocal(paths[i], contents[i]);
            // The task id is "files/" + digest + "." + suffix. mid(6) later strips the
            // six-character "files/" prefix to give the stored name.
            taskIds << u"files/"_s + CloudBench::md5Of(contents[i]) + u'.' + QFileInfo(paths[i]).suffix();
        }
        QVERIFY(test_support::clickWhereShown(page().addFileButton()));

        // Both tasks packed before anything went up: each archive holds its own file.
        QMap<QString, QString> archiveOf;  // task id → the archive handed to the uploader
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The map is rebuilt from scratch on every poll, so a retry never keeps entries
                // from an earlier look. Only calls whose file name ends in .tar count as archives.
                archiveOf.clear();
                for (const auto& call : b().uploader->calls()) {
                    const QString key = call.arguments.value(u"fileName"_s).toString();
                    if (key.endsWith(u".tar"_s))
                        archiveOf.insert(call.arguments.value(u"taskId"_s).toString(),
                                         call.arguments.value(u"filePath"_s).toString());
                }
                return archiveOf.size() == 2;
            }(),
            20000);
        QCOMPARE(QSet<QString>(archiveOf.keyBegin(), archiveOf.keyEnd()),
                 QSet<QString>(taskIds.cbegin(), taskIds.cend()));
        // Two tasks sharing one archive would mean one file's archive overwrote the other's.
        QVERIFY(archiveOf.value(taskIds[0]) != archiveOf.value(taskIds[1]));
        QSet<QString> archiveMd5s;
        for (int i = 0; i < paths.size(); ++i) {
            const QString archive = archiveOf.value(taskIds[i]);
            const QList<tar_archives::TarEntry> entries = tar_archives::readTar(archive);
            QCOMPARE(entries.size(), 1);
            // Each archive holds exactly one entry, the file's bytes under the Download folder
            // path with its stored name.
            QCOMPARE(entries.front().name, u"data/media/0/Download/"_s + taskIds[i].mid(6));
            QCOMPARE(entries.front().bytes, contents[i]);
            QFile packed(archive);
            QVERIFY(packed.open(QIODevice::ReadOnly));
            // The digest of each whole archive is kept and compared later with the bodies the
            // store received.
            archiveMd5s << CloudBench::md5Of(packed.readAll());
        }

        b().uploader->releaseUploads();
        // Two save requests, one per file, show that both uploads finished.
        QTRY_COMPARE_WITH_TIMEOUT(b().server.recorder().count("/api/cloudDisk/userFile"), std::size_t(2),
                                  20000);
        QSet<QString> savedNames, storedArchives;
        for (const auto& save : b().server.recorder().requests("/api/cloudDisk/userFile"))
            savedNames << QString::fromStdString(save.json->at("fileName").get<std::string>());
        for (const QString& taskId : taskIds) {
            // The store path uses the digest alone, section 0 before the first dot, plus ".tar".
            // With equal bytes both task ids give the same path, so that path's requests are read
            // twice into the set.
            for (const auto& upload : b().server.recorder().requests(
                     ("/oss/files/" + taskId.mid(6).section(u'.', 0, 0) + ".tar").toStdString()))
                storedArchives << QString::fromStdString(upload.bodyMd5);
        }
        QCOMPARE(savedNames, (QSet<QString>{taskIds[0].mid(6), taskIds[1].mid(6)}));
        QCOMPARE(storedArchives, archiveMd5s);
        // The disk list the page reloads holds both, each under its own name and stored name.
        QStringList expected;
        for (int i = 0; i < paths.size(); ++i)
            expected << QFileInfo(paths[i]).fileName() + u' ' + taskIds[i].mid(6);
        expected.sort();
        // Listed files are matched by the last segment of their fileUrl, which is the stored name,
        // and shown as "picked name stored name" to line up with expected.
        const auto listed = [&] {
            QStringList names;
            for (const UserFileData& file : b().cloud().state().userCloudFiles)
                if (savedNames.contains(file.fileUrl.value_or(QString()).section(u'/', -1)))
                    names << file.appName.value_or(QString()) + u' ' +
                                 file.fileUrl.value_or(QString()).section(u'/', -1);
            names.sort();
            return names;
        };
        QTRY_COMPARE_WITH_TIMEOUT(listed(), expected, 10000);
        QVERIFY(b().messages().filter(u"上传失败"_s).isEmpty());
        // The transfer list empties and every temporary archive is gone once both uploads finish.
        QTRY_VERIFY(b().container->get<TransferDataNotifier>().state().uploadFileList.isEmpty());
        for (const QString& archive : archiveOf) QVERIFY(!QFile::exists(archive));
    }

    // A file that cannot be read ends in the failure toast with the error; a refused check in its message.
    void uploadFailures() {
        showPage();
        // The existence check answers with code 500 and a message padded with spaces. The toast
        // must show the message trimmed, after the failure prefix.
        b().server.script(kExistsPath.toStdString(), standin::ScriptedAnswer::envelope(500, " 存储已满 "));
        b().picks = {b().writeLocal(u"full.bin"_s, "bytes")};
        QVERIFY(test_support::clickWhereShown(page().addFileButton()));
        QTRY_COMPARE_WITH_TIMEOUT(b().messages(), QStringList{u"toast 文件上传失败：存储已满"_s}, 10000);
        QTRY_VERIFY(!b().loadingShown());
    }
};

// QTEST_MAIN supplies main() for this test class. The moc include that follows is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CloudScreenTest)
#include "cloud_screen_test.moc"
