/*
 * Tests the upload side of TransferDataNotifier against a signed-in test account. Adding a task
 * creates its progress parts: the file's own key, plus a tar archive in the upload folder for
 * every type except a package. Progress and result events then update those parts, and the last
 * successful result leads to a save request, a notice, a reload request and removal of the task
 * and its archive. The md5 and tar helpers and the JSON form of the channel records are checked on
 * their own as well. init() gives each test a fresh dialog host, user folder and StateContainer,
 * while one Account object lasts the whole run.
 */
#include "support/test_client.h"

#include "commons/timings.h"
#include "commons/utils/file_utils.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/device_cloud_notifier.h"
#include "provider/transfer_data_notifier.h"
#include "support/tar_archives.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace test_client;
using namespace Qt::StringLiterals;
using tar_archives::readTar;
using tar_archives::TarEntry;

// QTest data columns can only hold registered metatypes, and failures_data keeps a Json column.
Q_DECLARE_METATYPE(Json)

namespace {

// fileUrl is built as this host plus the task key, so the save body in finishingAnUpload expects
// URLs that begin with it.
const QString kFileHost = u"http://files.test/"_s;

// QVERIFY inside a void helper only returns from the helper; the test is marked failed but the
// caller carries on. WriteOnly truncates, so an existing file is replaced.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Collects the texts of the notify widgets currently visible in the host, in the order
// test_support::visible returns them.
QStringList shownNotices(QWidget& host) {
    QStringList texts;
    for (LumoNotifyWidget* notice : test_support::visible<LumoNotifyWidget>(host)) texts << notice->text();
    return texts;
}

// Keeps the parts in list order, so comparisons also check which part comes first.
QStringList keysOf(const QList<FileProgressChannel>& parts) {
    QStringList keys;
    for (const FileProgressChannel& part : parts) keys << part.fileName;
    return keys;
}

// Sizes are QVariants so that a row can pass strings and check that non-numeric sizes are refused.
QVariantMap progressEvent(const QString& taskId, const QString& key, QVariant total, QVariant transferred) {
    return {{u"taskId"_s, taskId},
            {u"fileName"_s, key},
            {u"totalSize"_s, total},
            {u"transferredSize"_s, transferred}};
}

// In these tests status 0 is success and any other value is a failed upload; filePath and message
// default to empty.
QVariantMap result(const QString& taskId, const QString& key, int status, const QString& filePath = {},
                   const QString& message = {}) {
    return {{u"taskId"_s, taskId},
            {u"status"_s, status},
            {u"fileName"_s, key},
            {u"filePath"_s, filePath},
            {u"message"_s, message}};
}

}  // namespace

