/*
 * Loads stream credentials for a list of phones and hands the usable ones to the host's preview
 * section. _loadTokens first runs _admit, which lets the switching tracker refresh and drops
 * phones under maintenance or being switched, then waits for the page's preview clear-out.
 * _planFetch picks the phones to ask the line's credential source for, and each answer is merged
 * into one entry per phone; a failed entry becomes a scheduled reconnect or stays failed, and
 * every other entry becomes a preview record. The entries are merged into the state by
 * _publishEntries, then _addPreviewTokensInBatches passes the records to the host. After each
 * await the owner, the load generation and the supply line are checked, so a load overtaken by a
 * newer one stops without touching the state.
 */
#include "provider/device_tokens.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/action_overlay.h"
#include "provider/cloud_phone_state.h"
#include "provider/host_records.h"
#include "provider/preview_recovery.h"
#include "provider/preview_scheduling.h"
#include "provider/stream_credentials/credential_source.h"
#include "provider/stream_credentials/entry_merge.h"
#include "provider/user_action.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

using cloud_phone_state::code;

namespace {

const QString kLoadingText =
    QStringLiteral("首次加载的设备将初始化拉流参数，请耐心等待，建议分组选择200台以内...");
const QString kAliFetchFailed = QStringLiteral("拉取云机连接信息失败");

// Records per host call for the visibleFirst hand-over: 1,200 records go as 512, 512 and 176.
constexpr int kVisibleFirstSliceSize = 512;
// Slice size for the pacedSlices hand-over, used only above 20 records; 45 records go as 20, 20
// and 5, with the configured gap after every slice, the last included.
constexpr int kPacedSliceSize = 20;

// The envelope of a credential answer when it is a success; the failure to show otherwise. A
// transport failure carries neither code nor message.
const BaseResponse& successOrThrow(const ApiResponse<BaseResponse>& answer) {
    // A transport failure or an empty body throws a bare AppException; a body that reports failure
    // throws what user_action::failureOf builds from it. The returned reference points into
    // `answer` and must not outlive it.
    if (!answer.isCompleted() || !answer.data) throw AppException();
    if (!answer.data->isSuccess()) throw user_action::failureOf(*answer.data);
    return *answer.data;
}

// Sorting gives the host the same order for the same set, whatever the hash order.
QStringList sortedList(const QSet<QString>& ids) {
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    return list;
}

}  // namespace

QCoro::Task<> DeviceTokens::setTokensCache(QList<Device> devices, TokenLoadOptions options) {
    return _loadTokens(std::move(devices), options);
}

QCoro::Task<QList<Device>> DeviceTokens::_admit(QList<Device> devices, TokenLoadOptions options) {
    // The owner may be destroyed while this coroutine is suspended; the guard is checked after
    // each await.
    QPointer<DeviceManagerNotifier> self(&owner_);
    // Taken before the first await; a reset or a newer load moves the generation, and a mismatch
    // after the refresh admits no phones.
    const quint64 generation = _loadGeneration();
    SwitchingTracker& tracker = _switching();
    {
        QStringList ids;
        for (const Device& device : devices)
            if (device.id) ids << *device.id;
        // A true result makes the tracker refresh before any phone is judged, so maintenance and
        // switching reflect the service's latest answer.
        if (tracker.trackPreviewDevices(ids)) {
            auto refreshing = tracker.refresh();
            co_await std::move(refreshing);
            if (!self || generation != _loadGeneration()) co_return {};
        }
    }

    QList<Device> candidates;
    for (const Device& device : devices) {
        // Phones without an id are dropped. Maintenance is checked after the refresh, so a phone
        // just reported under maintenance is left out.
        if (!device.id || _isUnderMaintenance(*device.id)) continue;
        // Phones without a code cannot match a switching code and always pass this check.
        if (!options.resumeSwitching && device.code && _isSwitching(*device.code)) continue;
        candidates << device;
    }
    // An empty result skips the clear-out wait and the second tracking call.
    if (candidates.isEmpty()) co_return {};

    // Only the owner is checked after this wait, not the generation.
    co_await _waitForPreviewClear();
    if (!self) co_return {};
    QStringList ids;
    for (const Device& device : candidates) ids << *device.id;
    // Narrows tracking to the admitted phones; the refresh request is ignored here.
    tracker.trackPreviewDevices(ids);
    co_return candidates;
}

