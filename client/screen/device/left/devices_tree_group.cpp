/*
 * Builds the group tree: DevicesTreeGroup watches the device state, rebuilds its group and
 * all-phones queries when the search, line, group sort or tab changes, and turns each group result
 * into a GroupSection in a scrolled column. Each section keeps its own query of its group's phones
 * and a model feeding a row view, and follows the shared preview set to draw its box and
 * highlight. Header and section boxes both go through tickOrClear; title clicks, handle releases
 * and context menus reach each section through its event filter. Group and phone reorders are
 * applied locally and saved through DeviceDataNotifier.
 */
#include "screen/device/left/devices_tree_group.h"

#include "commons/async/free_off_thread.h"
#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_sheet.h"
#include "database/watched_device_list.h"
#include "provider/device_data_notifier.h"
#include "screen/commons/device_palette.h"
#include "screen/device/left/device_row.h"
#include "screen/device/left/device_rows_view.h"
#include "screen/device/left/devices_tree_expire.h"
#include "screen/device/left/list_tick_box.h"
#include "screen/device/left/tree_header.h"
#include "screen/device_operation/group_dialogs.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Counts phones whose id is in the preview, a missing id being looked up as an empty string, and
// maps the count to a box value; e.g. 3 of 5 gives nullopt, 0 of 5 false.
std::optional<bool> boxValueOf(const QList<Device>& phones, const QSet<QString>& preview) {
    qsizetype chosen = 0;
    for (const Device& d : phones) chosen += preview.contains(d.id.value_or(QString())) ? 1 : 0;
    return ListTickBox::valueFor(chosen, phones.size());
}

void tickOrClear(StateContainer& container, const QList<Device>& phones, std::optional<bool> value,
                 const QObject* context) {
    auto& devices = container.get<DeviceDataNotifier>();
    // The value is the one the box showed when clicked. Showing false, the phones not yet in the
    // preview are passed with true; showing true or nullopt, every phone is passed with false.
    if (value == false) {
        const QSet<QString> preview = devices.state().selectedDeviceIds();
        QList<Device> unselected;
        for (const Device& d : phones)
            if (!preview.contains(d.id.value_or(QString()))) unselected << d;
        spawn(context, devices.selectDevices(unselected, true));
    } else {
        spawn(context, devices.selectDevices(phones, false));
    }
}

}  // namespace

// ---- one group

