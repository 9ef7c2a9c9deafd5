#pragma once

#include "database/device.h"
#include "database/watched_device_list.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>

#include <optional>

class StateContainer;

// A list of phones for the left list: the working copy of a watched query, and which of them are in
// the preview area. Per-phone changes repaint only the rows concerned.
class DeviceListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    // The phones are freed on a pool thread: a long list takes long to free.
    ~DeviceListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A new result; with `changes` that only updated phones, just those rows are redrawn.
    void setDevices(QList<Device> devices, const DeviceListChanges* changes = nullptr);
    const QList<Device>& devices() const { return devices_; }
    const Device& deviceAt(int row) const { return devices_.at(row); }
    int rowOf(const QString& id) const { return rows_.value(id, -1); }

    void setPreviewIds(QSet<QString> ids);
    bool isInPreview(const QString& id) const { return previewIds_.contains(id); }
    // How many listed phones are in the preview area.
    int previewCount() const;

    // Moves a row of the working copy.
    void moveDevice(int from, int to);
    void repaintAll();

  private:
    void reindex();

    QList<Device> devices_;
    QHash<QString, int> rows_;
    QSet<QString> previewIds_;
};

// The rows of a DeviceListModel, painted (no widget per phone). A click on the box toggles at once,
// a click elsewhere once the double-click time has passed without a second click, a double click
// opens the phone, a right click opens the row menu; with handles, a drag on a handle reorders.
class DeviceRowsView : public QListView {
    Q_OBJECT
  public:
    DeviceRowsView(StateContainer& container, DeviceListModel* model, QWidget* parent = nullptr);

    DeviceListModel* deviceModel() const { return model_; }
    void setHandles(bool on, int gap);
    bool handles() const { return handles_; }
    int handleGap() const { return handleGap_; }
    // The row's areas, for the rows' owner and tests.
    QRect boxRect(int row) const;
    QRect handleRect(int row) const;
    // The row menu of a row, as a right click builds it.
    QList<struct LumoContextMenuEntry> rowMenu(int row);
    bool isWideList() const;

  Q_SIGNALS:
    // A dragged row dropped: `from` its index, `to` the drop index counted before it is removed.
    void rowDropped(int from, int to);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    friend class DeviceRowsTest;

    int dropIndexAt(const QPoint& pos) const;
    void clickRow(const QString& id);

    StateContainer& container_;
    DeviceListModel* model_;
    bool handles_ = false;
    int handleGap_ = 6;
    std::optional<int> dragFrom_;
    std::optional<int> dropAt_;
    bool pressOnBox_ = false;
    bool afterDoubleClick_ = false;
    QString pendingClickId_;
    // A single click waits on it to see whether a second one follows.
    QTimer clickTimer_;
};

class DeviceRowDelegate : public QStyledItemDelegate {
  public:
    DeviceRowDelegate(StateContainer& container, DeviceRowsView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    StateContainer& container_;
    DeviceRowsView* view_;
};
