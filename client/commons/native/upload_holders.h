#pragma once

#include "commons/native/file_channel.h"
#include "commons/network/model/cloud_responses.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

// What the upload sequence needs of the holders above it: the transfer list, the disk's file list and
// the phones' rights. The holder layer provides it; until it does, the uploader's events reach no list.
class UploadHolders {
  public:
    virtual ~UploadHolders() = default;

    // The running upload tasks, in the order they were added, and the parts of one of them.
    virtual QList<FileChannel> uploadTasks() = 0;
    virtual QList<FileProgressChannel> uploadParts(const QString& taskId) = 0;
    // Throws when the task cannot be prepared; nothing is listed then.
    virtual QCoro::Task<> addUploadTask(FileChannel task) = 0;
    virtual void removeUploadTask(const FileChannel& task) = 0;

    // The uploader's events.
    virtual void onUploadProgress(const QVariant& arguments) = 0;
    // True while other parts of the event's task are still on their way.
    virtual QCoro::Task<bool> onUploadResult(QVariant arguments) = 0;
    virtual void onDownloadProgress(const QVariant& arguments) = 0;

    // The disk's file list as it was just loaded.
    virtual void cloudFilesLoaded(QList<UserFileData> files) = 0;
    // Whether the cached phones of this cloud id may be operated; none cached means no.
    virtual QCoro::Task<bool> isOperable(QString cloudId) = 0;
};
