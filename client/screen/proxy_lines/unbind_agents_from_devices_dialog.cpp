/*
 * Two picker dialogs that unbind proxies from phones through removeDevicesAgentServices, always
 * sending the picker's selected device ids. The batch dialog runs in a scope built by createScope
 * and shows a proxy table beside the picker. Opening it starts the picker, picks the handed-over
 * supplier line and devices, and only then shows the table's first page. Closing it clears the
 * table's ticks. The single dialog lays out the picker alone, opens on its own lines and passes no
 * table to runChange.
 */
#include "screen/proxy_lines/unbind_agents_from_devices_dialog.h"

#include "commons/network/request/utils/proxy_module.h"
#include "commons/state/state_container.h"
#include "provider/device_agent_notifier.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/proxy_lines/agent_services_table.h"

using namespace Qt::StringLiterals;

namespace {

// Only the picked phones go out; the proxy ids stay null.
std::function<QCoro::Task<ApiResponse<BaseResponse>>()> unbindCall(QStringList phones) {
    // The phone list is captured by value, so the call uses the ids read when _confirm ran.
    return [phones] { return device_module::removeDevicesAgentServices(phones); };
}

}  // namespace

UnbindAgentsFromDevicesDialog::UnbindAgentsFromDevicesDialog(StateContainer& container,
                                                             std::unique_ptr<StateContainer> scope,
                                                             SupplierLine supplierCode,
                                                             QSet<QString> deviceIds, QWidget* parent)
    : AgentPickerDialog(container, {tag, u"批量解绑"_s, 1000, 600}, std::move(scope), parent),
      supplierCode_(supplierCode),
      deviceIds_(std::move(deviceIds)) {
    // container_ is the dialog's own scope here (scope() returns it), so the source comes from the
    // DeviceAgentNotifier built by that scope's override.
    table_ = new AgentServicesTablePanel(device_agent::deviceAgentProvider(container_).state().source,
                                         nullptr, body());
    layOutBeside(table_, false, u"解绑"_s);
    startOpening();
}

std::unique_ptr<StateContainer> UnbindAgentsFromDevicesDialog::createScope(StateContainer& parent) {
    // The override registers createDeviceAgentNotifier for DeviceAgentNotifier inside this scope,
    // on top of the dialog scope from device_tree.
    std::unique_ptr<StateContainer> scope = device_tree::createDialogScope(parent);
    scope->addOverride<DeviceAgentNotifier>(&device_agent::createDeviceAgentNotifier);
    return scope;
}

QCoro::Task<std::optional<bool>> UnbindAgentsFromDevicesDialog::show(StateContainer& container,
                                                                     SupplierLine supplierCode,
                                                                     QSet<QString> deviceIds) {
    StateContainer* parent = &container;
    // Every build calls createScope, so each opening gets its own scope. The supplier line and
    // device set are copied into the builder.
    return showBuilt(
        [parent, supplierCode, deviceIds] {
            return new UnbindAgentsFromDevicesDialog(*parent, createScope(*parent), supplierCode, deviceIds);
        },
        tag);
}

// The members are copied into locals before the first suspension. Each step ends the opening when
// it reports false, so the table stays empty until the handed-over devices are picked.
QCoro::Task<> UnbindAgentsFromDevicesDialog::_open() {
    const SupplierLine line = supplierCode_;
    const QSet<QString> ids = deviceIds_;
    auto starting = startPicker(DeviceTreeType::unbindAgent);
    const bool started = co_await std::move(starting);
    if (!started) co_return;
    auto picking = pickHandedOver(line, ids);
    const bool picked = co_await std::move(picking);
    if (!picked) co_return;
    table_->showFirstPage();
}

// The ticks live on the scope's source. Clearing them on close keeps none behind for a later use
// of that source.
void UnbindAgentsFromDevicesDialog::onClosing() {
    table_->source()->deselectAll();
}

// Only the picker's selected devices go out. The table's source is handed on for runChange's use
// after the change.
QCoro::Task<> UnbindAgentsFromDevicesDialog::_confirm() {
    auto unbinding =
        runChange(agent_unbinding::unbindingText, unbindCall(holder_.state().selectedDeviceIdList()),
                  agent_unbinding::unboundText, table_->source());
    co_await std::move(unbinding);
}

UnbindAgentFromDevicesDialog::UnbindAgentFromDevicesDialog(StateContainer& container, QWidget* parent)
    : AgentPickerDialog(container, {tag, u"云机列表"_s, 340, 600}, {}, parent) {
    layOutAlone(false, u"确认解绑"_s);
    startOpening();
}

QCoro::Task<std::optional<bool>> UnbindAgentFromDevicesDialog::show(StateContainer& container) {
    StateContainer* scope = &container;
    return showBuilt([scope] { return new UnbindAgentFromDevicesDialog(*scope); }, tag);
}

QCoro::Task<> UnbindAgentFromDevicesDialog::_open() {
    return openOnItsLines(DeviceTreeType::unbindAgent);
}

// No table exists here, so nullptr goes in place of a source.
QCoro::Task<> UnbindAgentFromDevicesDialog::_confirm() {
    auto unbinding =
        runChange(agent_unbinding::unbindingText, unbindCall(holder_.state().selectedDeviceIdList()),
                  agent_unbinding::unboundText, nullptr);
    co_await std::move(unbinding);
}
