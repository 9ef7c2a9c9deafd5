/*
 * Adapts the OSS uploader's holder interface to one state container. Upload task lists, per-task
 * parts and the uploader's progress and result events go to the container's TransferDataNotifier.
 * Loaded cloud files go to DeviceCloudNotifier, and operability checks read the device cache. The
 * notifiers are looked up on every call rather than held, so the adapter keeps only a container
 * reference; that container has to stay alive for as long as the uploader may call the holder.
 */
#include "provider/upload_holders.h"

#include "commons/async/hi_defend.h"
#include "commons/native/baidu_oss_sdk_manager.h"
#include "commons/state/state_container.h"
#include "database/app_database.h"
#include "provider/device_cache.h"
#include "provider/device_cloud_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/transfer_data_notifier.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace {

class ContainerUploadHolders : public UploadHolders {
  public:
    explicit ContainerUploadHolders(StateContainer& container) : container_(container) {}

    QList<FileChannel> uploadTasks() override { return transfers().state().uploadFileList; }
    QList<FileProgressChannel> uploadParts(const QString& taskId) override {
        // A task id with no progress entry gives the default, empty list rather than failing.
        return transfers().state().uploadProgress.value(taskId);
    }
    QCoro::Task<> addUploadTask(FileChannel task) override {
        return transfers().addUploadTask(std::move(task));
    }
    void removeUploadTask(const FileChannel& task) override { transfers().removeUploadTask(task); }

    void onUploadProgress(const QVariant& arguments) override { transfers().onUploadProgress(arguments); }
    QCoro::Task<bool> onUploadResult(QVariant arguments) override {
        return transfers().onUploadResult(std::move(arguments));
    }
    void onDownloadProgress(const QVariant& arguments) override { transfers().onDownloadProgress(arguments); }

    void cloudFilesLoaded(QList<UserFileData> files) override {
        DeviceCloudNotifier& cloud = container_.get<DeviceCloudNotifier>();
        cloud.updateCloudFiles(std::move(files));
        // The file list is stored first, then the disk refresh is started through spawn instead of
        // awaited, so this call returns at once.
        spawn(&cloud, cloud.updateCloudDisk());
    }

    QCoro::Task<bool> isOperable(QString cloudId) override {
        SqlArgs arguments;
        arguments << SqlValue(cloudId);
        QFuture<QList<Device>> reading =
            deviceCache(container_)
                .select<Device>(QStringLiteral("SELECT * FROM devices WHERE cloudId = ?"), arguments,
                                [](const SqlRow& row) { return Devices::map(row); });
        const QList<Device> phones = co_await reading;
        // A cloud id that matches no phone counts as not operable; with matches, every phone must
        // pass ::isOperable, so one failing phone out of three makes the answer false.
        co_return !phones.isEmpty() && std::all_of(phones.cbegin(), phones.cend(), ::isOperable);
    }

  private:
    TransferDataNotifier& transfers() { return container_.get<TransferDataNotifier>(); }

    StateContainer& container_;
};

}  // namespace

namespace upload_holders {

Registration install(StateContainer& container) {
    // The holder is handed over as a shared pointer; the caller must keep the returned
    // Registration, as the header's nodiscard demands.
    return BaiduOssSdkManager::instance().useHolders(std::make_shared<ContainerUploadHolders>(container));
}

}  // namespace upload_holders
