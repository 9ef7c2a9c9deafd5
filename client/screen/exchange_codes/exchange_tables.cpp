/*
 * Builds the shared parts of the exchange-code tables: a table view over a controller and model, a
 * delegate that paints each cell from a caller's CellAt, and helpers for badges, local times,
 * failure toasts and row loading. makeTable wires the controller, the model and a delegate factory
 * together. At paint time the delegate reads the controller's rows and the model's column, then
 * asks cellAt what to draw. loadRows runs a call through user_action::run with failureText as its
 * toast maker and turns an array payload into rows.
 */
#include "screen/exchange_codes/exchange_tables.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_palette.h"
#include "provider/user_action.h"
#include "screen/exchange_codes/exchange_palette.h"

#include <QDateTime>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <limits>

using namespace Qt::StringLiterals;

namespace exchange_tables {

namespace {

// Badge size in pixels; the rounded rect is centred on the cell, so its top-left sits 22 left and
// 11 above the cell's centre.
constexpr QSize kBadge{44, 22};

// Paints every cell of a table made by makeTable, badge or text, from what cellAt returns for the
// cell's row and column key.
class CellDelegate : public QStyledItemDelegate {
  public:
    CellDelegate(RecordTableView* view, CellAt cellAt)
        : QStyledItemDelegate(view), view_(view), cellAt_(std::move(cellAt)) {}

    // The bottom hairline is drawn before any check, so rows and columns with nothing to show
    // still get their separator; save and restore keep pen, brush, font and antialiasing from
    // leaking into the next cell.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        p->setPen(lumo_palette::hairLine);
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        const QList<Json>& rows = view_->controller()->rows();
        const TableColumnConfig* column = view_->model()->columnAt(index.column());
        // A row past the controller's loaded rows, or a column the model cannot resolve, gets only
        // the line.
        if (!column || index.row() >= rows.size()) {
            p->restore();
            return;
        }
        const Cell cell = cellAt_(*view_->model(), index.row(), column->key);
        QFont font = option.font;
        // Badge text is 12 pixels and plain text 14; boldness comes from the cell.
        font.setPixelSize(cell.kind == Cell::Kind::badge ? 12 : 14);
        font.setBold(cell.bold);
        p->setFont(font);
        if (cell.kind == Cell::Kind::badge) {
            const QRect badge(option.rect.center() - QPoint(kBadge.width() / 2, kBadge.height() / 2), kBadge);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(cell.ground);
            p->drawRoundedRect(badge, 4, 4);
            p->setPen(cell.colour);
            p->drawText(badge, Qt::AlignCenter, cell.text);
        } else {
            // Plain text keeps 8 pixels clear on each side and is elided on the right, so a
            // 100-wide cell leaves 84 pixels for the text.
            const QRect area = option.rect.adjusted(8, 0, -8, 0);
            p->setPen(cell.colour);
            p->drawText(area, Qt::AlignCenter,
                        QFontMetrics(font).elidedText(cell.text, Qt::ElideRight, area.width()));
        }
        p->restore();
    }

  private:
    // The view is also the delegate's QObject parent, so the delegate is deleted with the view it
    // reads from.
    RecordTableView* view_;
    CellAt cellAt_;
};

}  // namespace

// Only an integer JSON value can pick the first two badges; 0.0, a string "0", null or any other
// number gets the third.
Cell typeBadge(const Json& value) {
    Cell cell;
    cell.kind = Cell::Kind::badge;
    const bool integer = value.is_number_integer();
    if (integer && value.get<qint64>() == 0) {
        cell.text = u"新购"_s;
        cell.colour = exchange_palette::newBadgeText;
        cell.ground = exchange_palette::newBadgeGround;
    } else if (integer && value.get<qint64>() == 1) {
        cell.text = u"续费"_s;
        cell.colour = exchange_palette::renewBadgeText;
        cell.ground = exchange_palette::renewBadgeGround;
    } else {
        cell.text = u"未兑换"_s;
        cell.colour = exchange_palette::otherBadgeText;
        cell.ground = exchange_palette::otherBadgeGround;
    }
    return cell;
}

QString localTime(const QString& text) {
    QString iso = text.trimmed();
    // The service may write a blank between date and time.
    if (iso.size() > 10 && iso[10] == u' ') iso[10] = u'T';
    // Milliseconds are optional; a zone suffix is honoured, and a time without one is read as
    // local.
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // On failure the untrimmed input is returned, not the trimmed copy.
    if (!time.isValid()) return text;
    return time.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// A missing reason and a blank one both give `head` alone.
QString withReason(const QString& head, const std::optional<QString>& reason) {
    const QString trimmed = reason.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? head : head + u"："_s + trimmed;
}

// The exception is rethrown only to sort it by type. An AppException with a failure kind counts as
// transport; without one it counts as a refusal.
std::function<QString(std::exception_ptr)> failureText(FailureTexts texts) {
    return [texts = std::move(texts)](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const AppException& failure) {
            if (failure.failureKind()) return withReason(texts.transport, failure.msg());
            return texts.refusalReason ? withReason(texts.refusal, failure.msg()) : texts.refusal;
        } catch (...) {
        }
        // Reached for a null pointer and for any exception that is not an AppException.
        return texts.error + describeException(error);
    };
}

QCoro::Task<std::optional<QList<Json>>> loadRows(QString loadingText,
                                                 std::function<QCoro::Task<ApiResponse<BaseResponse>>()> call,
                                                 QString failureHead, QString errorHead) {
    // Transport failures and refusals share failureHead; with refusalReason false, a refusal shows
    // that head without the service's message.
    auto running = user_action::run<BaseResponse>(
        loadingText, std::move(call), {},
        failureText(
            {.transport = failureHead, .refusal = failureHead, .refusalReason = false, .error = errorHead}));
    const std::optional<BaseResponse> answer = co_await std::move(running);
    // No answer, no data or data that is not an array gives none; an empty array gives an empty
    // list.
    if (!answer || !answer->data || !answer->data->is_array()) co_return std::nullopt;
    QList<Json> rows;
    for (const Json& row : *answer->data) rows.append(row);
    co_return rows;
}

QPushButton* outlineButton(const QString& text, QSize size, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(size);
    button->setCursor(Qt::PointingHandCursor);
    // %1 is used twice, so the border and the text share the blue.
    button->setStyleSheet(u"QPushButton{border:1px solid %1;border-radius:4px;color:%1;background:%2;}"_s.arg(
        lumo_palette::css(exchange_palette::blue), lumo_palette::css(exchange_palette::card)));
    return button;
}

RecordTableView* makeTable(RecordTableSource* source, QList<TableColumnConfig> columns, RecordRowCells cells,
                           CellAt cellAt, QWidget* parent) {
    // A page size of int max keeps every row on one page; controller and model are parented to
    // `parent`, not to the view.
    auto* controller = new RecordTableController(source, std::numeric_limits<int>::max(), parent);
    auto* model = new RecordTableModel(controller, std::move(columns), std::move(cells), false, parent);
    RecordTableView::Options options;
    options.rowHeight = 44;
    options.headerHeight = 30;
    // cellAt is copied into the factory, so each delegate the view creates holds its own copy.
    options.delegate = [cellAt](RecordTableView* view) { return new CellDelegate(view, cellAt); };
    return new RecordTableView(model, options, parent);
}

}  // namespace exchange_tables
