/*
 * Shows the run logs of one keep-alive plan as a paged list of cards inside a dialog box, with a
 * details panel opened beside it for one log. The logs come from a record-table data source and
 * controller; a custom delegate paints each row as a card, and `cardActionPlaces` gives the two
 * action slots used for both painting and click hit-testing. Whether the details panel exists
 * follows the plan provider's state: `_onCardAction` only writes that state, and `_onState` reacts
 * by creating or destroying the panel and fetching its entries. Detail fetches are counted by a
 * generation number so only the newest answer fills the panel, and search text is debounced before
 * it triggers a fetch.
 */
#include "screen/keep_alive/plan_execution_logs.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/proxy_module.h"
#include "commons/state/debouncer.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/record_table.h"
#include "provider/daemon_plan_notifier.h"
#include "screen/keep_alive/daemon_palette.h"
#include "screen/keep_alive/daemon_plan_dialogs.h"
#include "screen/keep_alive/plan_execution_logs_data_source.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Search text is sent only after it has stayed unchanged this long.
constexpr int kSearchDebounceMs = 500;
// Row height of a log card including the gap: with a 10 px gap the visible card is 86 px tall.
constexpr int kCardHeight = 96;
constexpr int kCardGap = 10;
constexpr int kCardPad = 16;
constexpr int kCardActionWidth = 80;
constexpr int kCardTitleHeight = 24;
constexpr int kIconSize = 14;
constexpr int kTextPx = 13;
constexpr int kDetailLineHeight = 22;

// Action ids carried by the cell buttons and matched in `_onCardAction`.
const QString kDetailsAction = u"details"_s;
const QString kRemoveAction = u"remove"_s;
const QString kSearchIcon = u":/svg/ic_search.svg"_s;
const QString kDeleteIcon = u":/svg/daemon_delete.svg"_s;

// Takes the font by value, so the caller's font is unchanged.
QFont cardFont(QFont font, bool bold = false) {
    font.setPixelSize(kTextPx);
    font.setBold(bold);
    return font;
}

// The card inside its row, with the gap to the next card below it.
QRect cardOf(const QRect& cell) {
    // Takes half the gap off the top and bottom and 1 px off the right so the border stays inside
    // the cell; a cell spanning y 0..95 gives a card spanning y 5..90.
    return cell.adjusted(0, kCardGap / 2, -1, -kCardGap / 2);
}

// Two 80 × 24 slots, details then remove, ending 16 px inside the card's right edge and 10 px
// below its top. The same places serve painting, the view's button hit-testing and
// `cardActionRect`, so changing them here keeps all three in step. Example: card right 567 gives
// right 551, slots at x 391..470 and 471..550.
QList<QRect> cardActionPlaces(const QRect& cell) {
    const QRect card = cardOf(cell);
    const int top = card.top() + 10;
    const int right = card.right() - kCardPad;
    return {QRect(right - 2 * kCardActionWidth, top, kCardActionWidth, kCardTitleHeight),
            QRect(right - kCardActionWidth, top, kCardActionWidth, kCardTitleHeight)};
}

// The white rounded card with its thin border.
void paintCard(QPainter& painter, const QRect& card) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half-pixel inset puts the 1 px pen on pixel centres so the rounded border is not
    // blurred.
    outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(outline, lumo_palette::white);
    painter.setPen(daemon_palette::cardBorder);
    painter.drawPath(outline);
    painter.restore();
}

