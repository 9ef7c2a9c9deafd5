/*
 * Holds the device page's state: the preview selection of phones, the supplier lines and the
 * active line, the keyword, the sort settings, the expiry counts and the reorder flags. Each
 * published state is mirrored into DevicePageView. Phones join the selection through
 * selectDevices, which loads their tokens via DeviceManagerNotifier before publishing and then
 * sends the ordered ids to the native SDK manager. syncDevicesData refreshes the cache from the
 * service and then drops selected phones that changed. loadGeneration_ is raised by init and by
 * every preview clear, and awaited steps compare it and the line to throw away stale results.
 * Switching-recovery batches from DeviceSwitchingNotifier are drained one at a time by
 * reconnectRecoveredPhones.
 */
#include "provider/device_data_notifier.h"
#include "provider/stream_credentials.h"
#include "provider/user_action.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/model/app_exception.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/network/request/utils/device_list_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "database/app_database.h"
#include "provider/action_overlay.h"
#include "provider/device_cache.h"
#include "provider/device_manager_notifier.h"
#include "provider/device_switching_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/global_data_notifier.h"
#include "provider/user_data_notifier.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace {

template <class T>
QCoro::Task<T> awaited(QFuture<T> future) {
    co_return co_await future;
}

bool isFrozen(const Device& device) {
    // Only freezeStatus 1 counts; any other value or an absent one does not.
    return device.freezeStatus == 1;
}

QStringList idsOf(const QList<Device>& devices) {
    // Keeps the order, and a phone without an id gives empty text.
    QStringList ids;
    ids.reserve(devices.size());
    for (const Device& d : devices) ids << d.id.value_or(QString());
    return ids;
}

// A text the user can read for a failure: the service's message for an AppException, else `prefix`
// and the failure's text.
QString failureText(std::exception_ptr failure, const QString& prefix) {
    try {
        // Rethrows to pick the branch by type. Example: an AppException with an empty msg gives
        // the prefix followed by its toString().
        std::rethrow_exception(failure);
    } catch (const AppException& e) {
        const QString message = e.msg().value_or(QString());
        return message.isEmpty() ? prefix + e.toString() : message;
    } catch (...) {
        return prefix + describeException(std::current_exception());
    }
}

}  // namespace

// ---- the holder

DeviceDataNotifier::DeviceDataNotifier(StateContainer& container)
    : Notifier(container, initialDeviceDataState(container)) {
    // The user clean-up clears the page through clean(); the frame's sync point runs
    // syncDevicesData.
    cleanUp_ =
        container.get<UserDataNotifier>().addCleanUp(UserCleanUp::deviceData, [this] { return clean(); });
    syncPlug_ = container.get<FramePlugs>().syncDevicesData.plug([this] { return syncDevicesData(); });
    // Phones the SDK reports as expired leave the preview through clearExpiredDevices.
    connect(&BaiduSdkManager::initialize(), &BaiduSdkManager::devicesExpired, this,
            [this](const QStringList& ids) { spawn(this, clearExpiredDevices(ids)); });
    // The view gets the first state here, because publish mirrors only later states.
    container.get<DevicePageView>().setState(state());
    auto& tracker = container.get<DeviceSwitchingNotifier>();
    // New recovery batches and those queued before this notifier existed go through the same
    // draining loop, so it runs once per signal and once at start.
    connect(&tracker, &DeviceSwitchingNotifier::recoveryQueued, this,
            [this] { spawn(this, reconnectRecoveredPhones()); });
    // Phones the tracker queued before this page existed.
    spawn(this, reconnectRecoveredPhones());
}

DeviceDataNotifier::~DeviceDataNotifier() = default;

void DeviceDataNotifier::publish(DeviceDataState next) {
    // The lists are compared with their order, so a reorder alone also emits
    // selectedDevicesChanged. The view is updated before setState, and the signal carries the
    // difference between the old and new selection.
    const bool selectionChanged = next.selectedDevices != state().selectedDevices;
    const QList<Device> before = selectionChanged ? state().selectedDevices : QList<Device>();
    container().get<DevicePageView>().setState(next);
    setState(std::move(next));
    if (selectionChanged)
        Q_EMIT selectedDevicesChanged(WatchedDeviceList::compare(before, state().selectedDevices));
}

void DeviceDataNotifier::init() {
    // Raising the generation makes selections and reconnects that are still waiting drop their
    // results.
    ++loadGeneration_;
    DeviceDataState next = state();
    next.selectedDevices.clear();
    next.deviceExpireNum = 0;
    next.deviceAuthedNum = 0;
    // Back to the first listed line as the only line, with the default line active.
    next.supplierCodes = {supplierList().first()};
    next.supplierCode = SupplierLine::baiduyun;
    next.groupReordered = false;
    next.deviceReordered = false;
    next.searchKeyword.clear();
    next.mapDeviceExpire.clear();
    publish(std::move(next));
}

