/*
 * Handles file uploads to the cloud disk and pushes disk files onto phones. instance() creates the
 * manager once, routes the uploader channel's calls to _handleMethodCall, and turns drop signals
 * from BaiduSdkManager into dragUploadFile. An upload runs dragUploadFile, then startUpload
 * (package inspection, existence check). From there it is either an instant save of the stored
 * record, or _uploadWhenSigned followed by uploadFile, which lists a task with the holders and
 * calls the uploader once per part. Instant saves and the uploader's result events both end in
 * filePush. Holders and the progress dialog come in through plug points, and they are looked up
 * again after awaits rather than kept.
 */
#include "commons/native/baidu_oss_sdk_manager.h"

#include "commons/app_paths.h"
#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/network/service_addresses.h"
#include "commons/utils/android_app_file.h"
#include "commons/utils/file_utils.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;
namespace cv = channel_values;

namespace {

// The uploader method called once for each part of a task.
const QString kUploadMethod = u"TLR_Oss_Upload_File"_s;
const QString kNoOperateRight = u"该云机没有操作权限！"_s;

// A broken event from the uploader: answered with an error, never with a secret in its text.
class UploadEventError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An absent message gives an empty text, so callers only test isEmpty.
QString trimmedMessage(const std::optional<QString>& message) {
    return message ? message->trimmed() : QString();
}

// The service's message is appended after the file name only when it is non-empty once trimmed.
QString saveFailure(const QString& name, const ApiResponse<BaseResponse>& answer) {
    const QString message = answer.data ? trimmedMessage(answer.data->msg) : QString();
    return name + u" 上传失败"_s + (message.isEmpty() ? QString() : u"："_s + message);
}

}  // namespace

BaiduOssSdkManager& BaiduOssSdkManager::instance() {
    static BaiduOssSdkManager* instance = nullptr;
    if (!instance) {
        instance = new BaiduOssSdkManager();
        // The handler is installed only on the first call, so the channel's calls reach this
        // object only once instance() has run.
        instance->_methodChannel.setMethodCallHandler(
            [manager = instance](MethodCall call) { return manager->_handleMethodCall(std::move(call)); });
        // Drops reach the device bridge's channel; the upload starts here.
        connect(&BaiduSdkManager::initialize(), &BaiduSdkManager::dragUploadFile, instance,
                [manager = instance](const QString& podId, const QVariantList& fileList) {
                    spawn(manager, manager->dragUploadFile(podId, fileList));
                });
    }
    return *instance;
}

BaiduOssSdkManager::BaiduOssSdkManager() : _methodChannel(channelName) {}

Registration BaiduOssSdkManager::useProgressDialog(std::function<void()> open) {
    return _progressDialog.plug(std::move(open));
}

Registration BaiduOssSdkManager::useHolders(std::shared_ptr<UploadHolders> holders) {
    // The lambda holds its own copy of the shared pointer, so the holders live at least as long as
    // the plug point keeps that function.
    return _holdersPoint.plug([holders = std::move(holders)] { return holders.get(); });
}

UploadHolders* BaiduOssSdkManager::_holders() const {
    // Returns nullptr when nothing is plugged, and every caller checks for it before use.
    return _holdersPoint.isPlugged() ? _holdersPoint() : nullptr;
}

QString BaiduOssSdkManager::safeExtension(const QString& extension) {
    // Already-conforming text such as ".tar.gz" is returned unchanged.
    static const QRegularExpression plain(u"^(\\.[A-Za-z0-9_-]{1,16}){1,2}$"_s);
    if (plain.match(extension).hasMatch()) return extension;
    static const QRegularExpression unwanted(u"[^A-Za-z0-9_-]"_s);
    QStringList parts;
    // Each dot-separated part is stripped of other characters and cut to 16. Example "../a b.exe"
    // splits into "", "", "/a b", "exe" and becomes ".ab.exe".
    for (QString part : extension.split(u'.')) {
        part.remove(unwanted);
        if (!part.isEmpty()) parts << part.left(16);
    }
    // Only the last two parts are kept, so ".a.b.c" becomes ".b.c". The result always matches the
    // pattern above, so sanitizing twice changes nothing.
    if (parts.size() > 2) parts = parts.mid(parts.size() - 2);
    return parts.isEmpty() ? QString() : u"."_s + parts.join(u'.');
}

