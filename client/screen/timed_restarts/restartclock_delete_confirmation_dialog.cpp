/*
 * Confirms and carries out the deletion of one schedule or of the ticked ones. The constructor
 * chooses the title and message by mode, and the confirm button runs _confirm. That method gathers
 * the ids, awaits _clearDeviceRestartRecord, refreshes the source and closes the dialog by its
 * tag.
 */
#include "screen/timed_restarts/restartclock_delete_confirmation_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/device_settings_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/user_action.h"
#include "screen/timed_restarts/device_restart_clocking_list.h"

using namespace Qt::StringLiterals;

RestartClockDeleteConfirmationDialog::RestartClockDeleteConfirmationDialog(StateContainer& container,
                                                                           int mode, QString id,
                                                                           RestartEventDataSource* source,
                                                                           QWidget* parent)
    : OperationDialog(container, {tag, mode == 1 ? u"确认删除"_s : u"确认批量删除"_s, 240}, parent),
      mode_(mode),
      id_(std::move(id)),
      source_(source) {
    setMessage(mode_ == 1 ? u"删除定时任务后，对应云手机会停用定时重启，确认要删除吗？"_s
                          : u"批量删除定时任务后，对应云手机会停用定时重启，确认要批量删除吗？"_s);
    addButtons(true, u"确认"_s);
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<std::optional<QVariant>> RestartClockDeleteConfirmationDialog::show(
    StateContainer& container, int mode, QString id, RestartEventDataSource* source) {
    // Guarded so the dialog sees null if the list page and its source are destroyed. The container
    // is captured by reference and must still exist when the builder runs.
    QPointer<RestartEventDataSource> held(source);
    return open([&container, mode, id,
                 held] { return new RestartClockDeleteConfirmationDialog(container, mode, id, held); },
                tag, true);
}

QCoro::Task<> RestartClockDeleteConfirmationDialog::_clearDeviceRestartRecord(QStringList ids) {
    user_action::LoadingGuard loading(u"正在删除重启记录..."_s);
    auto deleting = device_module::deviceRestartDelete(RequestRestartDelete{std::move(ids)});
    const ApiResponse<BaseResponse> answer = co_await std::move(deleting);
    loading.close();
    if (!answer.succeeded())
        LumoDialog::showToast(
            restart_clocking::failureText(u"删除重启记录操作失败"_s, restart_clocking::messageOf(answer)),
            false);
}

QCoro::Task<> RestartClockDeleteConfirmationDialog::_confirm() {
    QPointer<RestartClockDeleteConfirmationDialog> self(this);
    QPointer<RestartEventDataSource> source = source_;
    const bool one = mode_ == 1;
    QStringList ids{id_};
    if (one) {
        // The single schedule is unticked before deletion so it does not stay in the selection.
        if (source) source->select(id_, false);
    } else {
        // With the source gone, the batch request carries an empty list.
        ids = source ? source->selectedKeys() : QStringList();
    }
    auto clearing = _clearDeviceRestartRecord(ids);
    co_await std::move(clearing);
    if (source) {
        // The refresh is spawned on the source, not awaited, so the dialog closes at once; the
        // ticks are cleared only after a batch delete.
        spawn(source, source->refresh());
        if (!one) source->deselectAll();
    }
    if (self) LumoDialog::dismiss(tag);
}
