#include "support/test_client.h"

#include "commons/native/baidu_oss_sdk_manager.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/timings.h"
#include "commons/utils/file_utils.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "commons/widgets/lumo_text_button.h"
#include "database/app_database.h"
#include "provider/device_cache.h"
#include "provider/transfer_data_notifier.h"
#include "provider/upload_holders.h"
#include "screen/cloud/file_upload_process_dialog.h"
#include "support/screenshot.h"

#include <native_host_standin.h>
#include <uploader_standin.h>

#include <QAbstractButton>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

using namespace test_client;
using namespace Qt::StringLiterals;
using Outcome = BaiduOssSdkManager::StartOutcome;

namespace {

// The cloud id that cachePhone stores and that the drop and push checks expect.
const QString kPhoneCloudId = u"bdy-c879c8c292"_s;  // a phone of the demo account
// Endpoint that saves the finished file's record. Its call count tells whether a task completed.
const QString kSavePath = u"/api/cloudDisk/userFile"_s;

QString md5Of(const QByteArray& bytes) {
    // Lowercase hex, the form the tests expect inside keys such as files/<md5>.pdf.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Every toast and progress dialog that was shown at some moment, in order.
class ShownOverlays : public QObject {
  public:
    QStringList texts;
    int dialogs = 0;

  protected:
    // Installed on qApp, so it sees the Show events of every object. It returns false so the event
    // still reaches the widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        // Each toast is stored with a "toast:" prefix, so a test can count one exact text.
        if (auto* toast = qobject_cast<LumoToastWidget*>(watched)) texts << u"toast:"_s + toast->text();
        // Counts shows rather than dialogs, so one dialog shown twice counts twice.
        if (qobject_cast<FileUploadProcessDialog*>(watched)) ++dialogs;
        return false;
    }
};

}  // namespace