qint64 BaiduOssSdkManager::storageOf(qint64 bytes) {
    // Rounds to the nearest KiB with halves away from zero: 511 gives 0, 512 gives 1, 1535 gives
    // 1, 1536 gives 2, and -512 gives -1.
    return bytes >= 0 ? (bytes + 512) / 1024 : -((-bytes + 512) / 1024);
}

QCoro::Task<BaiduOssSdkManager::StartOutcome> BaiduOssSdkManager::startUpload(LocalFile file, int autoUpload,
                                                                              QString cloudId) {
    QPointer<BaiduOssSdkManager> self(this);
    // Files recognised as Android packages get a normalized name and extension plus package info.
    // Other files keep the name and extension they came with.
    auto inspecting = AndroidAppFile::inspect(file.path, app_paths::executableDirectory());
    const std::optional<AndroidAppFile> apk = co_await std::move(inspecting);
    std::optional<ApkInfo> package;
    QString name = file.name;
    QString extension = file.extension;
    if (apk) {
        package = apk->info();
        name = AndroidAppFile::normalizedFileName(file.name);
        extension = AndroidAppFile::normalizedExtension(file.name, file.extension);
    }
    // Sanitized after normalization, so the existence check, the instant save and the file type
    // all use the same extension.
    extension = safeExtension(extension);

    // Looked up by the MD5 and by MD5 plus extension, the same name uploadFile later uses as
    // md5Name.
    auto checking = cloud_module::cloudFileIsExists({file.md5, file.md5 + extension});
    const ApiResponse<FileExistsResponse> exists = co_await std::move(checking);
    // Any failed or unreadable check leaves kind as failed, and the message is filled only when
    // the service answered.
    if (!exists.isCompleted() || !exists.data || !exists.data->code.succeeded()) {
        StartOutcome failed;
        if (exists.data) failed.message = trimmedMessage(exists.data->msg);
        co_return failed;
    }
    const std::optional<FileExistsData>& stored = exists.data->data;
    // A stored copy with a non-empty hwFileUrl means the content is already in the store. Only the
    // user's record is saved, built from the stored fields plus the local package's name and
    // version.
    if (stored && stored->hwFileUrl && !stored->hwFileUrl->isEmpty()) {
        RequestSaveCloudFile record;
        record.fileMd5 = stored->fileMd5.value_or(QString());
        record.appName = name;
        record.fileName = stored->fileName.value_or(QString());
        record.versionName = AndroidAppFile::resolvedUploadVersionName(package);
        record.versionCode = AndroidAppFile::resolvedUploadVersionCode(package);
        record.appStore = package ? package->name : std::nullopt;
        // The image link is taken only when the service gave it as a JSON string.
        if (stored->imgUrl && stored->imgUrl->is_string())
            record.imgUrl = QString::fromStdString(stored->imgUrl->get<std::string>());
        record.fileUrl = stored->fileUrl;
        record.hwFileUrl = stored->hwFileUrl;
        record.storage = stored->storage.value_or(0);
        record.fileType = AndroidAppFile::resolveFileType(extension, package);
        auto saving = cloud_module::cloudFileSave(record);
        const ApiResponse<BaseResponse> answer = co_await std::move(saving);
        StartOutcome outcome{StartOutcome::Kind::instantSave, answer.succeeded(), {}};
        if (!outcome.saved) outcome.message = saveFailure(name, answer);
        co_return outcome;
    }
    // If the manager went away during the awaits, the default outcome is returned: kind failed and
    // no message.
    if (!self) co_return StartOutcome{};
    // The upload task is started and not awaited. The caller gets uploading before the policy
    // request has even answered. accessKeyId, policy and signature are left empty here and filled
    // in by _uploadWhenSigned.
    spawn(this,
          _uploadWhenSigned(
              {file.path, name, file.md5, extension, file.size, {}, package, {}, {}, autoUpload, cloudId}));
    co_return StartOutcome{StartOutcome::Kind::uploading, false, {}};
}

