#include "screen/cloud/cloud_disk_plugs.h"

#include "commons/native/baidu_oss_sdk_manager.h"
#include "commons/state/state_container.h"
#include "provider/device_cloud_notifier.h"
#include "provider/transfer_data_notifier.h"
#include "screen/cloud/file_upload_process_dialog.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"

namespace cloud_disk {

std::vector<Registration> install(StateContainer& container) {
    DeviceCloudNotifier& cloud = container.get<DeviceCloudNotifier>();
    container.get<TransferDataNotifier>();
    std::vector<Registration> handles;
    handles.push_back(
        container.get<DeviceToolbarPlugs>().clearChosenCloudFiles.plug([&cloud] { cloud.clearSelected(); }));
    handles.push_back(
        BaiduOssSdkManager::instance().useProgressDialog([] { FileUploadProcessDialog::open(); }));
    return handles;
}

}  // namespace cloud_disk
