#pragma once

#include "database/device.h"
#include "database/device_group.h"
#include "provider/device_item_status.h"

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QTreeView>
#include <QWidget>

#include <memory>
#include <optional>

class DeviceTreeNotifier;
class NormalLumoTextField;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QStackedWidget;
class WatchedDeviceList;
class WatchedQueryBase;
template <class T>
class WatchedQuery;

// What a tri-state box of the picker shows for a set of phones.
enum class PickBox { disabled, empty, ticked, mixed };

struct DevicePickerTimings {
    int searchDebounceMs = 500;  // typing pause before the keyword applies
    int rowThrottleMs = 500;     // repeated taps on one phone row within this count once
};

namespace device_picker {

// disabled for an empty set; ticked when every phone is picked, empty when none is, mixed otherwise.
PickBox boxOf(const QList<Device>& phones, const QSet<QString>& picked);
// A click moves empty → ticked → mixed → empty.
PickBox nextOf(PickBox box);
// Draws the 18 × 18 box of `value` in `rect`.
void paintBox(QPainter& p, const QRect& rect, PickBox value);
// The group's name as lists show it: cut before the first "*".
QString groupName(const QString& name);
// The rental time left as a row shows it, and whether it is short enough to be red; empty without times.
struct TimeLeft {
    QString text;
    bool urgent = false;
};
TimeLeft timeLeftOf(const Device& device);

}  // namespace device_picker

// The groups of the picker's line with their phones under them; the picked ids and the rule context are
// set from the picker state, the content from its live queries.
class DevicePickerModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    enum Role {
        GroupRole = Qt::UserRole + 1,  // bool: a group header
        BoxRole,                       // int PickBox
        CountRole,                     // group: its phones shown
        ShadedRole,                    // group: some of its phones picked
        ExpandedRole,
        IdRole,
        LabelRole,       // phone: the rule's label, or the time left
        LabelColorRole,  // phone
        IconRole,        // phone: the rule's icon path
        PhoneIconRole,   // phone: the phone's own icon address
        NickNameRole,    // phone: its nickname, "" without one
    };

    explicit DevicePickerModel(QObject* parent = nullptr);

    void setContent(QList<DeviceGroupInfo> groups, const QList<Device>& phones, DeviceTreeType type,
                    bool allowAgentBoundSelection);
    void setPicked(QSet<QString> picked);
    void setExpanded(const QString& groupId, bool expanded);
    bool isExpanded(const QString& groupId) const { return expanded_.contains(groupId); }

    int groupCount() const { return int(groups_.size()); }
    const QList<Device>& groupPhones(int group) const { return groups_.at(group).phones; }
    QModelIndex groupIndex(int group) const { return index(group, 0); }
    const Device* device(const QModelIndex& index) const;
    const DeviceItemCheckableAttribute* attribute(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    struct Group {
        DeviceGroupInfo info;
        QList<Device> phones;
        QList<DeviceItemCheckableAttribute> attributes;
    };
    QList<Group> groups_;
    QSet<QString> picked_;
    QSet<QString> expanded_;
};

// The tree of the picker: rows are painted, a press on a box or row is handed to the control.
class DevicePickerView : public QTreeView {
    Q_OBJECT
  public:
    explicit DevicePickerView(QWidget* parent = nullptr);
    // Where a row's box sits, in viewport coordinates.
    QRect boxRect(const QModelIndex& index) const;

  Q_SIGNALS:
    void boxPressed(const QModelIndex& index);
    void rowPressed(const QModelIndex& index);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The select-all box: shows a value, reports presses; the owner decides the next value.
class PickBoxButton : public QWidget {
    Q_OBJECT
  public:
    explicit PickBoxButton(QWidget* parent = nullptr);
    void setValue(PickBox value);
    PickBox value() const { return value_; }

  Q_SIGNALS:
    void pressed();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    PickBox value_ = PickBox::disabled;
};

// The phone picker that operation dialogs embed. It keeps no selection: it shows the picker state of the
// holder it is given and changes it through that holder; the dialog reads the picked phones there.
class DevicesTreeCommon : public QWidget {
    Q_OBJECT
  public:
    // How a host lays the picker out; the defaults are those of the operation dialogs.
    struct Options {
        bool showAgentFilter = false;
        // Put in front of the line selector (a refresh button); taken over by the picker.
        QWidget* leading = nullptr;
        int controlHeight = 30;  // line selector and search field
        int lineBoxWidth = 116;
        int searchGap = 8;  // between the line selector and the search field
        // The list in a box with a thin border.
        bool bordered = false;
        // Each phone row ends with a chip of its nickname.
        bool nickNameChips = false;
    };

    DevicesTreeCommon(DeviceTreeNotifier& holder, bool showAgentFilter, QWidget* parent = nullptr);
    DevicesTreeCommon(DeviceTreeNotifier& holder, Options options, QWidget* parent = nullptr);
    ~DevicesTreeCommon() override;

    QComboBox* lineBox() const { return lineBox_; }
    NormalLumoTextField* searchField() const { return search_; }
    // Empty without the proxy filter.
    QList<QPushButton*> filterTabs() const { return tabs_; }
    PickBoxButton* selectAllBox() const { return selectAll_; }
    QLabel* selectAllLabel() const { return selectAllText_; }
    DevicePickerView* tree() const { return view_; }
    DevicePickerModel* model() const { return model_; }
    QLabel* notFoundLabel() const { return notFound_; }
    // The phones of the line after the keyword and the filter, as the select-all box covers them.
    const QList<Device>& shownPhones() const { return phones_; }
    // Every live query has answered since the last change of what they ask for.
    bool isLoaded() const;
    // The picture of a phone's icon address once loaded (null when it could not be); none while it loads,
    // which starts the one load of that address.
    std::optional<QPixmap> phoneIcon(const QString& address);

  Q_SIGNALS:
    // The tree shows a new result of its queries.
    void contentChanged();

  private:
    void _onState();
    void _watch();
    void _rebuild();
    void _refreshPicked();
    void _pressBox(const QModelIndex& index);
    void _pressRow(const QModelIndex& index);
    void _pressSelectAll();
    void _applyBox(PickBox current, const QList<Device>& set);
    void _toggle(const Device& device);

    DeviceTreeNotifier& holder_;
    Options options_;
    QComboBox* lineBox_ = nullptr;
    NormalLumoTextField* search_ = nullptr;
    QList<QPushButton*> tabs_;
    PickBoxButton* selectAll_ = nullptr;
    QLabel* selectAllText_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    DevicePickerView* view_ = nullptr;
    DevicePickerModel* model_ = nullptr;
    QLabel* notFound_ = nullptr;

    // What the live queries were made for; they are made again when it changes.
    QString watchedKey_;
    std::shared_ptr<WatchedDeviceList> phonesQuery_;
    std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> groupsQuery_;
    std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> totalQuery_;
    QList<Device> phones_;
    qint64 total_ = 0;
    QHash<QString, QDeadlineTimer> rowThrottle_;
};
