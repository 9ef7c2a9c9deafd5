/*
 * Keeps the cloud disk's running uploads and the progress of each task's parts, keyed by the
 * task's file name, and updates them from the native uploader's events. addUploadTask packs every
 * file type other than 1 into a tar in the upload folder, then lists the task with a part for the
 * whole file and, where packed, a part for the archive. onUploadProgress updates the sizes of
 * parts. onUploadResult marks a part finished and deletes its archive; once every part is done,
 * _saveFinishedTask saves the cloud file record, shows the outcome and removes the task.
 * removeUploadTask drops a task and deletes the archives it wrote.
 */
#include "provider/transfer_data_notifier.h"

#include "commons/app_paths.h"
#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/state/state_container.h"
#include "commons/utils/file_utils.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/action_overlay.h"
#include "provider/device_cloud_notifier.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>

#include <algorithm>

namespace {

const QString kArchiveSuffix = QStringLiteral(".tar");

// Only numeric types count, so a size sent as the text "100" makes the whole event be ignored.
std::optional<double> sizeOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        default:
            return std::nullopt;
    }
}

// A missing or null key gives an empty text.
QString textOf(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    return value.isNull() ? QString() : value.toString();
}

// Compares the path's parent folder after cleaning both paths. Only files directly in the folder
// count, never ones in a subfolder, and an empty path never counts.
bool isInside(const QString& path, const QString& folder) {
    const QString parent = QFileInfo(path).absoluteDir().absolutePath();
    return !path.isEmpty() && QDir::cleanPath(parent) == QDir::cleanPath(folder);
}

// A file name in the upload folder that no other task holds: files with the same bytes share their MD5,
// and a task packing over another's archive would send the wrong entry or lose it before it went up.
QString reserveArchive(const QString& md5) {
    const QString folder = TransferDataNotifier::uploadFolder();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Cannot create the upload folder " + folder.toStdString());
    // QTemporaryFile replaces the X's with unique characters and creates the file, so two tasks
    // with the same MD5 still get separate names such as "<md5>-" plus six characters plus ".tar".
    QTemporaryFile reserved(QDir(folder).filePath(md5 + QStringLiteral("-XXXXXX") + kArchiveSuffix));
    // The file must outlive this object, because its existence is what holds the name until
    // packing writes into it.
    reserved.setAutoRemove(false);
    if (!reserved.open())
        throw std::runtime_error("Cannot create an archive in " + folder.toStdString() + ": " +
                                 reserved.errorString().toStdString());
    return reserved.fileName();
}

}  // namespace

// Deletes every archive and every file waiting for deletion in the folder. This happens at
// construction, before this notifier has added any task that could own them.
TransferDataNotifier::TransferDataNotifier(StateContainer& container) : Notifier(container) {
    QDir folder(uploadFolder());
    for (const QString& name : folder.entryList(
             {QStringLiteral("*") + kArchiveSuffix, file_utils::pendingDeletionPattern()}, QDir::Files))
        file_utils::deleteFile(folder.filePath(name));
}

QString TransferDataNotifier::uploadFolder() {
    return QDir::cleanPath(QDir(app_paths::executableDirectory()).filePath(QStringLiteral("uploads")));
}