// ---- clearing the preview state

void DeviceDataNotifier::setClearTask(std::optional<QFuture<void>> task) {
    clearTask_ = task;
    // The view gets the same future, so it can tell when clearing is in progress.
    container().get<DevicePageView>().setPreviewClear(std::move(task));
}

QCoro::Task<> DeviceDataNotifier::runClearPreviewTask(std::function<void()> work, bool showLoading) {
    // Only one clear runs at a time. A call made while one runs skips its own work and only waits
    // for the running future.
    if (!clearTask_) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        setClearTask(promise->future());
        auto run = [](QPointer<DeviceDataNotifier> self, std::shared_ptr<QPromise<void>> done,
                      std::function<void()> work, bool showLoading) -> QCoro::Task<> {
            // The failure is held until the clear task is reset and the loading closed, then
            // passed on to the future.
            std::exception_ptr failure;
            // Without the notifier the shared overlay is used. showLoading false passes empty
            // text.
            user_action::LoadingGuard loading(
                self ? actionOverlay(self->container()) : ActionOverlay::shared(),
                showLoading ? QStringLiteral("正在清理缓存数据...") : QString());
            try {
                // If the notifier is gone, the work and the generation bump are skipped, but the
                // preview section is still cleared.
                if (self) {
                    ++self->loadGeneration_;
                    work();
                }
                co_await BaiduSdkManager::initialize().clearPreviewSection();
            } catch (...) {
                failure = std::current_exception();
            }
            // The task is reset before finish, so callers resumed by the future see no clear
            // running.
            if (self) self->setClearTask(std::nullopt);
            loading.close();
            if (failure) done->setException(failure);
            done->finish();
        };
        // Starts once the caller's synchronous work is done.
        QTimer::singleShot(0, this,
                           [self = QPointer<DeviceDataNotifier>(this), promise, work, showLoading, run] {
                               HiDefend::spawn(run(self, promise, work, showLoading));
                           });
    }
    // The future is copied before waiting, because clearTask_ is reset when the clear ends.
    const QFuture<void> running = *clearTask_;
    co_await running;
}

QCoro::Task<> DeviceDataNotifier::clean() {
    // The user clean-up resets the whole page state and the manager without a loading overlay.
    return runClearPreviewTask(
        [this] {
            init();
            container().get<DeviceManagerNotifier>().init();
        },
        false);
}

QCoro::Task<> DeviceDataNotifier::cleanCaches() {
    // Clears only the selection and the manager; the line, keyword, sorts and counts stay as they
    // are.
    return runClearPreviewTask(
        [this] {
            DeviceDataState next = state();
            next.selectedDevices.clear();
            publish(std::move(next));
            container().get<DeviceManagerNotifier>().init();
        },
        true);
}

QCoro::Task<> DeviceDataNotifier::waitForPreviewClear() {
    // Returns at once when no clear is running.
    if (!clearTask_) co_return;
    const QFuture<void> running = *clearTask_;
    co_await running;
}

// ---- lines

QCoro::Task<QList<SupplierItem>> DeviceDataNotifier::getSupplierCodes() {
    QPointer<DeviceDataNotifier> self(this);
    // Counts each line's phones against a snapshot of the state, one query per line in turn. Lines
    // without phones are dropped. Example: the default line has 0 phones and another has 3, so the
    // list holds only the second line, and it becomes active if the active line had none.
    const DeviceDataState asked = state();
    QList<SupplierItem> lines;
    for (const SupplierItem& line : supplierList()) {
        DevicesInGroupQuery query;
        query.sortField = QString();
        query.supplierCode = line.code;
        auto counting = asked.getDevicesInGroup(QStringLiteral("all"), std::move(query));
        const QList<Device> phones = co_await std::move(counting);
        if (!phones.isEmpty()) lines << SupplierItem{line.code, line.name, phones.size()};
    }
    // A notifier destroyed while counting publishes nothing, but the counted lines are still
    // returned.
    if (!self) co_return lines;
    DeviceDataState next = state();
    // No line has phones: back to the first listed line and the default line, and the SDK is not
    // told of any line.
    if (lines.isEmpty()) {
        next.supplierCodes = {supplierList().first()};
        next.supplierCode = SupplierLine::baiduyun;
        publish(std::move(next));
        co_return lines;
    }
    const bool activeHasPhones = std::any_of(
        lines.cbegin(), lines.cend(), [&](const SupplierItem& l) { return l.code == next.supplierCode; });
    if (!activeHasPhones) next.supplierCode = lines.first().code;
    next.supplierCodes = lines;
    const SupplierLine active = next.supplierCode;
    publish(std::move(next));
    // The SDK is told the active line after every count that finds phones, even when the line did
    // not change.
    spawn(this, BaiduSdkManager::initialize().setSupplier(supplierCodeOf(active)));
    co_return lines;
}

