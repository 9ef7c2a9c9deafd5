#pragma once

#include "commons/widgets/record_table.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class StateContainer;

// A run log as its card shows it.
struct PlanLogRow {
    QString id, logName, deviceNum, operationTypeName;
    std::optional<qint64> operationType;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.textForm("id", r.id);
        io.textForm("logName", r.logName);
        io.textForm("deviceNum", r.deviceNum);
        io.textForm("operationTypeName", r.operationTypeName);
        io.integer("operationType", r.operationType);
    }
};

// The run logs of one keep-alive plan, a page at a time. Until a page has loaded, every load asks for
// the first page, whatever row the table starts from.
class DaemonPlanExecutionLogsDataSource : public RecordTableSource {
    Q_OBJECT
  public:
    static inline const QString failureNotice = QStringLiteral("获取守护计划执行日志失败");

    DaemonPlanExecutionLogsDataSource(StateContainer& container, QString id, QObject* parent = nullptr);

    QString planId() const { return id_; }
    bool isFirstLoad() const { return firstLoad_; }

    // Deletes the logs on the service under the loading overlay and reloads the shown page. True when the
    // service deleted them.
    QCoro::Task<bool> _removeExecutionLogs(Json ids);

  protected:
    QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) override;

  private:
    StateContainer& container_;
    QString id_;
    bool firstLoad_ = true;
};