// Local files onto the cloud disk: the upload sequence, the uploader's channel over the uploader stand-in
// and the service stand-in's object store, drops from a phone's window and the progress dialog.
class UploadPipelineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test_support::ScopedExecutableDirectory> directory_;
    std::unique_ptr<Account> h_;
    std::unique_ptr<ScopedServiceAddresses> addresses_;
    // Stands in for the native host on BaiduSdkManager's channel. dropPushesToItsPhone sends its
    // drag event through it.
    std::unique_ptr<NativeHostStandin> host_;
    // Answers BaiduOssSdkManager's channel calls and uploads to the account server. A test can
    // make it hold, fail, abort or refuse uploads.
    std::unique_ptr<UploaderStandin> uploader_;
    test_support::DialogHost window_;
    // Notices last 60 s so that notice() can still read them. Toasts last only 1 ms.
    std::unique_ptr<ScopedTimings<LumoDialogTimings>> timings_;
    std::unique_ptr<QTemporaryDir> userFolder_;
    ShownOverlays shown_;
    // These keep the progress-dialog hook and the upload holders installed while held.
    // cleanupTestCase resets them.
    Registration dialogPlug_;
    Registration holdersPlug_;

    BaiduOssSdkManager& manager() { return BaiduOssSdkManager::instance(); }
    TransferDataNotifier& transfers() { return h_->container.get<TransferDataNotifier>(); }
    // Objects are served under the server's /web/files/, so the key files/x.pdf is fetched from
    // <base>/web/files/files/x.pdf.
    QString fileHost() const { return QString::fromStdString(h_->server.baseUrl()) + u"/web/files/"_s; }

    // Writes into the per-test temporary folder, which is removed in cleanup.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = userFolder_->filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // A plain file where the upload folder should be, so that no archive can be written.
    static void writeFileAt(const QString& path) {
        // Opening for writing creates an empty file at path. The caller first removes the upload
        // folder, so the folder cannot be made again.
        QFile blocker(path);
        blocker.open(QIODevice::WriteOnly);
    }

    BaiduOssSdkManager::LocalFile localFile(const QString& name, const QByteArray& bytes) {
        const QString path = writeFile(name, bytes);
        // The extension runs from the last dot onward, so report.pdf gives .pdf.
        return {path, name, name.mid(name.lastIndexOf(u'.')), bytes.size(), md5Of(bytes)};
    }

    // Unlike localFile, the extension is given separately, so taskFields can pass extensions
    // unrelated to the name.
    BaiduOssSdkManager::UploadFileRequest request(const QString& name, const QByteArray& bytes,
                                                  const QString& extension) {
        const QString path = writeFile(name, bytes);
        BaiduOssSdkManager::UploadFileRequest r;
        r.filePath = path;
        r.appName = name;
        r.fileMd5 = md5Of(bytes);
        r.extension = extension;
        r.fileSize = bytes.size();
        return r;
    }

    // An Android package: one part only, no archive.
    BaiduOssSdkManager::UploadFileRequest package(const QString& name, const QByteArray& bytes) {
        BaiduOssSdkManager::UploadFileRequest r = request(name, bytes, u".apk"_s);
        r.package = ApkInfo{u"com.tellura.game"_s, u"3"_s, u"1.1"_s};
        return r;
    }

    // Inserts one device row for kPhoneCloudId with the given permission fields.
    // dropPushesToItsPhone varies these to decide whether the push happens.
    void cachePhone(qint64 authType, qint64 operate) {
        Device phone;
        phone.id = u"100001"_s;
        phone.cloudId = kPhoneCloudId;
        phone.supplierCode = u"baiduyun"_s;
        phone.authType = authType;
        phone.isAuthorizedOperate = operate;
        SqlBatch batch;
        batch.insert(Devices::tableName, Devices::columnNames(), phone.toColumns());
        // The batch yields a QFuture. Wrapping it in a coroutine lets runTask block until the row
        // is written.
        test_support::runTask([](QFuture<void> done) -> QCoro::Task<> {
            co_await done;
        }(DeviceCache::unowned().batch(std::move(batch))));
    }

    // The notice shown now; each stays until the next replaces it.
    QString notice() {
        // Reads only the first visible notify widget. An empty string means none is shown.
        const auto shown = test_support::visible<LumoNotifyWidget>(*window_);
        return shown.isEmpty() ? QString() : shown.front()->text();
    }

    // What the file host serves at `address`.
    static QByteArray download(const QString& address) {
        // A separate QNetworkAccessManager fetch, so the check sees exactly what the file host
        // serves.
        return test_support::runTask([](QString url) -> QCoro::Task<QByteArray> {
            QNetworkAccessManager network;
            std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
            // Resumes once the reply finishes. A failed fetch shows up in the caller as a body
            // mismatch.
            co_await reply.get();
            co_return reply->readAll();
        }(address));
    }

    // How many requests for path the server's recorder holds.
    std::size_t count(const QString& path) { return h_->server.recorder().count(path.toStdString()); }
    std::size_t pushes() { return count(u"/api/cloudDisk/filePush"_s); }

    // Keeps only the part uploads, one per part, in call order.
    QList<QVariantMap> uploadCalls() const {
        QList<QVariantMap> calls;
        for (const auto& call : uploader_->calls())
            if (call.method == u"TLR_Oss_Upload_File"_s) calls << call.arguments;
        return calls;
    }

    // The answer the client's handler gives to one event of the uploader.
    std::optional<ChannelReply> answerTo(const QString& method, const QVariant& arguments) {
        // Shared, so the reply callback can fill it even if it runs after deliver returns.
        auto answer = std::make_shared<std::optional<ChannelReply>>();
        native_endpoints::deliver(BaiduOssSdkManager::channelName, method, arguments,
                                  [answer](ChannelReply reply) { *answer = std::move(reply); });
        // QTRY macros return void on failure, so the lambda keeps them out of this value-returning
        // function. On a timeout after 10 s the empty optional is returned, and the caller's
        // QVERIFY(answer) reports it.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answer->has_value(), 10000); }();
        return *answer;
    }

    FileUploadProcessDialog* openDialog() {
        // Waits until exactly one dialog is visible. The lambda keeps the macro's void return out
        // of this function, and nullptr comes back if the wait gives up.
        FileUploadProcessDialog::open();
        QList<FileUploadProcessDialog*> dialogs;
        [&] {
            QTRY_VERIFY((dialogs = test_support::visible<FileUploadProcessDialog>(*window_)).size() == 1);
        }();
        return dialogs.isEmpty() ? nullptr : dialogs.front();
    }

  private Q_SLOTS:
    void initTestCase() {
        directory_ = std::make_unique<test_support::ScopedExecutableDirectory>();
        h_ = std::make_unique<Account>();
        ServiceAddresses addresses = ServiceAddresses::current();
        addresses.fileHost = fileHost();
        addresses_ = std::make_unique<ScopedServiceAddresses>(addresses);
        host_ = std::make_unique<NativeHostStandin>();
        native_endpoints::install(BaiduSdkManager::channelName, host_.get());
        uploader_ = std::make_unique<UploaderStandin>(QString::fromStdString(h_->server.baseUrl()));
        native_endpoints::install(BaiduOssSdkManager::channelName, uploader_.get());
        // Obtains the manager instance before the hook below is attached to it.
        manager();
        // Whenever the manager wants its progress dialog, FileUploadProcessDialog::open runs, and
        // shown_ counts the show.
        dialogPlug_ = manager().useProgressDialog([] { FileUploadProcessDialog::open(); });
        holdersPlug_ = upload_holders::install(h_->container);
        qApp->installEventFilter(&shown_);
    }
    void cleanupTestCase() {
        qApp->removeEventFilter(&shown_);
        dialogPlug_.reset();
        holdersPlug_.reset();
        uploader_.reset();
        host_.reset();
        addresses_.reset();
        h_.reset();
        directory_.reset();
    }
    void init() {
        h_->reset();
        h_->signIn();
        // Toasts vanish after 1 ms, while each notice stays until the next replaces it.
        timings_ = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 1, .noticeMs = 60000, .dialogOpenMs = 0, .fadeMs = 0});
        window_ = test_support::dialogHost({1000, 720});
        userFolder_ = std::make_unique<QTemporaryDir>();
        // The cache is emptied and one operable phone of the account's own (authType 0, operate 1)
        // is cached for every test.
        test_support::runTask(DeviceCache::unowned().clearDevicesData());
        cachePhone(0, 1);
        // Held parts from an earlier test are released before the calls are cleared, so none is
        // recorded against this test.
        uploader_->releaseUploads();
        uploader_->clearCalls();
        shown_.texts.clear();
        shown_.dialogs = 0;
    }
    void cleanup() {
        uploader_->releaseUploads();
        // Removing each listed task before the window goes keeps leftovers out of the next test's
        // list.
        for (const FileChannel& task : transfers().state().uploadFileList) transfers().removeUploadTask(task);
        window_.reset();
        timings_.reset();
        userFolder_.reset();
        // Wipes the archive folder, so parts written here cannot reach the next test.
        QDir(TransferDataNotifier::uploadFolder()).removeRecursively();
    }

    // The whole way of a file that the service does not hold yet: policy, both parts through the store,
    // the record saved with the task's values, the disk list holding it, the file served at its address.
    void uploadReachesTheStoreAndIsSaved() {
        // 26 bytes repeated 120 times give 3120 bytes.
        const QByteArray bytes = QByteArray("%PDF-1.4 quarterly report ").repeated(120);
        const auto file = localFile(u"report.pdf"_s, bytes);
        const Outcome outcome = test_support::runTask(manager().startUpload(file));
        QCOMPARE(int(outcome.kind), int(Outcome::Kind::uploading));
        // Saving comes last, so waiting for it also waits for both parts.
        QTRY_COMPARE_WITH_TIMEOUT(count(kSavePath), std::size_t(1), 20000);

        // The task id is the store key: files/, then the MD5, then the extension.
        const QString taskId = u"files/"_s + file.md5 + u".pdf"_s;
        const QList<QVariantMap> calls = uploadCalls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].value(u"fileName"_s).toString(), taskId);
        // The second part is the archive, keyed files/<md5>.tar, while both calls keep the file's
        // task id.
        QCOMPARE(calls[1].value(u"fileName"_s).toString(), u"files/"_s + file.md5 + u".tar"_s);
        for (const QVariantMap& call : calls) {
            // Each part call carries exactly nine arguments. autoUpload is 0 here, unlike a drop
            // from a phone's window, which sends 1.
            QCOMPARE(call.keys().size(), 9);
            QCOMPARE(call.value(u"taskId"_s).toString(), taskId);
            QCOMPARE(call.value(u"accessKeyId"_s).toString(), u"standin-access"_s);
            QCOMPARE(call.value(u"autoUpload"_s).toLongLong(), 0);
        }

        const auto save = h_->server.recorder().last(kSavePath.toStdString());
        const QString address = fileHost() + taskId;
        // The saved record uses the task's own values. Both URLs are the file-host address of the
        // key, storage is 3 and fileType is 2, and the version fields are null.
        QCOMPARE(
            QString::fromStdString(save->body),
            u"{\"fileMd5\":\"%1\",\"appName\":\"report.pdf\",\"fileName\":\"%1.pdf\",\"versionName\":null,"
            "\"versionCode\":null,\"appStore\":null,\"imgUrl\":null,\"fileUrl\":\"%2\",\"hwFileUrl\":\"%2\","
            "\"storage\":3,\"fileType\":2}"_s.arg(file.md5, address));

        // The store holds the exact bytes.
        const auto stored = h_->server.objectStore().pathOf(taskId.toStdString());
        QVERIFY(stored.has_value());
        QFile object(QString::fromStdString(stored->string()));
        QVERIFY(object.open(QIODevice::ReadOnly));
        QCOMPARE(object.readAll(), bytes);
        // The object request carried the file's MD5 while its recorded body is empty.
        const auto objectUpload = h_->server.recorder().last(("/oss/" + taskId).toStdString());
        QCOMPARE(QString::fromStdString(objectUpload->bodyMd5), file.md5);
        QVERIFY(objectUpload->body.empty());

        QCOMPARE(download(address), bytes);

        // The disk list fetched afterwards must contain this MD5 at its address.
        const auto list = test_support::runTask(cloud_module::cloudUserFile());
        const auto files = list.data->data.value_or(QList<UserFileData>());
        QVERIFY(std::any_of(files.cbegin(), files.cend(), [&](const UserFileData& f) {
            return f.fileMd5 == file.md5 && f.fileUrl == address;
        }));
        QTRY_COMPARE(notice(), u"report.pdf 上传成功"_s);
        // The local file is left in place.
        QVERIFY(QFile::exists(file.path));
        QTRY_VERIFY(transfers().state().uploadFileList.isEmpty());
    }

    // Picked twice while the first task is listed: one task, one call per part, one toast.
    void sameFileTwiceMakesOneTask() {
        // Holding uploads keeps the first task listed while the second pick arrives.
        uploader_->holdUploads();
        const auto upload = request(u"notes.txt"_s, "meeting at ten", u".txt"_s);
        test_support::runTask(manager().uploadFile(upload));
        test_support::runTask(manager().uploadFile(upload));
        QCOMPARE(transfers().state().uploadFileList.size(), 1);
        // One task gives two calls: the file and its archive.
        QCOMPARE(uploadCalls().size(), 2);
        QTRY_COMPARE(shown_.texts.count(u"toast:添加传输任务成功，请至传输列表查看进度"_s), 1);
    }

    // A file the service holds already is saved at once from its record; nothing is uploaded.
    void storedFileIsSavedAtOnce() {
        const QByteArray bytes = "already there";
        const auto file = localFile(u"poster.jpg"_s, bytes);
        const QString stored = u"http://cdn.test/files/"_s + file.md5 + u".jpg"_s;
        // Seeds the server's cloud area with a record for this MD5, which makes startUpload save
        // at once.
        h_->server.state().withArea("cloud", [&](standin::Json& cloud) {
            cloud["stored"].push_back({{"fileMd5", file.md5.toStdString()},
                                       {"fileName", (file.md5 + u".jpg"_s).toStdString()},
                                       {"hwFileUrl", stored.toStdString()},
                                       {"storage", 7},
                                       {"fileType", 3}});
        });
        const Outcome outcome = test_support::runTask(manager().startUpload(file));
        // The save body takes its URL, storage and fileType from the seeded record: 7 and 3 here.
        QCOMPARE(int(outcome.kind), int(Outcome::Kind::instantSave));
        QVERIFY(outcome.saved);
        QVERIFY(uploadCalls().isEmpty());
        QCOMPARE(count(u"/api/fileUpload/createPostSignature"_s), std::size_t(0));
        const auto save = h_->server.recorder().last(kSavePath.toStdString());
        QCOMPARE(
            QString::fromStdString(save->body),
            u"{\"fileMd5\":\"%1\",\"appName\":\"poster.jpg\",\"fileName\":\"%1.jpg\",\"versionName\":null,"
            "\"versionCode\":null,\"appStore\":null,\"imgUrl\":null,\"fileUrl\":\"%2\",\"hwFileUrl\":\"%2\","
            "\"storage\":7,\"fileType\":3}"_s.arg(file.md5, stored));
    }

    // What a task is made of: its type, its size in KiB and the key its file goes up under.
    void taskFields_data() {
        // size is the byte count. type, storage and keySuffix are the expected task fields and key
        // ending.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<qint64>("storage");
        QTest::addColumn<QString>("keySuffix");
        // Storage is the size in KiB rounded half up: 700 bytes gives 1, 511 gives 0 and 512 gives
        // 1. A .PNG file gets type 3, and the others get 2.
        QTest::newRow("image") << u"A.PNG"_s << 700 << u".PNG"_s << qint64(3) << qint64(1) << u".PNG"_s;
        QTest::newRow("under half a KiB")
            << u"b.txt"_s << 511 << u".txt"_s << qint64(2) << qint64(0) << u".txt"_s;
        QTest::newRow("exactly half a KiB")
            << u"c.txt"_s << 512 << u".txt"_s << qint64(2) << qint64(1) << u".txt"_s;
        QTest::newRow("two parts") << u"d.tar.gz"_s << 10 << u".tar.gz"_s << qint64(2) << qint64(0)
                                   << u".tar.gz"_s;
        // Only characters that cannot leave files/ survive: ./../x becomes .x, .a/b\c becomes
        // .abc, and /.. leaves no suffix at all.
        QTest::newRow("climbing out") << u"e"_s << 10 << u"./../x"_s << qint64(2) << qint64(0) << u".x"_s;
        QTest::newRow("separators") << u"f"_s << 10 << u".a/b\\c"_s << qint64(2) << qint64(0) << u".abc"_s;
        QTest::newRow("nothing usable") << u"g"_s << 10 << u"/.."_s << qint64(2) << qint64(0) << QString();
    }
    void taskFields() {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, extension);
        // Held, so the task is still listed when it is read.
        uploader_->holdUploads();
        const QByteArray bytes(size, 'z');
        test_support::runTask(manager().uploadFile(request(name, bytes, extension)));
        QCOMPARE(transfers().state().uploadFileList.size(), 1);
        const FileChannel task = transfers().state().uploadFileList.front();
        QTEST(task.fileType, "type");
        QTEST(task.storage, "storage");
        QFETCH(QString, keySuffix);
        QCOMPARE(task.fileName, u"files/"_s + md5Of(bytes) + keySuffix);
        const QString tarKey = u"files/"_s + md5Of(bytes) + u".tar"_s;
        // Every part goes up under either the task key or the archive key.
        for (const QVariantMap& call : uploadCalls())
            QVERIFY(call.value(u"fileName"_s) == task.fileName || call.value(u"fileName"_s) == tarKey);
    }

    // A part the store or the uploader refuses ends the task with the uploader's reason; nothing is saved.
    void refusedPartEndsTheTask_data() {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("uploader failure") << 0 << u"report.pdf 上传失败：签名已过期, 请稍后再试"_s;
        QTest::newRow("no policy") << 1 << u"report.pdf 上传失败：upload credentials refused, 请稍后再试"_s;
        QTest::newRow("connection lost") << 2 << u"report.pdf 上传失败：网络连接中断, 请稍后再试"_s;
    }
    void refusedPartEndsTheTask() {
        QFETCH(int, refusal);
        // Row 0 makes the uploader fail with its own message, row 1 makes the signature endpoint
        // answer 500, and row 2 cuts the connection after one block.
        if (refusal == 0) uploader_->failNextUpload(u"签名已过期"_s);
        if (refusal == 1)
            h_->server.script("/api/fileUpload/createPostSignature",
                              standin::ScriptedAnswer::envelope(500, "busy"));
        if (refusal == 2) uploader_->abortNextUploadAfter(UploaderStandin::kBlockSize);
        // Three blocks, so the row-2 abort lands partway through the file.
        const auto file = localFile(u"report.pdf"_s, QByteArray(int(UploaderStandin::kBlockSize) * 3, 'r'));
        test_support::runTask(manager().startUpload(file));
        QFETCH(QString, expected);
        QTRY_COMPARE_WITH_TIMEOUT(notice(), expected, 20000);
        QTRY_VERIFY(transfers().state().uploadFileList.isEmpty());
        // With the signature refused, the part call still goes out, with an empty policy.
        if (refusal == 1) QCOMPARE(uploadCalls().front().value(u"policy"_s).toString(), QString());
        QCOMPARE(count(kSavePath), std::size_t(0));
        QVERIFY(!h_->server.objectStore().pathOf(("files/" + file.md5 + ".pdf").toStdString()));
        QVERIFY(QFile::exists(file.path));
    }

    // A task that cannot start (the uploader refuses the call, or the archive cannot be written) is not left
    // behind at 0.00%: it goes with a failure notice.
    void taskThatCannotStartIsDropped_data() {
        QTest::addColumn<bool>("archiveBlocked");
        QTest::newRow("call refused") << false;
        QTest::newRow("archive unwritable") << true;
    }
    void taskThatCannotStartIsDropped() {
        QFETCH(bool, archiveBlocked);
        if (archiveBlocked) {
            // The upload folder is replaced by a plain file, so no archive can be made and the
            // uploader is never called.
            QDir(TransferDataNotifier::uploadFolder()).removeRecursively();
            writeFileAt(TransferDataNotifier::uploadFolder());
        } else {
            uploader_->refuseNextCall(u"busy"_s);
        }
        // request attaches no package, so this is a plain file despite the .apk in its name.
        test_support::runTask(manager().uploadFile(request(u"x.apk.txt"_s, "abc", u".txt"_s)));
        QVERIFY(transfers().state().uploadFileList.isEmpty());
        QVERIFY(transfers().state().uploadProgress.isEmpty());
        QCOMPARE(uploadCalls().size(), archiveBlocked ? 0 : 1);
        QTRY_COMPARE(notice(), u"x.apk.txt 上传失败"_s);
        // Removes the blocking file so later tests can create the folder again.
        QFile::remove(TransferDataNotifier::uploadFolder());
    }

    // A task the user drops while its parts go up is not saved when they arrive.
    void removedTaskIsNotSaved() {
        uploader_->holdUploads();
        const auto file = localFile(u"report.pdf"_s, "quarterly figures");
        test_support::runTask(manager().startUpload(file));
        QTRY_COMPARE(uploadCalls().size(), 2);
        FileUploadProcessDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->items().size(), 1);
        // Cancel in the dialog drops the task from the list at once.
        QVERIFY(test_support::clickWhereShown(dialog->items().front()->cancelButton()));
        QVERIFY(transfers().state().uploadFileList.isEmpty());
        QTRY_VERIFY(dialog->items().isEmpty());
        // Attached before the release, so both result events are caught.
        QSignalSpy results(uploader_.get(), &UploaderStandin::eventSent);
        uploader_->releaseUploads();
        // Both parts report a result within 20 s, yet no save follows for the removed task.
        QTRY_COMPARE_WITH_TIMEOUT(std::count_if(results.cbegin(), results.cend(),
                                                [](const QList<QVariant>& e) {
                                                    return e.at(0).toString() == u"TLR_Upload_Result"_s;
                                                }),
                                  qsizetype(2), 20000);
        QCOMPARE(count(kSavePath), std::size_t(0));
    }

    // The uploader's events as the handler answers them.
    void eventAnswers_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("listsDisk");
        // A result for a task that is not listed, with status 0, autoUploadStatus 1 and a cloud
        // id. The handler still answers 0, then lists the disk and pushes to the phone.
        const QVariantMap unlistedWithPush{{u"taskId"_s, u"files/gone.txt"_s},
                                           {u"status"_s, 0},
                                           {u"fileName"_s, u"files/gone.txt"_s},
                                           {u"filePath"_s, u"/tmp/gone.txt"_s},
                                           {u"message"_s, QString()},
                                           {u"autoUploadStatus"_s, 1},
                                           {u"autoUploadCloudId"_s, kPhoneCloudId},
                                           {u"autoUploadFileMd5"_s, u"0cc175b9c0f1b6a831c399e269772661"_s}};
        // missing drops the cloud id and mistyped gives the status as a string. Both make the
        // answer an error with no disk listing.
        QVariantMap missing = unlistedWithPush;
        missing.remove(u"autoUploadCloudId"_s);
        QVariantMap mistyped = unlistedWithPush;
        mistyped[u"autoUploadStatus"_s] = u"1"_s;
        QTest::newRow("unknown method") << u"TLR_Something_New"_s << QVariantMap{} << false << false;
        QTest::newRow("unlisted task, push") << u"TLR_Upload_Result"_s << unlistedWithPush << false << true;
        QTest::newRow("missing key") << u"TLR_Upload_Result"_s << missing << true << false;
        QTest::newRow("mistyped key") << u"TLR_Upload_Result"_s << mistyped << true << false;
        // Malformed progress is still answered without error.
        QTest::newRow("malformed progress")
            << u"TLR_Upload_Progress"_s << QVariantMap{{u"taskId"_s, 5}, {u"totalSize"_s, u"x"_s}} << false
            << false;
    }
    void eventAnswers() {
        QFETCH(QString, method);
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, error);
        QFETCH(bool, listsDisk);
        const std::optional<ChannelReply> answer = answerTo(method, arguments);
        QVERIFY(answer);
        QCOMPARE(answer->kind == ChannelReply::Kind::error, error);
        // Every non-error answer carries 0 as a qint64.
        if (!error) QCOMPARE(answer->value, QVariant(qint64(0)));
        if (listsDisk) {
            // Waited for, because listing and pushing happen after the answer.
            QTRY_COMPARE(count(u"/api/cloudDisk/userFile/page"_s), std::size_t(1));
            QTRY_COMPARE(pushes(), std::size_t(1));
        } else {
            QCOMPARE(count(u"/api/cloudDisk/userFile/page"_s), std::size_t(0));
        }
    }

    // A missing key fails the answer only after the result was applied: the failed task is gone.
    void brokenResultIsStillApplied() {
        uploader_->holdUploads();
        test_support::runTask(manager().uploadFile(request(u"a.txt"_s, "abc", u".txt"_s)));
        const QString taskId = transfers().state().uploadFileList.front().fileName;
        // Without filePath or the auto-upload keys the answer fails, yet the task is already gone
        // from the list.
        const auto answer = answerTo(
            u"TLR_Upload_Result"_s,
            QVariantMap{
                {u"taskId"_s, taskId}, {u"status"_s, 3}, {u"fileName"_s, taskId}, {u"message"_s, u"断开"_s}});
        QVERIFY(answer && answer->kind == ChannelReply::Kind::error);
        // The error text must not carry the word standin.
        QVERIFY(!answer->message.contains(u"standin"_s));
        QVERIFY(transfers().state().uploadFileList.isEmpty());
    }

    // A drop from a phone's window: uploaded, saved, then pushed to that phone only when the cache shows
    // the phone may be operated; either way the progress dialog came up.
    void dropPushesToItsPhone_data() {
        QTest::addColumn<qint64>("authType");
        QTest::addColumn<qint64>("operate");
        QTest::addColumn<std::size_t>("pushed");
        QTest::newRow("own phone") << qint64(0) << qint64(1) << std::size_t(1);
        QTest::newRow("granted, view only") << qint64(2) << qint64(0) << std::size_t(0);
    }
    void dropPushesToItsPhone() {
        QFETCH(qint64, authType);
        QFETCH(qint64, operate);
        QFETCH(std::size_t, pushed);
        // Each row caches its own permissions on a freshly emptied cache.
        test_support::runTask(DeviceCache::unowned().clearDevicesData());
        cachePhone(authType, operate);
        const QByteArray bytes = QByteArray("dropped page ").repeated(50);
        const QString path = writeFile(u"page.pdf"_s, bytes);
        // The native host's drag event names the phone by cloud id and carries one file.
        host_->sendEvent(
            u"TLR-Flutter_dragFileUpload"_s,
            QVariantMap{{u"podId"_s, kPhoneCloudId},
                        {u"fileList"_s, QVariantList{QVariantMap{{u"filePath"_s, path},
                                                                 {u"extension"_s, u".pdf"_s},
                                                                 {u"fileName"_s, u"page.pdf"_s}}}}});
        QTRY_COMPARE_WITH_TIMEOUT(count(kSavePath), std::size_t(1), 20000);
        QVERIFY(shown_.dialogs >= 1);
        // Parts from a drop carry autoUpload 1 and the phone's cloud id.
        for (const QVariantMap& call : uploadCalls()) {
            QCOMPARE(call.value(u"autoUpload"_s).toLongLong(), 1);
            QCOMPARE(call.value(u"cloudId"_s).toString(), kPhoneCloudId);
        }
        if (pushed) {
            QTRY_COMPARE(pushes(), pushed);
            const auto push = h_->server.recorder().last("/api/cloudDisk/filePush");
            // The push names this phone alone.
            QVERIFY(push->json->at("bdyCodeList") == standin::Json::array({kPhoneCloudId.toStdString()}));
            QTRY_COMPARE(notice(), u"文件已上传到云手机"_s);
        } else {
            // A view-only grant gets the no-permission notice and no push, although the file is
            // still saved.
            QTRY_COMPARE(notice(), u"该云机没有操作权限！"_s);
            QCOMPARE(pushes(), std::size_t(0));
        }
    }

    // The row's text and bar from the parts' byte counts.
    void progressRow_data() {
        QTest::addColumn<double>("sent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fraction");
        QTest::newRow("half") << 600.0 << u"50.00%"_s << 0.5;
        QTest::newRow("nothing sent") << 0.0 << u"0.00%"_s << 0.0;
    }
    void progressRow() {
        QFETCH(double, sent);
        uploader_->holdUploads();
        // A 1000-byte package. The first report gives 600 of its 1000 bytes as sent in the "half"
        // row.
        test_support::runTask(manager().uploadFile(package(u"game.apk"_s, QByteArray(1000, 'a'))));
        const QString taskId = transfers().state().uploadFileList.front().fileName;
        transfers().onUploadProgress(QVariantMap{{u"taskId"_s, taskId},
                                                 {u"fileName"_s, taskId},
                                                 {u"totalSize"_s, 1000},
                                                 {u"transferredSize"_s, sent}});
        // A second part for the same task adds 200 bytes with none sent. The row then shows 600 of
        // 1200 bytes, which is 50.00% and 0.5, and 0 of 1200 gives 0.00%.
        transfers().onUploadProgress(QVariantMap{{u"taskId"_s, taskId},
                                                 {u"fileName"_s, u"files/extra.tar"_s},
                                                 {u"totalSize"_s, 200},
                                                 {u"transferredSize"_s, 0}});
        FileUploadProcessDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->items().size(), 1);
        QTEST(dialog->items().front()->progressText(), "text");
        QTEST(dialog->items().front()->fraction(), "fraction");
        // Saves a picture of the window, one file per data row.
        test_support::keepPicture(*window_, u"upload_progress_%1.png"_s.arg(QTest::currentDataTag()));
    }

    // One of two tasks done: the whole dialog goes; its close button closes it too.
    void dialogCloses() {
        uploader_->holdUploads();
        test_support::runTask(manager().uploadFile(package(u"one.apk"_s, "1111")));
        test_support::runTask(manager().uploadFile(package(u"two.apk"_s, "2222")));
        FileUploadProcessDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->items().size(), 2);
        const QString first = transfers().state().uploadFileList.front().fileName;
        // Reporting all four bytes finishes the first task. That closes the whole dialog, though
        // both tasks stay listed.
        transfers().onUploadProgress(QVariantMap{
            {u"taskId"_s, first}, {u"fileName"_s, first}, {u"totalSize"_s, 4}, {u"transferredSize"_s, 4}});
        QTRY_VERIFY(test_support::visible<FileUploadProcessDialog>(*window_).isEmpty());
        QCOMPARE(transfers().state().uploadFileList.size(), 2);

        // A finished task would close it again at once.
        transfers().removeUploadTask(FileChannel(first));
        dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->items().size(), 1);
        // The dialog's close button closes it with one task still listed.
        QVERIFY(test_support::clickWhereShown(dialog->closeTextButton()));
        QTRY_VERIFY(test_support::visible<FileUploadProcessDialog>(*window_).isEmpty());
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init before it and
// cleanup after it.
QTEST_MAIN(UploadPipelineTest)
#include "upload_pipeline_test.moc"