GroupSection::GroupSection(StateContainer& container, DeviceGroupInfo info, QWidget* parent)
    : QWidget(parent), container_(container), info_(std::move(info)) {
    setObjectName(u"groupSection"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    title_ = new QWidget(this);
    title_->setObjectName(u"groupTitle"_s);
    // The title is a fixed 32 pixels; layoutRows adds the rows' height below it.
    title_->setFixedHeight(titleHeight);
    title_->setAttribute(Qt::WA_StyledBackground);
    title_->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(title_);
    row->setContentsMargins(device_row::indent, 0, 0, 0);
    row->setSpacing(0);
    box_ = new ListTickBox(title_);
    box_->setObjectName(u"groupTickBox"_s);
    row->addWidget(box_);
    row->addSpacing(8);
    name_ = new QLabel(title_);
    name_->setObjectName(u"groupName"_s);
    name_->setTextFormat(Qt::RichText);
    // A rich-text label keeps clicks for its links; the name has none, so a click opens the group.
    name_->setTextInteractionFlags(Qt::NoTextInteraction);
    name_->setMinimumWidth(20);
    // Ignored width lets the label shrink with the section; setInfo then elides the name to the
    // width it has.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name_, 1);
    arrow_ = new QLabel(title_);
    arrow_->setFixedWidth(14);
    arrow_->setStyleSheet(lumo_sheet::text(device_palette::greyText, 10));
    row->addWidget(arrow_);
    row->addSpacing(6);
    handle_ = new QLabel(u"≡"_s, title_);
    handle_->setObjectName(u"groupHandle"_s);
    handle_->setFixedSize(16, 16);
    handle_->setAlignment(Qt::AlignCenter);
    handle_->setStyleSheet(lumo_sheet::text(device_palette::greyText, 14));
    handle_->setCursor(Qt::SizeVerCursor);
    // Hidden until setHandles turns handles on for a group that is not pinned.
    handle_->hide();
    row->addWidget(handle_);
    row->addSpacing(8);
    column->addWidget(title_);
    title_->installEventFilter(this);
    // The label's resize reruns setInfo so the elided name follows the width; the handle's press
    // and release drive the drag.
    name_->installEventFilter(this);
    handle_->installEventFilter(this);
    connect(box_, &QAbstractButton::clicked, this, &GroupSection::onBox);

    model_ = new DeviceListModel(this);
    view_ = new DeviceRowsView(container_, model_, this);
    view_->setObjectName(u"groupRows"_s);
    // The view is sized to fit all rows by layoutRows, so it never scrolls itself; the tree's
    // scroll area does.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->hide();
    column->addWidget(view_);
    connect(view_, &DeviceRowsView::rowDropped, this, [this](int from, int to) {
        // The drop index counts the dragged row before it is taken out, so moving down subtracts
        // one; e.g. row 1 dropped at 4 moves to 3. The whole new order is then saved.
        model_->moveDevice(from, from < to ? to - 1 : to);
        container_.get<DeviceDataNotifier>().saveLocalDevicesOrder(model_->devices());
    });

    phones_ = container_.get<DeviceDataNotifier>().state().devicesInGroup(info_.group.id);
    connect(phones_.get(), &WatchedDeviceList::changed, this, [this](const DeviceListChanges& changes) {
        // The change set is handed to the model with the new result, and the box is redrawn since
        // the phones behind it changed.
        model_->setDevices(phones_->result(), &changes);
        followPreview();
    });
    connect(&container_.get<DeviceDataNotifier>(), &DeviceDataNotifier::selectedDevicesChanged, this,
            &GroupSection::followPreview);
    setInfo(info_);
    followPreview();
}

GroupSection::~GroupSection() = default;

QString GroupSection::titleText(const DeviceGroupInfo& info) {
    return device_row::groupTitle(info.group.name.value_or(QString()));
}

void GroupSection::setInfo(const DeviceGroupInfo& info) {
    info_ = info;
    const qint64 count = info_.deviceCount;
    // An empty group's box is disabled and drawn flat.
    box_->setInert(count < 1);
    const QString countColour =
        device_palette::css(count < 1 ? device_palette::emptyCount : device_palette::text);
    const QString suffix = u" (<span style='color:%1'>%2</span>)"_s.arg(countColour).arg(count);
    const QString name = titleText(info_);
    QFont font = name_->font();
    font.setPixelSize(14);
    name_->setFont(font);
    const QFontMetrics metrics(font);
    // Room for the name is the label width less the plain-text count suffix and 2 pixels, never
    // below 0; the name is elided to fit and HTML-escaped after eliding.
    const int room = std::max(0, name_->width() - metrics.horizontalAdvance(u" (%1)"_s.arg(count)) - 2);
    const QString shown = metrics.elidedText(name, Qt::ElideRight, room);
    name_->setText(u"<span style='color:%1'>%3</span><span style='color:%2'>%4</span>"_s.arg(
        device_palette::css(device_palette::text), device_palette::css(device_palette::greyText),
        shown.toHtmlEscaped(), suffix));
    // The full name is offered as a tooltip only when it was cut.
    name_->setToolTip(shown == name ? QString() : name);
    layoutRows();
}

void GroupSection::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    layoutRows();
}