// Upload tasks from adding to saving, with the archive packed for every file that is not a package.
class UploadTransferTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test_support::ScopedExecutableDirectory> directory_;
    std::unique_ptr<Account> h_;
    test_support::DialogHost host_;
    // Toasts and notices last 60000 ms, longer than any test runs, while dialogs open and fade in
    // zero time.
    ScopedTimings<LumoDialogTimings> dialogTimings_{
        LumoDialogTimings{.toastMs = 60000, .noticeMs = 60000, .dialogOpenMs = 0, .fadeMs = 0}};
    std::unique_ptr<QTemporaryDir> userFolder_;
    // Rebuilt in init(). transfers() goes through get on every call, and leftoversAreCleared makes
    // its first call only after writing its files.
    std::unique_ptr<StateContainer> container_;

    TransferDataNotifier& transfers() { return container_->get<TransferDataNotifier>(); }

    // A file of the user's with `bytes` and its upload task as the upload pipeline builds it.
    FileChannel userFile(const QString& name, qint64 type, const QByteArray& bytes) {
        const QString path = userFolder_->filePath(name);
        writeFile(path, bytes);
        const QString md5 = test_support::runTask(file_utils::computeMd5(path));
        // The extension keeps its dot: "report.pdf" gives ".pdf", and the task key becomes
        // "files/<md5>.pdf".
        const QString extension = name.mid(name.lastIndexOf(u'.'));
        FileChannel task(u"files/"_s + md5 + extension);
        task.filePath = path;
        task.fileMd5 = md5;
        task.md5Name = md5 + extension;
        task.appName = name;
        task.fileUrl = kFileHost + task.fileName;
        task.fileSize = bytes.size();
        // Size in KiB rounded to the nearest whole number: the 15-byte sample gives (15 + 512) /
        // 1024 = 0, and 2048 bytes give 2. That is why the save body expects storage 0.
        task.storage = (bytes.size() + 512) / 1024;
        task.fileType = type;
        // Type 1 is the Android package. Only packages get version fields and a package name,
        // which the save later sends as appStore.
        if (type == 1) {
            task.versionCode = 3;
            task.versionName = u"1.1"_s;
            task.package = u"com.tellura.game"_s;
        }
        return task;
    }

    // The default content is 15 bytes; progress() relies on that total.
    FileChannel added(const QString& name, qint64 type, const QByteArray& bytes = "%PDF-1.4 sample") {
        FileChannel task = userFile(name, type, bytes);
        test_support::runTask(transfers().addUploadTask(task));
        return task;
    }

    // The archive part is the one whose key differs from the file's own key. A package has no such
    // part, so the result is an empty string.
    QString archiveOf(const FileChannel& task) {
        for (const FileProgressChannel& part : transfers().state().uploadProgress.value(task.fileName))
            if (part.fileName != task.fileName) return part.filePath;
        return {};
    }

    // Lists files only, so tests can prove that no archive landed among the user's files.
    QStringList userFolderEntries() const {
        return QDir(userFolder_->path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    // Runs a result event to its end, save included.
    // True while other parts of the task are still on their way.
    bool deliver(const QVariantMap& event) {
        // runTask drives the task to completion, so the save and its effects have already happened
        // when this returns.
        return test_support::runTask(transfers().onUploadResult(event));
    }

  private Q_SLOTS:
    void initTestCase() {
        // The executable directory is created before the account, and cleanupTestCase releases
        // them in the opposite order.
        directory_ = std::make_unique<test_support::ScopedExecutableDirectory>();
        h_ = std::make_unique<Account>();
    }
    void cleanupTestCase() {
        h_.reset();
        directory_.reset();
    }
    void init() {
        // The same account object serves every test, so it is reset and signed in again before
        // each one.
        h_->reset();
        h_->signIn();
        host_ = test_support::dialogHost({800, 600});
        userFolder_ = std::make_unique<QTemporaryDir>();
        container_ = std::make_unique<StateContainer>();
    }
    void cleanup() {
        container_.reset();
        // addingTasks removes write permission from the user folder. It is restored here before
        // QTemporaryDir deletes the folder.
        QFile::setPermissions(userFolder_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        userFolder_.reset();
        host_.reset();
        // The upload folder lies outside the temporary user folder, so archives from one test
        // would otherwise remain for the next.
        QDir(TransferDataNotifier::uploadFolder()).removeRecursively();
    }

    // The records as the uploader's channel and the log see them: keys in a fixed order, no picture ever.
    void channelRecords() {
        FileChannel task(u"files/0cc175b9.apk"_s);
        task.filePath = u"C:/Users/u/game.apk"_s;
        task.fileMd5 = u"0cc175b9"_s;
        task.md5Name = u"0cc175b9.apk"_s;
        task.versionCode = 3;
        task.appName = u"game.apk"_s;
        task.imgUrl = u"http://x/icon.png"_s;
        task.fileUrl = kFileHost + task.fileName;
        task.fileSize = 2048;
        task.storage = 2;
        task.fileType = 1;
        const Json written = task.toJson();
        // Keys appear in a fixed order, and imgUrl is written as null even though the task has one
        // set.
        QCOMPARE(
            QString::fromStdString(written.dump()),
            QString::fromUtf8("{\"filePath\":\"C:/Users/u/game.apk\",\"fileMd5\":\"0cc175b9\",\"md5Name\":"
                              "\"0cc175b9.apk\",\"fileName\":\"files/0cc175b9.apk\",\"appName\":\"game.apk\","
                              "\"versionCode\":3,\"versionName\":null,\"package\":null,\"imgUrl\":null,"
                              "\"fileUrl\":\"http://files.test/files/0cc175b9.apk\",\"fileSize\":2048,"
                              "\"storage\":2,\"fileType\":1}"));
        // Because the written JSON holds a null imgUrl, the round trip equals the task only after
        // its imgUrl is cleared.
        task.imgUrl.reset();
        QVERIFY(FileChannel::fromJson(written) == task);

        FileProgressChannel part(u"files/0cc175b9.tar"_s, 10240);
        part.transferredSize = 512;
        QCOMPARE(
            QString::fromStdString(part.toJson().dump()),
            QString::fromUtf8("{\"filePath\":\"\",\"fileName\":\"files/0cc175b9.tar\",\"totalSize\":10240,"
                              "\"transferredSize\":512}"));
        // Missing keys fall back to defaults: totalSize 0 and an empty filePath.
        const FileProgressChannel partial = FileProgressChannel::fromJson(Json{{"fileName", "a"}});
        QCOMPARE(partial.fileName, u"a"_s);
        QCOMPARE(partial.totalSize, 0.0);
        QCOMPARE(partial.filePath, QString());
    }

    void downloadProgressChangesNothing() {
        added(u"report.pdf"_s, 2);
        QSignalSpy changes(&transfers(), &NotifierBase::changed);
        // Neither a valid download event nor text that is not JSON may publish a change to the
        // upload state.
        transfers().onDownloadProgress(u"{\"fileName\":\"a\",\"totalSize\":5,\"transferredSize\":5}"_s);
        transfers().onDownloadProgress(u"not json"_s);
        QCOMPARE(changes.size(), 0);
    }

    void md5_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("short") << QByteArray("abc");
        // 700 KiB plus 3 bytes, meant to span several read blocks and end in a partial one.
        QTest::newRow("several blocks") << QByteArray(700 * 1024 + 3, 'x');
    }
    void md5() {
        QFETCH(QByteArray, bytes);
        const QString path = userFolder_->filePath(u"data.bin"_s);
        writeFile(path, bytes);
        QCOMPARE(test_support::runTask(file_utils::computeMd5(path)),
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    }

    void md5OfMissingFile() {
        const QString path = userFolder_->filePath(u"gone.pdf"_s);
        // The failure carries this exact message, ending with the path that was asked for.
        QCOMPARE(test_support::failureOf(file_utils::computeMd5(path)),
                 std::optional("File does not exist at path: " + path.toStdString()));
    }

    void tarHoldsOneWholeEntry_data() {
        QTest::addColumn<QString>("entryName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("short name") << u"data/media/0/Download/a.pdf"_s << QByteArray("hello");
        // A name of more than 120 characters does not fit the 100-byte name field of the classic
        // header, yet readTar must still return it whole.
        QTest::newRow("name past the old header's 100 bytes")
            << u"data/media/0/Download/"_s + QString(120, u'n') + u".pdf"_s << QByteArray(300 * 1024, 'y');
        QTest::newRow("empty file") << u"data/media/0/DCIM/b.png"_s << QByteArray();
        QTest::newRow("name outside ASCII")
            << u"data/media/0/Download/季度报告 (终稿).pdf"_s << QByteArray("z");
        // 512 bytes fill exactly one tar block, so no padding follows the data.
        QTest::newRow("exactly one block") << u"data/media/0/Download/c.bin"_s << QByteArray(512, 'c');
    }
    void tarHoldsOneWholeEntry() {
        QFETCH(QString, entryName);
        QFETCH(QByteArray, bytes);
        const QString source = userFolder_->filePath(u"source"_s);
        writeFile(source, bytes);
        const QString archive = userFolder_->filePath(u"out.tar"_s);
        // The archive path is filled first with 100000 bytes. Comparing the returned length with
        // the size on disk then proves the file was replaced.
        writeFile(archive, QByteArray(100000, 'o'));  // replaced, not appended to
        const qint64 length =
            test_support::runTask(file_utils::compressSingleFileToTar(source, archive, entryName));
        QCOMPARE(length, QFileInfo(archive).size());
        const QList<TarEntry> entries = readTar(archive);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().name, entryName);
        QVERIFY(entries.first().regular);
        QCOMPARE(entries.first().size, qint64(bytes.size()));
        QCOMPARE(entries.first().bytes, bytes);
    }

    void tarRefusesNamesOutsideItsRoot_data() {
        QTest::addColumn<QString>("entryName");
        QTest::newRow("absolute") << u"/etc/cron.d/x"_s;
        QTest::newRow("climbing") << u"data/../../x"_s;
        // A bare ".." is refused just like a climb buried inside a longer path.
        QTest::newRow("only a climb") << u".."_s;
        QTest::newRow("climbing with backslashes") << u"data\\..\\..\\x"_s;
        QTest::newRow("drive letter") << u"C:/x"_s;
    }
    void tarRefusesNamesOutsideItsRoot() {
        QFETCH(QString, entryName);
        const QString source = userFolder_->filePath(u"source"_s);
        writeFile(source, "x");
        const QString archive = userFolder_->filePath(u"out.tar"_s);
        QVERIFY(test_support::failureOf(file_utils::compressSingleFileToTar(source, archive, entryName)));
        // A refused name leaves no archive file behind.
        QVERIFY(!QFile::exists(archive));
    }

    // Each kind of file gets its parts; the archive lies in the client's upload folder, never among the
    // user's files, and holds the file under the folder its type goes to on the phone.
    void addingTasks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("entryFolder");  // empty: no archive
        QTest::newRow("pdf") << u"report.pdf"_s << qint64(2) << u"data/media/0/Download/"_s;
        QTest::newRow("image") << u"photo.png"_s << qint64(3) << u"data/media/0/DCIM/"_s;
        QTest::newRow("android package") << u"game.apk"_s << qint64(1) << QString();
    }
    void addingTasks() {
        QFETCH(QString, name);
        QFETCH(qint64, type);
        QFETCH(QString, entryFolder);
        const QByteArray bytes = "bytes of " + name.toUtf8();
        const FileChannel task = userFile(name, type, bytes);
        // The user folder becomes read-only, so the add can succeed only if it writes nothing
        // there.
        QFile::setPermissions(userFolder_->path(), QFile::ReadOwner | QFile::ExeOwner);
        QSignalSpy changes(&transfers(), &NotifierBase::changed);

        test_support::runTask(transfers().addUploadTask(task));

        // One add publishes exactly one change.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(transfers().state().uploadFileList, QList<FileChannel>{task});
        const QList<FileProgressChannel> parts = transfers().state().uploadProgress.value(task.fileName);
        QCOMPARE(userFolderEntries(), QStringList{name});
        if (entryFolder.isEmpty()) {
            QCOMPARE(keysOf(parts), QStringList{task.fileName});
            QVERIFY(QDir(TransferDataNotifier::uploadFolder()).isEmpty());
            return;
        }
        // The file's own part comes first and the archive part second, keyed files/<md5>.tar.
        QCOMPARE(keysOf(parts), (QStringList{task.fileName, u"files/"_s + task.fileMd5 + u".tar"_s}));
        // The own part's total is the file's byte count. The archive part's total is the archive's
        // size on disk, which is larger because of tar headers and padding.
        QCOMPARE(parts.first().totalSize, double(bytes.size()));
        const QString archive = parts.last().filePath;
        // The archive sits directly in the upload folder, not in a subfolder.
        QCOMPARE(QFileInfo(archive).absolutePath(),
                 QFileInfo(TransferDataNotifier::uploadFolder()).absoluteFilePath());
        QCOMPARE(parts.last().totalSize, double(QFileInfo(archive).size()));
        const QList<TarEntry> entries = readTar(archive);
        QCOMPARE(entries.size(), 1);
        // The entry name is the type's folder followed by md5Name, for example
        // "data/media/0/Download/<md5>.pdf".
        QCOMPARE(entries.first().name, entryFolder + task.md5Name);
        QCOMPARE(entries.first().bytes, bytes);
    }

    // One part done: no save yet, and the other part still awaited. Both done: one save, the notice, the
    // views asked to reload, the task gone and the archive deleted; the path the event names is never
    // touched.
    void finishingAnUpload() {
        const FileChannel task = added(u"report.pdf"_s, 2);
        const QString archive = archiveOf(task);
        const QString archiveKey = u"files/"_s + task.fileMd5 + u".tar"_s;
        QSignalSpy reloads(&container_->get<DeviceCloudNotifier>(), &DeviceCloudNotifier::reloadRequested);

        // The archive result comes first and returns true because the file's own part is still
        // pending. The event names the user's file path, yet that file stays.
        QVERIFY(deliver(result(task.fileName, archiveKey, 0, task.filePath)));

        QVERIFY(QFile::exists(task.filePath));
        QVERIFY(!QFile::exists(archive));
        // No save request is sent until every part is done.
        QVERIFY(h_->server.recorder().requests("/api/cloudDisk/userFile").empty());
        const QList<FileProgressChannel> parts = transfers().state().uploadProgress.value(task.fileName);
        QCOMPARE(parts.size(), 2);
        QVERIFY(!parts.first().isDone());
        QVERIFY(parts.last().isDone());

        // With both parts done, the call returns false and the save runs.
        QVERIFY(!deliver(result(task.fileName, task.fileName, 0, task.filePath)));

        const auto saves = h_->server.recorder().requests("/api/cloudDisk/userFile");
        QCOMPARE(saves.size(), std::size_t(1));
        const std::string md5 = task.fileMd5.toStdString();
        const std::string url = "http://files.test/files/" + md5 + ".pdf";
        // The body's fileName is md5Name without "files/", and the same URL goes into both fileUrl
        // and hwFileUrl. Storage is 0 because 15 bytes round down to 0 KiB, and the version fields
        // and appStore are null for a PDF.
        const Json expected{{"fileMd5", md5},
                            {"appName", "report.pdf"},
                            {"fileName", md5 + ".pdf"},
                            {"versionName", nullptr},
                            {"versionCode", nullptr},
                            {"appStore", nullptr},
                            {"imgUrl", nullptr},
                            {"fileUrl", url},
                            {"hwFileUrl", url},
                            {"storage", 0},
                            {"fileType", 2}};
        QCOMPARE(QString::fromStdString(saves.front().body), QString::fromStdString(expected.dump()));
        QCOMPARE(shownNotices(*host_), QStringList{u"report.pdf 上传成功"_s});
        QCOMPARE(reloads.size(), 1);
        QVERIFY(transfers().state().uploadFileList.isEmpty());
        QVERIFY(transfers().state().uploadProgress.isEmpty());
        QVERIFY(QFile::exists(task.filePath));
    }

    void androidPackageIsSavedWithItsVersions() {
        const FileChannel task = added(u"game.apk"_s, 1);
        // A package has only its own part, so this single result completes the task.
        deliver(result(task.fileName, task.fileName, 0));
        const auto saves = h_->server.recorder().requests("/api/cloudDisk/userFile");
        QCOMPARE(saves.size(), std::size_t(1));
        const Json body = Json::parse(saves.front().body);
        QCOMPARE(body["versionCode"], Json(3));
        QCOMPARE(body["versionName"], Json("1.1"));
        // The package name travels under the key appStore.
        QCOMPARE(body["appStore"], Json("com.tellura.game"));
        QCOMPARE(body["fileType"], Json(1));
        QVERIFY(QFile::exists(task.filePath));
    }

    void failures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("saveFailure");  // null: the save is not refused
        QTest::addColumn<QString>("notice");
        QTest::newRow("upload failed") << 3 << Json() << u"report.pdf 上传失败：网络中断, 请稍后再试"_s;
        QTest::newRow("save refused with a message")
            << 0 << Json{{"code", 500}, {"msg", "  文件已存在 "}} << u"report.pdf 上传失败：文件已存在"_s;
        QTest::newRow("save refused without one") << 0 << Json{{"code", 500}} << u"report.pdf 上传失败"_s;
    }
    void failures() {
        QFETCH(int, status);
        QFETCH(Json, saveFailure);
        if (!saveFailure.is_null())
            h_->server.state().withArea("cloud", [&](Json& area) { area["failures"]["save"] = saveFailure; });
        const FileChannel task = added(u"report.pdf"_s, 2);
        const QString archive = archiveOf(task);
        QSignalSpy reloads(&container_->get<DeviceCloudNotifier>(), &DeviceCloudNotifier::reloadRequested);

        // In the save-refusal rows, the archive part finishes first so that the own part's success
        // leads to the save. In the upload-failure row, the failed own part ends the task even
        // though the archive part never reported.
        if (status == 0) deliver(result(task.fileName, u"files/"_s + task.fileMd5 + u".tar"_s, 0));
        deliver(result(task.fileName, task.fileName, status, task.filePath, u"网络中断"_s));

        // value(0) yields an empty string when no notice is shown, so the comparison fails instead
        // of indexing past the end.
        QTEST(shownNotices(*host_).value(0), "notice");
        QCOMPARE(reloads.size(), 0);
        QVERIFY(transfers().state().uploadFileList.isEmpty());
        QVERIFY(!QFile::exists(archive));
        // After a failure the archive is deleted and the user's folder still holds only the
        // original file.
        QCOMPARE(userFolderEntries(), QStringList{u"report.pdf"_s});
    }

    void progress_data() {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<int>("publishes");
        QTest::addColumn<double>("transferred");  // of the file's own part afterwards
        QTest::newRow("new sizes") << QVariant(progressEvent(u"T"_s, u"T"_s, 15, 7)) << 1 << 7.0;
        // 0 equals the stored transferred size of a new task, so nothing is published.
        QTest::newRow("the stored sizes again") << QVariant(progressEvent(u"T"_s, u"T"_s, 15, 0)) << 0 << 0.0;
        QTest::newRow("unknown task")
            << QVariant(progressEvent(u"files/other.pdf"_s, u"T"_s, 15, 7)) << 0 << 0.0;
        // Sizes given as strings are refused, not converted.
        QTest::newRow("sizes that are no numbers")
            << QVariant(progressEvent(u"T"_s, u"T"_s, u"15"_s, u"7"_s)) << 0 << 0.0;
        // A plain string converts to an empty map and is passed through unchanged.
        QTest::newRow("not a map") << QVariant(u"{}"_s) << 0 << 0.0;
    }
    void progress() {
        QFETCH(QVariant, arguments);
        const FileChannel task = added(u"report.pdf"_s, 2, "%PDF-1.4 sample");  // 15 bytes
        QVariantMap map = arguments.toMap();
        // Rows are built before the task exists, so the placeholder "T" is replaced here with the
        // real key.
        if (map.value(u"taskId"_s) == u"T"_s) map[u"taskId"_s] = task.fileName;
        if (map.value(u"fileName"_s) == u"T"_s) map[u"fileName"_s] = task.fileName;
        QSignalSpy changes(&transfers(), &NotifierBase::changed);
        transfers().onUploadProgress(map.isEmpty() ? arguments : QVariant(map));
        QTEST(int(changes.size()), "publishes");
        // The first part is the file's own, and only its transferred size is checked.
        QTEST(transfers().state().uploadProgress.value(task.fileName).first().transferredSize, "transferred");
    }

    // The user dropped the task: its archive goes, and later events for it change nothing.
    void eventsAfterRemovalAreIgnored() {
        const FileChannel task = added(u"report.pdf"_s, 2);
        const QString archive = archiveOf(task);
        // A FileChannel holding just the key is enough to remove the task.
        transfers().removeUploadTask(FileChannel(task.fileName));
        QVERIFY(transfers().state().uploadFileList.isEmpty());
        QVERIFY(!QFile::exists(archive));
        QSignalSpy changes(&transfers(), &NotifierBase::changed);

        transfers().onUploadProgress(progressEvent(task.fileName, task.fileName, 15, 15));
        // A successful result for the removed task must not send a save or show a notice.
        deliver(result(task.fileName, task.fileName, 0));

        QCOMPARE(changes.size(), 0);
        QVERIFY(h_->server.recorder().requests("/api/cloudDisk/userFile").empty());
        QVERIFY(shownNotices(*host_).isEmpty());
        QVERIFY(QFile::exists(task.filePath));
    }

    // Archives an earlier run left in the upload folder are gone once the transfers start; nothing else is.
    void leftoversAreCleared() {
        QVERIFY(QDir().mkpath(TransferDataNotifier::uploadFolder()));
        const QDir folder(TransferDataNotifier::uploadFolder());
        // One archive-like .tar file and one unrelated text file. Only the .tar file should be
        // removed.
        writeFile(folder.filePath(u"0cc175b9c0f1b6a831c399e269772661.tar"_s), "old");
        writeFile(folder.filePath(u"notes.txt"_s), "not ours to judge");
        // The first access to the notifier is what clears the folder.
        transfers();
        QCOMPARE(folder.entryList(QDir::Files), QStringList{u"notes.txt"_s});
    }
};

// Builds main() to run every private slot of the class, with a QApplication created for the
// widgets.
QTEST_MAIN(UploadTransferTest)
#include "upload_transfer_test.moc"
