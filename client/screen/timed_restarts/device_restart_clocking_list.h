#pragma once

#include "commons/network/model/api_response.h"
#include "commons/widgets/record_table.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class LumoTextButton;
class StateContainer;

namespace restart_clocking {

// A failure text followed by ": " and the service's message when there is one.
QString failureText(const QString& lead, const std::optional<QString>& message);

// The service's message of an answer: the refusal's, or the transport failure's.
template <class R>
std::optional<QString> messageOf(const ApiResponse<R>& answer) {
    if (!answer.isCompleted()) return answer.message ? answer.message->msg() : std::nullopt;
    return answer.data ? answer.data->msg : std::nullopt;
}

// A schedule as its row shows it.
struct RestartRow {
    QString circulateNum, totalNum, deviceNum, restartDate;
    qint64 hourDate = 0, minuteDate = 0, secondDate = 0;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("circulateNum", r.circulateNum);
        io.text("totalNum", r.totalNum);
        io.text("deviceNum", r.deviceNum);
        io.text("restartDate", r.restartDate);
        io.whole("hourDate", r.hourDate);
        io.whole("minuteDate", r.minuteDate);
        io.whole("secondDate", r.secondDate);
    }
};

// The cells of a schedule row: cycles done of all, the interval in days to seconds, the next restart
// (its first 19 characters without the "T" once it has that many).
QString intervalText(const RestartRow& row);
QString restartDateText(const RestartRow& row);

}  // namespace restart_clocking

// The account's timed-restart schedules, all fetched at once (at most 200); the table pages through
// them without asking again. A row's key is its schedule's id.
class RestartEventDataSource : public MemoryRecordSource {
    Q_OBJECT
  public:
    using MemoryRecordSource::MemoryRecordSource;

    // Fetches every schedule under the loading overlay; a failure keeps the rows held. The table reloads
    // its rows in either case.
    QCoro::Task<> refresh();
};

// The columns of the schedule list after the tick boxes, in order.
const QList<TableColumnConfig>& restartEventsFieldsMap();

// The list page of the timed-restart dialog: the hint, "批量删除" over the ticked schedules, the
// schedules with their change and delete buttons and their phones.
class DeviceRestartClockingList : public QWidget {
    Q_OBJECT
  public:
    static inline const QList<int> pageSizes{10, 20, 50, 100, 200};
    static inline const QString hint = QStringLiteral("提示：定时重启已结束状态的记录仅保存一年时间");

    explicit DeviceRestartClockingList(StateContainer& container, QWidget* parent = nullptr);

    RestartEventDataSource* dataSource() const { return source_; }
    RecordTableView* tableView() const { return view_; }
    LumoTextButton* batchDeleteButton() const { return batch_; }
    int selectedCount() const { return selectedCount_; }

    RecordCell cellOf(const restart_clocking::RestartRow& schedule, const TableColumnConfig& column,
                      const Json& row) const;

  private:
    void _redraw();
    QCoro::Task<> _batchDelete();
    QCoro::Task<> _onAction(Json row, QString action);

    StateContainer& container_;
    RestartEventDataSource* source_ = nullptr;
    RecordTableView* view_ = nullptr;
    LumoTextButton* batch_ = nullptr;
    int selectedCount_ = 0;
};