QCoro::Task<> BaiduOssSdkManager::_uploadWhenSigned(UploadFileRequest request) {
    QPointer<BaiduOssSdkManager> self(this);
    auto signing = cloud_module::getCloudFileAuthParameter();
    const ApiResponse<BaseResponse> answer = co_await std::move(signing);
    if (!self) co_return;
    // The answer's code is not looked at: a refused request leaves the values empty and the store refuses
    // the upload, which the user then sees as a failed task.
    QString token;
    if (answer.data && answer.data->data && answer.data->data->is_object()) {
        const Json& data = *answer.data->data;
        // A missing or null key gives an empty text, and a non-string value is passed on as its
        // JSON text.
        const auto textAt = [&data](const char* key) {
            const auto it = data.find(key);
            if (it == data.end() || it->is_null()) return QString();
            return it->is_string() ? QString::fromStdString(it->get<std::string>())
                                   : QString::fromStdString(it->dump());
        };
        request.policy = textAt("policy");
        request.signature = textAt("signature");
        token = textAt("token");
    }
    // The access key is the token's text before its first ':'. A token without ':' is used whole,
    // and an empty token gives an empty key.
    request.accessKeyId = token.section(u':', 0, 0);
    co_await uploadFile(std::move(request));
}

QCoro::Task<> BaiduOssSdkManager::uploadFile(UploadFileRequest request) {
    QPointer<BaiduOssSdkManager> self(this);
    UploadHolders* holders = _holders();
    // Without holders nothing is listed or uploaded, and no message is shown.
    if (!holders) co_return;
    const QString extension = safeExtension(request.extension);
    const QString md5Name = request.fileMd5 + extension;
    // The id is derived from content and extension only, so two requests for the same file map to
    // one task.
    const QString taskId = taskPrefix + u"/"_s + md5Name;
    const QList<FileChannel> listed = holders->uploadTasks();
    // _startingTasks covers ids still inside the await below, so a second request for the same
    // file returns silently even before the first is listed.
    if (_startingTasks.contains(taskId) ||
        std::any_of(listed.cbegin(), listed.cend(),
                    [&](const FileChannel& task) { return task.fileName == taskId; }))
        co_return;

    FileChannel task(taskId);
    task.filePath = request.filePath;
    task.md5Name = md5Name;
    task.fileMd5 = request.fileMd5;
    task.fileSize = request.fileSize;
    task.storage = storageOf(request.fileSize);
    task.fileType = AndroidAppFile::resolveFileType(extension, request.package);
    if (request.package) {
        task.package = request.package->name;
        task.versionCode = AndroidAppFile::resolvedUploadVersionCode(request.package);
        task.versionName = AndroidAppFile::resolvedUploadVersionName(request.package);
    }
    task.fileUrl = ServiceAddresses::current().fileHost + taskId;
    task.appName = request.appName;

    // The id is marked before the await, so concurrent calls see it during addUploadTask.
    _startingTasks.insert(taskId);
    try {
        auto adding = holders->addUploadTask(task);
        co_await std::move(adding);
    } catch (const std::exception& failure) {
        // The member set is touched only while the manager still exists.
        if (self) _startingTasks.remove(taskId);
        TlrLogs::warn(u"An upload task could not be prepared: "_s + QString::fromUtf8(failure.what()),
                      u"upload"_s);
        LumoDialog::showNotify(task.appName + u" 上传失败"_s, NoticeType::failure);
        co_return;
    }
    if (!self) co_return;
    _startingTasks.remove(taskId);
    // Looked up again because the holders may have been unplugged during the await.
    holders = _holders();
    if (!holders) co_return;

    // The holders split the task into parts. Each part is handed to the uploader in turn, and each
    // call is awaited before the next.
    const QList<FileProgressChannel> parts = holders->uploadParts(taskId);
    for (const FileProgressChannel& part : parts) {
        const QVariantMap arguments{{u"taskId"_s, taskId},
                                    {u"filePath"_s, part.filePath},
                                    {u"fileName"_s, part.fileName},
                                    {u"autoUpload"_s, qint64(request.autoUpload)},
                                    {u"cloudId"_s, request.cloudId},
                                    {u"fileMd5"_s, request.fileMd5},
                                    {u"policy"_s, request.policy},
                                    {u"signature"_s, request.signature},
                                    {u"accessKeyId"_s, request.accessKeyId}};
        try {
            auto calling = _methodChannel.invokeMethod(kUploadMethod, arguments);
            co_await std::move(calling);
        } catch (const std::exception&) {
            // A task whose upload never started would otherwise sit in the list at 0.00% for good.
            if (UploadHolders* current = self ? _holders() : nullptr)
                current->removeUploadTask(FileChannel(taskId));
            LumoDialog::showNotify(task.appName + u" 上传失败"_s, NoticeType::failure);
            co_return;
        }
        if (!self || !_holders()) co_return;
    }
    // Shown once all parts were handed over, including when the task has no parts.
    LumoDialog::showToast(u"添加传输任务成功，请至传输列表查看进度"_s);
}

