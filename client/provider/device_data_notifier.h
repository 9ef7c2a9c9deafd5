#pragma once

#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"
#include "database/device.h"
#include "database/watched_device_list.h"
#include "provider/device_data_state.h"
#include "provider/supplier_line.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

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
    void setClearTask(std::optional<QFuture<void>> task);
    // Reconnects what the switching tracker hands back, one batch after the other.
    QCoro::Task<> reconnectRecoveredPhones();

    std::optional<QFuture<void>> clearTask_;
    quint64 loadGeneration_ = 0;
    Registration cleanUp_;
    Registration syncPlug_;
};