void GroupSection::layoutRows() {
    arrow_->setText(open_ ? u"▲"_s : u"▼"_s);
    const bool showRows = open_ && info_.deviceCount > 0;
    // Open with phones, the view is count × rowHeight tall and the section 32 more; e.g. 5 phones
    // make 32 + 5 × rowHeight. Closed or empty, only the title remains.
    view_->setFixedHeight(showRows ? int(info_.deviceCount) * device_row::rowHeight : 0);
    view_->setVisible(showRows);
    setFixedHeight(titleHeight + (showRows ? int(info_.deviceCount) * device_row::rowHeight : 0));
}

void GroupSection::setHandles(bool on) {
    handles_ = on;
    // A pinned group never shows a handle, but its rows still take handles.
    handle_->setVisible(on && !isPinned());
    view_->setHandles(on, 8);
}

bool GroupSection::hasHandle() const {
    return handles_ && !isPinned();
}

QRect GroupSection::handleRect() const {
    return handle_->geometry();
}

void GroupSection::followPreview() {
    const QSet<QString> preview = container_.get<DeviceDataNotifier>().state().selectedDeviceIds();
    model_->setPreviewIds(preview);
    const std::optional<bool> value = boxValueOf(model_->devices(), preview);
    box_->setValue(value);
    // The title is highlighted when some or all of the group's phones are in the preview.
    const bool marked = value != false;
    title_->setStyleSheet(marked ? lumo_sheet::box(u"#groupTitle"_s, device_palette::hover, 4) : QString());
}

void GroupSection::onBox() {
    tickOrClear(container_, model_->devices(), box_->value(), this);
}

QList<QPair<QString, std::function<void()>>> GroupSection::menuEntries() {
    QList<QPair<QString, std::function<void()>>> entries;
    StateContainer* ref = &container_;
    // The rename and delete actions copy the info and container pointer, so they do not read the
    // section when run.
    const DeviceGroupInfo info = info_;
    if (!isPinned()) {
        entries << qMakePair(u"删除分组"_s, std::function<void()>([ref, info] {
                                 HiDefend::spawn(GroupRemoveConfirmationDialog::show(*ref, info));
                             }));
        entries << qMakePair(u"修改分组名称"_s, std::function<void()>([ref, info] {
                                 HiDefend::spawn(GroupRenameConfirmationDialog::show(*ref, info));
                             }));
    }
    // Copying IDs runs on the section itself and is tied to it through spawn.
    entries << qMakePair(u"批量复制ID"_s, std::function<void()>([this] { spawn(this, copyIds()); }));
    return entries;
}

QCoro::Task<> GroupSection::copyIds() {
    // The group count is checked first, so an empty group shows a notice and runs no query.
    if (info_.deviceCount < 1) {
        LumoDialog::showNotify(u"当前组无设备"_s, NoticeType::alert);
        co_return;
    }
    // The query passes an empty keyword, so the group's phones are listed regardless of the
    // search; the IDs are joined with spaces.
    auto query = container_.get<DeviceDataNotifier>().state().getDevicesInGroup(info_.group.id,
                                                                                {.keyword = QString()});
    const QList<Device> phones = co_await std::move(query);
    QStringList ids;
    for (const Device& d : phones) ids << d.id.value_or(QString());
    QGuiApplication::clipboard()->setText(ids.join(u' '));
    LumoDialog::showNotify(u"已复制%1台云手机ID"_s.arg(phones.size()), NoticeType::success);
}