// ---- the preview selection

QCoro::Task<> DeviceDataNotifier::selectDevices(QList<Device> devices, bool select) {
    // An empty list does nothing, not even a resend of the order.
    if (devices.isEmpty()) co_return;
    QPointer<DeviceDataNotifier> self(this);
    // A running preview clear is awaited first, so phones do not join a preview that is being
    // emptied.
    if (clearTask_) co_await waitForPreviewClear();
    if (!self) co_return;
    // A snapshot taken before the token load, to find out whether a clear, init or line switch
    // happened during it.
    const quint64 generation = loadGeneration_;
    const SupplierLine line = state().supplierCode;

    if (select) {
        QSet<QString> taken = state().selectedDeviceIds();
        QList<Device> kept;
        for (const Device& d : devices) {
            // Frozen phones are skipped, as are authType 1 phones on the line that refuses them,
            // phones already selected and repeats within the list.
            if (isFrozen(d)) continue;
            if (d.authType == 1 && line == SupplierLine::huaweiyun) continue;
            const QString id = d.id.value_or(QString());
            if (taken.contains(id)) continue;
            taken.insert(id);
            kept << d;
        }
        if (kept.isEmpty()) co_return;
        // Tokens are loaded before the phones join the selection. If the generation or line moved
        // during the load, the phones are not added, though their tokens were loaded.
        co_await container().get<DeviceManagerNotifier>().setTokensCache(kept);
        if (!self || generation != loadGeneration_ || line != state().supplierCode) co_return;
        DeviceDataState next = state();
        next.selectedDevices += kept;
        publish(std::move(next));
    } else {
        // Unselecting publishes first and then has the manager close those previews. If none of
        // the phones was selected, nothing is published and the order is not sent.
        QSet<QString> leaving;
        for (const Device& d : devices) leaving.insert(d.id.value_or(QString()));
        DeviceDataState next = state();
        const qsizetype removed = next.selectedDevices.removeIf(
            [&](const Device& d) { return leaving.contains(d.id.value_or(QString())); });
        if (removed == 0) co_return;
        publish(std::move(next));
        co_await container().get<DeviceManagerNotifier>().selectDevices(devices, false, /*close=*/true);
        if (!self) co_return;
    }
    // Both branches end by sending the order of the new selection to the SDK.
    co_await sendOrderedDevicesInfo();
}

QCoro::Task<> DeviceDataNotifier::doubleSelectDevice(Device device) {
    QPointer<DeviceDataNotifier> self(this);
    // Goes through the same filters, so a frozen or already selected phone is not added twice.
    QList<Device> one{device};
    co_await selectDevices(std::move(one), true);
    if (!self) co_return;
    // The control window is asked for even when the phone did not join the preview.
    co_await container().get<DeviceManagerNotifier>().popupDevices(std::move(device));
}

QCoro::Task<> DeviceDataNotifier::sendOrderedDevicesInfo() {
    QPointer<DeviceDataNotifier> self(this);
    // The manager orders the current selection's ids; the SDK call is spawned and not awaited.
    const QStringList ordered =
        co_await container().get<DeviceManagerNotifier>().getOrderedDeviceIds(state().selectedDeviceIds());
    if (!self) co_return;
    spawn(this, BaiduSdkManager::initialize().setOrderedDevicesInfo(ordered));
}

QCoro::Task<> DeviceDataNotifier::filterDevices(std::optional<SupplierLine> supplierCode,
                                                std::optional<QString> keyword) {
    QPointer<DeviceDataNotifier> self(this);
    const user_action::LoadingGuard loading(actionOverlay(container()),
                                            QStringLiteral("正在切换线路，请稍等..."));

    // A line switch empties the selection and has the SDK clear the preview and change line. It
    // then resets the manager and empties the selection again, since phones may have joined during
    // the waits. The group-control line also gets its batch info before the line is published.
    const bool lineChanges = supplierCode && *supplierCode != state().supplierCode;
    if (lineChanges) {
        // Publishes the empty selection before its first wait.
        spawn(this, selectDevices(state().selectedDevices, false));
        BaiduSdkManager& host = BaiduSdkManager::initialize();
        co_await host.clearPreviewSection();
        co_await host.setSupplier(supplierCodeOf(*supplierCode));
        if (!self) co_return;
        container().get<DeviceManagerNotifier>().init();
        DeviceDataState cleared = state();
        cleared.selectedDevices.clear();
        publish(std::move(cleared));
        if (*supplierCode == SupplierLine::zijieyun) {
            co_await updateBatchInfoZijie();
            if (!self) co_return;
        }
    }
    // Nothing is published when neither the line nor the keyword changes. Giving only the current
    // line does not count as a change.
    if (lineChanges || (keyword && *keyword != state().searchKeyword)) {
        DeviceDataState next = state();
        if (supplierCode) next.supplierCode = *supplierCode;
        if (keyword) next.searchKeyword = *keyword;
        publish(std::move(next));
    }
}

