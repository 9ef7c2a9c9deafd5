/*
 * Two aliyun connection calls for a list of phones. Closing sends the phones' ids to the host and
 * only reports a failure. Refreshing asks for new tickets, takes each phone out of the preview
 * section, rebuilds its stream entry from the answer, adds back the records of those not failed
 * and writes the entries it touched into the shared tokens cache. A line switch or a reset during
 * any await makes it stop without showing or publishing anything.
 */
#include "provider/aliyun_connections.h"

#include "commons/async/hi_defend.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/action_overlay.h"
#include "provider/cloud_phone_state.h"
#include "provider/host_records.h"
#include "provider/stream_credentials/credential_source.h"

#include <QPointer>

using cloud_phone_state::code;

namespace {

const QString kAliRefreshLoadingText = QStringLiteral("强制重新加载的设备将初始化拉流参数，请耐心等待...");
const QString kAliFetchFailed = QStringLiteral("拉取云机连接信息失败");
const QString kAliCloseFailed = QStringLiteral("删除云机连接信息失败");

}  // namespace

QCoro::Task<> AliyunConnections::setAliCloseTokensCache(QList<Device> devices) {
    // Taken before the await, so a failure notice still has an overlay to go to if the holder is
    // gone by then.
    const OverlayHandle overlay(container());
    QStringList ids;
    // A phone without an id is sent as an empty string, which keeps the list as long as devices.
    for (const Device& device : devices) ids << device.id.value_or(QString());
    const auto answer = co_await device_module::deviceCloseAliConnect(ids);
    if (!answer.succeeded()) {
        // On success the loading overlay is left as it is; only a failure closes it here.
        overlay->showNotify(kAliCloseFailed, NoticeType::error);
        overlay->closeLoading();
    }
}

QCoro::Task<> AliyunConnections::setAliRefreshTokensCache(QList<Device> devices) {
    // Guards against the notifier being destroyed during an await; isCurrent checks it first.
    QPointer<DeviceManagerNotifier> self(&owner_);
    const OverlayHandle overlay(container());
    // The line and load generation at the start, compared after each await to tell a stale answer.
    const SupplierLine line = _activeLine();
    const quint64 generation = _loadGeneration();
    // An answer that arrives after a line switch or a reset belongs to a preview that is gone: it shows
    // nothing, publishes nothing and leaves the overlay to the switch, as a stale load does.
    const auto isCurrent = [&] { return self && _isCurrentLoad(generation, line); };
    overlay->showLoading(kAliRefreshLoadingText);
    try {
        const host_records::PreviewSettings preview = host_records::PreviewSettings::read();
        // Works on a copy of the cache: nothing is published until the end, and only ids touched
        // here are written back, so entries changed meanwhile for other phones survive.
        QHash<QString, StreamEntry> entries = state().tokensCacheMap;
        QHash<QString, StreamEntry> answers;
        // The host is asked only while the aliyun line is active and there are phones; otherwise
        // answers stays empty and each aliyun phone below looks up a default-constructed entry.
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
            // Keyed by cloud id, as the lookup below shows.
            answers = stream_credentials::aliyunAnswers(stream_credentials::dataOf(*answer.data));
        }
        QVariantList records;
        QSet<QString> touched;
        for (const Device& device : devices) {
            const QString id = device.id.value_or(QString());
            const QString cloudId = device.cloudId.value_or(QString());
            const bool onZijieyun = device.supplierCode == supplierCodeOf(SupplierLine::zijieyun);
            // A zijieyun phone is removed from the preview section by its cloud id, any other
            // phone by its id.
            const QStringList removed{onZijieyun ? cloudId : id};
            // Each phone is taken out of the preview before its entry is rebuilt; the check after
            // every removal stops the loop once the load is stale, and phones already removed stay
            // out.
            co_await BaiduSdkManager::initialize().removeFromPreviewSection(removed, true);
            if (!isCurrent()) co_return;
            // A phone not on aliyun loses its entry for good: it is removed, never reinserted, and
            // the update below drops it from the cache.
            entries.remove(id);
            touched.insert(id);
            if (device.supplierCode == supplierCodeOf(SupplierLine::aliyun)) {
                const StreamEntry answer = answers.value(cloudId);
                if (answer.holdsAliyunCredentials()) {
                    // Fresh credentials start paused with one reconnect; whether the phone can be
                    // controlled follows isOperable.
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
            // Failed entries are still written to the cache but are not added back to the preview.
            if (entry.state != code(CloudPhoneState::failed))
                records << host_records::withPhoneKeys(entry, device, preview);
        }
        // Started without being awaited, so the cache is published right away.
        spawn(&owner_, BaiduSdkManager::initialize().addToPreviewSection(records));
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
        // A throw from reading the settings, the request or the preview calls becomes a failure
        // toast; the loading overlay is then closed below.
        overlay->showToast(stream_credentials::failureText(std::current_exception()), false);
    }
    // Reached after success or a caught failure; each early return above has either closed the
    // overlay itself or left it to the line switch.
    overlay->closeLoading();
}