QCoro::Task<> BaiduOssSdkManager::dragUploadFile(QString podId, QVariantList fileList) {
    QPointer<BaiduOssSdkManager> self(this);
    // The number of dropped entries later serves as filePush's minimum file count.
    const qsizetype dropped = fileList.size();
    for (const QVariant& element : fileList) {
        const QVariantMap entry = element.toMap();
        const QVariant path = entry.value(u"filePath"_s);
        const QVariant extension = entry.value(u"extension"_s);
        const QVariant name = entry.value(u"fileName"_s);
        // A malformed entry ends the whole drop, but entries before it have already started.
        if (!cv::isText(path) || !cv::isText(extension) || !cv::isText(name)) {
            TlrLogs::warn(u"A dropped file without path, name or extension ends the drop."_s, u"upload"_s);
            co_return;
        }
        LocalFile file;
        file.path = path.toString();
        file.name = name.toString();
        file.extension = extension.toString();
        auto hashing = file_utils::computeMd5(file.path);
        file.md5 = co_await std::move(hashing);
        if (!self) co_return;
        file.size = QFileInfo(file.path).size();

        // autoUpload 1 together with the pod as cloud id makes the uploader's later result event
        // push the file.
        auto starting = startUpload(file, 1, podId);
        const StartOutcome outcome = co_await std::move(starting);
        if (!self) co_return;
        switch (outcome.kind) {
            case StartOutcome::Kind::instantSave: {
                if (outcome.saved) {
                    LumoDialog::showNotify(u"文件已上传到云盘"_s, NoticeType::success);
                } else {
                    LumoDialog::showNotify(outcome.message, NoticeType::failure);
                }
                // The push follows either notice, whether or not the save succeeded.
                auto pushing = filePush(file.md5, podId, dropped);
                co_await std::move(pushing);
                if (!self) co_return;
                break;
            }
            case StartOutcome::Kind::uploading:
                _progressDialog();
                break;
            case StartOutcome::Kind::failed:
                LumoDialog::showToast(
                    u"文件上传失败"_s + (outcome.message.isEmpty() ? QString() : u"："_s + outcome.message),
                    false);
                break;
        }
    }
}