QCoro::Task<> DeviceDataNotifier::sortDeviceList(int tabIndex, std::optional<DeviceSortOption> option) {
    DeviceDataState next = state();
    auto& stored = container().get<GlobalDataNotifier>();
    // On the same tab a given option is stored only when it differs: tab 0 sets deviceSort and tab
    // 1 sets groupSort. Any other tab index with an option changes nothing.
    if (tabIndex == next.deviceTabIndex) {
        if (option && tabIndex == 0 && *option != next.deviceSort) {
            next.deviceSort = *option;
            stored.set(settings::deviceSort, next.deviceSort);
        } else if (option && tabIndex == 1 && *option != next.groupSort) {
            next.groupSort = *option;
            stored.set(settings::groupSort, next.groupSort);
        }
    } else if (tabIndex == 0) {
        next.deviceTabIndex = 0;
        if (option) next.deviceSort = *option;
        stored.set(settings::deviceSort, next.deviceSort);
    } else {
        next.deviceTabIndex = tabIndex;
        if (option) next.groupSort = *option;
        stored.set(settings::groupSort, next.groupSort);
    }
    // Always publishes and resends the order, even when nothing changed.
    publish(std::move(next));
    co_await sendOrderedDevicesInfo();
}

// ---- dragged orders

void DeviceDataNotifier::saveLocalDevicesOrder(const QList<Device>& devices) {
    // The cache write runs in the background; the flag is set at once without waiting for it.
    HiDefend::spawn(awaited(deviceCache(container()).saveLocalDevicesOrder(devices)));
    setReordered(true, std::nullopt);
}

void DeviceDataNotifier::saveLocalDeviceGroupsOrder(const QList<DeviceGroup>& groups) {
    HiDefend::spawn(awaited(deviceCache(container()).saveLocalDeviceGroupsOrder(groups)));
    setReordered(std::nullopt, true);
}

void DeviceDataNotifier::setReordered(std::optional<bool> deviceReordered,
                                      std::optional<bool> groupReordered) {
    DeviceDataState next = state();
    if (deviceReordered) next.deviceReordered = *deviceReordered;
    if (groupReordered) next.groupReordered = *groupReordered;
    publish(std::move(next));
}

QCoro::Task<> DeviceDataNotifier::saveServerDeviceListOrder() {
    QPointer<DeviceDataNotifier> self(this);
    AppDatabase& db = deviceCache(container());
    // Snapshots the flags, so a reorder made during the upload stays flagged only if the save
    // fails.
    const bool devices = state().deviceReordered;
    const bool groups = state().groupReordered;
    const OverlayHandle overlay(container());
    user_action::LoadingGuard loading(*overlay, QStringLiteral("正在保存自定义排序..."));
    auto upload = [](Json order, bool isGroups) -> QCoro::Task<> {
        // An order with fewer than two entries is not sent. Each entry needs an id text and an
        // integer sort.
        if (order.size() < 2) co_return;
        QList<device_module::OrderEntry> entries;
        for (const Json& entry : order)
            entries << device_module::OrderEntry{json_kind::toQString(entry["id"].get<std::string>()),
                                                 entry["sort"].get<qint64>()};
        QCoro::Task<ApiResponse<BaseResponse>> sending = isGroups
                                                             ? device_module::saveDeviceGroupsOrder(entries)
                                                             : device_module::saveDevicesOrder(entries);
        auto answer = co_await std::move(sending);
        user_action::accepted(std::move(answer));
    };
    bool saved = false;
    try {
        // Groups are sent before phones. The first failure stops the rest and keeps both flags, so
        // a later save sends both again.
        if (groups) {
            Json order = co_await db.deviceGroupsOrderUpload();
            co_await upload(std::move(order), true);
        }
        if (devices) {
            Json order = co_await db.devicesOrderUpload();
            co_await upload(std::move(order), false);
        }
        saved = true;
        // Closed before the success toast; the close after the try covers the failure path.
        loading.close();
        overlay->showToast(QStringLiteral("自定义排序排序保存成功"), true);
    } catch (...) {
        overlay->showToast(user_action::failureText(std::current_exception()), false);
    }
    loading.close();
    // The flags are cleared only on success and only when the notifier still exists.
    if (saved && self) self->setReordered(false, false);
}