DeviceTokens::FetchPlan DeviceTokens::_planFetch(const QList<Device>& candidates,
                                                 const TokenLoadOptions& options,
                                                 const QHash<QString, StreamEntry>& entries) const {
    FetchPlan plan;
    for (const Device& device : candidates) {
        const QString& id = *device.id;
        // A reconnect load or a pending reloadLater puts the phone in refetch, and every refetch
        // phone is also fetched.
        if (options.reconnect || _tokenReloadIds.contains(id)) plan.refetch.insert(id);
        const auto found = entries.constFind(id);
        const QVariant texture = found == entries.constEnd() ? QVariant() : found->textureId;
        // A phone is fetched when it has no entry, no valid texture or a negative one. An entry
        // with texture -1 is fetched but not refetched, so its preview is not removed first.
        if (plan.refetch.contains(id) || found == entries.constEnd() || !texture.isValid() ||
            texture.toLongLong() < 0)
            plan.fetch << id;
    }
    return plan;
}

void DeviceTokens::_publishEntries(const QList<Device>& candidates, QHash<QString, StreamEntry> entries) {
    for (const Device& device : candidates) {
        auto entry = entries.find(*device.id);
        if (entry == entries.end()) continue;
        entry->deviceCode = device.code;
        entry->podId = device.cloudId;
    }
    // Merged into the map as it is now, so entries another load or the host's reports changed
    // meanwhile for other phones survive.
    _update([&](DeviceManagerState& s) {
        for (const Device& device : candidates) {
            const QString& id = *device.id;
            // A candidate with no entry in the load's map also loses any entry in the state, so no
            // stale entry outlives the load.
            if (entries.contains(id)) {
                s.tokensCacheMap.insert(id, entries.value(id));
            } else {
                s.tokensCacheMap.remove(id);
            }
        }
    });
}