bool GroupSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_ && event->type() == QEvent::Resize) setInfo(info_);
    // The press is swallowed so the title does not treat it as its own click.
    if (watched == handle_ && event->type() == QEvent::MouseButtonPress) return true;
    if (watched == handle_ && event->type() == QEvent::MouseButtonRelease) {
        // The release reports the pointer in global coordinates, which the tree maps into its list
        // to find the drop place.
        Q_EMIT handleReleased(this, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    if (watched == title_ && event->type() == QEvent::ContextMenu) {
        auto* menu = new QMenu(this);
        // The menu deletes itself when closed, so each right click builds a fresh one from
        // menuEntries.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const auto& [title, action] : menuEntries()) menu->addAction(title, this, action);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (watched == title_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        // Only a left release outside the box and outside a visible handle toggles the group; the
        // new state is reported so the tree remembers it.
        if (mouse->button() == Qt::LeftButton && !box_->geometry().contains(pos) &&
            !(handle_->isVisible() && handle_->geometry().contains(pos))) {
            setOpen(!open_);
            Q_EMIT toggled(info_.group.id, open_);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the tree

DevicesTreeGroup::DevicesTreeGroup(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(u"devicesTreeGroup"_s);
    QList<DeviceSortOption> options(DeviceSortOption::values().begin(), DeviceSortOption::values().end());
    // Every sort option is offered in the header; the frame supplies the column, content, header
    // and body that the scroll area joins.
    const left_list::TreeFrame frame = left_list::treeFrame(this, container_, 1, options, true);
    column_ = frame.column;
    content_ = frame.content;
    header_ = frame.header;
    scroll_ = new QScrollArea(content_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget;
    list_->setObjectName(u"groupList"_s);
    listColumn_ = new QVBoxLayout(list_);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(0);
    // The stretch stays last; sections are inserted before it so they pack to the top.
    listColumn_->addStretch(1);
    scroll_->setWidget(list_);
    frame.body->addWidget(scroll_, 1);

    connect(header_->tickBox(), &QAbstractButton::clicked, this, &DevicesTreeGroup::onHeaderBox);
    connect(header_->newGroupButton(), &QPushButton::clicked, this, [this] {
        left_list::whenSignedIn(container_,
                                [this] { HiDefend::spawn(GroupCreateConfirmationDialog::show(container_)); });
    });
    auto& devices = container_.get<DeviceDataNotifier>();
    connect(&devices, &NotifierBase::changed, this, &DevicesTreeGroup::followState);
    // A preview change only affects the header box, so it goes straight to followAll rather than
    // the full followState.
    connect(&devices, &DeviceDataNotifier::selectedDevicesChanged, this, &DevicesTreeGroup::followAll);
    followState();
}

DevicesTreeGroup::~DevicesTreeGroup() {
    // A non-empty cached list of phones is handed to freeOffThread instead of being destroyed
    // here.
    if (!allPhones_.isEmpty()) freeOffThread(std::move(allPhones_));
}

GroupSection* DevicesTreeGroup::section(const QString& groupId) const {
    for (GroupSection* s : sections_)
        if (s->info().group.id == groupId) return s;
    return nullptr;
}

void DevicesTreeGroup::followState() {
    const DeviceDataState& state = container_.get<DeviceDataNotifier>().state();
    const auto key = std::tuple{state.searchKeyword, state.supplierCode,
                                DeviceSortOption::Value(state.groupSort), state.deviceTabIndex};
    // Only a change of keyword, line, group sort or tab rebuilds the queries; other state changes
    // just refresh the header, handles and banner.
    if (key != queryKey_) {
        queryKey_ = key;
        // The phones of every group depend on the same values: the sections are built anew.
        qDeleteAll(std::exchange(sections_, {}));
        groups_ = state.deviceGroupsInfo();
        connect(groups_.get(), &WatchedQueryBase::updated, this, &DevicesTreeGroup::followGroups);
        all_ = state.devicesInGroup(u"all"_s);
        connect(all_.get(), &WatchedDeviceList::updated, this, [this] {
            // The cached list keeps the last value when an update carries none.
            if (all_->value()) allPhones_ = *all_->value();
            followAll();
        });
    }
    const bool custom = state.groupSort == DeviceSortOption::custom;
    header_->follow(state.groupReordered || state.deviceReordered, state.groupSort);
    // Handles follow the custom group sort on every state change, not only when the key changes.
    for (GroupSection* s : sections_) s->setHandles(custom);

    // The banner follows the expiring phones of the active line.
    DevicesTreeExpire::follow(banner_, container_, state.expiringDevicesOf(state.supplierCode), content_);
    followAll();
}

void DevicesTreeGroup::followGroups() {
    if (!groups_->value()) return;
    const QList<DeviceGroupInfo>& groups = *groups_->value();
    loaded_ = true;
    QList<GroupSection*> next;
    // Sections are matched to the new groups by group id: a match is updated in place and keeps
    // its open state and rows; leftovers in old are deleted.
    QList<GroupSection*> old = sections_;
    const bool custom = container_.get<DeviceDataNotifier>().state().groupSort == DeviceSortOption::custom;
    for (const DeviceGroupInfo& info : groups) {
        GroupSection* s = nullptr;
        for (GroupSection* candidate : old)
            if (candidate->info().group.id == info.group.id) s = candidate;
        if (s) {
            old.removeOne(s);
            s->setInfo(info);
        } else {
            s = new GroupSection(container_, info, list_);
            // A new section opens if its id was recorded as open, so a rebuilt tree restores what
            // the user had opened.
            s->setOpen(expanded_.contains(info.group.id));
            connect(s, &GroupSection::toggled, this, [this](const QString& id, bool open) {
                if (open)
                    expanded_.insert(id);
                else
                    expanded_.remove(id);
            });
            connect(s, &GroupSection::handleReleased, this, [this](GroupSection* dragged, QPoint globalPos) {
                // The drop place counts the sections whose centre lies above the pointer, the
                // dragged one included; e.g. with four sections, dragging the first below the
                // third's centre gives to = 3, which dropGroup turns into index 2.
                const QPoint at = list_->mapFromGlobal(globalPos);
                int to = 0;
                for (GroupSection* other : sections_)
                    if (other->geometry().center().y() < at.y()) ++to;
                dropGroup(int(sections_.indexOf(dragged)), to);
            });
        }
        s->setHandles(custom);
        next << s;
    }
    qDeleteAll(old);
    sections_ = next;
    // Inserting each section at its index moves existing widgets into the new order ahead of the
    // stretch.
    for (int i = 0; i < sections_.size(); ++i) listColumn_->insertWidget(i, sections_[i]);
    total_ = 0;
    // The total is the sum of group counts, which is the number shown in the header.
    for (const DeviceGroupInfo& info : groups) total_ += info.deviceCount;
    followAll();
}

void DevicesTreeGroup::followAll() {
    const DeviceDataState& state = container_.get<DeviceDataNotifier>().state();
    header_->countLabel()->setText(u"全选(%1)"_s.arg(total_));
    header_->tickBox()->setValue(boxValueOf(allPhones_, state.selectedDeviceIds()));
    // The no-match note appears only after the first group result, when no phones remain and a
    // search keyword is set.
    const bool noMatch = loaded_ && total_ == 0 && !state.searchKeyword.isEmpty();
    left_list::followNoMatch(noMatch_, noMatch, state.searchKeyword, u"您可修改或缩短搜索词重新搜索"_s,
                             column_, content_);
}

void DevicesTreeGroup::onHeaderBox() {
    // The header box acts on all phones of the active line at once, using the same rule as a group
    // box.
    tickOrClear(container_, allPhones_, header_->tickBox()->value(), this);
}

void DevicesTreeGroup::dropGroup(int from, int to) {
    if (from < 0 || from >= sections_.size()) return;
    // to counts the dragged group before removal, so a downward move subtracts one; a target
    // outside the list or equal to from changes nothing.
    const int target = from < to ? to - 1 : to;
    if (target < 0 || target >= sections_.size() || target == from) return;
    // The pinned group keeps the first places.
    if (sections_[target]->isPinned()) return;
    sections_.move(from, target);
    for (int i = 0; i < sections_.size(); ++i) listColumn_->insertWidget(i, sections_[i]);
    QList<DeviceGroup> order;
    for (GroupSection* s : sections_) order << s->info().group;
    // The saved order lists every group, pinned included, as the sections now stand.
    container_.get<DeviceDataNotifier>().saveLocalDeviceGroupsOrder(order);
}