// ---- group control on the zijieyun line

QCoro::Task<> DeviceDataNotifier::updateBatchInfoZijie() {
    QPointer<DeviceDataNotifier> self(this);
    const OverlayHandle overlay(container());
    const user_action::LoadingGuard loading(*overlay, QStringLiteral("更新群控信息..."));
    // Reads the cached phones of the group-control line, asks the service for a token covering
    // their ids, and hands the five credential fields and a userId to the SDK. A missing or null
    // field throws, so any failure ends as one prefixed toast.
    try {
        DeviceListQuery onLine;
        onLine.supplierCode = supplierCodeOf(SupplierLine::zijieyun);
        const QList<Device> phones = co_await deviceCache(container()).getDeviceList(onLine);
        // A destroyed notifier reads an empty session instead of the container's.
        const UserDataState session = self ? container().get<UserDataNotifier>().state() : UserDataState();
        auto asking = device_module::deviceTokenZJNew(idsOf(phones));
        auto answer = co_await std::move(asking);
        const BaseResponse envelope = user_action::accepted(std::move(answer));
        const Json data = envelope.data.value_or(Json());
        QVariantMap info;
        for (const char* key : {"accountId", "accessKeyId", "accessKeySecret", "token", "productId"}) {
            if (!data.is_object() || !data.contains(key) || data[key].is_null())
                throw AppException(-1, QStringLiteral("更新群控信息失败"));
            info.insert(QString::fromLatin1(key), device_manager::variantOf(data[key]));
        }
        // An absent or null connectUserId passes none to nativeUserId.
        const Json connectUserId = data.value("connectUserId", Json());
        info.insert(QStringLiteral("userId"),
                    nativeUserId(session, connectUserId.is_null()
                                              ? std::nullopt
                                              : std::optional<QString>(json_kind::textOf(connectUserId))));
        co_await BaiduSdkManager::initialize().updateZijieBatchInfo(info);
    } catch (...) {
        overlay->showToast(failureText(std::current_exception(), QStringLiteral("更新群控信息失败: ")),
                           false);
    }
}

// ---- synchronisation

namespace {

// The phone list answer read straight into the cache's records; as DevicesListResponse, the entries of
// an answer that is not a success are not looked at.
struct PhoneListAnswer {
    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<QList<ListedPhone>> data;

    static PhoneListAnswer fromJson(const Json& json) { return record_io::read<PhoneListAnswer>(json); }

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("msg", r.msg);
        io.integer("code", r.code);
        // For a failed answer a present data key only marks an empty list, and its entries are
        // never parsed.
        if (!r.code.succeeded()) {
            if (json_kind::find(io.object(), "data")) r.data = QList<ListedPhone>();
            return;
        }
        io.list("data", r.data);
    }
};

FetchedList fetchedFrom(bool succeeded, std::optional<Json> records) {
    // Records of a failed fetch are dropped, so the cache gets none to store.
    FetchedList list;
    list.succeeded = succeeded;
    if (succeeded) list.records = std::move(records);
    return list;
}

template <class R>
bool answeredOk(const ApiResponse<R>& answer) {
    // An answer counts only when it completed, carries a body and its code is a success.
    return answer.isCompleted() && answer.data && answer.data->code.succeeded();
}

QueryParam numberParam(const char* key, const std::optional<qint64>& value) {
    // An absent value gives a key without a value. Example: isProxy 1 gives "isProxy" with "1".
    return {QString::fromLatin1(key), value ? std::optional<QString>(QString::number(*value)) : std::nullopt};
}

