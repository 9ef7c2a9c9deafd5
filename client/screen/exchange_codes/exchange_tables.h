#pragma once

#include "commons/json/json_kind.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/widgets/record_table.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class CaptchaController;
class QPushButton;

// The timings and test seams of the exchange-code screens.
struct ExchangeTimings {
    int detailsDelayMs = 500;  // the result dialog loads its rows this long after it opened
    // The captcha's clock and code source; none: the kit's own.
    std::function<qint64()> captchaClock{};
    std::function<QString()> captchaCodes{};
};

// The two tables of the exchange screens (exchanged codes, results of a batch): a 30-high heading,
// every cell centred, type badges and coloured texts painted by the table itself.
namespace exchange_tables {

// What one cell shows.
struct Cell {
    enum class Kind { text, badge };
    Kind kind = Kind::text;
    QString text{};
    QColor colour{};
    QColor ground{};  // badges only
    bool bold = false;
};
// What the cell of a shown row (by its place) under a column key shows.
using CellAt = std::function<Cell(const RecordTableModel& model, int row, const QString& key)>;

// The badge of an exchange type: 0 "新购", 1 "续费", anything else "未兑换".
Cell typeBadge(const Json& value);
// An ISO 8601 time as local "yyyy-MM-dd HH:mm:ss"; a text that does not read as one, as it came.
QString localTime(const QString& text);

// `head`, then "：" and the trimmed reason when there is one.
QString withReason(const QString& head, const std::optional<QString>& reason);

// The failure toasts of a call: a failure of the HTTP client reads `transport` and its reason, a refusal
// in the answer `refusal` (with the service's reason when `refusalReason`), any other error `error` and
// its text.
struct FailureTexts {
    QString transport;
    QString refusal;
    bool refusalReason = true;
    QString error;
};
std::function<QString(std::exception_ptr)> failureText(FailureTexts texts);

// Under the loading overlay `loadingText`, asks for rows. A transport failure shows the toast
// `failureHead` with its reason, another code `failureHead` alone, an error `errorHead` and its text.
// Gives the rows of a successful answer that carries a list, none otherwise.
QCoro::Task<std::optional<QList<Json>>> loadRows(QString loadingText,
                                                 std::function<QCoro::Task<ApiResponse<BaseResponse>>()> call,
                                                 QString failureHead, QString errorHead);

// A button with a blue outline.
QPushButton* outlineButton(const QString& text, QSize size, QWidget* parent);

// A table over the rows of `source`, all on one page: `cells` fill its model, `cellAt` paints them.
RecordTableView* makeTable(RecordTableSource* source, QList<TableColumnConfig> columns, RecordRowCells cells,
                           CellAt cellAt, QWidget* parent);

// A table over the rows of `source`, all on one page, read as records of type Row; `cellOf` says what
// each cell shows.
template <class Row>
RecordTableView* makeTable(RecordTableSource* source, QList<TableColumnConfig> columns,
                           Cell (*cellOf)(const Row& row, const QString& key), QWidget* parent) {
    return makeTable(
        source, std::move(columns),
        record_table::recordCells<Row>([cellOf](const Row& row, const TableColumnConfig& column) {
            return RecordCell{.text = cellOf(row, column.key).text};
        }),
        [cellOf](const RecordTableModel& model, int row, const QString& key) {
            const Row* record = model.recordAt<Row>(row);
            return record ? cellOf(*record, key) : Cell{};
        },
        parent);
}

}  // namespace exchange_tables
