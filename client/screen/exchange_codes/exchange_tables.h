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
using CellOf = std::function<Cell(const Json& row, const QString& key)>;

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

// A table over the rows of `source`, all on one page; `cellOf` says what each cell shows.
RecordTableView* makeTable(RecordTableSource* source, QList<TableColumnConfig> columns, CellOf cellOf,
                           QWidget* parent);

}  // namespace exchange_tables