// The two requests of a synchronisation: the groups ({id} for one group), then the phones with the
// caller's filters (groupId first for one group; absent filters go as bare keys).
std::pair<AppDatabase::ListFetch, AppDatabase::ListFetch> listFetches(const AppDatabase::SyncRequest& request,
                                                                      const DeviceSyncOptions& options) {
    const std::optional<QString> partial = request.partialGroupId();
    // A success without a group list still counts as succeeded, but with no records.
    AppDatabase::ListFetch fetchGroups = [partial]() -> QCoro::Task<FetchedList> {
        QueryParams query;
        if (partial) query << QueryParam{QStringLiteral("id"), *partial};
        const auto answer = co_await device_module::getGroups(query);
        std::optional<Json> records;
        if (answeredOk(answer) && answer.data->data) {
            records = Json::array();
            for (const GroupData& group : *answer.data->data) records->push_back(group.toJson());
        }
        co_return fetchedFrom(answeredOk(answer), std::move(records));
    };
    // Options and the group id are captured by value, so the fetch can run after the caller has
    // returned.
    AppDatabase::ListFetch fetchPhones = [partial, options]() -> QCoro::Task<FetchedList> {
        QueryParams query;
        if (partial) query << QueryParam{QStringLiteral("groupId"), *partial};
        query << numberParam("isMacroNo", options.isMacroNo)
              << numberParam("isGuardPlan", options.isGuardPlan) << numberParam("isProxy", options.isProxy);
        auto answer = co_await device_module::getDevices<PhoneListAnswer>(query);
        FetchedList list;
        // A success without a list is no list of the account's phones: replacing the cached ones with
        // nothing would empty the page.
        list.succeeded = answeredOk(answer) && answer.data->data.has_value();
        if (list.succeeded) list.phones = std::move(answer.data->data);
        co_return list;
    };
    return {std::move(fetchGroups), std::move(fetchPhones)};
}

}  // namespace

QCoro::Task<> DeviceDataNotifier::syncDevicesData(SyncOptions options) {
    QPointer<DeviceDataNotifier> self(this);
    const OverlayHandle overlay(container());
    const user_action::LoadingGuard loading(*overlay, QStringLiteral("同步云机数据..."));
    try {
        // Snapshot of the selection before the sync, used to decide which phones to keep.
        const QList<Device> previous = state().selectedDevices;
        const AppDatabase::SyncRequest request{options.groupId, options.withDetail};
        auto fetches = listFetches(request, options);
        const DeviceSyncResult synced =
            co_await deviceCache(container())
                .syncDevicesData(request, std::move(fetches.first), std::move(fetches.second));
        // A failed fetch shows a notice, but the rest still runs on whatever the cache holds.
        if (!synced.fetched) overlay->showNotify(QStringLiteral("获取云机数据失败"), NoticeType::failure);
        if (!self) co_return;
        // Counts and switching codes are updated only when the result carries them.
        if (synced.expiry)
            setDevicesExpireOrAuthedNum(synced.expiry->deviceExpireNum, synced.expiry->deviceAuthedNum,
                                        synced.expiry->mapDeviceExpire);
        auto& tracker = container().get<DeviceSwitchingNotifier>();
        if (synced.switching)
            tracker.updateFromList(synced.switching->codes, synced.switching->replacingCodes,
                                   synced.switching->maintenanceIds);
        // The tracker is refreshed and awaited before the lines are counted again.
        auto refreshing = tracker.refresh();
        co_await std::move(refreshing);
        if (!self) co_return;

        co_await getSupplierCodes();
        if (!self) co_return;

        QSet<QString> previousIds;
        for (const Device& d : previous) previousIds.insert(d.id.value_or(QString()));
        // Asks the cache for its ordered records of the previous selection's ids. After the
        // dropped phones are removed, these records become the new selection.
        auto ordering = deviceCache(container()).getOrderedDevices(previousIds, DeviceListQuery());
        QList<Device> fresh = co_await std::move(ordering);
        if (!self) co_return;
        QHash<QString, const Device*> freshById;
        for (const Device& d : fresh) freshById.insert(d.id.value_or(QString()), &d);
        const SupplierLine line = state().supplierCode;
        QList<Device> dropped;
        QSet<QString> droppedIds;
        // A phone is kept only if it is still listed and neither frozen now nor before. On the
        // line that refuses authType 1 phones, or with authType 2, it also needs the same
        // authType; otherwise only the same isAuthorizedOperate. A phone missing from the records
        // is dropped.
        for (const Device& before : previous) {
            const QString id = before.id.value_or(QString());
            const Device* now = freshById.value(id);
            bool keep = false;
            // A phone frozen since the last synchronisation cannot play either.
            if (now && !isFrozen(before) && !isFrozen(*now)) {
                const bool sameOperate = now->isAuthorizedOperate == before.isAuthorizedOperate;
                if (line != SupplierLine::huaweiyun && before.authType != 2)
                    keep = sameOperate;
                else
                    keep = sameOperate && now->authType == before.authType;
            }
            if (!keep) {
                dropped << before;
                droppedIds.insert(id);
            }
        }
        fresh.removeIf([&](const Device& d) { return droppedIds.contains(d.id.value_or(QString())); });

        // The group-control line gets fresh batch info before the dropped phones are closed.
        if (line == SupplierLine::zijieyun) {
            co_await updateBatchInfoZijie();
            if (!self) co_return;
        }
        // Dropped phones are unselected, which closes their previews, and their tokens removed
        // before the fresh records replace the selection.
        co_await selectDevices(dropped, false);
        if (!self) co_return;
        container().get<DeviceManagerNotifier>().removeDevicesToken(idsOf(dropped));
        DeviceDataState next = state();
        next.selectedDevices = fresh;
        publish(std::move(next));
    } catch (...) {
        overlay->showToast(failureText(std::current_exception(), QStringLiteral("云机数据同步失败: ")),
                           false);
    }
}

