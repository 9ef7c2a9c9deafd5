// The stream-credential work of DeviceManagerNotifier: the load per provider line, the hand-over to
// the host's preview section, the aliyun close and refresh and the zebyun token-expiry queue.

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/action_overlay.h"
#include "provider/cloud_phone_state.h"
#include "provider/device_manager_notifier.h"
#include "provider/stream_credentials/credential_source.h"
#include "provider/stream_credentials/entry_merge.h"
#include "provider/user_action.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

using cloud_phone_state::code;

namespace {

const QString kPodId = QStringLiteral("podId");
const QString kConnectToken = QStringLiteral("connectToken");

const QString kLoadingText =
    QStringLiteral("首次加载的设备将初始化拉流参数，请耐心等待，建议分组选择200台以内...");
const QString kAliRefreshLoadingText = QStringLiteral("强制重新加载的设备将初始化拉流参数，请耐心等待...");
const QString kAliFetchFailed = QStringLiteral("拉取云机连接信息失败");
const QString kAliCloseFailed = QStringLiteral("删除云机连接信息失败");

constexpr int kVisibleFirstSliceSize = 512;
constexpr int kPacedSliceSize = 20;

QVariant textOrNull(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

// Preview settings as they stand when a load starts.
struct PreviewSettings {
    qint64 videoLevel = 0;
    qint64 previewVideoQuality = 0;
    bool isLandscape = false;

    static PreviewSettings read() {
        return {settings::get(settings::videoLevel), settings::get(settings::previewVideoQuality),
                settings::get(settings::landscapeMode)};
    }
};

// The entry with the eight keys every record for the host carries.
QVariantMap withPhoneKeys(const StreamEntry& stored, const Device& device, const PreviewSettings& preview) {
    QVariantMap entry = stored.toMap();
    entry.insert(QStringLiteral("id"), device.id.value_or(QString()));
    entry.insert(QStringLiteral("name"), textOrNull(device.name));
    entry.insert(QStringLiteral("padCode"), textOrNull(device.cloudId));
    entry.insert(QStringLiteral("videoLevel"), preview.videoLevel);
    entry.insert(QStringLiteral("previewVideoQuality"), preview.previewVideoQuality);
    entry.insert(QStringLiteral("isLandscape"), preview.isLandscape);
    entry.insert(QStringLiteral("supplierCode"), textOrNull(device.supplierCode));
    entry.insert(QStringLiteral("deviceCode"), textOrNull(device.code));
    return entry;
}

// The record AddToPreviewSection gets for a phone.
QVariantMap previewRecord(const StreamEntry& entry, const Device& device, const PreviewSettings& preview) {
    QVariantMap record = withPhoneKeys(entry, device, preview);
    record.insert(QStringLiteral("subSupplierCode"), device.aliasSupplierCode.value_or(QString()));
    record.insert(QStringLiteral("controllable"), isOperable(device));
    return record;
}

// The envelope of a credential answer when it is a success; the failure to show otherwise. A
// transport failure carries neither code nor message.
const BaseResponse& successOrThrow(const ApiResponse<BaseResponse>& answer) {
    if (!answer.isCompleted() || !answer.data) throw AppException();
    if (!answer.data->isSuccess()) throw user_action::failureOf(*answer.data);
    return *answer.data;
}

Json dataOf(const BaseResponse& envelope) {
    return envelope.data.value_or(Json());
}

QString failureToastText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& e) {
        return e.shownText();
    } catch (...) {
        return QStringLiteral("获取拉流参数失败: ") + describeException(failure);
    }
}

QStringList sortedList(const QSet<QString>& ids) {
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    return list;
}

}  // namespace

bool DeviceManagerNotifier::_isCurrentLoad(quint64 generation, SupplierLine line) const {
    return _tokenLoadGeneration == generation && _activeLine() == line;
}

QCoro::Task<> DeviceManagerNotifier::setTokensCache(QList<Device> devices, TokenLoadOptions options) {
    return _loadTokens(std::move(devices), options);
}

