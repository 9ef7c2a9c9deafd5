/*
 * Wires the cloud-disk screens into shared plug points of the state container. It returns one
 * Registration per plug, six in all, for the caller to hold. The plugs route a toolbar clear to
 * DeviceCloudNotifier, open the progress dialog for uploads, and build CloudScreen for the
 * cloud-disk page. They also open CloudFileSelect for a cloud id and answer local file picks with
 * a file dialog.
 */
#include "screen/cloud/cloud_disk_plugs.h"

#include "commons/native/baidu_oss_sdk_manager.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/device_cloud_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/transfer_data_notifier.h"
#include "provider/upload_holders.h"
#include "screen/cloud/cloud_file_select.h"
#include "screen/cloud/cloud_file_upload.h"
#include "screen/cloud/cloud_screen.h"
#include "screen/cloud/file_upload_process_dialog.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"

#include <QFileDialog>

namespace cloud_disk {

std::vector<Registration> install(StateContainer& container) {
    DeviceCloudNotifier& cloud = container.get<DeviceCloudNotifier>();
    // The result is unused; only the lookup is wanted here.
    container.get<TransferDataNotifier>();
    std::vector<Registration> handles;
    // The lambdas capture the notifier and the container by reference, so both must outlive the
    // returned registrations.
    handles.push_back(
        container.get<DeviceToolbarPlugs>().clearChosenCloudFiles.plug([&cloud] { cloud.clearSelected(); }));
    handles.push_back(upload_holders::install(container));
    handles.push_back(
        BaiduOssSdkManager::instance().useProgressDialog([] { FileUploadProcessDialog::open(); }));
    handles.push_back(
        container.get<FramePlugs>()
            .pageBuilder(HomePage::cloudDisk)
            .plug([&container](QWidget* parent) -> QWidget* { return new CloudScreen(container, parent); }));
    handles.push_back(container.get<DeviceManagerNotifier>().openCloudFileSelect.plug(
        [&container](QString cloudId) { CloudFileSelect::open(container, std::move(cloudId)); }));
    // QFileDialog::getOpenFileNames returns an empty list when the user cancels.
    handles.push_back(container.get<CloudFilePicks>().pickLocalFiles.plug(
        [] { return QFileDialog::getOpenFileNames(LumoDialog::host()); }));
    return handles;
}

}  // namespace cloud_disk