void DeviceDataNotifier::setDevicesExpireOrAuthedNum(
    qint64 deviceExpireNum, qint64 deviceAuthedNum,
    const QList<std::pair<QString, QList<Device>>>& mapDeviceExpire) {
    DeviceDataState next = state();
    next.deviceExpireNum = deviceExpireNum;
    next.deviceAuthedNum = deviceAuthedNum;
    next.mapDeviceExpire.clear();
    for (const auto& [code, devices] : mapDeviceExpire) {
        // Codes that map to no known line are skipped.
        if (const auto line = supplierLineOf(code)) next.mapDeviceExpire.push_back({*line, devices});
    }
    publish(std::move(next));
}

QCoro::Task<> DeviceDataNotifier::clearExpiredDevices(QStringList deviceIds) {
    QPointer<DeviceDataNotifier> self(this);
    const QSet<QString> reported(deviceIds.cbegin(), deviceIds.cend());
    QList<Device> expired;
    for (const Device& d : state().selectedDevices) {
        // Only selected phones with a nonzero authType count; an absent authType counts as 0.
        if (d.authType.value_or(0) != 0 && reported.contains(d.id.value_or(QString()))) expired << d;
    }
    if (expired.isEmpty()) co_return;
    container().get<DeviceManagerNotifier>().clearExpiredDevices(expired);
    QSet<QString> gone;
    for (const Device& d : expired) gone.insert(d.id.value_or(QString()));
    // The remaining list is computed before the cache removal is awaited, and published after it.
    QList<Device> remaining = state().selectedDevices;
    remaining.removeIf([&](const Device& d) { return gone.contains(d.id.value_or(QString())); });
    co_await deviceCache(container()).removeDevices(gone);
    if (!self) co_return;
    DeviceDataState next = state();
    next.selectedDevices = remaining;
    publish(std::move(next));
}

QCoro::Task<> DeviceDataNotifier::reconnectRecoveredPhones() {
    QPointer<DeviceDataNotifier> self(this);
    QPointer<DeviceSwitchingNotifier> tracker(&container().get<DeviceSwitchingNotifier>());
    // Takes one batch at a time until none is left or either object is gone. A failing batch is
    // reported with its message and the loop goes on to the next.
    while (self && tracker) {
        const std::optional<SwitchingRecovery> batch = tracker->takeRecovery();
        if (!batch) co_return;
        try {
            QSet<QString> finished;
            // A batch without switched codes is a maintenance reconnect and reports no finished
            // codes.
            if (batch->switchedCodes.isEmpty()) {
                auto reconnecting = reconnectMaintainedDevices(batch->maintainedIds);
                co_await std::move(reconnecting);
            } else {
                auto reconnecting = reconnectSwitchedDevices(batch->switchedCodes, false);
                finished = co_await std::move(reconnecting);
            }
            if (tracker) tracker->recovered(*batch, finished);
        } catch (...) {
            if (tracker) tracker->recoveryFailed(*batch, describeException(std::current_exception()));
        }
    }
}

QCoro::Task<> DeviceDataNotifier::reconnectMaintainedDevices(QStringList ids) {
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    QList<Device> phones;
    // Only phones still selected are reconnected, quietly and with a forced token refresh.
    for (const Device& d : state().selectedDevices)
        if (d.id && wanted.contains(*d.id)) phones << d;
    if (phones.isEmpty()) co_return;
    TokenLoadOptions options;
    options.loading = false;
    options.reconnect = true;
    options.forceRefresh = 1;
    auto loading = container().get<DeviceManagerNotifier>().setTokensCache(phones, options);
    co_await std::move(loading);
}