QCoro::Task<> DeviceManagerNotifier::_loadTokens(QList<Device> devices, TokenLoadOptions options) {
    QPointer<DeviceManagerNotifier> self(this);
    const OverlayHandle overlay(container());
    quint64 generation = _tokenLoadGeneration;
    SwitchingTracker& tracker = switching_;
    {
        QStringList ids;
        for (const Device& device : devices)
            if (device.id) ids << *device.id;
        if (tracker.trackPreviewDevices(ids)) {
            auto refreshing = tracker.refresh();
            co_await std::move(refreshing);
            if (!self || generation != _tokenLoadGeneration) co_return;
        }
    }

    QList<Device> candidates;
    for (const Device& device : devices) {
        if (!device.id || _isUnderMaintenance(*device.id)) continue;
        if (!options.resumeSwitching && device.code && _isSwitching(*device.code)) continue;
        candidates << device;
    }
    if (candidates.isEmpty()) co_return;

    co_await page_.waitForPreviewClear();
    if (!self) co_return;
    generation = _tokenLoadGeneration;
    {
        QStringList ids;
        for (const Device& device : candidates) ids << *device.id;
        tracker.trackPreviewDevices(ids);
    }

    const SupplierLine line = _activeLine();
    const stream_credentials::CredentialSource& source = stream_credentials::sourceFor(line);
    const auto isCurrent = [&] { return self && _isCurrentLoad(generation, line); };

    if (options.loading) overlay->showLoading(kLoadingText);
    QList<Device> reconnectList;
    // Asked for, and taken out of the host's preview first: a failure leaves these failed.
    QStringList fetch;
    QSet<QString> refetch;
    try {
        const PreviewSettings preview = PreviewSettings::read();
        QHash<QString, StreamEntry> entries = state().tokensCacheMap;
        for (const Device& device : candidates) {
            const QString& id = *device.id;
            if (options.reconnect || _tokenReloadIds.contains(id)) refetch.insert(id);
            const auto found = entries.constFind(id);
            const QVariant texture = found == entries.constEnd() ? QVariant() : found->textureId;
            if (refetch.contains(id) || found == entries.constEnd() || !texture.isValid() ||
                texture.toLongLong() < 0)
                fetch << id;
        }

        QHash<QString, StreamEntry> answers;
        if (!fetch.isEmpty()) {
            auto& bridge = BaiduSdkManager::initialize();
            if (!refetch.isEmpty()) {
                if (!_reconnectFlushRunning) {
                    for (const QString& id : sortedList(refetch)) {
                        _previewReconnectAttempts.remove(id);
                        if (_kickedDevices.remove(id) > 0) {
                            TlrLogs::log(
                                QStringLiteral("[抢占踢流] device=") + id + QStringLiteral(" 已解除禁止重连"),
                                LogLevel::info, QStringLiteral("preview"));
                        }
                    }
                }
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
                if (!self || (source.endsWhenStale && !isCurrent())) co_return;
                if (source.noticeOnFailure && !answer.succeeded()) {
                    if (isCurrent()) {
                        overlay->showNotify(kAliFetchFailed, NoticeType::error);
                        overlay->closeLoading();
                    }
                    co_return;
                }
                const Json data = dataOf(successOrThrow(answer));
                if (source.mayAskForRecheck && stream_credentials::asksForRecheck(data)) {
                    auto refreshing = tracker.refresh();
                    co_await std::move(refreshing);
                    if (!self || (source.endsWhenStale && !isCurrent())) co_return;
                }
                answers = source.answers(data);
            }
        }
        if (!isCurrent()) co_return;

        QVariantList records;
        for (const Device& device : candidates) {
            const QString& id = *device.id;
            const QString cloudId = device.cloudId.value_or(QString());
            if (_isUnderMaintenance(id)) continue;
            if (refetch.contains(id)) {
                if (source.previewsByCloudId) {
                    const QStringList removed{cloudId};
                    co_await BaiduSdkManager::initialize().removeFromPreviewSection(removed, true);
                    if (!isCurrent()) co_return;
                }
                entries.remove(id);
            }
            const std::optional<StreamEntry> previous =
                entries.contains(id) ? std::optional(entries.value(id)) : std::nullopt;
            const auto answer = answers.constFind(stream_credentials::answerKey(line, device));
            StreamEntry entry = stream_credentials::mergeEntry(
                line, device, answer == answers.constEnd() ? std::nullopt : std::optional(*answer), previous);
            if (entry.state == code(CloudPhoneState::failed)) {
                if (source.automaticReconnects && fetch.contains(id) &&
                    _previewReconnectAttempts.value(id, 0) <= *source.automaticReconnects) {
                    entry.state = code(CloudPhoneState::starting);
                    reconnectList << device;
                }
            } else {
                records << previewRecord(entry, device, preview);
            }
            entries.insert(id, entry);
        }

        if (source.selectionHandOver == stream_credentials::SelectionHandOver::beforePublish) {
            const QStringList ordered =
                co_await getOrderedDeviceIds(state().selectedDeviceIds, source.previewsByCloudId);
            if (!self) co_return;
            co_await BaiduSdkManager::initialize().setGroupCtrlInfo(ordered, true);
            if (!self) co_return;
        }

        for (const Device& device : candidates) {
            auto entry = entries.find(*device.id);
            if (entry == entries.end()) continue;
            entry->deviceCode = device.code;
            entry->podId = device.cloudId;
        }

        if (!isCurrent()) co_return;
        // Merged into the map as it is now, so entries another load or the host's reports changed
        // meanwhile for other phones survive.
        _update([&](DeviceManagerState& s) {
            for (const Device& device : candidates) {
                const QString& id = *device.id;
                if (entries.contains(id)) {
                    s.tokensCacheMap.insert(id, entries.value(id));
                } else {
                    s.tokensCacheMap.remove(id);
                }
            }
        });

        co_await _addPreviewTokensInBatches(records, line, generation);
        if (!isCurrent()) co_return;

        if (source.selectionHandOver == stream_credentials::SelectionHandOver::afterPreviews) {
            const QStringList ordered = co_await getOrderedDeviceIds(state().selectedDeviceIds);
            if (!isCurrent()) co_return;
            co_await BaiduSdkManager::initialize().setGroupCtrlInfo(ordered, true);
            if (!isCurrent()) co_return;
        }

        for (const QVariant& record : std::as_const(records))
            _tokenReloadIds.remove(record.toMap().value(QStringLiteral("id")).toString());
        for (const Device& device : std::as_const(reconnectList))
            _schedulePreviewReconnect(*device.id, timings<PreviewTimings>().loadReconnectMs);
        auto syncing = syncVisiblePreviewDevices(state().visiblePreviewDeviceIds, true);
        co_await std::move(syncing);
    } catch (...) {
        if (isCurrent()) {
            overlay->showToast(failureToastText(std::current_exception()), false);
            _markFetchFailed(fetch, refetch);
        }
    }
    if (options.loading && isCurrent()) overlay->closeLoading();
}

