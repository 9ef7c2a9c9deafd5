/*
 * Builds the schedule list page around a RestartEventDataSource that holds every schedule as a
 * Json row. A RecordTableController, RecordTableModel and RecordTableView page through those rows,
 * and cellOf renders each row read as a RestartRow. Row buttons and the phone count reach
 * _onAction, which opens the detail, reset or delete dialog and hands the reset and delete dialogs
 * the source so they can refresh it. _redraw runs on every change of rows or ticks and keeps
 * selectedCount_ and the batch button in step. The constructor starts the first fetch.
 */
#include "screen/timed_restarts/device_restart_clocking_list.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/device_settings_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/user_action.h"
#include "screen/timed_restarts/devices_restart_clock_detail_dialog.h"
#include "screen/timed_restarts/restart_palette.h"
#include "screen/timed_restarts/restartclock_delete_confirmation_dialog.h"
#include "screen/timed_restarts/restartclock_reset_confirmation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Column keys; all but kIndex and kOperation equal RestartRow's field names. kReset and kDelete
// are the operation buttons' action names, and _onAction also compares actions with kPhones.
const QString kIndex = u"index"_s;
const QString kCycles = u"circulateNum"_s;
const QString kInterval = u"restartInterval"_s;
const QString kPhones = u"deviceNum"_s;
const QString kNextRestart = u"restartDate"_s;
const QString kOperation = u"operation"_s;
const QString kReset = u"reset"_s;
const QString kDelete = u"delete"_s;

}  // namespace

namespace restart_clocking {

// For example, a lead L with message M gives "L: M", while a missing or empty message gives L
// alone.
QString failureText(const QString& lead, const std::optional<QString>& message) {
    return message && !message->isEmpty() ? lead + u": "_s + *message : lead;
}

// Hours are split into days: hourDate 50, minuteDate 5 and secondDate 0 give "2天2时5分0秒".
QString intervalText(const RestartRow& row) {
    return u"%1天%2时%3分%4秒"_s.arg(row.hourDate / 24)
        .arg(row.hourDate % 24)
        .arg(row.minuteDate)
        .arg(row.secondDate);
}

// A value shaped like "YYYY-MM-DDThh:mm:ss.sss" becomes "YYYY-MM-DD hh:mm:ss"; one shorter than 19
// characters comes back unchanged, T included.
QString restartDateText(const RestartRow& row) {
    QString date = row.restartDate;
    return date.size() >= 19 ? date.left(19).replace(u'T', u' ') : date;
}

}  // namespace restart_clocking

QCoro::Task<> RestartEventDataSource::refresh() {
    // The source can be destroyed while the request is awaited, so self is checked before the rows
    // are touched.
    QPointer<RestartEventDataSource> self(this);
    user_action::LoadingGuard loading(u"正在查询定时重启设置记录..."_s);
    std::optional<QList<Json>> rows;
    std::optional<QString> message;
    try {
        auto fetching = device_module::deviceRestartRecordV2();
        const ApiResponse<DeviceRestartListResponse> answer = co_await std::move(fetching);
        // Only a completed answer whose code succeeded gives rows; a missing data list then gives
        // an empty table, not a failure.
        if (answer.isCompleted() && answer.data && answer.data->code.succeeded()) {
            rows.emplace();
            for (const RestartRecordData& record : answer.data->data.value_or(QList<RestartRecordData>()))
                *rows << record.toJson();
        } else {
            message = restart_clocking::messageOf(answer);
        }
    } catch (...) {
        // An answer that does not read as schedules: the rows stay, as after a refusal.
    }
    // The toast is shown even when the source is already gone, and the overlay closes before the
    // table is changed.
    if (!rows)
        LumoDialog::showToast(restart_clocking::failureText(u"查询定时重启记录失败"_s, message), false);
    loading.close();
    if (!self) co_return;
    if (rows) {
        setRows(std::move(*rows));
    } else {
        reload();
    }
}

const QList<TableColumnConfig>& restartEventsFieldsMap() {
    // Built once on the first call and shared by every list page.
    static const QList<TableColumnConfig> columns = [] {
        QList<TableColumnConfig> list{
            {kIndex, u"序号"_s},        {kCycles, u"循环次数"_s},          {kInterval, u"重启时间间隔"_s},
            {kPhones, u"云手机数量"_s}, {kNextRestart, u"下次重启时间"_s}, {kOperation, u"操作"_s}};
        // The next restart keeps its seconds; the other wide columns share what is left.
        list[0].width = 60;
        list[4].width = 170;
        // No column sorts, and every column except the index gets the large size.
        for (TableColumnConfig& column : list) {
            column.sortable = false;
            if (column.key != kIndex) column.size = TableColumnSize::large;
        }
        return list;
    }();
    return columns;
}