// Centres icon, a 4 px gap and the text as one group in `area`, measured with the painter's
// current font, so the font must be set before the call.
void drawIconText(QPainter& painter, const QRect& area, const QString& icon, const QString& text,
                  QColor colour, qreal ratio) {
    const QFontMetrics metrics(painter.font());
    const int width = kIconSize + 4 + metrics.horizontalAdvance(text);
    const int left = area.center().x() - width / 2;
    const QRect iconRect(left, area.center().y() - kIconSize / 2, kIconSize, kIconSize);
    painter.drawPixmap(iconRect, lumo_svg::render(icon, iconRect.size(), ratio, colour));
    painter.setPen(colour);
    painter.drawText(QRect(left + kIconSize + 4, area.top(), width, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
}

// One run log as a card: its name and actions, a divider, then how many phones and which kind.
class LogCardDelegate : public QStyledItemDelegate {
  public:
    // Keeps the view to reach its model's records while painting.
    explicit LogCardDelegate(RecordTableView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Rows without a record of this type paint nothing.
        const PlanLogRow* log = view_->model()->recordAt<PlanLogRow>(index.row());
        if (!log) return;
        const QRect card = cardOf(option.rect);
        painter->save();
        paintCard(*painter, card);

        const QList<QRect> actions = cardActionPlaces(option.rect);
        painter->setFont(cardFont(option.font, true));
        painter->setPen(daemon_palette::text);
        // The title runs from the left padding to the details slot, less the padding, and is
        // elided to fit.
        const QRect title(card.left() + kCardPad, actions[0].top(),
                          actions[0].left() - card.left() - 2 * kCardPad, kCardTitleHeight);
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(log->logName, Qt::ElideRight, title.width()));
        painter->setFont(cardFont(option.font));
        const qreal ratio = view_->devicePixelRatioF();
        drawIconText(*painter, actions[0], kSearchIcon, u"查看明细"_s, daemon_palette::link, ratio);
        drawIconText(*painter, actions[1], kDeleteIcon, u"删除记录"_s, daemon_palette::removeAction, ratio);

        const int dividerY = actions[0].bottom() + 8;
        painter->setPen(daemon_palette::tableLine);
        painter->drawLine(card.left() + kCardPad, dividerY, card.right() - kCardPad, dividerY);
        // The count and type columns each get half the inner width of the card.
        const int half = (card.width() - 2 * kCardPad) / 2;
        const QRect count(card.left() + kCardPad, dividerY + 6, half, kCardTitleHeight);
        const QRect type(count.right() + 1, count.top(), half, kCardTitleHeight);
        // Each value is drawn right after its label, offset by the label's measured width, and
        // elided to the space left.
        for (const auto& [area, label, value] : {std::tuple{count, u"发起数量："_s, log->deviceNum},
                                                 std::tuple{type, u"操作类型："_s, log->operationTypeName}}) {
            painter->setPen(daemon_palette::cardLabel);
            painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, label);
            const int labelWidth = painter->fontMetrics().horizontalAdvance(label);
            const QRect valueArea = area.adjusted(labelWidth, 0, 0, 0);
            painter->setPen(daemon_palette::text);
            painter->drawText(valueArea, Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(value, Qt::ElideRight, valueArea.width()));
        }
        painter->restore();
    }

  private:
    RecordTableView* view_;
};

// One phone of a run as a card of label and value lines.
class DetailCardDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Falls back to a static empty detail for another model or an out-of-range row, so `sizeHint`
    // and `paint` never read outside the list.
    static const DaemonRunDetail& entryAt(const QModelIndex& index) {
        static const DaemonRunDetail none;
        const auto* model = qobject_cast<const DaemonPlanExecutionDetailsModel*>(index.model());
        if (!model || index.row() < 0 || index.row() >= model->entries().size()) return none;
        return model->entries().at(index.row());
    }

    // Height is lines × 22 plus 10 px padding above and below plus the gap; width 0 leaves the
    // width to the view. A detail with 3 lines gets 66 + 20 + 10 = 96 px.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int lines = int(DaemonPlanExecutionDetailsModel::linesOf(entryAt(index)).size());
        return {0, lines * kDetailLineHeight + 2 * 10 + kCardGap};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The gap below each card is cut from the bottom of the row; the extra 1 px keeps the
        // right border inside.
        const QRect card = option.rect.adjusted(0, 0, -1, -kCardGap);
        painter->save();
        paintCard(*painter, card);
        painter->setFont(cardFont(option.font));
        const QFontMetrics metrics = painter->fontMetrics();
        int top = card.top() + 10;
        for (const DaemonPlanExecutionDetailsModel::Line& line :
             DaemonPlanExecutionDetailsModel::linesOf(entryAt(index))) {
            const QRect area(card.left() + 12, top, card.width() - 24, kDetailLineHeight);
            painter->setPen(daemon_palette::cardLabel);
            painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, line.label);
            const QRect valueArea = area.adjusted(metrics.horizontalAdvance(line.label), 0, 0, 0);
            painter->setPen(line.colour);
            painter->drawText(valueArea, Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(line.value, Qt::ElideRight, valueArea.width()));
            top += kDetailLineHeight;
        }
        painter->restore();
    }
};

