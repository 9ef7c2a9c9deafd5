/*
 * Shows a list of phones as painted rows. DeviceListModel holds the phones, an index from id to
 * row and the set of ids in the preview area. DeviceRowsView turns mouse input into toggles,
 * opens, menus and drag reorders, and DeviceRowDelegate paints each row from the model, the view
 * and the device manager state. Data comes in through setDevices and setPreviewIds, which redraw
 * single rows when they can and reset the model otherwise. A drag only ends in the rowDropped
 * signal; the receiver reorders the model with moveDevice.
 */
#include "screen/device/left/device_rows_view.h"

#include "commons/async/free_off_thread.h"
#include "commons/state/state_container.h"
#include "commons/state/throttler.h"
#include "commons/widgets/lumo_desktop_menu.h"
#include "commons/widgets/lumo_palette.h"
#include "provider/device_item_status.h"
#include "provider/device_manager_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/commons/phone_icon_cache.h"
#include "screen/device/left/device_row.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

using namespace Qt::StringLiterals;

// ---- the model

DeviceListModel::~DeviceListModel() {
    // An empty list has nothing to free, so it is not handed to another thread.
    if (!devices_.isEmpty()) freeOffThread(std::move(devices_));
}

int DeviceListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: the children of any valid parent have no rows.
    return parent.isValid() ? 0 : int(devices_.size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
    // Only the name is given as display text; the delegate paints from deviceAt instead.
    if (!index.isValid() || index.row() >= devices_.size()) return {};
    if (role == Qt::DisplayRole) return devices_.at(index.row()).name.value_or(QString());
    return {};
}

void DeviceListModel::setDevices(QList<Device> devices, const DeviceListChanges* changes) {
    // The in-place path needs a change list with nothing added, removed or reordered and an equal
    // size, so each row keeps its id and rows_ stays valid without reindex; e.g. one renamed phone
    // in a list of 50 redraws one row. Without a change list the model always resets.
    const bool inPlace = changes && changes->added.isEmpty() && changes->removed.isEmpty() &&
                         !changes->reordered && devices.size() == devices_.size();
    if (inPlace) {
        devices_ = std::move(devices);
        for (const DeviceChange& change : changes->updated) {
            const int row = rowOf(change.id);
            // An updated id that is not in this list gives -1 and is skipped.
            if (row >= 0) Q_EMIT dataChanged(QAbstractListModel::index(row), QAbstractListModel::index(row));
        }
        return;
    }
    // Any other change resets the view, and the id index is rebuilt before endResetModel so
    // lookups by id match the new rows.
    beginResetModel();
    devices_ = std::move(devices);
    reindex();
    endResetModel();
}

void DeviceListModel::setPreviewIds(QSet<QString> ids) {
    // Only ids whose membership flipped are redrawn: the union minus the intersection. E.g. old
    // {a,b} and new {b,c} give {a,b,c} minus {b}, so rows a and c repaint.
    QSet<QString> changed = ids;
    changed.unite(previewIds_);
    changed.subtract(QSet<QString>(ids).intersect(previewIds_));
    previewIds_ = std::move(ids);
    for (const QString& id : std::as_const(changed)) {
        const int row = rowOf(id);
        if (row >= 0) Q_EMIT dataChanged(QAbstractListModel::index(row), QAbstractListModel::index(row));
    }
}

int DeviceListModel::previewCount() const {
    int n = 0;
    // Counts listed phones only; preview ids of phones outside this list do not count.
    for (const Device& d : devices_) n += previewIds_.contains(d.id.value_or(QString())) ? 1 : 0;
    return n;
}

void DeviceListModel::moveDevice(int from, int to) {
    // Equal or out-of-range indexes do nothing.
    if (from == to || from < 0 || to < 0 || from >= devices_.size() || to >= devices_.size()) return;
    // beginMoveRows takes the destination as counted before the move, so moving down needs to + 1:
    // moving 2 to 5 is announced as 6, while QList::move(2, 5) leaves the phone at index 5.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    devices_.move(from, to);
    // The order changed, so the id index must follow before the view is told the move is done.
    reindex();
    endMoveRows();
}

void DeviceListModel::repaintAll() {
    // Emits one range over all rows; an empty list emits nothing, since row -1 would be invalid.
    if (!devices_.isEmpty())
        Q_EMIT dataChanged(QAbstractListModel::index(0), QAbstractListModel::index(rowCount() - 1));
}

