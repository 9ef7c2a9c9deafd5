#pragma once

#include "commons/state/notifier.h"
#include "database/device.h"
#include "database/device_group.h"
#include "database/watched_device_list.h"
#include "database/watched_query.h"
#include "provider/device_data_notifier.h"
#include "provider/device_item_status.h"
#include "provider/supplier_line.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AppDatabase;

// Which phones a picker lists by their proxy binding; shown as the tabs "全部", "未绑定", "已绑定".
enum class AgentBindFilterType : int { all, noAgent, hasAgent };

// "AgentBindFilterType.noAgent"
QString toText(AgentBindFilterType type);

// The state behind the phone pickers of the operation dialogs.
struct DeviceTreeState {
    StateContainer* ref = nullptr;
    // The lines that have phones for the picker (after its keyword and proxy filter), with counts.
    QList<SupplierItem> supplierCodes;
    SupplierLine supplierCode = SupplierLine::baiduyun;
    DeviceTreeType deviceTreeType = DeviceTreeType::unset;
    // In the order they were picked.
    QList<Device> selectedDevices;
    AgentBindFilterType agentBindFilterType = AgentBindFilterType::all;
    // Lets the proxy binding dialog pick phones that already have a proxy.
    bool allowAgentBoundSelection = false;
    QString sortField;
    QString sortType;
    QString groupSortField;
    QString groupSortType;
    QString searchKeyword;
    AppDatabase* database = nullptr;

    bool operator==(const DeviceTreeState&) const = default;

    QSet<QString> selectedDeviceIds() const;
    QStringList selectedDeviceIdList() const;

    // The line's phones matching the keyword, in the picker's order, through the proxy filter.
    QCoro::Task<QList<Device>> getDevicesInGroup(SupplierLine line) const;
    // The active line's phones for the keyword, live; `sortField` when not blank orders them instead
    // of the picker's. Every result has passed the proxy filter.
    std::shared_ptr<WatchedDeviceList> devicesInGroup(
        const std::optional<QString>& sortField = std::nullopt) const;
    // The active line's groups with the counts of their phones matching `keyword` (default the
    // picker's), live.
    std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> deviceGroupsInfo(
        const std::optional<QString>& keyword = std::nullopt) const;

    QList<Device> _filterDevicesByAgentBindType(QList<Device> devices) const;
};

// One holder serves every picker dialog; a dialog that must not disturb it opens its own scope
// (device_tree::createDialogScope).
class DeviceTreeNotifier : public Notifier<DeviceTreeState> {
  public:
    // Reads the client's device cache.
    explicit DeviceTreeNotifier(StateContainer& container);
    DeviceTreeNotifier(StateContainer& container, AppDatabase& database);

    // Puts the picker into `type`'s mode with nothing picked; takes effect at once.
    void init(DeviceTreeType type, AgentBindFilterType filter = AgentBindFilterType::all,
              bool allowAgentBoundSelection = false);
    // Reloads the phones from the service (the keep-alive dialog passes `isGuardPlan`), then the lines.
    QCoro::Task<> syncDevicesData(int isGuardPlan = 0);
    // Recomputes the picker's lines and active line from the cache; gives the lines.
    QCoro::Task<QList<SupplierItem>> getSupplierCodes();
    QCoro::Task<> filterDevices(std::optional<QString> keyword = std::nullopt,
                                std::optional<SupplierLine> supplierCode = std::nullopt);
    QCoro::Task<> setAgentBindFilterType(AgentBindFilterType filter);

    struct SelectOptions {
        // The picked list becomes exactly these phones, whatever the rule says.
        bool init = false;
        // false removes; true or none adds the phones the rule lets the mode pick.
        std::optional<bool> status;
    };
    QCoro::Task<> selectDevices(QList<Device> devices, SelectOptions options);
    QCoro::Task<> selectDevices(QList<Device> devices) {
        return selectDevices(std::move(devices), SelectOptions{});
    }
    // Ids are looked up in the cache first; unknown ids are dropped.
    QCoro::Task<> selectDevices(QStringList ids, SelectOptions options);
    QCoro::Task<> selectDevices(QStringList ids) { return selectDevices(std::move(ids), SelectOptions{}); }

    // Picks what the dialog was opened with: the phones of `ids` the mode lets pick, on
    // `supplierCode`, or on the active line, or else on the line of the first of them.
    QCoro::Task<> preselectCheckableDevices(QSet<QString> ids,
                                            std::optional<SupplierLine> supplierCode = std::nullopt);

  private:
    void publish(DeviceTreeState next) { setState(std::move(next)); }
    bool pickable(const Device& device) const;
    void picksChanged();
    QCoro::Task<QList<Device>> cachedDevices(QSet<QString> ids) const;
};

namespace device_tree {

// A picker holder of its own, for a dialog's scope.
DeviceTreeNotifier* createDeviceTreeNotifier(StateContainer& scope);

// A scope for a dialog whose picker must start fresh and leave the shared one alone: it holds its own
// DeviceTreeNotifier and hands out the parent's holders for everything else. More holders can be
// made fresh with addOverride before the first use.
std::unique_ptr<StateContainer> createDialogScope(StateContainer& parent);

}  // namespace device_tree
