#pragma once

#include "commons/native/file_channel.h"
#include "commons/state/notifier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

struct TransferDataState {
    QList<FileChannel> uploadFileList;                         // in the order the tasks were added
    QMap<QString, QList<FileProgressChannel>> uploadProgress;  // task id → its parts, in the order added

    bool operator==(const TransferDataState&) const = default;
};

// The running uploads of the cloud disk, fed by the native uploader's events. A file that is not an Android
// package goes up twice: as itself and as a one-entry tar archive that the client writes into its own
// upload folder, one archive per task; an archive is deleted once its task no longer needs it, whatever
// the outcome.
class TransferDataNotifier : public Notifier<TransferDataState> {
  public:
    // Clears archives that an earlier run left behind.
    explicit TransferDataNotifier(StateContainer& container);

    // Where the archives are written.
    static QString uploadFolder();

    // Adds the task and its parts, packing the archive first when one is needed. Throws when the archive
    // cannot be written; nothing is published then.
    QCoro::Task<> addUploadTask(FileChannel task);
    // The uploader's events; malformed ones and those for tasks not listed are ignored.
    void onUploadProgress(const QVariant& arguments);
    // True while other parts of the event's task are still on their way.
    QCoro::Task<bool> onUploadResult(QVariant arguments);
    void onDownloadProgress(const QVariant& arguments);
    // Drops every task with this task id and its parts (the native upload goes on regardless).
    void removeUploadTask(const FileChannel& task);

  private:
    QCoro::Task<> _saveFinishedTask(FileChannel task);
    void _deleteArchives(const QString& taskId, const QList<FileProgressChannel>& parts) const;
};