void DeviceListModel::reindex() {
    rows_.clear();
    rows_.reserve(devices_.size());
    // On duplicate ids the later row wins, since insert overwrites.
    for (int i = 0; i < devices_.size(); ++i) rows_.insert(devices_.at(i).id.value_or(QString()), i);
}

// ---- the view

DeviceRowsView::DeviceRowsView(StateContainer& container, DeviceListModel* model, QWidget* parent)
    : QListView(parent), container_(container), model_(model) {
    setModel(model_);
    setItemDelegate(new DeviceRowDelegate(container_, this));
    setUniformItemSizes(true);
    // Qt's own selection is off: which rows look selected comes from the preview ids.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // Mouse tracking gives the hover state for the highlight the delegate paints.
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    clickTimer_.setSingleShot(true);
    // The exchange clears the pending id, so it is taken once.
    connect(&clickTimer_, &QTimer::timeout, this,
            [this] { clickRow(std::exchange(pendingClickId_, QString())); });
    // The preview dots follow the stream entries and the open windows.
    connect(&container_.get<DeviceManagerNotifier>(), &NotifierBase::changed, viewport(),
            qOverload<>(&QWidget::update));
    // The wide or narrow layout comes from the user data, so the rows repaint when it changes.
    connect(&container_.get<UserDataNotifier>(), &NotifierBase::changed, viewport(),
            qOverload<>(&QWidget::update));
    connect(&PhoneIconCache::instance(), &PhoneIconCache::loaded, viewport(), qOverload<>(&QWidget::update));
}

void DeviceRowsView::setHandles(bool on, int gap) {
    // Nothing changed, so no repaint.
    if (handles_ == on && handleGap_ == gap) return;
    handles_ = on;
    handleGap_ = gap;
    viewport()->update();
}

bool DeviceRowsView::isWideList() const {
    // Any positive width status counts as wide; zero or below is narrow.
    return container_.get<UserDataNotifier>().state().deviceListWidthStatus > 0;
}

QRect DeviceRowsView::boxRect(int row) const {
    // Uses the same inputs the delegate paints with, so hit tests match what is drawn.
    return device_row::geometry(visualRect(model_->index(row)), isWideList(), handles_, handleGap_).box;
}

QRect DeviceRowsView::handleRect(int row) const {
    return device_row::geometry(visualRect(model_->index(row)), isWideList(), handles_, handleGap_).handle;
}

QList<LumoContextMenuEntry> DeviceRowsView::rowMenu(int row) {
    return device_row::menuEntries(container_, model_->deviceAt(row), this);
}

void DeviceRowsView::clickRow(const QString& id) {
    // Looked up by id, not by row, because the list may change during the double-click wait; a
    // phone gone by then is ignored.
    const int row = model_->rowOf(id);
    if (row < 0) return;
    const Device device = model_->deviceAt(row);
    const bool selected = model_->isInPreview(id);
    // Toggles of the same phone within 500 ms are throttled under a key that holds the phone's id.
    Throttler::instance().throttle(u"selectDevices"_s + id, 500,
                                   [&] { device_row::toggle(container_, device, selected, this); });
}

void DeviceRowsView::mousePressEvent(QMouseEvent* event) {
    // Each press starts clean: no drag, no drop marker, no press on the box.
    pressOnBox_ = false;
    afterDoubleClick_ = false;
    dragFrom_.reset();
    dropAt_.reset();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) return;
    const QPoint pos = event->position().toPoint();
    // A press on a handle starts a drag and skips the box check; the release then takes the drag
    // path.
    if (handles_ && handleRect(index.row()).contains(pos)) {
        dragFrom_ = index.row();
        return;
    }
    // A box toggle needs both the press and the release inside the box.
    pressOnBox_ = boxRect(index.row()).contains(pos);
}

void DeviceRowsView::mouseMoveEvent(QMouseEvent* event) {
    // During a drag the base class gets no move events; only the drop marker follows the pointer.
    if (dragFrom_) {
        dropAt_ = dropIndexAt(event->position().toPoint());
        viewport()->update();
        return;
    }
    QListView::mouseMoveEvent(event);
}

