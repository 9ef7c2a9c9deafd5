/*
 * Builds the device page's state and the cache queries behind it. Each query method copies the
 * page's active line, search keyword and the sort of the shown tab into a DeviceListQuery and
 * hands it to the device cache, either as a one-off result wrapped in a task or as a watched
 * query. initialDeviceDataState ties a fresh state to its container and cache and loads the stored
 * sorts; supplierList is the fixed table of lines.
 */
#include "provider/device_data_state.h"

#include "commons/global.h"
#include "commons/settings.h"
#include "database/app_database.h"
#include "provider/device_cache.h"

#include <QCoro/QCoroFuture>

// Five lines in a fixed order, each with its display name and a count of zero; one static list is
// shared by every caller.
const QList<SupplierItem>& supplierList() {
    static const QList<SupplierItem> lines = {
        {SupplierLine::baiduyun, QStringLiteral("线路一"), 0},
        {SupplierLine::huaweiyun, QStringLiteral("线路二"), 0},
        {SupplierLine::zijieyun, QStringLiteral("线路三"), 0},
        {SupplierLine::aliyun, QStringLiteral("线路四"), 0},
        {SupplierLine::zebyun, QStringLiteral("线路五"), 0},
    };
    return lines;
}

namespace {

// Turns a QFuture into a QCoro task, so the query methods can return tasks while staying plain
// functions.
template <class T>
QCoro::Task<T> awaited(QFuture<T> future) {
    co_return co_await future;
}

// The order the page shows: the group sort on the group tab, else the phone sort (its field replaced by
// `deviceSortField` when given).
void sortAsShown(const DeviceDataState& page, DeviceListQuery& query,
                 std::optional<QString> deviceSortField = std::nullopt) {
    // Tab index 1 is the group tab: there the group sort fills both the plain and the group sort
    // fields, while on any other tab the group fields keep their defaults.
    if (page.deviceTabIndex == 1) {
        query.sortField = query.groupSortField = page.groupSort.field();
        query.sortType = query.groupSortType = page.groupSort.type();
    } else {
        // The override replaces only the field; the direction always comes from deviceSort.
        query.sortField = deviceSortField.value_or(page.deviceSort.field());
        query.sortType = page.deviceSort.type();
    }
}

}  // namespace

QSet<QString> DeviceDataState::selectedDeviceIds() const {
    QSet<QString> ids;
    ids.reserve(selectedDevices.size());
    // A selected phone without an id adds an empty string, so several such phones become one
    // entry.
    for (const Device& d : selectedDevices) ids.insert(d.id.value_or(QString()));
    return ids;
}

QList<Device> DeviceDataState::expiringDevicesOf(SupplierLine line) const {
    // The first pair for the line wins; a line with no pair gives an empty list.
    for (const auto& [code, devices] : mapDeviceExpire) {
        if (code == line) return devices;
    }
    return {};
}

QCoro::Task<QList<Device>> DeviceDataState::getOrderedDevices(OrderedDevicesArgs args) const {
    DeviceListQuery query;
    query.supplierCode = supplierCodeOf(supplierCode);
    query.keyword = searchKeyword;
    // Off the group tab the query spans all groups; on it groupId stays unset.
    if (deviceTabIndex != 1) query.groupId = QStringLiteral("all");
    sortAsShown(*this, query);
    return awaited(
        (*database).getOrderedDevices(args.deviceIds.value_or(selectedDeviceIds()), query, args.count));
}

QCoro::Task<QList<Device>> DeviceDataState::getDevicesInGroup(const QString& groupId,
                                                              InGroupArgs args) const {
    DeviceListQuery query;
    query.groupId = groupId;
    // Each filter falls back to the page's own value, so a caller can query another line or
    // keyword without changing the state.
    query.supplierCode = supplierCodeOf(args.supplierCode.value_or(supplierCode));
    query.keyword = args.keyword.value_or(searchKeyword);
    sortAsShown(*this, query, args.sortField);
    return awaited((*database).getDeviceList(query));
}

std::shared_ptr<WatchedDeviceList> DeviceDataState::devicesInGroup(const QString& groupId,
                                                                   std::optional<QString> sortField) const {
    DeviceListQuery query;
    query.groupId = groupId;
    query.supplierCode = supplierCodeOf(supplierCode);
    query.keyword = searchKeyword;
    sortAsShown(*this, query, std::move(sortField));
    // The watched list keeps the line, keyword and sort of this call; after any of them changes, a
    // new call is needed.
    return (*database).watchDeviceList(query);
}

QCoro::Task<QList<DeviceGroupInfo>> DeviceDataState::getDeviceGroupInfoList(
    std::optional<QString> sortField, std::optional<QString> sortType) const {
    // The sort field and direction fall back to the group sort each on its own.
    return awaited((*database).getDeviceGroupInfoList({searchKeyword, sortField.value_or(groupSort.field()),
                                                       sortType.value_or(groupSort.type()),
                                                       supplierCodeOf(supplierCode)}));
}

std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> DeviceDataState::deviceGroupsInfo() const {
    return (*database).watchDeviceGroupInfoList(
        {searchKeyword, groupSort.field(), groupSort.type(), supplierCodeOf(supplierCode)});
}

DeviceDataState initialDeviceDataState(StateContainer& container) {
    DeviceDataState state;
    state.ref = &container;
    state.database = &deviceCache(container);
    // Before the settings box is open (and in tests without one) the lists start unsorted.
    if (Global::persistentDataBox) {
        state.deviceSort = settings::get(settings::deviceSort);
        state.groupSort = settings::get(settings::groupSort);
    }
    return state;
}

QCoro::Task<> DevicePageView::waitForPreviewClear() const {
    // Returns at once when no clear runs; the future is copied first, so a reset of clearing_
    // during the wait does not affect it.
    if (!clearing_) co_return;
    const QFuture<void> running = *clearing_;
    co_await running;
}
