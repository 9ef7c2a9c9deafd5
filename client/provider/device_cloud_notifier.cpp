/*
 * Holds the cloud-disk page's state: the file list, a type filter, the selected files and devices,
 * and the storage totals. getUserCloudFiles shows the loading overlay and spawns the load. A
 * successful load replaces the list and then spawns the totals request, so the totals are asked
 * for only after a list has arrived. The home page's clearCloudSelection point and the user
 * clean-up both clear the file selection. Selection edits publish with republish set.
 */
#include "provider/device_cloud_notifier.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/state/state_container.h"
#include "provider/action_overlay.h"
#include "provider/home_page_notifier.h"
#include "provider/user_data_notifier.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

QList<UserFileData> DeviceCloudState::filteredCloudFiles() const {
    // Index 0 returns the whole list. A file without a fileType shows only under 0.
    if (activeFileTypeIdx == 0) return userCloudFiles;
    QList<UserFileData> shown;
    for (const UserFileData& file : userCloudFiles) {
        if (file.fileType && *file.fileType == activeFileTypeIdx) shown << file;
    }
    return shown;
}

QStringList DeviceCloudState::selectedFileIds() const {
    QStringList ids;
    // A missing id is listed as empty text, so the list keeps one entry per selected file.
    for (const UserFileData& file : selectedFiles) ids << file.id.value_or(QString());
    return ids;
}

QStringList DeviceCloudState::selectedDeviceCloudIds() const {
    QStringList ids;
    for (const Device& device : selectedDevices) ids << device.cloudId.value_or(QString());
    return ids;
}

DeviceCloudNotifier::DeviceCloudNotifier(StateContainer& container) : Notifier(container) {
    pageSwitch_ = container.get<HomePageNotifier>().clearCloudSelection().plug([this] { clearSelected(); });
    // The clean-up expects a task; the coroutine lambda is called at once with this and finishes
    // without waiting.
    userCleanUp_ = container.get<UserDataNotifier>().addCleanUp(UserCleanUp::cloudSelection, [this] {
        return [](DeviceCloudNotifier* self) -> QCoro::Task<> {
            self->clearSelected();
            co_return;
        }(this);
    });
}

void DeviceCloudNotifier::getUserCloudFiles() {
    actionOverlay(container()).showLoading(QStringLiteral("正在获取云盘数据..."));
    spawn(this, _loadUserCloudFiles());
}

QCoro::Task<> DeviceCloudNotifier::_loadUserCloudFiles() {
    const OverlayHandle overlay(container());
    // Closes the loading opened by getUserCloudFiles on every exit, including a failure and a
    // notifier destroyed while waiting.
    const auto closeLoading = qScopeGuard([overlay] { overlay->closeLoading(); });
    QPointer<DeviceCloudNotifier> self(this);
    auto loading = cloud_module::cloudUserFile();
    const ApiResponse<CloudUserFileResponse> answer = co_await std::move(loading);
    // The notifier may have been destroyed during the request.
    if (!self) co_return;
    if (!answer.succeeded()) {
        const QString message = answer.data ? answer.data->msg.value_or(QString()) : QString();
        const QString failure = QStringLiteral("获取云盘数据失败");
        // Shows the fixed failure text alone, or that text, ": " and the service's message when it
        // gave one.
        overlay->showToast(message.isEmpty() ? failure : failure + QStringLiteral(": ") + message, false);
        co_return;
    }
    // A success without a data list empties the shown list.
    updateCloudFiles(answer.data->data.value_or(QList<UserFileData>()));
    spawn(this, updateCloudDisk());
}

QCoro::Task<> DeviceCloudNotifier::updateCloudDisk() {
    QPointer<DeviceCloudNotifier> self(this);
    auto loading = cloud_module::cloudDisk();
    const ApiResponse<CloudDiskResponse> answer = co_await std::move(loading);
    // Totals stay as they were when the request fails or the notifier is gone.
    if (!self || !answer.succeeded()) co_return;
    const CloudDiskData totals = answer.data->data.value_or(CloudDiskData());
    DeviceCloudState next = state();
    next.useDisk = totals.storage.value_or(0);
    next.totalDisk = totals.storageTotal.value_or(0);
    setState(std::move(next));
}

void DeviceCloudNotifier::updateCloudFiles(QList<UserFileData> files) {
    DeviceCloudState next = state();
    next.userCloudFiles = std::move(files);
    setState(std::move(next));
}

void DeviceCloudNotifier::clearSelected() {
    DeviceCloudState next = state();
    next.selectedFiles.clear();
    setState(std::move(next), /*republish=*/true);
}

void DeviceCloudNotifier::clearSelectedDevice() {
    DeviceCloudState next = state();
    next.selectedDevices.clear();
    setState(std::move(next), /*republish=*/true);
}

// Files with an id already held are skipped, so two files with the same id in one call add only
// the first. Unselecting removes every entry with the id.
void DeviceCloudNotifier::selectFiles(const QList<UserFileData>& files, bool selected) {
    if (files.isEmpty()) return;
    QList<UserFileData> chosen = state().selectedFiles;
    if (selected) {
        for (const UserFileData& file : files) {
            const bool held = std::any_of(chosen.cbegin(), chosen.cend(),
                                          [&](const UserFileData& kept) { return kept.id == file.id; });
            if (!held) chosen << file;
        }
    } else {
        for (const UserFileData& file : files) {
            chosen.removeIf([&](const UserFileData& kept) { return kept.id == file.id; });
        }
    }
    // Sizes alone tell whether anything was added or removed; when nothing was, nothing is
    // published.
    if (chosen.size() == state().selectedFiles.size()) return;
    DeviceCloudState next = state();
    next.selectedFiles = std::move(chosen);
    setState(std::move(next), /*republish=*/true);
}

void DeviceCloudNotifier::setFileTypeFilter(int index) {
    DeviceCloudState next = state();
    next.activeFileTypeIdx = index;
    setState(std::move(next), /*republish=*/true);
}

void DeviceCloudNotifier::deleteSelectedSomeFile(const QStringList& ids) {
    QList<UserFileData> chosen = state().selectedFiles;
    // A selected file without an id is never removed here.
    chosen.removeIf([&](const UserFileData& file) { return file.id && ids.contains(*file.id); });
    if (chosen.size() == state().selectedFiles.size()) return;
    DeviceCloudState next = state();
    next.selectedFiles = std::move(chosen);
    setState(std::move(next), /*republish=*/true);
}