// Reloads the user's disk list, hands it to the holders, then pushes every record with this MD5 to
// the phone, one request per record.
QCoro::Task<> BaiduOssSdkManager::filePush(QString fileMd5, QString cloudId,
                                           std::optional<qsizetype> minimumFiles) {
    QPointer<BaiduOssSdkManager> self(this);
    auto listing = cloud_module::cloudUserFile();
    const ApiResponse<CloudUserFileResponse> answer = co_await std::move(listing);
    if (!self) co_return;
    if (!answer.succeeded()) {
        const QString message = answer.data ? answer.data->msg.value_or(QString()) : QString();
        LumoDialog::showToast(u"获取云盘数据失败"_s + (message.isEmpty() ? QString() : u": "_s + message),
                              false);
        co_return;
    }
    const QList<UserFileData> files = answer.data->data.value_or(QList<UserFileData>());
    // The holders get the reloaded list even when nothing is pushed afterwards.
    if (UploadHolders* holders = _holders()) holders->cloudFilesLoaded(files);
    // Example: after dropping 3 files, a list of 2 files means nothing is pushed.
    if (minimumFiles && files.size() < *minimumFiles) co_return;
    QList<UserFileData> matching;
    for (const UserFileData& file : files)
        if (file.fileMd5 == fileMd5) matching << file;
    if (matching.isEmpty()) co_return;
    UploadHolders* holders = _holders();
    if (!holders) co_return;
    // Operability is checked once for the phone, before any record is pushed.
    auto checking = holders->isOperable(cloudId);
    const bool operable = co_await std::move(checking);
    if (!self) co_return;
    if (!operable) {
        LumoDialog::showNotify(kNoOperateRight, NoticeType::failure);
        co_return;
    }
    for (const UserFileData& file : matching) {
        // A record without an id is pushed with an empty id.
        const QString id = file.id.value_or(QString());
        auto pushing = cloud_module::filePush({std::nullopt, {cloudId}, id});
        const ApiResponse<BaseResponse> pushed = co_await std::move(pushing);
        if (!self) co_return;
        if (pushed.succeeded()) {
            LumoDialog::showNotify(u"文件已上传到云手机"_s, NoticeType::success);
        } else {
            LumoDialog::showNotify(u"任务"_s + id + u"添加失败"_s, NoticeType::failure);
        }
    }
}

QCoro::Task<QVariant> BaiduOssSdkManager::_handleMethodCall(MethodCall call) {
    const QString& method = call.method;
    if (method == QLatin1String("TLR_Upload_Progress")) {
        if (UploadHolders* holders = _holders()) holders->onUploadProgress(call.arguments);
    } else if (method == QLatin1String("TLR_Upload_Result")) {
        bool partsPending = false;
        if (UploadHolders* holders = _holders()) {
            // The holders report whether parts of the task are still outstanding. Without holders,
            // partsPending stays false.
            auto applying = holders->onUploadResult(call.arguments);
            partsPending = co_await std::move(applying);
        }
        const QVariantMap arguments = call.arguments.toMap();
        const QVariant status = arguments.value(u"autoUploadStatus"_s);
        const QVariant cloudId = arguments.value(u"autoUploadCloudId"_s);
        const QVariant md5 = arguments.value(u"autoUploadFileMd5"_s);
        // The throw comes after the holders have already applied the result, so only the push is
        // skipped.
        if (!cv::isInteger(status) || !cv::isText(cloudId) || !cv::isText(md5))
            throw UploadEventError(
                "TLR_Upload_Result: autoUploadStatus, autoUploadCloudId or autoUploadFileMd5 "
                "missing or of another kind");
        // A task of several parts is pushed once, after its last part: an earlier part's push could find
        // the record already saved and push it a second time.
        if (status.toLongLong() == 1 && !cloudId.toString().isEmpty() && !partsPending)
            spawn(this, filePush(md5.toString(), cloudId.toString()));
    } else if (method == QLatin1String("TLR_Download_Progress")) {
        if (UploadHolders* holders = _holders()) holders->onDownloadProgress(call.arguments);
    }
    // Every call, known or not, is answered with 0 once handled.
    co_return QVariant(qint64(0));
}
