#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/cloud_responses.h"
#include "database/device.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

class DeviceCloudNotifier;

// Pushes, uninstalls and deletions of cloud-disk files: the phones a task may address, the endpoint a
// removal takes, and what the user is told.
namespace cloud_file_screen {

// A file of the disk that is an Android package.
bool isApp(const UserFileData& file);
// "：" and the answer's trimmed message, or nothing when it carries none.
QString messageTail(const ApiResponse<BaseResponse>& answer);
// Sizes in KiB as the disk lists show them: 1536 → "1.50MB", 800 → "800KB".
QString sizeText(double storageKb);

// Sends one push per file, one after another, to `singleCloudId` alone when it is set, else to the
// operable phones of `phones` whose cloud ids are among `chosenIds`; ends with one notice.
QCoro::Task<> push(QStringList chosenIds, QList<Device> phones, QStringList fileIds,
                   QString singleCloudId = {});

// The request is on its way when this returns; the task handles the answer.
QCoro::Task<> remove(QStringList chosenIds, QList<Device> phones, QList<UserFileData> files,
                     bool isSingle = false, QString singleCloudId = {});

// Deletes the files from the disk under "删除中...": on success they leave the selection (the whole
// selection with `clearSelection`) and the shown lists reload; a failure changes nothing.
QCoro::Task<> deleteFiles(DeviceCloudNotifier& holder, QStringList ids, bool clearSelection);

}  // namespace cloud_file_screen
