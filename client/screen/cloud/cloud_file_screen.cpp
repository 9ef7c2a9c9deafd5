/*
 * Implements the cloud-disk file actions behind the list buttons: pushing files to phones,
 * uninstalling packages and deleting files from the disk. Unless a single cloud id is given, push
 * and remove pick their target phones with operableTargets. That helper keeps chosen, operable
 * phones in record order without duplicates. Answers turn into notices or toasts. Deletion runs
 * through user_action::run and updates DeviceCloudNotifier only while it still exists.
 */
#include "screen/cloud/cloud_file_screen.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/device_cloud_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/user_action.h"

#include <QPointer>

namespace cloud_file_screen {

namespace {

using namespace Qt::StringLiterals;

const QString kNoOperablePhone = u"请选择需允许操作的云机"_s;

// The cloud ids of the phones that may be operated and were chosen, in the order of the phone records.
QStringList operableTargets(const QStringList& chosenIds, const QList<Device>& phones) {
    QStringList targets;
    for (const Device& phone : phones) {
        // Phones without a cloud id, phones that are not operable and phones that were not chosen
        // are skipped.
        if (!phone.cloudId || !isOperable(phone) || !chosenIds.contains(*phone.cloudId)) continue;
        // Two records with the same cloud id add it once.
        if (!targets.contains(*phone.cloudId)) targets << *phone.cloudId;
    }
    return targets;
}

QCoro::Task<> handleUninstall(QCoro::Task<ApiResponse<BaseResponse>> sending) {
    // Awaits the single uninstall request; its outcome yields one notice, with the service's
    // message on failure.
    const ApiResponse<BaseResponse> answer = co_await std::move(sending);
    if (answer.succeeded()) {
        LumoDialog::showNotify(u"任务添加成功"_s, NoticeType::success);
    } else {
        LumoDialog::showNotify(u"任务添加失败"_s + messageTail(answer), NoticeType::failure);
    }
}

// "删除失败" and the service's reason when it gave one; a transport failure stays unexplained.
QString removalFailure(std::exception_ptr error) {
    const QString head = u"删除失败"_s;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& failure) {
        // A set failure kind drops the message, so only "删除失败" remains; an empty message also
        // leaves the bare head.
        const QString reason =
            failure.failureKind() ? QString() : failure.msg().value_or(QString()).trimmed();
        return reason.isEmpty() ? head : head + u"："_s + reason;
    } catch (...) {
    }
    // Anything that is not an AppException is described by describeException after the separator.
    return head + u"："_s + describeException(error);
}

QStringList idsOf(const QList<UserFileData>& files) {
    QStringList ids;
    for (const UserFileData& file : files) ids << file.id.value_or(QString());
    return ids;
}

}  // namespace

QString messageTail(const ApiResponse<BaseResponse>& answer) {
    // Only a completed answer with data can lend its message; anything else yields an empty tail.
    const QString message =
        answer.isCompleted() && answer.data ? answer.data->msg.value_or(QString()).trimmed() : QString();
    return message.isEmpty() ? QString() : u"："_s + message;
}

bool isApp(const UserFileData& file) {
    // An unset file type is not an app.
    return file.fileType && *file.fileType == 1;
}

QString sizeText(double storageKb) {
    // The comparisons are strict: exactly 1024 stays "1024KB", 1048576 becomes "1024.00MB", and
    // 2097152 becomes "2.00GB".
    if (storageKb > 1024.0 * 1024.0) return QString::number(storageKb / 1024 / 1024, 'f', 2) + u"GB"_s;
    if (storageKb > 1024.0) return QString::number(storageKb / 1024, 'f', 2) + u"MB"_s;
    // 'g' with 15 digits drops trailing zeros, so 800 prints as "800" and 12.5 as "12.5".
    return QString::number(storageKb, 'g', 15) + u"KB"_s;
}

QCoro::Task<> push(QStringList chosenIds, QList<Device> phones, QStringList fileIds, QString singleCloudId) {
    QStringList targets;
    // A single phone bypasses the selection and operability checks.
    if (!singleCloudId.isEmpty()) {
        targets << singleCloudId;
    } else {
        if (chosenIds.isEmpty()) {
            LumoDialog::showToast(u"请选择需要推送的云机"_s, false);
            co_return;
        }
        targets = operableTargets(chosenIds, phones);
        if (targets.isEmpty()) {
            LumoDialog::showToast(kNoOperablePhone, false);
            co_return;
        }
    }
    bool allAdded = true;
    // Files are pushed one at a time; a failed push is remembered and the remaining files are
    // still sent.
    for (const QString& fileId : fileIds) {
        auto sending = cloud_module::filePush({std::nullopt, targets, fileId});
        const ApiResponse<BaseResponse> answer = co_await std::move(sending);
        if (!answer.succeeded()) allAdded = false;
    }
    // With no file ids the loop is empty, and the success notice still shows.
    if (allAdded) {
        LumoDialog::showNotify(u"所有任务添加成功"_s, NoticeType::success);
    } else {
        LumoDialog::showNotify(u"部分任务添加失败"_s, NoticeType::failure);
    }
}

QCoro::Task<> remove(QStringList chosenIds, QList<Device> phones, QList<UserFileData> files, bool isSingle,
                     QString singleCloudId) {
    // remove is not a coroutine. Each branch returns a task it has already made, and the refusals
    // return a coroutine that ends at once.
    if (!singleCloudId.isEmpty()) {
        // With one phone, every file is uninstalled from it, whatever its type.
        return handleUninstall(cloud_module::fileUnloadSomeApk({idsOf(files), {singleCloudId}}));
    }
    // A single non-app file is deleted from the disk instead of uninstalled, leaving the rest of
    // the selection untouched.
    if (isSingle && !files.isEmpty() && !isApp(files.front())) {
        const QStringList ids{files.front().id.value_or(QString())};
        if (Global::ref) return deleteFiles(Global::ref->get<DeviceCloudNotifier>(), ids, false);
        TlrLogs::warn(u"No cloud-disk state to delete a file with."_s, u"cloud"_s);
        return []() -> QCoro::Task<> { co_return; }();
    }
    // The refusal text is fixed before filtering: no chosen phones asks for a choice, while chosen
    // phones that are none of them operable give kNoOperablePhone.
    const QString refusal = chosenIds.isEmpty() ? u"请选择需要卸载的云机"_s : kNoOperablePhone;
    const QStringList targets = operableTargets(chosenIds, phones);
    if (targets.isEmpty()) {
        LumoDialog::showToast(refusal, false);
        return []() -> QCoro::Task<> { co_return; }();
    }
    return handleUninstall(cloud_module::fileUnloadSomeApk({idsOf(files), targets}));
}

QCoro::Task<> deleteFiles(DeviceCloudNotifier& holder, QStringList ids, bool clearSelection) {
    // The holder can be destroyed while the request runs. The guard then skips every holder call,
    // though the success toast still shows.
    QPointer<DeviceCloudNotifier> self(&holder);
    auto removing = user_action::run<BaseResponse>(
        u"删除中..."_s, [ids] { return cloud_module::fileRemove(ids); },
        [self, ids, clearSelection](const BaseResponse&) -> QCoro::Task<> {
            // The whole selection is cleared before the toast, while a partial removal waits until
            // after the reload request.
            if (self && clearSelection) self->clearSelected();
            LumoDialog::showToast(u"删除成功"_s, true);
            if (!self) co_return;
            self->requestReload();
            if (!clearSelection) self->deleteSelectedSomeFile(ids);
        },
        removalFailure);
    co_await std::move(removing);
}

}  // namespace cloud_file_screen