int DeviceRowsView::dropIndexAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    // Above the rows gives 0; anywhere else outside them, such as the space below the last row,
    // gives rowCount.
    if (!index.isValid()) return pos.y() < 0 ? 0 : model_->rowCount();
    const QRect rect = visualRect(index);
    // The lower half of a row drops after it: a point below the middle of row 3 gives 4, above it
    // 3.
    return pos.y() > rect.center().y() ? index.row() + 1 : index.row();
}

void DeviceRowsView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The release that ends a double click is not a click of its own.
    if (std::exchange(afterDoubleClick_, false)) return;
    const QPoint pos = event->position().toPoint();
    if (dragFrom_) {
        // The drag ends here whatever the drop.
        const int from = *std::exchange(dragFrom_, std::nullopt);
        const int to = dropIndexAt(pos);
        dropAt_.reset();
        viewport()->update();
        // Dropping at from or from + 1 is the row's own place, so no signal: row 2 dropped at 2 or
        // 3 stays row 2.
        if (to != from && to != from + 1) Q_EMIT rowDropped(from, to);
        return;
    }
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return;
    const Device& device = model_->deviceAt(index.row());
    // Rows that are not checkable take no click and no toggle.
    if (!device_item_status::getDeviceItemCheckableAttribute(device).checkable) return;
    const QString id = device.id.value_or(QString());
    if (pressOnBox_ && boxRect(index.row()).contains(pos)) {
        device_row::toggle(container_, device, model_->isInPreview(id), this);
        return;
    }
    // Otherwise the click waits one double-click interval; a double click in that time cancels it.
    pendingClickId_ = id;
    clickTimer_.start(QApplication::doubleClickInterval());
}

void DeviceRowsView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Cancels the waiting single click and marks the release that follows, before any button or
    // row check.
    clickTimer_.stop();
    pendingClickId_.clear();
    afterDoubleClick_ = true;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) return;
    const Device device = model_->deviceAt(index.row());
    if (!device_item_status::getDeviceItemCheckableAttribute(device).checkable) return;
    device_row::open(container_, device, this);
}

void DeviceRowsView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) return;
    LumoDesktopMenuWidgetBuilder(450).popup(rowMenu(index.row()), event->globalPos(), this);
}

void DeviceRowsView::paintEvent(QPaintEvent* event) {
    // The drop marker is drawn over the rows once they are painted, and only during a drag with a
    // drop index.
    QListView::paintEvent(event);
    if (!dragFrom_ || !dropAt_) return;
    QPainter painter(viewport());
    // A drop index past the last row draws at the bottom of the last row, otherwise at the top of
    // the target row.
    const int y = *dropAt_ < model_->rowCount() ? visualRect(model_->index(*dropAt_)).top()
                                                : visualRect(model_->index(model_->rowCount() - 1)).bottom();
    painter.fillRect(QRect(device_row::indent, y - 1, viewport()->width() - device_row::indent, 2),
                     lumo_palette::accent);
}

// ---- the delegate

DeviceRowDelegate::DeviceRowDelegate(StateContainer& container, DeviceRowsView* view)
    : QStyledItemDelegate(view), container_(container), view_(view) {}

QSize DeviceRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The full viewport width and the fixed row height.
    return {view_->viewport()->width(), device_row::rowHeight};
}

void DeviceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The look comes from three places: preview ids from the model, width and handles from the
    // view, the open window and stream state from the device manager by id.
    const Device& device = view_->deviceModel()->deviceAt(index.row());
    const QString id = device.id.value_or(QString());
    const DeviceManagerState& manager = container_.get<DeviceManagerNotifier>().state();
    device_row::Look look;
    look.selected = view_->deviceModel()->isInPreview(id);
    look.wideList = view_->isWideList();
    look.withHandle = view_->handles();
    look.handleGap = view_->handleGap();
    look.windowOpen = manager.appearedDeviceIds.contains(id);
    const auto entry = manager.tokensCacheMap.constFind(id);
    // previewState stays empty when the phone has no token entry or its entry has no state.
    if (entry != manager.tokensCacheMap.constEnd() && entry->state) look.previewState = *entry->state;
    // The hover fill goes under the row content, so it must come before device_row::paint.
    if (option.state & QStyle::State_MouseOver) painter->fillRect(option.rect, lumo_palette::highlight);
    device_row::paint(*painter, option.rect, device, look);
}
