#pragma once

#include "commons/box/device_sort_option.h"
#include "database/device_group.h"
#include "database/watched_query.h"
#include "provider/supplier_line.h"

#include "database/device.h"
#include "screen/device/left/devices_tree_expire.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>
#include <tuple>

class DeviceListModel;
class DeviceRowsView;
class ListTickBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class StateContainer;
class TreeHeader;
class WatchedDeviceList;

// One group of the group tree: its title line (box, name and count, arrow, drag handle) and, while
// open, its phones as rows.
class GroupSection : public QWidget {
    Q_OBJECT
  public:
    static constexpr int titleHeight = 32;

    GroupSection(StateContainer& container, DeviceGroupInfo info, QWidget* parent = nullptr);
    ~GroupSection() override;

    const DeviceGroupInfo& info() const { return info_; }
    void setInfo(const DeviceGroupInfo& info);
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    void setHandles(bool on);
    QRect handleRect() const;
    DeviceRowsView* rows() const { return view_; }
    DeviceListModel* model() const { return model_; }
    // Pinned: no rename or delete, no drag, no group dropped on its place.
    bool isPinned() const { return info_.group.isDefault == 0; }
    static QString titleText(const DeviceGroupInfo& info);

    // The group menu as a right click builds it.
    QList<QPair<QString, std::function<void()>>> menuEntries();
    QCoro::Task<> copyIds();

  Q_SIGNALS:
    void toggled(const QString& groupId, bool open);
    // The drag handle let go at a global position.
    void handleReleased(GroupSection* section, QPoint globalPos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class GroupTreeTest;

    bool hasHandle() const;
    void followPhones();
    void followPreview();
    void layoutRows();
    void onBox();

    StateContainer& container_;
    DeviceGroupInfo info_;
    bool open_ = false;
    bool handles_ = false;
    QWidget* title_ = nullptr;
    ListTickBox* box_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* arrow_ = nullptr;
    QLabel* handle_ = nullptr;
    DeviceListModel* model_ = nullptr;
    DeviceRowsView* view_ = nullptr;
    std::shared_ptr<WatchedDeviceList> phones_;
};

// The "分组" tab: the active line's groups, each opening to its phones, with the header over all of
// them and the expiring-phones banner under them. In the custom group sort groups and phones can be
// dragged into a new order.
class DevicesTreeGroup : public QWidget {
    Q_OBJECT
  public:
    explicit DevicesTreeGroup(StateContainer& container, QWidget* parent = nullptr);
    ~DevicesTreeGroup() override;

    GroupSection* section(const QString& groupId) const;
    qint64 total() const { return total_; }
    DevicesTreeExpire* expireBanner() const { return banner_; }
    bool isLoaded() const { return loaded_; }

    // A dragged group dropped at `to`, counted before it is taken out.
    void dropGroup(int from, int to);

  private:
    friend class GroupTreeTest;

    void followState();
    void followGroups();
    void followAll();
    void onHeaderBox();

    StateContainer& container_;
    TreeHeader* header_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    QList<GroupSection*> sections_;
    QSet<QString> expanded_;
    QPointer<QWidget> noMatch_;
    QPointer<DevicesTreeExpire> banner_;
    std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> groups_;
    std::shared_ptr<WatchedDeviceList> all_;
    QList<Device> allPhones_;
    std::optional<std::tuple<QString, SupplierLine, DeviceSortOption::Value, int>> queryKey_;
    qint64 total_ = 0;
    bool loaded_ = false;
};