QCoro::Task<> TransferDataNotifier::addUploadTask(FileChannel task) {
    // Packing and the later steps are awaited, so the notifier may be gone when they resume; the
    // check after packing relies on this.
    QPointer<TransferDataNotifier> self(this);
    // The task's file name serves as its id in the list, in the progress map and in the uploader's
    // events.
    const QString taskId = task.fileName;
    std::optional<FileProgressChannel> archivePart;
    // Type 2 is packed under Download and every other packed type under DCIM, with the entry named
    // by md5Name.
    if (task.fileType != 1) {
        const QString archivePath = reserveArchive(task.fileMd5);
        const QString entryName = (task.fileType == 2 ? QStringLiteral("data/media/0/Download/")
                                                      : QStringLiteral("data/media/0/DCIM/")) +
                                  task.md5Name;
        qint64 length = 0;
        // A failed pack deletes the reserved archive before rethrowing, so neither a file nor a
        // state is left behind.
        try {
            auto packing = file_utils::compressSingleFileToTar(task.filePath, archivePath, entryName);
            length = co_await std::move(packing);
        } catch (...) {
            file_utils::deleteFile(archivePath);
            throw;
        }
        // If the notifier went away while packing, the archive is deleted and nothing is
        // published.
        if (!self) {
            file_utils::deleteFile(archivePath);
            co_return;
        }
        // The archive's part is keyed "files/<md5>.tar" and sized by the packed length. Its local
        // path lets _deleteArchives find it later.
        archivePart =
            FileProgressChannel(QStringLiteral("files/") + task.fileMd5 + kArchiveSuffix, double(length));
        archivePart->filePath = archivePath;
    }

    TransferDataState next = state();
    // Appended even when a task with this file name is already listed, and such tasks share one
    // progress entry.
    next.uploadFileList << task;
    QList<FileProgressChannel> parts = next.uploadProgress.value(taskId);
    const auto hasPart = [&parts](const QString& key) {
        return std::any_of(parts.cbegin(), parts.cend(),
                           [&](const FileProgressChannel& part) { return part.fileName == key; });
    };
    // A new task, or one that already has a whole-file part, starts again from just that part.
    // Parts listed without a whole-file part are kept as they are.
    if (!next.uploadProgress.contains(taskId) || hasPart(taskId)) {
        FileProgressChannel whole(taskId, double(task.fileSize));
        whole.filePath = task.filePath;
        parts = {whole};
    }
    // The archive part is added only once per key.
    if (archivePart && !hasPart(archivePart->fileName)) parts << *archivePart;
    next.uploadProgress.insert(taskId, parts);
    setState(std::move(next), /*republish=*/true);
}

