#pragma once

#include "commons/box/device_sort_option.h"
#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"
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
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class AppDatabase;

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

// What a device list synchronisation reloads and the filters it passes to the service.
struct DeviceSyncOptions {
    std::optional<QString> groupId;  // one group only; none, blank or "all": everything
    std::optional<qint64> isGuardPlan;
    std::optional<qint64> isMacroNo;
    std::optional<qint64> isProxy;
    bool withDetail = true;  // false: the groups alone
};

// The holder of the device page's data (see DeviceDataState). It tells the native host the active
// line and the display order of the preview selection, and empties the preview state on sign-out,
// user switch and on request.
class DeviceDataNotifier : public Notifier<DeviceDataState> {
    Q_OBJECT
  public:
    explicit DeviceDataNotifier(StateContainer& container);
    ~DeviceDataNotifier() override;

    // Resets the per-user part of the state; tab and sorts stay.
    void init();
    // Empty the preview state. One clear runs at a time: a call while one runs gets that one's
    // completion. `cleanCaches` shows "正在清理缓存数据..." while it runs.
    QCoro::Task<> clean();
    QCoro::Task<> cleanCaches();
    // Completes when no clear runs.
    QCoro::Task<> waitForPreviewClear();
    // Recounts the lines from the cache and settles the active line; gives the lines that have phones.
    QCoro::Task<QList<SupplierItem>> getSupplierCodes();

    // Adds phones to the preview selection (frozen phones, phones already selected and, on huaweiyun,
    // own phones granted to another account are left out) or removes them from it.
    QCoro::Task<> selectDevices(QList<Device> devices, bool select);
    // Selects the phone and opens its control window.
    QCoro::Task<> doubleSelectDevice(Device device);
    // A new search keyword and/or active line. A line switch empties the preview selection and tells
    // the host, behind the overlay "正在切换线路，请稍等...", which is closed on every path.
    QCoro::Task<> filterDevices(std::optional<SupplierLine> supplierCode = std::nullopt,
                                std::optional<QString> keyword = std::nullopt);
    // Switches the tab of the phone list and/or sets the sort option of that tab, which is stored in
    // the settings.
    QCoro::Task<> sortDeviceList(int tabIndex, std::optional<DeviceSortOption> option = std::nullopt);

    // A dragged order, kept in the cache until it is uploaded.
    void saveLocalDevicesOrder(const QList<Device>& devices);
    void saveLocalDeviceGroupsOrder(const QList<DeviceGroup>& groups);
    void setReordered(std::optional<bool> deviceReordered = std::nullopt,
                      std::optional<bool> groupReordered = std::nullopt);
    // Uploads the dragged orders; the flags are cleared when the service took them.
    QCoro::Task<> saveServerDeviceListOrder();

    // Hands the host the group-control credentials of the zijieyun line.
    QCoro::Task<> updateBatchInfoZijie();

    using SyncOptions = DeviceSyncOptions;
    // Reloads the account's groups and phones from the service into the cache, recounts the lines and
    // keeps in the preview selection the phones that are still there with the same rights. Failures
    // end in a toast, never at the caller.
    QCoro::Task<> syncDevicesData(SyncOptions options = {});
    void setDevicesExpireOrAuthedNum(qint64 deviceExpireNum, qint64 deviceAuthedNum,
                                     const QList<std::pair<QString, QList<Device>>>& mapDeviceExpire);
    // The host reported these phones expired: granted phones among the selection leave it and the cache.
    QCoro::Task<> clearExpiredDevices(QStringList deviceIds);

    // Phones of the preview selection that the service replaced keep their code: their new records
    // take their places in the preview and the control selection. Gives the codes whose recovery is
    // over (the replaced ones and those no selected phone has); none when the list could not be
    // reloaded or the line changed meanwhile. With `waiting`, phones are mapped before the service
    // lists them as ready, and no credentials are fetched.
    QCoro::Task<QSet<QString>> reconnectSwitchedDevices(QSet<QString> codes, bool waiting);
    // Selected phones back from maintenance get fresh stream credentials, without the overlay.
    QCoro::Task<> reconnectMaintainedDevices(QStringList ids);

    // Raised by every init and every clear; work that spans a change of it publishes nothing.
    quint64 loadGeneration() const { return loadGeneration_; }

  Q_SIGNALS:
    // Which phones of the preview selection came, went or changed, so that a view repaints only those.
    void selectedDevicesChanged(const DeviceListChanges& changes);

  private:
    // Publishes `next` and tells the views which selected phones changed.
    void publish(DeviceDataState next);
    QCoro::Task<> runClearPreviewTask(std::function<void()> work, bool showLoading);
    QCoro::Task<> sendOrderedDevicesInfo();

    std::optional<QFuture<void>> clearTask_;
    quint64 loadGeneration_ = 0;
    Registration cleanUp_;
    Registration syncPlug_;
};
