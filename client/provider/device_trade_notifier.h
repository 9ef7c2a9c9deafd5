#pragma once

#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"
#include "database/device.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AppDatabase;
class LumoPageController;
class WatchedDeviceList;
struct DeviceGroupInfo;
template <class T>
class WatchedQuery;

struct DeviceTradeTimings {
    int pageAnimationMs = 500;  // the renewal picker's slide between the group list and a group
};

// The renewal selection: the phones chosen on the renewal page, all of one model, and which of the
// picker's two pages shows (the groups, or the phones of `activeGroupId`).
struct DeviceTradeState {
    StateContainer* container = nullptr;
    std::shared_ptr<LumoPageController> pageController;  // page 0 the groups, 1 the phones of a group
    QList<Device> selectedDevices;                       // in the order they were chosen
    QString activeGroupId;                               // empty for the group list
    AppDatabase* database = nullptr;                     // the phone cache the picker shows

    int activePage() const { return activeGroupId.isEmpty() ? 0 : 1; }

    // Every group of the account with its phone count, unfiltered, in the cache's order; live.
    std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> deviceGroupsInfo() const;
    // The phones of `groupId` (default: the active group), unfiltered, in the cache's order; live.
    std::shared_ptr<WatchedDeviceList> devicesInGroup(std::optional<QString> groupId = std::nullopt) const;
    // The phones of `groupId`, read once.
    QCoro::Task<QList<Device>> getDevicesInGroup(std::optional<QString> groupId = std::nullopt) const;
    bool operator==(const DeviceTradeState&) const = default;
};

class DeviceTradeNotifier : public Notifier<DeviceTradeState> {
    Q_OBJECT
  public:
    explicit DeviceTradeNotifier(StateContainer& container);

    // An empty selection and a picker back on its first page; the group stays and selectionChanged is
    // not sent.
    void initDevicesSelector();
    // Shows the phones of `groupId`, or the group list without one; the picker slides there.
    void switchActivePage(std::optional<QString> groupId = std::nullopt);
    // Adds (select true) or removes the phones. An added phone must be of the first chosen phone's model,
    // not granted by another account and not chosen yet; others are passed over. Only a change of the
    // number of chosen phones is published, and then selectionChanged is sent.
    QCoro::Task<> selectDevices(QList<Device> devices, bool select);

  Q_SIGNALS:
    // The number of chosen phones changed; whatever is priced by them settles again.
    void selectionChanged();

  private:
    Registration cleanUp_;
    Registration chooser_;
};