void TransferDataNotifier::onUploadProgress(const QVariant& arguments) {
    // Events that are not maps are ignored.
    if (arguments.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap event = arguments.toMap();
    const QString taskId = textOf(event, QStringLiteral("taskId"));
    const std::optional<double> total = sizeOf(event.value(QStringLiteral("totalSize")));
    const std::optional<double> transferred = sizeOf(event.value(QStringLiteral("transferredSize")));
    // Both sizes must be numbers, or the event changes nothing.
    if (!total || !transferred) return;
    const bool listed = std::any_of(state().uploadFileList.cbegin(), state().uploadFileList.cend(),
                                    [&](const FileChannel& task) { return task.fileName == taskId; });
    if (!listed) return;

    const QString key = textOf(event, QStringLiteral("fileName"));
    TransferDataState next = state();
    // operator[] creates an empty list for a listed task that has no progress entry yet.
    QList<FileProgressChannel>& parts = next.uploadProgress[taskId];
    auto part = std::find_if(parts.begin(), parts.end(),
                             [&](const FileProgressChannel& p) { return p.fileName == key; });
    // A part the client did not add, such as one the uploader reports on its own, is appended with
    // the event's sizes.
    if (part == parts.end()) {
        FileProgressChannel added(key, *total);
        added.transferredSize = *transferred;
        parts << added;
    } else {
        part->totalSize = *total;
        part->transferredSize = *transferred;
    }
    setState(std::move(next));
}

QCoro::Task<bool> TransferDataNotifier::onUploadResult(QVariant arguments) {
    try {
        // False for a malformed event or a task that is not listed.
        if (arguments.typeId() != QMetaType::QVariantMap) co_return false;
        const QVariantMap event = arguments.toMap();
        const QString taskId = textOf(event, QStringLiteral("taskId"));
        const auto found = std::find_if(state().uploadFileList.cbegin(), state().uploadFileList.cend(),
                                        [&](const FileChannel& task) { return task.fileName == taskId; });
        if (found == state().uploadFileList.cend()) co_return false;
        const FileChannel task = *found;

        bool statusRead = false;
        // A missing status or one that is not a number reads as failed, the same as a status other
        // than 0.
        const int status = event.value(QStringLiteral("status")).toInt(&statusRead);
        if (!statusRead || status != 0) {
            actionOverlay(container())
                .showNotify(task.appName + QStringLiteral(" 上传失败：") +
                                textOf(event, QStringLiteral("message")) + QStringLiteral(", 请稍后再试"),
                            NoticeType::failure);
            // A failure drops the task and deletes its archives right away.
            removeUploadTask(task);
            co_return false;
        }

        const QString key = textOf(event, QStringLiteral("fileName"));
        TransferDataState next = state();
        if (auto parts = next.uploadProgress.find(taskId); parts != next.uploadProgress.end()) {
            for (FileProgressChannel& part : *parts) {
                if (part.fileName != key) continue;
                // Only the archive this client wrote for that part goes, never a path the event names.
                if (key != taskId) _deleteArchives(taskId, {part});
                part.transferredSize = part.totalSize;
            }
            // Worked out before setState, because `parts` points into `next`, which is moved away
            // on the next line.
            const bool allDone = std::all_of(parts->cbegin(), parts->cend(),
                                             [](const FileProgressChannel& part) { return part.isDone(); });
            setState(std::move(next));
            if (!allDone) co_return true;
        }
        // This is also reached when the task had no progress entry at all, so it is saved straight
        // away.
        co_await _saveFinishedTask(task);
    } catch (...) {
        // A broken event must not take the client down; the task stays listed until the user drops it.
    }
    // False after a save, and also after an error was swallowed.
    co_return false;
}

QCoro::Task<> TransferDataNotifier::_saveFinishedTask(FileChannel task) {
    // The save request is awaited; if the notifier is gone by then, nothing else happens.
    QPointer<TransferDataNotifier> self(this);
    RequestSaveCloudFile record;
    record.appName = task.appName;
    record.appStore = task.package;
    record.fileMd5 = task.fileMd5;
    record.fileName = task.md5Name;
    record.fileType = task.fileType;
    record.fileUrl = task.fileUrl;
    record.hwFileUrl = task.fileUrl;
    record.storage = double(task.storage);
    record.versionCode = task.versionCode;
    record.versionName = task.versionName;
    auto saving = cloud_module::cloudFileSave(record);
    const ApiResponse<BaseResponse> answer = co_await std::move(saving);
    if (!self) co_return;
    if (answer.succeeded()) {
        actionOverlay(container())
            .showNotify(task.appName + QStringLiteral(" 上传成功"), NoticeType::success);
        // A successful save asks the cloud notifier to reload, so the new file shows up.
        container().get<DeviceCloudNotifier>().requestReload();
    } else {
        // The service's message is trimmed, and a blank one leaves out the colon and message part
        // of the notice.
        const QString message = answer.data ? answer.data->msg.value_or(QString()).trimmed() : QString();
        actionOverlay(container())
            .showNotify(task.appName + QStringLiteral(" 上传失败") +
                            (message.isEmpty() ? QString() : QStringLiteral("：") + message),
                        NoticeType::failure);
    }
    // Runs after success and failure alike, removing by file name only.
    removeUploadTask(FileChannel(task.fileName));
}

void TransferDataNotifier::onDownloadProgress(const QVariant& arguments) {
    // Downloads are not shown anywhere; the event is read and dropped.
    try {
        FileProgressChannel::fromJson(Json::parse(arguments.toString().toStdString()));
    } catch (...) {
    }
}

void TransferDataNotifier::removeUploadTask(const FileChannel& task) {
    TransferDataState next = state();
    // Every listed task with this file name goes, not just the first one.
    next.uploadFileList.removeIf([&](const FileChannel& listed) { return listed.fileName == task.fileName; });
    // take removes the progress entry and returns its parts, or an empty list when there is none,
    // so their archives can be deleted.
    _deleteArchives(task.fileName, next.uploadProgress.take(task.fileName));
    setState(std::move(next), /*republish=*/true);
}

void TransferDataNotifier::_deleteArchives(const QString& taskId,
                                           const QList<FileProgressChannel>& parts) const {
    // The part named after the task is the user's own file; only archives in the upload folder are ours.
    for (const FileProgressChannel& part : parts) {
        // Only parts not named after the task and whose path lies directly in the upload folder
        // are deleted.
        if (part.fileName != taskId && isInside(part.filePath, uploadFolder()))
            file_utils::deleteFileSoon(part.filePath);
    }
}
