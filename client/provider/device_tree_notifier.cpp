/*
 * Keeps the state behind the phone pickers of the operation dialogs and publishes a changed copy
 * on each user action. The first state copies the device page's supplier lines. init puts the
 * picker into a mode and takes over the device page's sort. The keyword, line, filter and
 * selection calls each build a new copy and publish it. Queries on the state read the device cache
 * through the held database and apply the proxy-binding filter in C++ after SQL. getSupplierCodes
 * counts each line's matching phones to rebuild the line list. Selection changes pass the mode's
 * pickable rule and end in picksChanged.
 */
#include "provider/device_tree_notifier.h"

#include "commons/global.h"
#include "commons/state/state_container.h"
#include "database/app_database.h"
#include "provider/device_agent_notifier.h"
#include "provider/device_cache.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

#include <algorithm>

namespace {

// A phone counts as bound only when isProxy is exactly 1; any other value counts as unbound. So
// noAgent and hasAgent split a list with no overlap: a phone with isProxy 2 goes to noAgent. The
// final return covers enum values outside the three cases and leaves the list unfiltered.
QList<Device> filterByAgent(QList<Device> devices, AgentBindFilterType filter) {
    switch (filter) {
        case AgentBindFilterType::all:
            return devices;
        case AgentBindFilterType::noAgent:
            devices.removeIf([](const Device& d) { return d.isProxy == 1; });
            return devices;
        case AgentBindFilterType::hasAgent:
            devices.removeIf([](const Device& d) { return d.isProxy != 1; });
            return devices;
    }
    return devices;
}

bool listsLine(const QList<SupplierItem>& lines, SupplierLine line) {
    return std::any_of(lines.begin(), lines.end(), [&](const SupplierItem& i) { return i.code == line; });
}

// A phone without a supplier code, or whose code maps to no line, is on no line.
bool isOnLine(const Device& device, SupplierLine line) {
    return device.supplierCode && supplierLineOf(*device.supplierCode) == line;
}

// Whitespace-only text becomes no value, so the group query gets no sort at all rather than an
// empty one; other text is returned untrimmed.
std::optional<QString> nonBlank(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

// The phone and group order of the device page's active tab, as the picker takes it over.
struct PageSort {
    QString sortField;
    QString sortType;
    QString groupSortField;
    QString groupSortType;
};

// On the group tab (index 1) the group sort orders both the phones and the groups; on any other
// tab only the phone sort is taken and the group fields stay empty, which deviceGroupsInfo then
// drops.
PageSort pageSort(const DeviceDataState& page) {
    if (page.deviceTabIndex == 1) {
        const DeviceSortOption& sort = page.groupSort;
        return {sort.field(), sort.type(), sort.field(), sort.type()};
    }
    return {page.deviceSort.field(), page.deviceSort.type(), QString(), QString()};
}

// When the device page has no lines yet, the active line is the first catalogue line, so
// supplierList() must not be empty here.
DeviceTreeState initialState(StateContainer& container, AppDatabase& database) {
    DeviceTreeState state;
    state.ref = &container;
    state.database = &database;
    state.supplierCodes = container.get<DeviceDataNotifier>().state().supplierCodes;
    state.supplierCode =
        state.supplierCodes.isEmpty() ? supplierList().first().code : state.supplierCodes.first().code;
    return state;
}

}  // namespace

QString toText(AgentBindFilterType type) {
    switch (type) {
        case AgentBindFilterType::all:
            return QStringLiteral("AgentBindFilterType.all");
        case AgentBindFilterType::noAgent:
            return QStringLiteral("AgentBindFilterType.noAgent");
        case AgentBindFilterType::hasAgent:
            return QStringLiteral("AgentBindFilterType.hasAgent");
    }
    return {};
}

// Phones without an id add an empty string, so several id-less phones collapse into one entry; the
// list version below keeps order and duplicates.
QSet<QString> DeviceTreeState::selectedDeviceIds() const {
    QSet<QString> ids;
    for (const Device& d : selectedDevices) ids.insert(d.id.value_or(QString()));
    return ids;
}

QStringList DeviceTreeState::selectedDeviceIdList() const {
    QStringList ids;
    for (const Device& d : selectedDevices) ids << d.id.value_or(QString());
    return ids;
}

QList<Device> DeviceTreeState::_filterDevicesByAgentBindType(QList<Device> devices) const {
    return filterByAgent(std::move(devices), agentBindFilterType);
}

// Queries every group ("all") of the line, with both the phone and the group sort. The filter is
// copied before the suspension, so the result is filtered as the state stood when the call began.
QCoro::Task<QList<Device>> DeviceTreeState::getDevicesInGroup(SupplierLine line) const {
    DeviceListQuery query;
    query.supplierCode = supplierCodeOf(line);
    query.groupId = QStringLiteral("all");
    query.keyword = searchKeyword;
    query.sortField = sortField;
    query.sortType = sortType;
    query.groupSortField = groupSortField;
    query.groupSortType = groupSortType;
    const AgentBindFilterType filter = agentBindFilterType;
    QList<Device> devices = co_await database->getDeviceList(query);
    co_return filterByAgent(std::move(devices), filter);
}

// Unlike getDevicesInGroup, no group sort is passed here. A blank sortBy falls back to the
// picker's own sort field.
std::shared_ptr<WatchedDeviceList> DeviceTreeState::devicesInGroup(
    const std::optional<QString>& sortBy) const {
    DeviceListQuery query;
    query.supplierCode = supplierCodeOf(supplierCode);
    query.groupId = QStringLiteral("all");
    query.keyword = searchKeyword;
    query.sortField = sortBy && !sortBy->trimmed().isEmpty() ? *sortBy : sortField;
    query.sortType = sortType;
    // Each change to the devices table reruns the query and the proxy filter. The query and filter
    // are captured by value, so a later change of keyword, line or filter needs a new watch.
    auto watched = database->watch<QList<Device>>(
        {Devices::tableName},
        [q = device_queries::phones(query), filter = agentBindFilterType](SqlSession& s) {
            return filterByAgent(
                s.select<Device>(q.sql, q.args, [](const SqlRow& r) { return Devices::map(r); }), filter);
        });
    return std::make_shared<WatchedDeviceList>(std::move(watched));
}

std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> DeviceTreeState::deviceGroupsInfo(
    const std::optional<QString>& keyword) const {
    DeviceGroupListQuery query;
    // Only a missing keyword falls back to the picker's; an explicitly passed empty string is used
    // as is.
    query.keyword = keyword.value_or(searchKeyword);
    query.sortField = nonBlank(groupSortField);
    query.sortType = nonBlank(groupSortType);
    query.supplierCode = supplierCodeOf(supplierCode);
    return database->watchDeviceGroupInfoList(query);
}

DeviceTreeNotifier::DeviceTreeNotifier(StateContainer& container)
    : DeviceTreeNotifier(container, deviceCache(container)) {}

DeviceTreeNotifier::DeviceTreeNotifier(StateContainer& container, AppDatabase& database)
    : Notifier(container, initialState(container, database)) {}

bool DeviceTreeNotifier::pickable(const Device& device) const {
    return device_item_status::getDeviceItemCheckableAttribute(device, state().deviceTreeType,
                                                               state().allowAgentBoundSelection)
        .checkable;
}

void DeviceTreeNotifier::init(DeviceTreeType type, AgentBindFilterType filter,
                              bool allowAgentBoundSelection) {
    const DeviceTreeState& current = state();
    const DeviceDataState& page = container().get<DeviceDataNotifier>().state();
    // The picker's own lines win; the device page's are the fallback while the picker has none.
    const QList<SupplierItem> lines =
        current.supplierCodes.isEmpty() ? page.supplierCodes : current.supplierCodes;
    SupplierLine line = current.supplierCode;
    // The line moves to the first listed one when the mode changes or the current line is no
    // longer listed; with no lines at all it stays. For example, switching modes while on the
    // second listed line lands on the first.
    if ((type != current.deviceTreeType || !listsLine(lines, line)) && !lines.isEmpty())
        line = lines.first().code;
    const PageSort sort = pageSort(page);
    // An already fresh picker with the same settings publishes nothing, so its listeners see no
    // change.
    if (current.selectedDevices.isEmpty() && line == current.supplierCode &&
        sort.sortField == current.sortField && sort.sortType == current.sortType &&
        sort.groupSortField == current.groupSortField && sort.groupSortType == current.groupSortType &&
        filter == current.agentBindFilterType &&
        allowAgentBoundSelection == current.allowAgentBoundSelection && type == current.deviceTreeType &&
        current.searchKeyword.isEmpty()) {
        return;
    }
    DeviceTreeState next = current;
    next.deviceTreeType = type;
    next.agentBindFilterType = filter;
    next.allowAgentBoundSelection = allowAgentBoundSelection;
    next.supplierCodes = lines;
    next.supplierCode = line;
    next.sortField = sort.sortField;
    next.sortType = sort.sortType;
    next.groupSortField = sort.groupSortField;
    next.groupSortType = sort.groupSortType;
    next.searchKeyword.clear();
    next.selectedDevices.clear();
    publish(std::move(next));
}

QCoro::Task<> DeviceTreeNotifier::syncDevicesData(int isGuardPlan) {
    // Guards every resumption after an await: if the notifier is destroyed meanwhile, the
    // coroutine stops instead of touching it.
    QPointer<DeviceTreeNotifier> self(this);
    DeviceSyncOptions options;
    options.withDetail = true;
    options.isMacroNo = 0;
    options.isGuardPlan = isGuardPlan;
    options.isProxy = 0;
    // Reports its own failures; the lines are then recounted from whatever the cache holds.
    co_await container().get<DeviceDataNotifier>().syncDevicesData(options);
    if (!self) co_return;
    co_await getSupplierCodes();
}

QCoro::Task<QList<SupplierItem>> DeviceTreeNotifier::getSupplierCodes() {
    QPointer<DeviceTreeNotifier> self(this);
    QList<SupplierItem> lines;
    // Every line is counted under the keyword and filter the count began with, even when the user types
    // meanwhile.
    const DeviceTreeState counted = state();
    // Lines are counted one after another in catalogue order; a line whose code maps to a blank
    // text is skipped.
    for (const SupplierItem& line : supplierList()) {
        if (supplierCodeOf(line.code).trimmed().isEmpty()) continue;
        const QList<Device> devices = co_await counted.getDevicesInGroup(line.code);
        // If the notifier dies mid-count, the lines so far are returned and nothing is published.
        if (!self) co_return lines;
        // Only lines with at least one matching phone are kept, with that number as the count.
        if (!devices.isEmpty()) lines << SupplierItem{line.code, line.name, qint64(devices.size())};
    }
    if (lines.isEmpty()) lines << supplierList().first();
    // The state is read afresh after the awaits so changes made during the count survive. Only the
    // lines are replaced, plus the active line if it dropped out: with lines A(3) and C(1) and
    // active line B, the active line becomes A.
    DeviceTreeState next = state();
    next.supplierCodes = lines;
    if (!listsLine(lines, next.supplierCode)) next.supplierCode = lines.first().code;
    publish(std::move(next));
    co_return lines;
}

QCoro::Task<> DeviceTreeNotifier::filterDevices(std::optional<QString> keyword,
                                                std::optional<SupplierLine> supplierCode) {
    DeviceTreeState next = state();
    // A missing argument means unchanged; an equal value also counts as no change, and then
    // nothing is published.
    const bool lineChanged = supplierCode && supplierCode != next.supplierCode;
    const bool keywordChanged = keyword && *keyword != next.searchKeyword;
    if (!lineChanged && !keywordChanged) co_return;
    // Picks are dropped only by a line change; a keyword change keeps them. picksChanged runs only
    // if picks were actually dropped.
    const bool dropsPicks = lineChanged && !next.selectedDevices.isEmpty();
    if (lineChanged) {
        next.supplierCode = *supplierCode;
        next.selectedDevices.clear();
    }
    if (keyword) next.searchKeyword = *keyword;
    publish(std::move(next));
    if (dropsPicks) picksChanged();
}

// The line counts depend on the filter, so they are recounted after the cleared selection is
// published.
QCoro::Task<> DeviceTreeNotifier::setAgentBindFilterType(AgentBindFilterType filter) {
    if (filter == state().agentBindFilterType) co_return;
    DeviceTreeState next = state();
    next.agentBindFilterType = filter;
    next.selectedDevices.clear();
    publish(std::move(next));
    co_await getSupplierCodes();
}

// The result follows the picker's phone sort, not the order of `ids`; ids absent from the cache
// are simply missing.
QCoro::Task<QList<Device>> DeviceTreeNotifier::cachedDevices(QSet<QString> ids) const {
    DeviceListQuery query;
    query.groupId = QStringLiteral("all");
    query.sortField = state().sortField;
    query.sortType = state().sortType;
    co_return co_await state().database->getOrderedDevices(ids, query);
}

QCoro::Task<> DeviceTreeNotifier::selectDevices(QStringList ids, SelectOptions options) {
    if (ids.isEmpty()) co_return;
    QPointer<DeviceTreeNotifier> self(this);
    QList<Device> devices = co_await cachedDevices(QSet<QString>(ids.begin(), ids.end()));
    if (!self) co_return;
    co_await selectDevices(std::move(devices), options);
}

QCoro::Task<> DeviceTreeNotifier::selectDevices(QList<Device> devices, SelectOptions options) {
    if (devices.isEmpty()) co_return;
    DeviceTreeState next = state();
    // With init the list is replaced as given, without the pickable check or deduplication.
    if (options.init) {
        next.selectedDevices = std::move(devices);
    } else if (options.status == false) {
        QSet<QString> removing;
        for (const Device& d : devices) removing.insert(d.id.value_or(QString()));
        const qsizetype removed = next.selectedDevices.removeIf(
            [&](const Device& d) { return removing.contains(d.id.value_or(QString())); });
        if (removed == 0) co_return;
    } else {
        // Adding skips phones already picked or not pickable, and also duplicates within
        // `devices`: with a picked and devices [a, b, b], one b is added. Nothing added means
        // nothing published.
        QSet<QString> picked = next.selectedDeviceIds();
        bool added = false;
        for (const Device& d : devices) {
            const QString id = d.id.value_or(QString());
            if (picked.contains(id) || !pickable(d)) continue;
            picked.insert(id);
            next.selectedDevices << d;
            added = true;
        }
        if (!added) co_return;
    }
    publish(std::move(next));
    picksChanged();
}

// Only the unbinding mode, with a container reference set, has a dependent table to reload.
void DeviceTreeNotifier::picksChanged() {
    // The unbinding dialog's proxy table (held in the same scope) lists lines only while a phone is
    // picked.
    if (state().deviceTreeType == DeviceTreeType::unbindAgent && state().ref)
        device_agent::deviceAgentProvider(*state().ref).state().source->reload();
}

QCoro::Task<> DeviceTreeNotifier::preselectCheckableDevices(QSet<QString> ids,
                                                            std::optional<SupplierLine> supplierCode) {
    // A picker with no mode set has no rule to pick by, so nothing is preselected.
    if (ids.isEmpty() || state().deviceTreeType == DeviceTreeType::unset) co_return;
    QPointer<DeviceTreeNotifier> self(this);
    QList<Device> kept = co_await cachedDevices(std::move(ids));
    if (!self) co_return;
    kept.removeIf([this](const Device& d) { return !pickable(d); });
    if (kept.isEmpty()) co_return;

    // The caller's line, else the active one. Only when the caller gave no line does the fallback
    // below try the line of the first pickable phone.
    SupplierLine target = supplierCode.value_or(state().supplierCode);
    const auto onTarget = [&] {
        QList<Device> taken;
        for (const Device& d : kept) {
            if (isOnLine(d, target)) taken << d;
        }
        return taken;
    };
    QList<Device> taken = onTarget();
    if (taken.isEmpty() && !supplierCode) {
        if (const auto& first = kept.first().supplierCode) {
            if (const auto line = supplierLineOf(*first)) target = *line;
        }
        taken = onTarget();
    }
    if (taken.isEmpty()) co_return;
    // The line switch is published before the selection, so the picks land on the line now shown.
    if (target != state().supplierCode) {
        DeviceTreeState next = state();
        next.supplierCode = target;
        publish(std::move(next));
    }
    // The selection replaces any earlier picks (init), so this is what the dialog starts with.
    auto selecting = selectDevices(std::move(taken), SelectOptions{.init = true, .status = std::nullopt});
    co_await std::move(selecting);
}

namespace device_tree {

DeviceTreeNotifier* createDeviceTreeNotifier(StateContainer& scope) {
    return new DeviceTreeNotifier(scope);
}

// The scope falls back to the parent for every holder except DeviceTreeNotifier, which it builds
// fresh on first use.
std::unique_ptr<StateContainer> createDialogScope(StateContainer& parent) {
    auto scope = std::make_unique<StateContainer>(&parent);
    scope->addOverride<DeviceTreeNotifier>(&createDeviceTreeNotifier);
    return scope;
}

}  // namespace device_tree