QCoro::Task<QSet<QString>> DeviceDataNotifier::reconnectSwitchedDevices(QSet<QString> codes, bool waiting) {
    QPointer<DeviceDataNotifier> self(this);
    QSet<QString> affectedCodes;
    for (const Device& d : state().selectedDevices) {
        if (d.code && codes.contains(*d.code)) affectedCodes.insert(*d.code);
    }
    // When no selected phone carries any of the codes, all codes are returned as recovered.
    if (affectedCodes.isEmpty()) co_return codes;

    const SupplierLine line = state().supplierCode;
    const quint64 generation = loadGeneration_;
    const AppDatabase::SyncRequest request;
    auto fetches = listFetches(request, {});
    const DeviceSyncResult synced =
        co_await deviceCache(container())
            .syncDevicesData(request, std::move(fetches.first), std::move(fetches.second));
    const QSet<QString> listed = synced.switching ? synced.switching->codes : QSet<QString>();
    qDebug().noquote() << QStringLiteral("[SwitchingRecovery] synced codes=") +
                              QStringList(codes.cbegin(), codes.cend()).join(u',')
                       << QStringLiteral("waiting=") + (waiting ? u"true"_qs : u"false"_qs)
                       << QStringLiteral("ready=") + QStringList(listed.cbegin(), listed.cend()).join(u',');
    // Returns an empty set when the sync gave no switching info, the notifier is gone, or the line
    // or generation moved during the sync.
    if (!synced.switching || !self || line != state().supplierCode || generation != loadGeneration_)
        co_return {};

    auto listing = deviceCache(container()).getDeviceList(DeviceListQuery());
    const QList<Device> cached = co_await std::move(listing);
    if (!self) co_return {};
    QHash<QString, Device> replacements;
    for (const Device& d : cached) {
        // Replacements are cached phones carrying one of the codes that are not frozen. Unless
        // waiting, the service must also list the code as ready.
        if (!d.code || !codes.contains(*d.code) || isFrozen(d)) continue;
        if (!waiting && !listed.contains(*d.code)) continue;
        replacements.insert(*d.code, d);
    }

    DeviceManagerNotifier& previews = container().get<DeviceManagerNotifier>();
    const QSet<QString> controlled = previews.state().selectedDeviceIds;
    QList<Device> olds;
    QList<Device> news;
    QList<Device> controlReplacements;
    DeviceDataState next = state();
    // Swaps each affected phone for its replacement in place, so the order stays. Phones under
    // control are noted to be put back under control later.
    for (Device& d : next.selectedDevices) {
        if (!d.code || !affectedCodes.contains(*d.code) || !replacements.contains(*d.code)) continue;
        const Device fresh = replacements.value(*d.code);
        olds << d;
        news << fresh;
        if (controlled.contains(d.id.value_or(QString()))) controlReplacements << fresh;
        d = fresh;
    }
    // Published even when no phone was replaced.
    publish(std::move(next));

    // Old previews are closed and their tokens removed before the new phones' tokens are loaded.
    if (!olds.isEmpty()) {
        co_await previews.selectDevices(olds, false, /*close=*/true);
        if (!self) co_return {};
        previews.removeDevicesToken(idsOf(olds));
    }
    QStringList mapped;
    for (const Device& d : news)
        mapped << QStringList{d.code.value_or(QString()), d.id.value_or(QString()),
                              d.cloudId.value_or(QString())}
                      .join(u':');
    qDebug().noquote() << QStringLiteral("[SwitchingRecovery] mapped waiting=") +
                              (waiting ? u"true"_qs : u"false"_qs)
                       << QStringLiteral("old=") + idsOf(olds).join(u',')
                       << QStringLiteral("new=") + mapped.join(u',');
    // Unless waiting, the new phones' tokens are loaded with resumeSwitching and a forced refresh.
    if (!waiting && !news.isEmpty()) {
        TokenLoadOptions resume;
        resume.loading = false;
        resume.reconnect = true;
        resume.resumeSwitching = true;
        resume.forceRefresh = 1;
        co_await previews.setTokensCache(news, resume);
    }
    if (!self) co_return {};

    // Only replacements still in the preview after the waits go back under control.
    const QSet<QString> previewed = state().selectedDeviceIds();
    QList<Device> backInControl;
    for (const Device& d : controlReplacements) {
        if (previewed.contains(d.id.value_or(QString()))) backInControl << d;
    }
    if (!backInControl.isEmpty()) {
        co_await previews.selectDevices(backInControl, true);
        if (!self) co_return {};
    }
    const QStringList ordered = co_await previews.getOrderedDeviceIds(state().selectedDeviceIds());
    if (!self) co_return {};
    co_await BaiduSdkManager::initialize().setOrderedDevicesInfo(ordered);
    // Example: codes {A, B, C} where the selection has A and B and only A got a replacement:
    // returns {C, A}, and B is not returned.
    QSet<QString> recovered = codes - affectedCodes;
    for (const Device& d : olds) recovered.insert(d.code.value_or(QString()));
    co_return recovered;
}