QCoro::Task<> DeviceTokens::_loadTokens(QList<Device> devices, TokenLoadOptions options) {
    QPointer<DeviceManagerNotifier> self(&owner_);
    const OverlayHandle overlay(container());
    auto admitting = _admit(std::move(devices), options);
    // An empty admission ends the load before the loading overlay is shown.
    const QList<Device> candidates = co_await std::move(admitting);
    if (!self || candidates.isEmpty()) co_return;
    const quint64 generation = _loadGeneration();
    SwitchingTracker& tracker = _switching();

    const SupplierLine line = _activeLine();
    const stream_credentials::CredentialSource& source = stream_credentials::sourceFor(line);
    // Goes false once the owner is gone, a newer load starts or the supply line changes.
    const auto isCurrent = [&] { return self && _isCurrentLoad(generation, line); };

    if (options.loading) overlay->showLoading(kLoadingText);
    QList<Device> reconnectList;
    // Asked for, and taken out of the host's preview first: a failure leaves these failed.
    QStringList fetch;
    QSet<QString> refetch;
    try {
        // Read once per load and applied to every record.
        const host_records::PreviewSettings preview = host_records::PreviewSettings::read();
        // A copy: changes stay local until _publishEntries, so a stopped load leaves the state
        // untouched.
        QHash<QString, StreamEntry> entries = state().tokensCacheMap;
        FetchPlan plan = _planFetch(candidates, options, entries);
        fetch = std::move(plan.fetch);
        refetch = std::move(plan.refetch);

        QHash<QString, StreamEntry> answers;
        if (!fetch.isEmpty()) {
            auto& bridge = BaiduSdkManager::initialize();
            if (!refetch.isEmpty()) {
                recovery().liftForReconnect(sortedList(refetch));
                // Lines that preview by cloud id remove refetched phones one at a time in the loop
                // below; all other lines remove them here in one call, in candidate order.
                if (!source.previewsByCloudId) {
                    QStringList ordered;
                    for (const Device& device : candidates)
                        if (refetch.contains(*device.id)) ordered << *device.id;
                    co_await bridge.removeFromPreviewSection(ordered, true);
                    if (!isCurrent()) co_return;
                }
            }
            if (source.request) {
                const auto answer = co_await source.request(fetch, options.forceRefresh);
                // Sources without endsWhenStale go on parsing and rechecking once stale, and stop
                // at the check after the fetch.
                if (!self || (source.endsWhenStale && !isCurrent())) co_return;
                // This path ends without marking phones failed, so their previous entries stay;
                // other failures throw from successOrThrow and reach the catch, which marks them.
                if (source.noticeOnFailure && !answer.succeeded()) {
                    if (isCurrent()) {
                        overlay->showNotify(kAliFetchFailed, NoticeType::error);
                        overlay->closeLoading();
                    }
                    co_return;
                }
                const Json data = stream_credentials::dataOf(successOrThrow(answer));
                // The refresh may put phones under maintenance, which the loop below then skips.
                if (source.mayAskForRecheck && stream_credentials::asksForRecheck(data)) {
                    auto refreshing = tracker.refresh();
                    co_await std::move(refreshing);
                    if (!self || (source.endsWhenStale && !isCurrent())) co_return;
                }
                answers = source.answers(data);
            }
        }
        // Also reached when nothing was fetched; the entries are then rebuilt from the previous
        // ones alone.
        if (!isCurrent()) co_return;

        QVariantList records;
        for (const Device& device : candidates) {
            const QString& id = *device.id;
            const QString cloudId = device.cloudId.value_or(QString());
            // A skipped phone keeps the entry copied from the state, because _publishEntries still
            // sees it in the map.
            if (_isUnderMaintenance(id)) continue;
            if (refetch.contains(id)) {
                if (source.previewsByCloudId) {
                    const QStringList removed{cloudId};
                    co_await BaiduSdkManager::initialize().removeFromPreviewSection(removed, true);
                    if (!isCurrent()) co_return;
                }
                // Dropping the old entry makes mergeEntry build from the fresh answer only.
                entries.remove(id);
            }
            const std::optional<StreamEntry> previous =
                entries.contains(id) ? std::optional(entries.value(id)) : std::nullopt;
            const auto answer = answers.constFind(stream_credentials::answerKey(line, device));
            StreamEntry entry = stream_credentials::mergeEntry(
                line, device, answer == answers.constEnd() ? std::nullopt : std::optional(*answer), previous);
            if (entry.state == code(CloudPhoneState::failed)) {
                // With a limit of 2, attempts 0, 1 and 2 retry and a third failure stays failed. A
                // retried phone is stored as starting and gets no record now.
                if (source.automaticReconnects && fetch.contains(id) &&
                    recovery().reconnectAttempts(id) <= *source.automaticReconnects) {
                    entry.state = code(CloudPhoneState::starting);
                    reconnectList << device;
                }
            } else {
                // Only entries that did not fail become records for the host.
                records << host_records::previewRecord(entry, device, preview);
            }
            entries.insert(id, entry);
        }

        // Before publishing only the owner is checked; the generation check follows.
        if (source.selectionHandOver == stream_credentials::SelectionHandOver::beforePublish) {
            const QStringList ordered =
                co_await getOrderedDeviceIds(state().selectedDeviceIds, source.previewsByCloudId);
            if (!self) co_return;
            co_await BaiduSdkManager::initialize().setGroupCtrlInfo(ordered, true);
            if (!self) co_return;
        }

        if (!isCurrent()) co_return;
        _publishEntries(candidates, std::move(entries));

        // Entries are in the state before the host gets the records.
        co_await _addPreviewTokensInBatches(records, line, generation);
        if (!isCurrent()) co_return;

        if (source.selectionHandOver == stream_credentials::SelectionHandOver::afterPreviews) {
            const QStringList ordered = co_await getOrderedDeviceIds(state().selectedDeviceIds);
            if (!isCurrent()) co_return;
            co_await BaiduSdkManager::initialize().setGroupCtrlInfo(ordered, true);
            if (!isCurrent()) co_return;
        }

        // Only phones handed to the host leave the reload set; failed ones are fetched anew next
        // time.
        for (const QVariant& record : std::as_const(records))
            _tokenReloadIds.remove(record.toMap().value(QStringLiteral("id")).toString());
        for (const Device& device : std::as_const(reconnectList))
            recovery()._schedulePreviewReconnect(*device.id, timings<PreviewTimings>().loadReconnectMs);
        auto syncing = scheduling().syncVisiblePreviewDevices(state().visiblePreviewDeviceIds, true);
        co_await std::move(syncing);
    } catch (...) {
        // A stale load swallows the error; a current one toasts it and marks the planned phones
        // failed. fetch and refetch live outside the try so the catch sees them.
        if (isCurrent()) {
            overlay->showToast(stream_credentials::failureText(std::current_exception()), false);
            _markFetchFailed(fetch, refetch);
        }
    }
    // A stale load leaves the loading overlay to the load that overtook it.
    if (options.loading && isCurrent()) overlay->closeLoading();
}