DeviceRestartClockingList::DeviceRestartClockingList(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    // Parented to the page, so the source lives as long as the page; the dialogs hold it through
    // QPointers.
    source_ = new RestartEventDataSource(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(12);
    auto* bar = new QHBoxLayout;
    bar->addWidget(lumo_theme::plainLabel(hint, this, 14, false, restart_palette::hint));
    bar->addStretch(1);
    batch_ = new LumoTextButton(u"批量删除"_s, ButtonType::danger, this);
    batch_->setFixedSize(82, 28);
    batch_->setOnTapAsync([this] { return _batchDelete(); });
    bar->addWidget(batch_);
    column->addLayout(bar);

    auto* controller = new RecordTableController(source_, pageSizes.first(), this);
    controller->setFirstPageOnResize(true);
    auto* model = new RecordTableModel(
        controller, restartEventsFieldsMap(),
        record_table::recordCells<restart_clocking::RestartRow>(
            [this](const restart_clocking::RestartRow& schedule, const TableColumnConfig& config,
                   const Json& row) { return cellOf(schedule, config, row); }),
        true, this);
    view_ = new RecordTableView(
        model, {.pageSizes = pageSizes, .headerBox = RecordTableView::HeaderBox::everyRow}, this);
    column->addWidget(view_, 1);
    // Each action is spawned with the page as owner, so the signal handler returns at once.
    connect(model, &RecordTableModel::actionTriggered, this,
            [this](const Json& row, const QString& action) { spawn(this, _onAction(row, action)); });
    connect(source_, &RecordTableSource::changed, this, &DeviceRestartClockingList::_redraw);
    connect(source_, &RecordTableSource::selectionChanged, this, &DeviceRestartClockingList::_redraw);
    // Sets the batch button before any rows arrive; with no ticks it is disabled.
    _redraw();
    spawn(this, source_->refresh());
}

RecordCell DeviceRestartClockingList::cellOf(const restart_clocking::RestartRow& schedule,
                                             const TableColumnConfig& column, const Json& row) const {
    // The number is the row's position in the source's rows plus one.
    if (column.key == kIndex) return {QString::number(source_->rows().indexOf(row) + 1)};
    if (column.key == kCycles) {
        // For example, circulateNum "3" and totalNum "10" give "3次/共10次", with "3次" in the count
        // colour.
        const QString done = schedule.circulateNum + u"次"_s;
        const QString all = u"/共"_s + schedule.totalNum + u"次"_s;
        RecordCell cell{done + all};
        cell.spans = {{done, restart_palette::count}, {all}};
        return cell;
    }
    if (column.key == kInterval) return {restart_clocking::intervalText(schedule)};
    if (column.key == kPhones) return {schedule.deviceNum + u"台"_s, std::nullopt, true};
    if (column.key == kNextRestart) return {restart_clocking::restartDateText(schedule)};
    if (column.key == kOperation) {
        RecordCell cell;
        cell.buttons = {{{}, {}, {}, kReset, u"重新设置"_s, restart_palette::count},
                        {{}, {}, {}, kDelete, u"删除"_s, restart_palette::remove}};
        return cell;
    }
    return {};
}

void DeviceRestartClockingList::_redraw() {
    selectedCount_ = source_->selectedCount();
    const bool any = selectedCount_ > 0;
    batch_->setType(any ? ButtonType::danger : ButtonType::normal);
    batch_->setEnabled(any);
}

QCoro::Task<> DeviceRestartClockingList::_batchDelete() {
    if (selectedCount_ <= 0) co_return;
    // Mode 2 means the ticked schedules; the dialog reads their keys from the source itself, so no
    // id is passed.
    auto asked = RestartClockDeleteConfirmationDialog::show(container_, 2, QString(), source_);
    co_await std::move(asked);
}

// Row and action are taken by value so they stay valid across the awaits after the signal returns;
// the id is the row's key in the source.
QCoro::Task<> DeviceRestartClockingList::_onAction(Json row, QString action) {
    const QString id = source_->rowKey(row);
    if (action == kPhones) {
        auto shown = DevicesRestartClockDetailDialog::show(id);
        co_await std::move(shown);
    } else if (action == kReset) {
        auto shown = RestartClockResetConfirmationDialog::show(container_, id, source_);
        co_await std::move(shown);
    } else if (action == kDelete) {
        auto shown = RestartClockDeleteConfirmationDialog::show(container_, 1, id, source_);
        co_await std::move(shown);
    }
}