// The phones a failed load asked for show as failed, so a click asks again, instead of spinning with
// no entry or keeping an entry whose preview the load already took out of the host.
void DeviceManagerNotifier::_markFetchFailed(const QStringList& fetched, const QSet<QString>& removed) {
    if (fetched.isEmpty()) return;
    _update([&](DeviceManagerState& s) {
        for (const QString& id : fetched) {
            if (removed.contains(id) || !s.tokensCacheMap.contains(id))
                s.tokensCacheMap.insert(id, StreamEntry{.state = code(CloudPhoneState::failed)});
        }
    });
}

QCoro::Task<> DeviceManagerNotifier::_addPreviewTokensInBatches(QVariantList records, SupplierLine line,
                                                                quint64 generation) {
    if (records.isEmpty()) co_return;
    QPointer<DeviceManagerNotifier> self(this);
    const auto isCurrent = [&] { return self && _isCurrentLoad(generation, line); };
    auto& bridge = BaiduSdkManager::initialize();

    const stream_credentials::PreviewHandOver handOver = stream_credentials::sourceFor(line).previewHandOver;
    if (handOver == stream_credentials::PreviewHandOver::visibleFirst) {
        const QSet<QString> visible = _zebVisibleIds;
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
    if (handOver == stream_credentials::PreviewHandOver::pacedSlices && records.size() > kPacedSliceSize) {
        for (qsizetype start = 0; start < records.size(); start += kPacedSliceSize) {
            if (!isCurrent()) co_return;
            co_await bridge.addToPreviewSection(records.mid(start, kPacedSliceSize));
            co_await QCoro::sleepFor(
                std::chrono::milliseconds(timings<StreamCredentialTimings>().baiduyunSliceGapMs));
        }
        co_return;
    }
    co_await bridge.addToPreviewSection(records);
}

// ---- aliyun

QCoro::Task<> DeviceManagerNotifier::setAliCloseTokensCache(QList<Device> devices) {
    const OverlayHandle overlay(container());
    QStringList ids;
    for (const Device& device : devices) ids << device.id.value_or(QString());
    const auto answer = co_await device_module::deviceCloseAliConnect(ids);
    if (!answer.succeeded()) {
        overlay->showNotify(kAliCloseFailed, NoticeType::error);
        overlay->closeLoading();
    }
}

QCoro::Task<> DeviceManagerNotifier::setAliRefreshTokensCache(QList<Device> devices) {
    QPointer<DeviceManagerNotifier> self(this);
    const OverlayHandle overlay(container());
    const SupplierLine line = _activeLine();
    const quint64 generation = _tokenLoadGeneration;
    // An answer that arrives after a line switch or a reset belongs to a preview that is gone: it shows
    // nothing, publishes nothing and leaves the overlay to the switch, as a stale load does.
    const auto isCurrent = [&] { return self && _isCurrentLoad(generation, line); };
    overlay->showLoading(kAliRefreshLoadingText);
    try {
        const PreviewSettings preview = PreviewSettings::read();
        QHash<QString, StreamEntry> entries = state().tokensCacheMap;
        QHash<QString, StreamEntry> answers;
        if (!devices.isEmpty() && line == SupplierLine::aliyun) {
            QStringList ids;
            for (const Device& device : devices) ids << device.id.value_or(QString());
            const auto answer = co_await device_module::deviceRefreshAliConnect(ids);
            if (!isCurrent()) co_return;
            if (!answer.succeeded()) {
                overlay->showNotify(kAliFetchFailed, NoticeType::error);
                overlay->closeLoading();
                co_return;
            }
            answers = stream_credentials::aliyunAnswers(dataOf(*answer.data));
        }
        QVariantList records;
        QSet<QString> touched;
        for (const Device& device : devices) {
            const QString id = device.id.value_or(QString());
            const QString cloudId = device.cloudId.value_or(QString());
            const bool onZijieyun = device.supplierCode == supplierCodeOf(SupplierLine::zijieyun);
            const QStringList removed{onZijieyun ? cloudId : id};
            co_await BaiduSdkManager::initialize().removeFromPreviewSection(removed, true);
            if (!isCurrent()) co_return;
            entries.remove(id);
            touched.insert(id);
            if (device.supplierCode == supplierCodeOf(SupplierLine::aliyun)) {
                const StreamEntry answer = answers.value(cloudId);
                if (answer.holdsAliyunCredentials()) {
                    entries.insert(id, StreamEntry{.state = code(CloudPhoneState::paused),
                                                   .instanceId = answer.instanceId,
                                                   .ticket = answer.ticket,
                                                   .reconnect = 1,
                                                   .controllable = isOperable(device)});
                } else {
                    entries.insert(id, StreamEntry{.state = code(CloudPhoneState::failed)});
                }
            }
            const StreamEntry entry = entries.value(id);
            if (entry.state != code(CloudPhoneState::failed))
                records << withPhoneKeys(entry, device, preview);
        }
        spawn(this, BaiduSdkManager::initialize().addToPreviewSection(records));
        _update([&](DeviceManagerState& s) {
            for (const QString& id : std::as_const(touched)) {
                if (entries.contains(id)) {
                    s.tokensCacheMap.insert(id, entries.value(id));
                } else {
                    s.tokensCacheMap.remove(id);
                }
            }
        });
    } catch (...) {
        overlay->showToast(failureToastText(std::current_exception()), false);
    }
    overlay->closeLoading();
}

// ---- zebyun token expiry

bool DeviceManagerNotifier::_isCurrentZebTokenExpiry(const QVariantMap& event) const {
    if (_activeLine() != SupplierLine::zebyun) return false;
    if (event.value(QStringLiteral("supplierCode")).toString() != QLatin1String("zebyun")) return false;
    const QString deviceId = event.value(QStringLiteral("deviceId")).toString();
    const auto entry = state().tokensCacheMap.constFind(deviceId);
    if (entry == state().tokensCacheMap.constEnd()) return false;
    const QVariant token = event.value(kConnectToken);
    if (token.typeId() != QMetaType::QString || token.toString().isEmpty()) return false;
    return token.toString() == entry->connectToken.value_or(QString()) &&
           event.value(kPodId).toString() == entry->podId.value_or(QString());
}

void DeviceManagerNotifier::onZebPreviewTokenExpired(const QVariantMap& event) {
    if (!_isCurrentZebTokenExpiry(event)) return;
    const QString deviceId = event.value(QStringLiteral("deviceId")).toString();
    const QString token = event.value(kConnectToken).toString();
    if (_zebLastExpiredTokens.contains(deviceId) && _zebLastExpiredTokens.value(deviceId) == token) return;
    _zebLastExpiredTokens.insert(deviceId, token);
    _zebExpiredTokens.insert(deviceId, event);
    _scheduleZebExpiredTokenRefresh();
}

void DeviceManagerNotifier::_scheduleZebExpiredTokenRefresh() {
    if (_zebExpiryRefreshRunning) return;
    if (!_zebExpiredTokens.isEmpty() && !_zebExpiryTimer.isActive())
        _zebExpiryTimer.start(timings<StreamCredentialTimings>().zebExpiryDebounceMs);
}

QCoro::Task<> DeviceManagerNotifier::_refreshZebExpiredTokens() {
    if (_zebExpiryRefreshRunning) co_return;
    QPointer<DeviceManagerNotifier> self(this);
    _zebExpiryRefreshRunning = true;
    const QHash<QString, QVariantMap> queued = std::exchange(_zebExpiredTokens, {});
    QList<Device> phones;
    for (const Device& device : _previewSelection()) {
        const QString id = device.id.value_or(QString());
        if (queued.contains(id) && _isCurrentZebTokenExpiry(queued.value(id))) phones << device;
    }
    TokenLoadOptions options;
    options.loading = false;
    options.reconnect = true;
    options.forceRefresh = 1;
    std::exception_ptr failure;
    try {
        if (!phones.isEmpty()) co_await setTokensCache(phones, options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        _zebExpiryRefreshRunning = false;
        _scheduleZebExpiredTokenRefresh();
    }
    if (failure) std::rethrow_exception(failure);
}