// Status 1 is success, 2 is failure, any other value gets the neutral colour.
QColor statusColour(const DaemonRunDetail& entry) {
    if (DaemonRunDetail::isNumber(entry.status, 1)) return daemon_palette::succeeded;
    if (DaemonRunDetail::isNumber(entry.status, 2)) return daemon_palette::failed;
    return daemon_palette::otherStatus;
}

}  // namespace

// A full reset makes the list query every row's size hint again.
void DaemonPlanExecutionDetailsModel::setEntries(QList<DaemonRunDetail> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

// Builds the label/value lines of one card: device always, package name only for the daemon kind
// of operation, result always, and a description only for status 2. A failed daemon run therefore
// has 4 lines, a successful restart run 2.
QList<DaemonPlanExecutionDetailsModel::Line> DaemonPlanExecutionDetailsModel::linesOf(
    const DaemonRunDetail& entry) {
    const QColor result = statusColour(entry);
    // A missing value is shown as empty text.
    const auto shown = [](const std::optional<QString>& text) { return text.value_or(QString()); };
    QList<Line> lines{{u"对应设备："_s, shown(entry.productCode), daemon_palette::text}};
    if (DaemonRunDetail::isNumber(entry.operationType, daemon_type::codeOf(DaemonType::daemon))) {
        lines << Line{u"包名："_s, shown(entry.packageName), daemon_palette::text};
    }
    lines << Line{u"执行结果："_s, shown(entry.statusName), result};
    if (DaemonRunDetail::isNumber(entry.status, 2))
        lines << Line{u"描述："_s, shown(entry.description), result};
    return lines;
}

// Flat list: any valid parent has no children.
int DaemonPlanExecutionDetailsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant DaemonPlanExecutionDetailsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    if (role == Qt::DisplayRole) return entries_.at(index.row()).productCode.value_or(QString());
    return {};
}

