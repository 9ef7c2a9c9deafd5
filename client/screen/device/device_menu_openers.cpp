/*
 * Connects the device menu, toolbar and agent-line plug points to the dialogs and actions they
 * open, returning one handle per plug so they stay connected only while the handles are held.
 * Plugs that return nothing start their dialog's task detached through HiDefend::spawn, while the
 * agent-line plugs return the task itself to the caller. Every lambda holding the container does
 * so by reference, so it must outlive the handles.
 */
#include "screen/device/device_menu_openers.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "provider/device_agent_info_notifier.h"
#include "provider/device_app_control_notifier.h"
#include "screen/device/toolbar/device_menu_plugs.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/device_operation/app_control/device_app_operate_dialog.h"
#include "screen/device_operation/clipboard/clipboard_dialog.h"
#include "screen/device_operation/model_change/model_change_dialogs.h"
#include "screen/device_operation/resolution/device_resolution_config_dialog.h"
#include "screen/device_operation/upgrade/device_upgrade_select_dialog.h"
#include "screen/device_operation/upgrade/devices_upgrade_history_dialog.h"
#include "screen/grants/device_auth.h"
#include "screen/keep_alive/app_daemon_dialog.h"
#include "screen/proxy_lines/agent_add_dialogs.h"
#include "screen/proxy_lines/bind_agents_to_devices_dialog.h"
#include "screen/proxy_lines/bind_devices_info_dialog.h"
#include "screen/proxy_lines/unbind_agents_from_devices_dialog.h"
#include "screen/timed_restarts/device_restart_clocking.h"
#include "screen/transfers/device_transfer.h"

namespace device_operations {

std::vector<Registration> plugDeviceMenus(StateContainer& container) {
    // Menu plugs come first; the handles vector collects every registration in order.
    DeviceMenuPlugs& menus = container.get<DeviceMenuPlugs>();
    std::vector<Registration> handles;
    handles.push_back(
        menus.openModelChange.plug([&container] { HiDefend::spawn(model_change::launch(container)); }));
    handles.push_back(
        menus.openClipboard.plug([](QStringList ids) { ClipboardDialog::open(std::move(ids)); }));
    DeviceToolbarPlugs& toolbar = container.get<DeviceToolbarPlugs>();
    handles.push_back(toolbar.openRandomModelChange.plug(
        [&container] { HiDefend::spawn(DeviceBatchRandomConfirmationDialog::show(container)); }));
    handles.push_back(toolbar.resetAppControl.plug(
        [&container] { container.get<DeviceAppControlNotifier>().initDeviceAppControl(); }));
    handles.push_back(toolbar.openAppOperation.plug([&container](QString operation, Json taskIds) {
        // The operation name and task ids are moved through unchanged.
        DeviceAppOperateDialog::open(container, std::move(operation), std::move(taskIds));
    }));
    handles.push_back(toolbar.openResolution.plug([&container](Json dictionary, QSet<QString> ids) {
        // The dictionary and the id set are handed to the resolution dialog as received.
        HiDefend::spawn(DeviceResolutionConfigDialog::show(container, std::move(dictionary), std::move(ids)));
    }));
    handles.push_back(toolbar.openUpgradeSelect.plug(
        [&container] { HiDefend::spawn(DeviceUpgradeSelectDialog::show(container)); }));
    // The upgrade history opens without the container or any selection.
    handles.push_back(toolbar.openUpgradeHistory.plug([] { DevicesUpgradeHistoryDialog::open(); }));
    handles.push_back(toolbar.openAuthorization.plug([&container](int page, QSet<QString> ids) {
        // The page value and the ids pass straight through, as for transfer and timed restart
        // below.
        HiDefend::spawn(DeviceAuth::show(container, page, std::move(ids)));
    }));
    handles.push_back(toolbar.openTransfer.plug([&container](int page, QSet<QString> ids) {
        HiDefend::spawn(DeviceTransfer::show(container, page, std::move(ids)));
    }));
    handles.push_back(toolbar.openTimedRestart.plug(
        [&container](int page) { HiDefend::spawn(DeviceRestart::show(container, page)); }));
    handles.push_back(toolbar.openAppDaemon.plug([&container](QSet<QString> ids) {
        HiDefend::spawn(AppDaemonDialog::show(container, std::move(ids)));
    }));
    handles.push_back(toolbar.openAgentList.plug(
        [&container] { HiDefend::spawn(BindDevicesInfoDialog::show(container)); }));
    handles.push_back(toolbar.openBindAgents.plug([&container](SupplierLine line, QSet<QString> ids) {
        // The chosen line goes with the ids; unbinding below takes the same pair.
        HiDefend::spawn(BindAgentsToDevicesDialog::show(container, line, std::move(ids)));
    }));
    handles.push_back(toolbar.openUnbindAgents.plug([&container](SupplierLine line, QSet<QString> ids) {
        HiDefend::spawn(UnbindAgentsFromDevicesDialog::show(container, line, std::move(ids)));
    }));
    // The agent-line plugs live on a notifier reached through its provider function.
    DeviceAgentInfoNotifier& lines = device_agent_info::deviceAgentInfoProvider(container);
    handles.push_back(lines.openBindDialog.plug(
        [&container](QString id) { return BindAgentToDevicesDialog::show(container, id); }));
    handles.push_back(
        lines.openUnbindDialog.plug([&container] { return UnbindAgentFromDevicesDialog::show(container); }));
    handles.push_back(lines.openSingleAddDialog.plug([] { return SingleAddAgentServicesDialog::show(); }));
    // Batch add is wrapped in a coroutine that awaits the dialog, so the plug gets a QCoro::Task<>
    // that ends when the dialog's task does.
    handles.push_back(lines.openBatchAddDialog.plug([]() -> QCoro::Task<> {
        auto shown = BatchAddAgentServicesDialog::show();
        co_await std::move(shown);
    }));
    // The caller keeps these handles; once they are destroyed, the plugs are disconnected.
    return handles;
}

}  // namespace device_operations