// The phones a failed load asked for show as failed, so a click asks again, instead of spinning with
// no entry or keeping an entry whose preview the load already took out of the host.
void DeviceTokens::_markFetchFailed(const QStringList& fetched, const QSet<QString>& removed) {
    if (fetched.isEmpty()) return;
    _update([&](DeviceManagerState& s) {
        for (const QString& id : fetched) {
            // A phone whose preview was already removed, or that had no entry, becomes failed; a
            // phone that kept a usable entry and was not removed keeps it.
            if (removed.contains(id) || !s.tokensCacheMap.contains(id))
                s.tokensCacheMap.insert(id, StreamEntry{.state = code(CloudPhoneState::failed)});
        }
    });
}

QCoro::Task<> DeviceTokens::_addPreviewTokensInBatches(QVariantList records, SupplierLine line,
                                                       quint64 generation) {
    // An empty batch returns before the bridge is touched.
    if (records.isEmpty()) co_return;
    QPointer<DeviceManagerNotifier> self(&owner_);
    const auto isCurrent = [&] { return self && _isCurrentLoad(generation, line); };
    auto& bridge = BaiduSdkManager::initialize();

    const stream_credentials::PreviewHandOver handOver = stream_credentials::sourceFor(line).previewHandOver;
    if (handOver == stream_credentials::PreviewHandOver::visibleFirst) {
        const QSet<QString> visible = scheduling().zebVisibleIds();
        // Visible phones go first, and each group keeps its order: 600 records with 100 visible
        // send those 100 first, in slices of 512 and 88.
        co_await bridge.setPreviewStartupPriority(sortedList(visible));
        QVariantList ordered;
        QVariantList rest;
        for (const QVariant& record : std::as_const(records)) {
            (visible.contains(record.toMap().value(QStringLiteral("id")).toString()) ? ordered : rest)
                << record;
        }
        ordered += rest;
        for (qsizetype start = 0; start < ordered.size(); start += kVisibleFirstSliceSize) {
            if (!isCurrent()) co_return;
            co_await bridge.addToPreviewSection(ordered.mid(start, kVisibleFirstSliceSize));
        }
        co_return;
    }
    // Twenty records or fewer go in the single call below, with no pause.
    if (handOver == stream_credentials::PreviewHandOver::pacedSlices && records.size() > kPacedSliceSize) {
        for (qsizetype start = 0; start < records.size(); start += kPacedSliceSize) {
            if (!isCurrent()) co_return;
            co_await bridge.addToPreviewSection(records.mid(start, kPacedSliceSize));
            co_await QCoro::sleepFor(
                std::chrono::milliseconds(timings<StreamCredentialTimings>().baiduyunSliceGapMs));
        }
        co_return;
    }
    // No currentness check before this call; the caller checked just before.
    co_await bridge.addToPreviewSection(records);
}
