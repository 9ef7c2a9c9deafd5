/*
 * Supplies the transfer records tab: a paged data source, the table's columns and cell text, and a
 * detail dialog listing a transfer's phones. refresh decides whether the page shown must be
 * fetched again. fetchRows maps each page through the record_table helpers and turns the service's
 * records into JSON rows. The records widget builds a controller, model and table view over the
 * dialog's shared source, then loads the first page.
 */
#include "screen/transfers/devices_transfer_records.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/request/utils/authorization_module.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/user_action.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The count column's key also names its cell action. A row action carrying this key opens that
// transfer's phone list.
const QString kCount = u"cloudCount"_s;

}  // namespace

// A non-empty filterKey is stored and forces a fetch. None or an empty string leaves the stored
// key alone. It emits changed and reloads only when sortBy returns true or force is set. For
// example, refresh(nullopt, "", false) with sortBy returning false does nothing.
void DevicesTransferRecordsDataSource::refresh(std::optional<QString> sortColumn,
                                               std::optional<QString> filterKey, bool force) {
    if (filterKey && !filterKey->isEmpty()) {
        filterKey_ = *filterKey;
        force = true;
    }
    const bool sorted = sortBy(sortColumn);
    if (!sorted && !force) return;
    Q_EMIT changed();
    reload();
}

// The page number comes from the first row and the page size. An incomplete answer, a missing body
// or a failing inner code throws failureOf. A missing record list gives an empty page.
QCoro::Task<RecordTablePage> DevicesTransferRecordsDataSource::fetchRows(int firstRow, int count) {
    return record_table::fetchPage(
        this, device_module::deviceTransferRecord(record_table::pageNumber(firstRow, count), count),
        [](ApiResponse<DeviceTransferRecordResponse> answer) {
            // The answer's own code decides, as with the envelope.
            if (!answer.isCompleted() || !answer.data || !answer.data->code.succeeded())
                throw user_action::failureOf(answer);
            return std::move(*answer.data);
        },
        [](const DeviceTransferRecordResponse& records) {
            QList<Json> rows;
            for (const TransferRecordData& record : records.data.value_or(QList<TransferRecordData>()))
                rows << record.toJson();
            return rows;
        });
}

namespace devices_transfer_detail {

QCoro::Task<> show(QString transferId) {
    RecordPhonesDialog::Params params;
    params.tag = tag;
    params.title = u"转移云手机列表"_s;
    params.width = 800;
    params.height = 640;
    // Each page of the dialog asks the service for this transfer's phones by page number and size.
    params.fetch = [transferId](int pageNum, int pageSize) {
        return device_module::getDeviceTransferDetail(transferId, pageNum, pageSize);
    };
    params.columns = RecordPhonesDialog::nameAndCodeColumns();
    auto shown = RecordPhonesDialog::show(std::move(params));
    co_await std::move(shown);
}

}  // namespace devices_transfer_detail

QList<TableColumnConfig> DevicesTransferRecords::columns() {
    return {{u"shiftNo"_s, u"转移单号"_s},
            {kCount, u"转移数量"_s},
            {u"shiftMobile"_s, u"接收者账号"_s},
            {u"shiftUserId"_s, u"接收者ID"_s},
            {u"createTime"_s, u"转移时间"_s}};
}

RecordCell DevicesTransferRecords::cellOf(const TransferRow& row, const TableColumnConfig& column) {
    // The count shows with "台" appended and is the one cell marked for an action. A time that
    // cannot be formatted shows empty, the receiver's phone number is masked, and an unknown key
    // gives an empty cell.
    if (column.key == kCount) return {row.cloudCount + u"台"_s, std::nullopt, true};
    if (column.key == u"createTime") return {methods::formatDateTime(row.createTime).value_or(QString())};
    if (column.key == u"shiftMobile") return {methods::maskString(row.shiftMobile)};
    if (column.key == u"shiftNo") return {row.shiftNo};
    if (column.key == u"shiftUserId") return {row.shiftUserId};
    return {};
}

DevicesTransferRecords::DevicesTransferRecords(DevicesTransferRecordsDataSource* source, QWidget* parent)
    : QWidget(parent), source_(source) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* note = lumo_theme::plainLabel(hint, nullptr, 14, false, lumo_palette::normalLabel);
    // The controller starts at the first listed page size, 10.
    auto* controller = new RecordTableController(source_, pageSizes.first(), this);
    auto* model = new RecordTableModel(
        controller, columns(), record_table::recordCells<TransferRow>(&DevicesTransferRecords::cellOf), false,
        this);
    view_ = new RecordTableView(model, {.pageSizes = pageSizes, .hint = note}, this);
    column->addWidget(view_);
    // Only the count cell's action opens the detail, using the id taken from the clicked row's
    // JSON.
    connect(model, &RecordTableModel::actionTriggered, this, [this](const Json& row, const QString& action) {
        if (action != kCount) return;
        spawn(this, devices_transfer_detail::show(record_table::rowOf<TransferRow>(row).id));
    });
    controller->reload();
}
