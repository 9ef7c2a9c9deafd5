#pragma once

#include "commons/network/model/device_brand_response.h"
#include "commons/network/model/request_channel_device.h"
#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"
#include "database/device.h"
#include "provider/device_rights.h"
#include "provider/stream_entry.h"
#include "provider/supplier_line.h"
#include "provider/switching_tracker.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <optional>

// Durations of the credential work; tests shorten them through ScopedTimings.
struct StreamCredentialTimings {
    int baiduyunSliceGapMs = 8;     // between slices of records handed to the host on baiduyun
    int zebExpiryDebounceMs = 300;  // expiry reports collected before one refresh
};

// Durations of preview scheduling and recovery; tests shorten them through ScopedTimings.
struct PreviewTimings {
    int playSliceGapMs = 6;     // between slices of play and stop commands on baiduyun
    int reconnectMs = 700;      // a dropped preview without a texture waits this long for new credentials
    int loadReconnectMs = 900;  // a phone a credential load left without usable credentials
    int replayMs = 500;         // a dropped preview that still has its texture is played again after this
    int watchdogMs = 8000;      // a started preview that has not rendered by then is reconnected
};

// What a failed preview gets: nothing, played again on its texture, or new credentials.
enum class PreviewFailureRecovery { none, replay, reconnect };

namespace device_manager {
// The lines on which only the previews of tiles on screen play.
bool supportsLazyPreview(SupplierLine line);
// The entry holds a texture the host has rendered into.
bool _hasRenderedPreviewTexture(const StreamEntry& entry);
// A preview in this state shows as starting once it is played.
bool shouldMarkVisiblePreviewLoading(const StreamEntry& entry);
}  // namespace device_manager

// How a credential load runs: `loading` shows the overlay, `reconnect` fetches every phone anew
// (its preview removed first), `resumeSwitching` also loads phones being replaced, `forceRefresh`
// asks the service for new credentials.
struct TokenLoadOptions {
    bool loading = true;
    bool reconnect = false;
    bool resumeSwitching = false;
    int forceRefresh = 0;
};

// The live phones of the device page: the control selection that the toolbar and group control act
// on, the shown control windows, the stream entries per phone and the previewed sets.
struct DeviceManagerState {
    bool isSyncOperation = false;
    QSet<QString> selectedDeviceIds;
    QSet<QString> selectedDeviceCloudIds;
    QSet<QString> appearedDeviceIds;
    // Phone id to its stream entry, the record the host gets for previews and control windows.
    QHash<QString, StreamEntry> tokensCacheMap;
    // The phone model picked in the custom model-change dialog.
    std::optional<MobileBrandList> mobileBrandList;
    QSet<QString> visiblePreviewDeviceIds;
    QSet<QString> previewPlayingDeviceIds;

    bool operator==(const DeviceManagerState&) const = default;
};

class AliyunConnections;
class ControlWindows;
class DeviceManagerPart;
class DevicePageCommands;
class DevicePageView;
class DeviceSelection;
class DeviceTokens;
class PreviewRecovery;
class PreviewScheduling;
class ZebTokenExpiry;

// The device page's live phones behind one surface; each job is a part of its own (device_manager_part.h).
class DeviceManagerNotifier : public Notifier<DeviceManagerState> {
  public:
    explicit DeviceManagerNotifier(StateContainer& container);
    ~DeviceManagerNotifier() override;

    // Forgets the selection, the shown windows, the stream entries and the previewed sets (without
    // closing any window) and every piece of preview work in flight; keeps synchronous operation.
    void init();
    void dispose();

    // The phones with these ids in the device page's display order: their ids, or their cloud ids.
    QCoro::Task<QStringList> getOrderedDeviceIds(QSet<QString> ids, bool cloud = false);

    // Adds phones to the control selection or takes them out; `close` also takes them off the preview
    // section and out of the shown set, without touching group control.
    QCoro::Task<> selectDevices(QList<Device> devices, bool select, bool close = false);
    // The first n previewed phones in display order become the control selection.
    QCoro::Task<> selectNumberDevices(int n);
    QCoro::Task<> unselectDevices();
    QCoro::Task<> invertSelectDevices();
    // The device page's rubber band has told the host already; only the selection changes.
    void updateSelectedDevices(QSet<QString> ids, QSet<QString> cloudIds);
    // Empties the cloud ids in place: no watcher is told.
    void clearSelectedDeviceCloudIds();

    void clearExpiredDevices(const QList<Device>& devices);
    void removeDevicesToken(const QStringList& ids);
    void setMobileBrandList(std::optional<MobileBrandList> value);
    // Merges `changes` into the phone's stream entry when its state or texture differs, and recovers a
    // preview that closed or failed on a lazy line; nothing for a phone without an entry.
    void modifyDeviceToken(const QString& id, const QVariantMap& changes);