// The dialog options are built in place by a lambda so `onClose` can be moved into them before the
// base is constructed.
DaemonPlanExecutionDetails::DaemonPlanExecutionDetails(std::function<void()> onClose,
                                                       std::function<void(const QString&)> onSearch,
                                                       QWidget* parent)
    : LumoDialogBox(
          [&] {
              Options options;
              options.title = u"明细记录"_s;
              options.width = 400;
              options.height = 600;
              options.onClose = std::move(onClose);
              return options;
          }(),
          new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    LumoTextFieldParams params;
    params.width = 230;
    params.height = 30;
    params.hint = u"搜索包名或设备ID"_s;
    params.clearIcon = LumoTextField::clearCross;
    auto* lens = new QLabel;
    lens->setPixmap(lumo_svg::render(kSearchIcon, QSize(14, 14), devicePixelRatioF()));
    params.prefix = lens;
    // The change flag is ignored; each edit forwards its text to `onSearch`, which does the
    // debouncing.
    params.onChanged = [onSearch = std::move(onSearch)](bool, const QString& text) { onSearch(text); };
    search_ = new NormalLumoTextField(std::move(params), body());
    column->addWidget(search_, 0, Qt::AlignLeft);
    model_ = new DaemonPlanExecutionDetailsModel(this);
    list_ = new QListView(body());
    list_->setModel(model_);
    // Cards are painted by the delegate; selection and focus are off so rows show no highlight.
    list_->setItemDelegate(new DetailCardDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(list_, 1);
    // Hidden until `setLoading(true)` places it over the list.
    spinner_ = new LumoRotatingSvg(u":/icons/loading.svg"_s, QSize(40, 40), lumo_palette::accent, body());
    spinner_->hide();
}

// The spinner and the list are both children of the body, so the list's geometry centre is in the
// spinner's coordinates; `raise` keeps it above the list.
void DaemonPlanExecutionDetails::setLoading(bool loading) {
    spinner_->setVisible(loading);
    if (loading) {
        spinner_->adjustSize();
        spinner_->move(list_->geometry().center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
        spinner_->raise();
    }
}

// Re-centres a visible spinner after the list has been laid out at the new size.
void DaemonPlanExecutionDetails::resizeEvent(QResizeEvent* event) {
    LumoDialogBox::resizeEvent(event);
    if (spinner_->isVisible()) setLoading(true);
}

// The row holds the logs box and, when open, the details panel to its right, both aligned to the
// top.
DaemonPlanExecutionLogs::DaemonPlanExecutionLogs(StateContainer& container, QString id, QWidget* parent)
    : QWidget(parent), container_(container), id_(std::move(id)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->setAlignment(Qt::AlignTop);

    LumoDialogBox::Options options;
    options.title = u"运行日志"_s;
    options.width = 600;
    options.height = 600;
    // Closing the box also clears the details flag through `_close`.
    options.onClose = [this] { _close(); };
    logsBox_ = new LumoDialogBox(options, new QWidget, this);
    row->addWidget(logsBox_, 0, Qt::AlignTop);

    // Pages the logs of plan `id_`, starting with the first page size.
    _dataSource = new DaemonPlanExecutionLogsDataSource(container_, id_, this);
    auto* controller = new RecordTableController(_dataSource, pageSizes.first(), this);
    // A single unsortable column with a zero-height header, so each row is just one card.
    TableColumnConfig card{u"log"_s, QString()};
    card.sortable = false;
    auto* model = new RecordTableModel(
        controller, {card},
        record_table::recordCells<PlanLogRow>([](const PlanLogRow& log, const TableColumnConfig&) {
            RecordCell cell{log.logName};
            cell.buttons = {RecordCellButton{{}, {}, {}, kDetailsAction, u"查看明细"_s},
                            RecordCellButton{{}, {}, {}, kRemoveAction, u"删除记录"_s}};
            return cell;
        }),
        false, this);
    RecordTableView::Options look;
    look.pageSizes = pageSizes;
    look.rowHeight = kCardHeight;
    look.headerHeight = 0;
    look.delegate = [](RecordTableView* view) { return new LogCardDelegate(view); };
    look.buttonPlaces = [](const QRect& cell, const RecordCell&) { return cardActionPlaces(cell); };
    table_ = new RecordTableView(model, look, logsBox_->body());
    auto* layout = new QVBoxLayout(logsBox_->body());
    layout->setContentsMargins(16, 8, 16, 0);
    layout->addWidget(table_);
    // A button click arrives with the row's map and the button's action id.
    connect(model, &RecordTableModel::actionTriggered, this, &DaemonPlanExecutionLogs::_onCardAction);

    // The details panel follows provider changes; calling `_onState` now shows a panel already
    // requested before this page was built.
    connect(&daemon_plan::daemonPlanProvider(container_), &NotifierBase::changed, this,
            &DaemonPlanExecutionLogs::_onState);
    _onState();
    // Fetches the first page.
    controller->reload();
}

// The builder captures the container by pointer and the id by value for the dialog to call later;
// a click on the mask does not close it. Completes with false once the dialog has finished.
QCoro::Task<bool> DaemonPlanExecutionLogs::show(StateContainer& container, QString id) {
    StateContainer* scope = &container;
    LumoDialog::Builder builder = [scope, id] {
        return static_cast<QWidget*>(new DaemonPlanExecutionLogs(*scope, id));
    };
    auto shown = LumoDialog::show(std::move(builder), tag, /*clickMaskDismiss=*/false);
    co_await std::move(shown);
    co_return false;
}

// An invalid row gives an empty rect; index 0 is the details slot, 1 the remove slot.
QRect DaemonPlanExecutionLogs::cardActionRect(int row, CardAction action) const {
    const QModelIndex index = table_->model()->index(row, 0);
    if (!index.isValid()) return {};
    const QList<QRect> places = cardActionPlaces(table_->table()->visualRect(index));
    return places.at(action == CardAction::details ? 0 : 1);
}

// The panel is shown only while the flag is set and the log id is non-empty. Every change
// notification while shown starts another fetch, even if the log is the same.
void DaemonPlanExecutionLogs::_onState() {
    const DaemonPlanState& state = daemon_plan::daemonPlanProvider(container_).state();
    const bool shown = state.showExecutionDetails && state.detailLogId && !state.detailLogId->isEmpty();
    if (!shown) {
        if (details_) {
            details_->hide();
            details_->deleteLater();
            details_ = nullptr;
        }
        // A panel opened later starts with an empty field, so its requests carry no hidden keyword.
        keyword_.clear();
        // Bumping the generation drops any answer still in flight for the closed panel.
        ++detailGeneration_;
        return;
    }
    // The panel is created once per opening and added to the right of the logs box.
    if (!details_) {
        details_ = new DaemonPlanExecutionDetails(
            [this] { daemon_plan::daemonPlanProvider(container_).setShowExecutionDetails(false); },
            [this](const QString& text) { _onSearch(text); }, this);
        layout()->addWidget(details_);
        layout()->setAlignment(details_, Qt::AlignTop);
        details_->show();
    }
    spawn(this, _loadDetails());
}

void DaemonPlanExecutionLogs::_onSearch(const QString& text) {
    // A keyword typed into a panel that has closed since is dropped.
    QPointer<DaemonPlanExecutionDetails> panel = details_;
    // Debounced under one tag, so only the last text of a burst runs. The panel is held weakly;
    // the search is dropped if that panel is gone or replaced, or if the text equals the current
    // keyword, which avoids refetching the same results.
    Debouncer::instance().debounce(searchTag, kSearchDebounceMs, this, [this, panel, text] {
        if (!panel || panel.data() != details_.data() || text == keyword_) return;
        keyword_ = text;
        spawn(this, _loadDetails());
    });
}

// Each call takes a new generation, clears the list and shows the spinner before sending. After
// the await, a destroyed page stops at once; every answer for a live page is counted in
// `detailAnswers_`, but only the newest one with the panel still open fills the list.
QCoro::Task<> DaemonPlanExecutionLogs::_loadDetails() {
    QPointer<DaemonPlanExecutionLogs> self(this);
    const int generation = ++detailGeneration_;
    const DaemonPlanState& state = daemon_plan::daemonPlanProvider(container_).state();
    Json body = Json::object();
    body["logId"] = json_kind::toStd(state.detailLogId.value_or(QString()));
    body["productCode"] = json_kind::toStd(keyword_);
    // Without a log type the request carries an explicit null.
    body["operationType"] = state.detailLogType ? Json(*state.detailLogType) : Json(nullptr);
    details_->model()->setEntries({});
    details_->setLoading(true);
    auto request = device_module::getDaemonPlanExecutionLogDetails(std::move(body));
    const ApiResponse<BaseResponse> answer = co_await std::move(request);
    if (!self) co_return;
    ++detailAnswers_;
    if (generation != detailGeneration_ || !details_) co_return;
    // A failed or empty answer leaves the panel empty, without a message.
    QList<DaemonRunDetail> entries;
    // Only an array answer is read, and non-object elements in it are skipped.
    if (answer.isCompleted() && answer.data && answer.data->data && answer.data->data->is_array()) {
        for (const Json& entry : *answer.data->data) {
            if (entry.is_object()) entries << DaemonRunDetail::fromJson(entry);
        }
    }
    details_->model()->setEntries(std::move(entries));
    details_->setLoading(false);
    // Emitted after each newest answer has been shown, also when it was empty.
    Q_EMIT detailsShown();
}

// Details only writes the provider state with the log id and its type (−1 when missing); the panel
// then opens through `_onState`. Removing needs a non-empty id.
void DaemonPlanExecutionLogs::_onCardAction(const Json& row, const QString& action) {
    const auto log = record_table::rowOf<PlanLogRow>(row);
    if (action == kDetailsAction) {
        daemon_plan::daemonPlanProvider(container_)
            .setShowExecutionDetails(true, log.id, int(log.operationType.value_or(-1)));
        return;
    }
    if (action == kRemoveAction && !log.id.isEmpty()) spawn(this, _deleteLog(row));
}

// Asks for confirmation naming the log; a refusal, or the page being destroyed while asking, ends
// here without removing.
QCoro::Task<> DaemonPlanExecutionLogs::_deleteLog(Json row) {
    QPointer<DaemonPlanExecutionLogs> self(this);
    const QString text =
        u"正在删除记录\""_s + record_table::rowOf<PlanLogRow>(row).logName + u"\"，确认删除吗？"_s;
    auto asked = DaemonPlanRemove::ask(container_, DaemonPlanRemoveType::all, text);
    if (!co_await std::move(asked) || !self) co_return;
    auto removing = _dataSource->_removeExecutionLogs(Json::array({row.at("id")}));
    co_await std::move(removing);
}

// Clears the details flag before dismissing so the panel state does not outlive the dialog; the
// dialog is dismissed with false.
void DaemonPlanExecutionLogs::_close() {
    daemon_plan::daemonPlanProvider(container_).setShowExecutionDetails(false);
    LumoDialog::dismiss(tag, false);
}
