/*
 * Shows the tree of all phones: a header with a tick box and count, an optional expiry banner and
 * a DeviceRowsView over a DeviceListModel. followState builds a new watched query only when
 * keyword, supplier, sort or tab change, and feeds its results to the model. followPreview and
 * followList keep the preview marks, tick box, count and no-match notice in step with the model. A
 * header box click selects or deselects the listed phones, and a dropped row reorders the model
 * and saves the order locally.
 */
#include "screen/device/left/devices_tree_all.h"

#include "commons/async/hi_defend.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "database/watched_device_list.h"
#include "provider/device_data_notifier.h"
#include "screen/device/left/device_rows_view.h"
#include "screen/device/left/devices_tree_expire.h"
#include "screen/device/left/list_tick_box.h"
#include "screen/device/left/tree_header.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Reads four fields split by "|": fields 1 and 2 are the two sizes and field 3 must be 1; field 0
// is not read. E.g. "x|1080|1920|1" gives (1080, 1920), while "x|1080|1920|0" gives none.
std::optional<std::pair<int, int>> DevicesTreeAll::fixedResolution(const QString& stored) {
    if (stored.isEmpty()) return std::nullopt;
    const QStringList parts = stored.split(u'|');
    if (parts.size() != 4) return std::nullopt;
    bool flagOk = false, cxOk = false, cyOk = false;
    const int flag = parts[3].toInt(&flagOk);
    const int cx = parts[1].toInt(&cxOk);
    const int cy = parts[2].toInt(&cyOk);
    // Only ever written with integers; anything else leaves the host's setting alone.
    if (!flagOk || flag != 1 || !cxOk || !cyOk) return std::nullopt;
    return std::pair{cx, cy};
}

DevicesTreeAll::DevicesTreeAll(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(u"devicesTreeAll"_s);
    // A fixed resolution is passed to the SDK only when one is stored.
    if (const auto resolution = fixedResolution(settings::get(settings::resolutionRadio)))
        spawn(this,
              BaiduSdkManager::initialize().setFormResolutionRatio(resolution->first, resolution->second));

    QList<DeviceSortOption> options(DeviceSortOption::devicesOfAllSortOptions().begin(),
                                    DeviceSortOption::devicesOfAllSortOptions().end());
    const left_list::TreeFrame frame = left_list::treeFrame(this, container_, 0, options, false);
    column_ = frame.column;
    content_ = frame.content;
    header_ = frame.header;
    model_ = new DeviceListModel(this);
    view_ = new DeviceRowsView(container_, model_, content_);
    view_->setObjectName(u"allDevicesList"_s);
    frame.body->addWidget(view_, 1);

    connect(header_->tickBox(), &QAbstractButton::clicked, this, &DevicesTreeAll::onHeaderBox);
    connect(view_, &DeviceRowsView::rowDropped, this, &DevicesTreeAll::onRowDropped);
    auto& devices = container_.get<DeviceDataNotifier>();
    connect(&devices, &NotifierBase::changed, this, &DevicesTreeAll::followState);
    connect(&devices, &DeviceDataNotifier::selectedDevicesChanged, this, &DevicesTreeAll::followPreview);
    // Runs once now, so the first query starts without waiting for a change.
    followState();
}

DevicesTreeAll::~DevicesTreeAll() = default;

void DevicesTreeAll::followState() {
    const DeviceDataState& state = container_.get<DeviceDataNotifier>().state();
    const auto key = std::tuple{state.searchKeyword, state.supplierCode,
                                DeviceSortOption::Value(state.deviceSort), state.deviceTabIndex};
    // Only a change of these four values builds a new query; other state changes keep the current
    // one.
    if (key != queryKey_) {
        queryKey_ = key;
        query_ = state.devicesInGroup(u"all"_s);
        // A new query's first result replaces the list whole; later ones only change what changed.
        fresh_ = true;
        connect(query_.get(), &WatchedDeviceList::updated, this, [this] {
            // Ignored once the first result is taken, and while the query has no value yet.
            if (!fresh_ || !query_->value()) return;
            fresh_ = false;
            loaded_ = true;
            model_->setDevices(*query_->value());
            // A first result with phones is also told as all of them added, right after.
            firstChangePending_ = !query_->value()->isEmpty();
            followList();
        });
        connect(query_.get(), &WatchedDeviceList::changed, this, [this](const DeviceListChanges& changes) {
            // Changes before the first result, and the one change that repeats it, are dropped;
            // later ones redraw only the changed rows.
            if (fresh_ || std::exchange(firstChangePending_, false)) return;
            model_->setDevices(query_->result(), &changes);
            followList();
        });
    }
    header_->follow(state.groupReordered || state.deviceReordered, state.deviceSort);
    // Drag handles appear only under the custom sort.
    view_->setHandles(state.deviceSort == DeviceSortOption::custom, 6);

    DevicesTreeExpire::follow(banner_, container_, state.expiringDevicesOf(state.supplierCode), content_);
    followPreview();
}

void DevicesTreeAll::followPreview() {
    model_->setPreviewIds(container_.get<DeviceDataNotifier>().state().selectedDeviceIds());
    followList();
}

void DevicesTreeAll::followList() {
    const DeviceDataState& state = container_.get<DeviceDataNotifier>().state();
    const int total = model_->rowCount();
    // The tick box state comes from the preview count against the total.
    header_->tickBox()->setValue(ListTickBox::valueFor(model_->previewCount(), total));
    header_->countLabel()->setText(u"全部云手机(%1)"_s.arg(total));
    // The no-match notice needs a loaded result, no rows and a keyword; an empty list with no
    // search is not a no-match.
    const bool noMatch = loaded_ && total == 0 && !state.searchKeyword.isEmpty();
    left_list::followNoMatch(noMatch_, noMatch, state.searchKeyword, u"您可修改或者缩短搜索词重新搜索"_s,
                             column_, content_);
}

void DevicesTreeAll::onHeaderBox() {
    auto& devices = container_.get<DeviceDataNotifier>();
    // When the box reads false, the listed phones not yet in preview go to selectDevices with
    // true; in any other state all listed phones go with false.
    if (header_->tickBox()->value() == false) {
        QList<Device> unselected;
        for (const Device& d : model_->devices())
            if (!model_->isInPreview(d.id.value_or(QString()))) unselected << d;
        spawn(this, devices.selectDevices(unselected, true));
    } else {
        spawn(this, devices.selectDevices(model_->devices(), false));
    }
}

void DevicesTreeAll::onRowDropped(int from, int to) {
    // rowDropped counts the drop index before removal and QList::move after it: row 1 dropped at 4
    // moves to 3, row 4 dropped at 1 moves to 1.
    const int target = from < to ? to - 1 : to;
    model_->moveDevice(from, target);
    // The whole new order is saved locally.
    container_.get<DeviceDataNotifier>().saveLocalDevicesOrder(model_->devices());
}
