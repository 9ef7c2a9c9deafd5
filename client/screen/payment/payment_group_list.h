#pragma once

#include "database/device.h"
#include "database/device_group.h"
#include "screen/commons/devices_tree_common.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QListView>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class StateContainer;
class WatchedDeviceList;
template <class T>
class WatchedQuery;

// One group row of the renewal picker: what it shows of a group and where its parts sit.
struct PaymentGroupItem {
    static constexpr int rowHeight = 44;
    static constexpr int emptyBoxHeight = 30;
    static constexpr int nameWidth = 80;

    // The name split at "*": the part before it and, when there is one, the part after it as a tag.
    struct Name {
        QString name;
        std::optional<QString> tag;
        bool operator==(const Name&) const = default;
    };
    static Name splitName(const std::optional<QString>& groupName);
    // "(" count ")".
    static QString countText(qint64 count);
    // Ticked when no phone is left out, empty when none is chosen (also for an empty list), else mixed.
    static PickBox boxOf(const QList<Device>& phones, const QList<Device>& selected);

    static QRect boxRect(const QRect& row);
};

// One phone row of the renewal picker.
struct PaymentDevicesItem {
    static constexpr int rowHeight = 40;
    static constexpr int nameWidth = 70;
    static constexpr int timeWidth = 80;

    enum class Control { checkBox, blocked, granted };
    struct TimeLeft {
        QString text;
        QColor color;
        bool operator==(const TimeLeft&) const = default;
    };

    // Own phones show the rental time left, granted phones what they may do.
    static TimeLeft timeLeftOf(const Device& device, const QDateTime& now = QDateTime::currentDateTime());
    static QString nameOf(const Device& device);
    // A box for an own phone that may join the selection, a grey square for an own phone of another
    // model, an alarm clock for a phone granted to this account.
    static Control controlOf(const Device& device, const QList<Device>& selected);
    static bool isSelected(const Device& device, const QList<Device>& selected);

    static QRect controlRect(const QRect& row);
};

// The groups of the cache with the phones each holds, as the picker's first page lists them.
class PaymentGroupModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum class Load { loading, loaded, failed };
    struct Row {
        DeviceGroupInfo info;
        Load load = Load::loading;
        QList<Device> phones;
    };

    using QAbstractListModel::QAbstractListModel;
    void setGroups(QList<DeviceGroupInfo> groups);
    void setPhones(const QString& groupId, std::optional<QList<Device>> phones);
    const Row& row(int index) const { return rows_.at(index); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    QList<Row> rows_;
};

// Page 0 of the picker: every group of the cache with its box; a tap opens a group that has phones.
class PaymentGroupList : public QWidget {
    Q_OBJECT
  public:
    explicit PaymentGroupList(StateContainer& container, QWidget* parent = nullptr);
    ~PaymentGroupList() override;

    QListView* view() const { return view_; }
    PaymentGroupModel* model() const { return model_; }
    // The box of group row `row` in viewport coordinates.
    QRect boxRect(int row) const;
    // Every group's phones have been read since the last change of the cache.
    bool isLoaded() const;

  private:
    void _rebuild();
    void _pressed(const QModelIndex& index, const QPoint& at);

    StateContainer& container_;
    QListView* view_;
    PaymentGroupModel* model_;
    std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> groups_;
    int generation_ = 0;
};

// Page 1 of the picker: "返回分组" and the phones of the active group.
class PaymentDeviceList : public QWidget {
    Q_OBJECT
  public:
    explicit PaymentDeviceList(StateContainer& container, QWidget* parent = nullptr);
    ~PaymentDeviceList() override;

    QLabel* backLink() const { return back_; }
    QListView* view() const { return view_; }
    // The phones shown, in order.
    QList<Device> phones() const;
    QRect controlRect(int row) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _watch();
    void _pressed(const QModelIndex& index, const QPoint& at);

    StateContainer& container_;
    QLabel* back_;
    QListView* view_;
    class PaymentPhoneModel* model_;
    QString watchedGroup_;
    std::shared_ptr<WatchedDeviceList> phones_;
};
