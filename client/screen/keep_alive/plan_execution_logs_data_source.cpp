/*
 * Loads one keep-alive plan's run logs a page at a time and deletes chosen logs. The table calls
 * fetchRows. The first call always asks the service for page 1 and reports that page as starting
 * at row 0. A failed fetch shows an error notice and then passes the failure on. Deleting a log
 * reloads the shown page when the service accepts it.
 */
#include "screen/keep_alive/plan_execution_logs_data_source.h"

#include "commons/network/request/utils/proxy_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/user_action.h"
#include "screen/commons/operation_dialog.h"

#include <QPointer>

using namespace Qt::StringLiterals;

DaemonPlanExecutionLogsDataSource::DaemonPlanExecutionLogsDataSource(StateContainer& container, QString id,
                                                                     QObject* parent)
    : RecordTableSource(parent), container_(container), id_(std::move(id)) {}

QCoro::Task<RecordTablePage> DaemonPlanExecutionLogsDataSource::fetchRows(int firstRow, int count) {
    // The source may be destroyed while the request is awaited, so firstLoad_ is only written if
    // it still exists.
    QPointer<DaemonPlanExecutionLogsDataSource> self(this);
    const bool first = firstLoad_;
    // The first load asks for page 1 whatever firstRow the table passes. Later loads derive the
    // page from firstRow and count.
    const int pageNum = first ? 1 : record_table::pageNumber(firstRow, count);
    auto fetching = record_table::fetchPage(
        this, device_module::getDaemonPlanExecutionLogs(pageNum, count, id_),
        [](ApiResponse<BaseResponse> answer) {
            try {
                return user_action::accepted(std::move(answer));
            } catch (const AppException& failure) {
                // The notice is failureNotice alone when the service gave no message. Otherwise
                // the trimmed message follows it after a full-width colon.
                const QString message = failure.msg().value_or(QString()).trimmed();
                LumoDialog::showNotify(message.isEmpty() ? failureNotice : failureNotice + u"："_s + message,
                                       NoticeType::error);
                // The failure is rethrown after the notice, so fetchPage still sees the load as
                // failed.
                throw;
            }
        },
        [](const BaseResponse& envelope) { return record_table::mapsOf(envelope.data); });
    RecordTablePage page = co_await std::move(fetching);
    if (self) firstLoad_ = false;
    // Page 1 was fetched, so the rows are placed at row 0 instead of at the requested row.
    if (first && firstRow != 0) page.firstRow = 0;
    co_return page;
}

QCoro::Task<bool> DaemonPlanExecutionLogsDataSource::_removeExecutionLogs(Json ids) {
    QPointer<DaemonPlanExecutionLogsDataSource> self(this);
    Json body = Json::object();
    body["guardPlanLogIds"] = std::move(ids);
    auto removing = user_action::run<BaseResponse>(
        u"正在保存守护计划..."_s,
        [body] {
            return OperationDialog::enveloped([body] { return device_module::deleteExecutionLogs(body); });
        },
        [self](const BaseResponse&) -> QCoro::Task<> {
            LumoDialog::showToast(u"删除成功"_s, true);
            // The reload is skipped if the source was destroyed while the delete ran.
            if (self) self->reload();
            co_return;
        });
    const auto removed = co_await std::move(removing);
    // True only when the run produced a response, that is, when the delete succeeded.
    co_return removed.has_value();
}
