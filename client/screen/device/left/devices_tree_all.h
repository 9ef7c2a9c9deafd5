#pragma once

#include "commons/box/device_sort_option.h"
#include "provider/supplier_line.h"

#include "database/device.h"
#include "screen/device/left/devices_tree_expire.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <tuple>

class DeviceListModel;
class DeviceRowsView;
class StateContainer;
class TreeHeader;
class WatchedDeviceList;
class QVBoxLayout;

// The "全部" tab: every phone of the active line matching the search, in the device sort, with the
// header over them, drag handles in the custom sort and the expiring-phones banner under them.
class DevicesTreeAll : public QWidget {
    Q_OBJECT
  public:
    explicit DevicesTreeAll(StateContainer& container, QWidget* parent = nullptr);
    ~DevicesTreeAll() override;

    DeviceListModel* model() const { return model_; }
    DevicesTreeExpire* expireBanner() const { return banner_; }
    // Whether the list has had its first result.
    bool isLoaded() const { return loaded_; }

    // The control-window resolution stored in the settings, handed to the host when a fixed one is on.
    static std::optional<std::pair<int, int>> fixedResolution(const QString& stored);

  private:
    void followState();
    void followPreview();
    void followList();
    void onHeaderBox();
    void onRowDropped(int from, int to);

    StateContainer& container_;
    TreeHeader* header_ = nullptr;
    DeviceListModel* model_ = nullptr;
    DeviceRowsView* view_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> noMatch_;
    QPointer<DevicesTreeExpire> banner_;
    std::shared_ptr<WatchedDeviceList> query_;
    std::optional<std::tuple<QString, SupplierLine, DeviceSortOption::Value, int>> queryKey_;
    bool loaded_ = false;
    bool fresh_ = false;
    bool firstChangePending_ = false;
};