    // Stream credentials: fetches what the phones lack (or all of them when reconnecting), keeps one
    // entry per phone and hands the usable ones to the host's preview section. Failures end in a
    // toast, never at the caller; work that a reset or a line switch overtook ends silently.
    QCoro::Task<> setTokensCache(QList<Device> devices, TokenLoadOptions options = {});
    // aliyun: closes the phones' connections on the service.
    QCoro::Task<> setAliCloseTokensCache(QList<Device> devices);
    // aliyun: new tickets and rebuilt entries, handed to the host in one call.
    QCoro::Task<> setAliRefreshTokensCache(QList<Device> devices);
    // The host reported an expired zebyun preview token: collected briefly, then fetched anew.
    void onZebPreviewTokenExpired(const QVariantMap& event);

    // Preview scheduling: on baiduyun and zebyun only the previews of these phones play. The device
    // page reports the phones on screen; `force` applies the set even when it looks unchanged.
    QCoro::Task<> syncVisiblePreviewDevices(QSet<QString> visible, bool force = false);
    // Stops every lazily played preview; the device page calls it when it goes away.
    QCoro::Task<> clearVisiblePreviewDevices();

    // Preview recovery, fed by the host's reports.
    void onNativeConnectionChanged(const QVariantMap& event);
    // Another viewer took the stream over: no automatic recovery until a load with reconnect that the
    // user started (a tile click, "刷新连接", a force refresh) includes the phone.
    void onStreamKicked(const QString& deviceId, const std::optional<QString>& endpoint);
    void retryStreamsPreviewForceRefresh(const QString& deviceId);

    // Control windows.
    QCoro::Task<> popupDevices(Device device);
    void onControllerVisible(const QString& deviceId, std::optional<bool> shown, std::optional<int> status);
    QCoro::Task<> closeUnavailableControllers();

    // Device-page commands.
    QCoro::Task<> setPhoneSwipe(QString deviceId, double code);
    QCoro::Task<> setAllPhoneSwipe(int code);
    void batchScreenSave();
    QCoro::Task<> setSyncOperation(bool value);
    void hintOperateFormOver();
    void showUploadWindow(const QString& deviceId);
    void showRestartWindow(const QString& deviceId);

    // The dialogs the holder opens belong to the areas that own them; each plugs its opener in here.
    // None is awaited.
    PlugPoint<void(Device)> openOverExpireDialog{QStringLiteral("The over-expiry dialog")};
    PlugPoint<void(QString cloudId)> openCloudFileSelect{QStringLiteral("The cloud file picker")};
    PlugPoint<void(Device)> openRestartDialog{QStringLiteral("The restart confirmation")};

    // Stream entries are loaded by the credential loader; tests place them directly.
    struct Testing {
        static void setTokensCacheMap(DeviceManagerNotifier& notifier, QHash<QString, StreamEntry> entries);
        // The phones the preview scheduler counts as visible on zebyun.
        static void setZebVisibleIds(DeviceManagerNotifier& notifier, QSet<QString> ids);
        static int reconnectAttempts(const DeviceManagerNotifier& notifier, const QString& id);
        static bool isKickSuppressed(const DeviceManagerNotifier& notifier, const QString& id);
        static bool zebSyncRunning(const DeviceManagerNotifier& notifier);
    };

  private:
    friend class DeviceManagerPart;

    // Applies `change` to the state as it is now and publishes the result.
    template <class Change>
    void _update(Change&& change) {
        _update(false, std::forward<Change>(change));
    }
    template <class Change>
    void _update(bool republish, Change&& change) {
        DeviceManagerState next = state();
        change(next);
        setState(std::move(next), republish);
    }

    // Raised by every reset: work that finds it moved after a wait publishes nothing.
    quint64 _tokenLoadGeneration = 0;

    // The device page as it last published itself; the page drives this holder and is never reached.
    const DevicePageView& page_;
    SwitchingTracker& switching_;

    std::unique_ptr<DeviceSelection> selection_;
    std::unique_ptr<DeviceTokens> tokens_;
    std::unique_ptr<AliyunConnections> aliyun_;
    std::unique_ptr<ZebTokenExpiry> zebExpiry_;
    std::unique_ptr<PreviewScheduling> scheduling_;
    std::unique_ptr<PreviewRecovery> recovery_;
    std::unique_ptr<ControlWindows> controlWindows_;
    std::unique_ptr<DevicePageCommands> commands_;

    Registration syncOperationPlug_;
    Registration controlSelectionCleanUp_;
};

// The control windows' ids, their group ids and a channel record per id. Only removals happen here.
struct ControlDeviceData {
    QStringList controlIds;
    QStringList groupIds;
    QHash<QString, RequestChannelDevice> devices;
    bool operator==(const ControlDeviceData&) const = default;
};

class ControlDeviceDataModule : public Notifier<ControlDeviceData> {
  public:
    explicit ControlDeviceDataModule(StateContainer& container) : Notifier(container) {}

    // Tells its listeners even when nothing was there to remove.
    void removeControl(const QString& id, const std::optional<QString>& groupId = std::nullopt);
};
