#pragma once

#include "commons/box/device_sort_option.h"
#include "database/device.h"
#include "database/device_group.h"
#include "database/watched_device_list.h"
#include "database/watched_query.h"
#include "provider/supplier_line.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class AppDatabase;
class StateContainer;

struct SupplierItem {
    SupplierLine code;
    QString name;
    qint64 count = 0;
    bool operator==(const SupplierItem&) const = default;
};

// The five provider lines in display order, each with count 0.
const QList<SupplierItem>& supplierList();

// The named arguments of DeviceDataState::getOrderedDevices.
struct OrderedDevicesQuery {
    // Default: the preview selection.
    std::optional<QSet<QString>> deviceIds = std::nullopt;
    // Limits the result when 1 or more.
    std::optional<int> count = std::nullopt;
};

// The named arguments of DeviceDataState::getDevicesInGroup.
struct DevicesInGroupQuery {
    std::optional<QString> keyword = std::nullopt;  // default: the search keyword
    // Only used on the tab of all phones; default: the phone sort's field.
    std::optional<QString> sortField = std::nullopt;
    std::optional<SupplierLine> supplierCode = std::nullopt;  // default: the active line
};

// The device page's data: the provider lines and the active one, the preview selection, the search,
// the sort options and the expiry counts. Its queries read the session cache as this state says
// (active line, keyword, tab and sorts) through the container's phone cache (deviceCache); each
// takes what it needs at the call, so a query may be started on a state that is replaced before it
// completes.
struct DeviceDataState {
    StateContainer* ref = nullptr;
    // The phone cache; it outlives the container, so a copy of the state that outlives it still reads.
    AppDatabase* database = nullptr;
    // The lines that have phones in the cache (matching the search), in display order, with counts.
    QList<SupplierItem> supplierCodes = {supplierList().first()};
    SupplierLine supplierCode = SupplierLine::baiduyun;
    // 0: all phones, 1: phones by group.
    int deviceTabIndex = 0;
    // The preview selection, in the order the phones were added.
    QList<Device> selectedDevices;
    QString searchKeyword;
    bool groupReordered = false;
    bool deviceReordered = false;
    // Own phones with at most 6 whole days left, and granted phones with fewer than 3.
    qint64 deviceExpireNum = 0;
    qint64 deviceAuthedNum = 0;
    // The expiring own phones by line, only lines that have some, in display order.
    QList<std::pair<SupplierLine, QList<Device>>> mapDeviceExpire;
    DeviceSortOption deviceSort;
    DeviceSortOption groupSort;

    QSet<QString> selectedDeviceIds() const;
    // The expiring own phones of `line` (empty when it has none).
    QList<Device> expiringDevicesOf(SupplierLine line) const;

    using OrderedDevicesArgs = OrderedDevicesQuery;
    // The phones with these ids on the active line, matching the keyword, in the device page's
    // display order (the group sort on the group tab, the phone sort on the other).
    QCoro::Task<QList<Device>> getOrderedDevices(OrderedDevicesArgs args = {}) const;

    using InGroupArgs = DevicesInGroupQuery;
    // The phones of a group ("all", "none" or a group id), once.
    QCoro::Task<QList<Device>> getDevicesInGroup(const QString& groupId, InGroupArgs args = {}) const;
    // The same for the active line and keyword, delivered again after every change of the phones.
    std::shared_ptr<WatchedDeviceList> devicesInGroup(const QString& groupId,
                                                      std::optional<QString> sortField = std::nullopt) const;

    // The active line's groups with the number of their phones matching the keyword; ordering by
    // default the group sort's.
    QCoro::Task<QList<DeviceGroupInfo>> getDeviceGroupInfoList(
        std::optional<QString> sortField = std::nullopt,
        std::optional<QString> sortType = std::nullopt) const;
    std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> deviceGroupsInfo() const;

    bool operator==(const DeviceDataState&) const = default;
};

// The page as it starts: no selection, the first line, the sorts from the settings.
DeviceDataState initialDeviceDataState(StateContainer& container);

// What the holders below the device page read of it: its state as last published and its running
// preview clear-out. The page writes both here before anyone sees them, so a reader finds the page as
// it is now without reaching the page, which drives it.
class DevicePageView {
  public:
    explicit DevicePageView(StateContainer& container) : state_(initialDeviceDataState(container)) {}

    const DeviceDataState& state() const { return state_; }
    void setState(DeviceDataState state) { state_ = std::move(state); }
    void setPreviewClear(std::optional<QFuture<void>> clearing) { clearing_ = std::move(clearing); }
    // Completes when no clear-out runs.
    QCoro::Task<> waitForPreviewClear() const;

  private:
    DeviceDataState state_;
    std::optional<QFuture<void>> clearing_;
};
