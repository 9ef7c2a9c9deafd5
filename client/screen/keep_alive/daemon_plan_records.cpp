/*
 * Lists the saved daemon plans in a painted table and routes a click in a row to the logs,
 * editing, renaming, removal or the plan's phones. DaemonPlanRecords fetches the plans as raw
 * Json; DaemonPlanRecordsModel keeps that Json beside a parsed DaemonPlanRecord for each row, and
 * PlanRowDelegate paints every cell from the parsed record. The heading, the delegate and the
 * click handling all take positions from DaemonPlanRecordsView::columnRect and actionRect, so what
 * is painted and what is hit-tested come from the same arithmetic. A load counter lets only the
 * latest reload fill the model, and renaming or removing reloads after success.
 */
#include "screen/keep_alive/daemon_plan_records.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/proxy_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/daemon_plan_notifier.h"
#include "provider/user_action.h"
#include "screen/keep_alive/daemon_palette.h"
#include "screen/keep_alive/daemon_plan_dialogs.h"
#include "screen/keep_alive/plan_execution_logs.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// Pixel layout: name, apps, phones and each action slot have fixed widths, the content column
// takes the rest, and kPad is cut from both sides of every column.
constexpr int kRowHeight = 72;
constexpr int kHeaderHeight = 44;
constexpr int kPad = 12;
constexpr int kTextPx = 13;
constexpr int kNameWidth = 130;
constexpr int kAppsWidth = 130;
constexpr int kPhonesWidth = 84;
constexpr int kActionWidth = 58;
constexpr int kIconSize = 16;

// Busy text shared by the removal and the rename requests.
const QString kLoadingText = u"正在保存守护计划..."_s;

// One clickable action of the action column; the order of the array below is the left-to-right
// order in which actions are painted and hit-tested.
struct ActionLook {
    DaemonPlanRecordsView::Action action;
    QString icon;
    QString label;
    QColor colour;
};

// Built once on first use; the count of entries also sets the action column width, 4 × 58 + 2 × 12
// = 256.
const std::array<ActionLook, 4>& actionLooks() {
    static const std::array<ActionLook, 4> looks{{
        {DaemonPlanRecordsView::Action::logs, u":/svg/daemon_logs.svg"_s, u"查看日志"_s,
         daemon_palette::link},
        {DaemonPlanRecordsView::Action::edit, u":/svg/daemon_edit.svg"_s, u"编辑"_s, daemon_palette::link},
        {DaemonPlanRecordsView::Action::rename, u":/svg/daemon_rename.svg"_s, u"重命名"_s,
         daemon_palette::link},
        {DaemonPlanRecordsView::Action::remove, u":/svg/daemon_delete.svg"_s, u"删除"_s,
         daemon_palette::removeAction},
    }};
    return looks;
}

// The 13-pixel font for row text and headings, also used to measure the phone and action hit areas
// so they match what is painted.
QFont textFont(QFont font) {
    font.setPixelSize(kTextPx);
    return font;
}

// The text broken into at most `maxLines` lines of `width`, the last one cut with an ellipsis.
QStringList fitLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    // Empty text or a non-positive width gives no lines, so nothing is drawn.
    if (text.isEmpty() || width <= 0) return lines;
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside long words too, so a name without spaces still wraps instead of overflowing
    // the column.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // On the last allowed line the whole rest of the text is elided, not just that line's
        // share, so overflow ends in an ellipsis; with maxLines 2 the first line is taken as laid
        // out and the second is text.mid(start) cut to the width.
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    // Reached after the break as well, so the layout is always closed.
    layout.endLayout();
    return lines;
}

void drawLines(QPainter& painter, const QRect& area, const QStringList& lines, Qt::Alignment alignment) {
    // Centres the block vertically: two lines of height 17 in a row from y 0 to 71 start at 35 − 2
    // × 17 / 2 = 18.
    const int lineHeight = painter.fontMetrics().height();
    int top = area.center().y() - int(lines.size()) * lineHeight / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(area.left(), top, area.width(), lineHeight), alignment | Qt::AlignVCenter,
                         line);
        top += lineHeight;
    }
}

// The timer values as the service sent them; an absent one as 0.
QString timerValue(const std::optional<Json>& value) {
    // A present Json null also prints as 0; any other value goes through json_kind::textOf as it
    // came.
    return value && !value->is_null() ? json_kind::textOf(*value) : u"0"_s;
}

// Returns UTF-8 literals, which the heading converts with QString::fromUtf8.
const char* headingOf(DaemonPlanRecordsView::Column column) {
    switch (column) {
        case DaemonPlanRecordsView::Column::name:
            return "计划名称";
        case DaemonPlanRecordsView::Column::apps:
            return "守护应用";
        case DaemonPlanRecordsView::Column::phones:
            return "云手机数量";
        case DaemonPlanRecordsView::Column::content:
            return "计划内容";
        case DaemonPlanRecordsView::Column::actions:
            return "操作";
    }
    return "";
}

// The left-to-right column order; columnRect walks it together with its widths array in the same
// order, so the two must change together.
constexpr std::array kColumns{DaemonPlanRecordsView::Column::name, DaemonPlanRecordsView::Column::apps,
                              DaemonPlanRecordsView::Column::phones, DaemonPlanRecordsView::Column::content,
                              DaemonPlanRecordsView::Column::actions};

// The phone count and the actions are centred; the text columns are left-aligned.
Qt::Alignment alignmentOf(DaemonPlanRecordsView::Column column) {
    return column == DaemonPlanRecordsView::Column::phones || column == DaemonPlanRecordsView::Column::actions
               ? Qt::AlignHCenter
               : Qt::AlignLeft;
}

// The heading over the rows, in the rows' columns.
class PlanRecordsHeading : public QWidget {
  public:
    explicit PlanRecordsHeading(QWidget* parent) : QWidget(parent) { setFixedHeight(kHeaderHeight); }

  protected:
    // The heading cells come from the same columnRect as the rows, with the heading's own rect
    // standing in for a row, so each heading sits over its column while both are equally wide.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), daemon_palette::tableHeader);
        QFont bold = textFont(font());
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(daemon_palette::text);
        for (DaemonPlanRecordsView::Column column : kColumns) {
            const QRect area = DaemonPlanRecordsView::columnRect(rect(), column);
            painter.drawText(area, alignmentOf(column) | Qt::AlignVCenter,
                             QString::fromUtf8(headingOf(column)));
        }
    }
};

// Paints a whole row in one pass: the model has a single column, so every column is drawn from the
// record at index.row() rather than from data().
class PlanRowDelegate : public QStyledItemDelegate {
  public:
    explicit PlanRowDelegate(DaemonPlanRecordsView* view) : QStyledItemDelegate(view), view_(view) {}

    // Only the height is used; every row is 72 pixels, which fits the uniform item sizes set on
    // the view.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, kRowHeight}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        using Column = DaemonPlanRecordsView::Column;
        // recordAt gives an empty record for another model or an out-of-range row, so painting
        // never reads past the list.
        const DaemonPlanRecord& plan = DaemonPlanRecordsModel::recordAt(index);
        const QRect row = option.rect;
        // Saved here and restored at the end, so the pen and font set below do not carry over to
        // the next row.
        painter->save();
        painter->setPen(daemon_palette::tableLine);
        painter->drawLine(row.bottomLeft(), row.bottomRight());
        const QFont font = textFont(option.font);
        painter->setFont(font);
        painter->setPen(daemon_palette::text);
        const QRect name = DaemonPlanRecordsView::columnRect(row, Column::name);
        // Name and apps get at most two lines each, the second elided.
        drawLines(*painter, name, fitLines(daemon_plan_records::nameOf(plan), font, name.width(), 2),
                  Qt::AlignLeft);
        const QRect apps = DaemonPlanRecordsView::columnRect(row, Column::apps);
        drawLines(*painter, apps, fitLines(daemon_plan_records::appsOf(plan), font, apps.width(), 2),
                  Qt::AlignLeft);
        // The count is drawn as, say, "3台" in the accent colour; actionRect measures the same
        // string to make exactly that text clickable.
        painter->setPen(lumo_palette::accent);
        painter->drawText(DaemonPlanRecordsView::columnRect(row, Column::phones), Qt::AlignCenter,
                          QString::number(daemon_plan_records::phoneCountOf(plan)) + u"台"_s);
        painter->setPen(daemon_palette::text);
        const QRect content = DaemonPlanRecordsView::columnRect(row, Column::content);
        // The timed-restart line may take two lines of its own.
        QStringList lines;
        // Each content line wraps on its own up to two lines, so a keep-alive line and a wrapped
        // restart line give three lines centred together.
        for (const QString& line : daemon_plan_records::contentOf(plan))
            lines << fitLines(line, font, content.width(), 2);
        drawLines(*painter, content, lines, Qt::AlignLeft);
        for (const ActionLook& look : actionLooks()) {
            // Positions come from the view's actionRect for this row, the rectangles the click
            // handling tests; the 16-pixel icon sits at the top and the label starts 2 pixels
            // under it.
            const QRect area = view_->actionRect(index.row(), look.action);
            const QRect icon(area.center().x() - kIconSize / 2, area.top(), kIconSize, kIconSize);
            painter->drawPixmap(
                icon, lumo_svg::render(look.icon, icon.size(), view_->devicePixelRatioF(), look.colour));
            painter->setPen(look.colour);
            painter->drawText(area.adjusted(0, kIconSize + 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                              look.label);
        }
        painter->restore();
    }

  private:
    DaemonPlanRecordsView* view_;
};

}  // namespace

namespace daemon_plan_records {

QString nameOf(const DaemonPlanRecord& plan) {
    // An absent name reads as empty.
    return plan.planName.value_or(QString());
}

QString appsOf(const DaemonPlanRecord& plan) {
    // No list gives empty text; an app without a name still takes its slot, leaving an empty entry
    // between commas.
    if (!plan.targetAppsVoList) return {};
    QStringList names;
    for (const DaemonPlanApp& app : *plan.targetAppsVoList) names << app.appName.value_or(QString());
    return names.join(u","_s);
}

int phoneCountOf(const DaemonPlanRecord& plan) {
    // The number of ids in userProductIds, or 0 when the list is absent.
    return plan.userProductIds ? int(plan.userProductIds->size()) : 0;
}

// At most two lines, keep-alive first; cycleCount 3, hours 1, minutes absent and seconds 30 give
// the restart label followed by （循环：3次｜间隔：1时0分30秒）.
QStringList contentOf(const DaemonPlanRecord& plan) {
    QStringList lines;
    if (DaemonPlanRecord::isOn(plan.isKeepAlive)) lines << daemon_type::labelOf(DaemonType::daemon);
    if (DaemonPlanRecord::isOn(plan.isTimedReboot)) {
        lines << daemon_type::labelOf(DaemonType::restart) + u"（循环："_s + timerValue(plan.cycleCount) +
                     u"次｜间隔："_s + timerValue(plan.hours) + u"时"_s + timerValue(plan.minutes) + u"分"_s +
                     timerValue(plan.seconds) + u"秒）"_s;
    }
    return lines;
}

QString idOf(const DaemonPlanRecord& plan) {
    return plan.id.value_or(QString());
}

// The Json overloads parse the plan on each call and reuse the record overloads, so both kinds of
// caller get the same text.
QString nameOf(const Json& plan) {
    return nameOf(DaemonPlanRecord::fromJson(plan));
}

QString appsOf(const Json& plan) {
    return appsOf(DaemonPlanRecord::fromJson(plan));
}

int phoneCountOf(const Json& plan) {
    return phoneCountOf(DaemonPlanRecord::fromJson(plan));
}

QStringList contentOf(const Json& plan) {
    return contentOf(DaemonPlanRecord::fromJson(plan));
}

QString idOf(const Json& plan) {
    return idOf(DaemonPlanRecord::fromJson(plan));
}

}  // namespace daemon_plan_records

void DaemonPlanRecordsModel::setPlans(QList<Json> plans) {
    // Both lists are replaced inside one reset, keeping records_ index-aligned with plans_: the
    // raw Json serves the actions, the parsed records serve painting.
    beginResetModel();
    plans_ = std::move(plans);
    records_.clear();
    records_.reserve(plans_.size());
    for (const Json& plan : plans_) records_ << DaemonPlanRecord::fromJson(plan);
    endResetModel();
}

// Static so the delegate can reach the record through the index alone; the static empty record
// gives a valid reference for a bad index.
const DaemonPlanRecord& DaemonPlanRecordsModel::recordAt(const QModelIndex& index) {
    static const DaemonPlanRecord none;
    const auto* plans = qobject_cast<const DaemonPlanRecordsModel*>(index.model());
    if (!plans || index.row() < 0 || index.row() >= plans->records_.size()) return none;
    return plans->records_.at(index.row());
}

Json DaemonPlanRecordsModel::planAt(const QModelIndex& index) {
    const auto* plans = qobject_cast<const DaemonPlanRecordsModel*>(index.model());
    // An empty Json object stands for a foreign model or an out-of-range row.
    if (!plans || index.row() < 0 || index.row() >= plans->plans_.size()) return Json::object();
    return plans->plans_.at(index.row());
}

int DaemonPlanRecordsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: any valid parent has no rows.
    return parent.isValid() ? 0 : int(plans_.size());
}

QVariant DaemonPlanRecordsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= plans_.size()) return {};
    switch (role) {
        // Display and tooltip both give the plan name; the delegate paints everything else itself.
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return daemon_plan_records::nameOf(records_.at(index.row()));
        default:
            return {};
    }
}

DaemonPlanRecordsView::DaemonPlanRecordsView(QWidget* parent) : QListView(parent) {
    setItemDelegate(new PlanRowDelegate(this));
    // Selection, editing and focus are switched off because a row reacts only to clicks on its
    // phone count and action areas.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
}

// Static so the heading can use it without a view. Fixed columns sum to 130 + 130 + 84 + 256 = 600
// and content gets the rest, never less than 120; in a row 900 wide from x 0, content is 300,
// starting at 344, and its rect is inset by kPad to x 356, width 276.
QRect DaemonPlanRecordsView::columnRect(const QRect& row, Column column) {
    const int actions = int(actionLooks().size()) * kActionWidth + 2 * kPad;
    const int fixed = kNameWidth + kAppsWidth + kPhonesWidth + actions;
    const int content = std::max(row.width() - fixed, 120);
    int left = row.left();
    const std::array<int, 5> widths{kNameWidth, kAppsWidth, kPhonesWidth, content, actions};
    for (int i = 0; i < int(kColumns.size()); ++i) {
        if (kColumns[i] == column) return QRect(left + kPad, row.top(), widths[i] - 2 * kPad, row.height());
        left += widths[i];
    }
    // Reached only for a column not in kColumns.
    return {};
}

QRect DaemonPlanRecordsView::actionRect(int row, Action action) const {
    // No model or a row out of range gives an empty rect, which contains no point, so no click
    // matches.
    if (!model() || row < 0 || row >= model()->rowCount()) return {};
    const QModelIndex index = model()->index(row, 0);
    const QRect area = visualRect(index);
    if (action == Action::phones) {
        const int count = daemon_plan_records::phoneCountOf(DaemonPlanRecordsModel::recordAt(index));
        // A zero count gets an empty rect, so a row without phones has nothing to click.
        if (count == 0) return {};
        const QRect cell = columnRect(area, Column::phones);
        const QFontMetrics metrics(textFont(font()));
        const QSize size(metrics.horizontalAdvance(QString::number(count) + u"台"_s), metrics.height());
        // The hit area is the measured "N台" text centred in the phones cell, matching where the
        // delegate draws it.
        return QRect(cell.center() - QPoint(size.width() / 2, size.height() / 2), size);
    }
    const QRect cell = columnRect(area, Column::actions);
    // Each action is a 58-wide slot from the action cell's inset left edge, in actionLooks order,
    // vertically centred at a height of icon 16 + 2 + text height.
    const int height = kIconSize + 2 + QFontMetrics(textFont(font())).height();
    int left = cell.left();
    for (const ActionLook& look : actionLooks()) {
        if (look.action == action) return QRect(left, area.center().y() - height / 2, kActionWidth, height);
        left += kActionWidth;
    }
    return {};
}

void DaemonPlanRecordsView::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs first; only a left-button release over a row goes on to the hit test.
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) return;
    // Phones are tested first, then the actions; the first rectangle containing the point is
    // emitted, and the slots do not overlap.
    for (Action action : {Action::phones, Action::logs, Action::edit, Action::rename, Action::remove}) {
        if (actionRect(index.row(), action).contains(at)) {
            Q_EMIT actionClicked(index.row(), action);
            return;
        }
    }
}

DaemonPlanRecords::DaemonPlanRecords(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    // The heading sits above the view in one column; the spinner is a child of this widget outside
    // the layout, placed over the view by _placeSpinner.
    column->addWidget(new PlanRecordsHeading(this));
    model_ = new DaemonPlanRecordsModel(this);
    view_ = new DaemonPlanRecordsView(this);
    view_->setModel(model_);
    connect(view_, &DaemonPlanRecordsView::actionClicked, this, &DaemonPlanRecords::_onAction);
    column->addWidget(view_, 1);
    spinner_ = new LumoRotatingSvg(u":/icons/loading.svg"_s, QSize(40, 40), lumo_palette::accent, this);
    spinner_->hide();
    // Loading starts as soon as the widget is built.
    reload();
}

void DaemonPlanRecords::reload() {
    // Each call starts a new load; an older one still waiting is discarded by the generation check
    // when it returns.
    spawn(this, _load());
}

QCoro::Task<> DaemonPlanRecords::_load() {
    // The widget may be destroyed while the request is awaited; self is then null.
    QPointer<DaemonPlanRecords> self(this);
    const int generation = ++generation_;
    loading_ = true;
    // The list is emptied while loading, so rows from an earlier load cannot be clicked meanwhile.
    model_->setPlans({});
    _placeSpinner();
    spinner_->show();
    auto request = device_module::getDaemonPlans();
    const ApiResponse<BaseResponse> answer = co_await std::move(request);
    // Stops if the widget is gone or a newer load has started; that newer load then owns the
    // spinner, loading_ and the loaded signal.
    if (!self || generation != generation_) co_return;
    // The list shows whatever list came, whatever the code; anything else leaves it empty.
    QList<Json> plans;
    if (answer.isCompleted() && answer.data && answer.data->data && answer.data->data->is_array()) {
        for (const Json& plan : *answer.data->data) plans << plan;
    }
    model_->setPlans(std::move(plans));
    loading_ = false;
    spinner_->hide();
    Q_EMIT loaded();
}

void DaemonPlanRecords::_onAction(int row, DaemonPlanRecordsView::Action action) {
    const QList<Json>& plans = model_->plans();
    // The row is checked against the current list because a reload may have replaced it since the
    // click.
    if (row < 0 || row >= plans.size()) return;
    // The plan is copied, since the rename and remove tasks keep it across awaits during which
    // setPlans may replace the list.
    const Json plan = plans.at(row);
    const QString id = daemon_plan_records::idOf(plan);
    switch (action) {
        case DaemonPlanRecordsView::Action::logs:
            // The coroutine lambda takes its inputs as parameters rather than captures, so they
            // live in the coroutine frame after the lambda object is destroyed.
            spawn(this, [](StateContainer* container, QString planId) -> QCoro::Task<> {
                auto shown = DaemonPlanExecutionLogs::show(*container, planId);
                co_await std::move(shown);
            }(&container_, id));
            return;
        case DaemonPlanRecordsView::Action::edit:
            // Editing passes the raw plan to the notifier; this list is not changed.
            daemon_plan::daemonPlanProvider(container_).updatePlan(plan);
            return;
        case DaemonPlanRecordsView::Action::rename:
            spawn(this, _rename(plan));
            return;
        case DaemonPlanRecordsView::Action::remove:
            spawn(this, _remove(plan));
            return;
        case DaemonPlanRecordsView::Action::phones:
            // The same zero test as actionRect; the phone list is spawned, not awaited.
            if (daemon_plan_records::phoneCountOf(plan) > 0) HiDefend::spawn(PlanDevicesDialog::show(id));
            return;
    }
}

QCoro::Task<> DaemonPlanRecords::_rename(Json plan) {
    QPointer<DaemonPlanRecords> self(this);
    const DaemonPlanRecord record = DaemonPlanRecord::fromJson(plan);
    // A missing id becomes empty, which keeps the rename dialog's confirm disabled.
    auto asked = DaemonPlanRename::ask(container_, record.id.value_or(QString()), record.planName);
    const bool renamed = co_await std::move(asked);
    // Reloads only when the dialog confirmed and this widget still exists.
    if (self && renamed) reload();
}

QCoro::Task<> DaemonPlanRecords::_remove(Json plan) {
    QPointer<DaemonPlanRecords> self(this);
    auto asked = DaemonPlanRemove::ask(container_, DaemonPlanRemoveType::all);
    // Stops on cancel, or when the widget was destroyed while the question was open.
    if (!co_await std::move(asked) || !self) co_return;
    const QString id = daemon_plan_records::idOf(plan);
    // The request runs through user_action::run with the busy text, wrapped by
    // OperationDialog::enveloped; the success handler only shows a toast, and the list is reloaded
    // only for a result that tests true.
    auto removing = user_action::run<BaseResponse>(
        kLoadingText,
        [id] {
            return OperationDialog::enveloped([id] {
                return device_module::removeDaemonPlan({{u"planId"_s, id}});
            });
        },
        [](const BaseResponse&) -> QCoro::Task<> {
            LumoDialog::showToast(u"删除成功"_s, true);
            co_return;
        });
    const auto removed = co_await std::move(removing);
    if (self && removed) reload();
}

void DaemonPlanRecords::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the spinner centred over the view after each resize.
    _placeSpinner();
}

void DaemonPlanRecords::_placeSpinner() {
    // Sized to its content first so the centring uses its real size; raise keeps it drawn above
    // the view.
    spinner_->adjustSize();
    const QRect area = view_->geometry();
    spinner_->move(area.center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
    spinner_->raise();
}

// Starts from the given name, or empty when it is absent; validity then comes only from the
// field's callback.
DaemonPlanRename::DaemonPlanRename(StateContainer& container, QString planId, std::optional<QString> name,
                                   QWidget* parent)
    : OperationDialog(container, {.tag = tag, .title = u"计划重命名"_s, .height = 210}, parent),
      planId_(std::move(planId)),
      name_(name.value_or(QString())) {
    messageLabel()->hide();
    auto* row = new QGridLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setHorizontalSpacing(12);
    LumoTextFieldParams params;
    params.hint = u"请输入计划名称"_s;
    params.initialText = name_;
    params.validationRules = {ValidationRule{{}, QRegularExpression(u"^.+$"_s), u"计划名称不能为空"_s}};
    params.clearIcon = LumoTextField::clearCross;
    params.onChanged = [this](bool valid, const QString& text) {
        valid_ = valid;
        name_ = text;
        _refresh();
    };
    field_ = new NormalLumoTextField(std::move(params), body());
    auto* label = new QLabel(u"计划名称"_s, body());
    label->setFixedHeight(36);
    row->addWidget(label, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(field_, 0, 1);
    content()->addLayout(row);
    addButtons(true, u"确认"_s);
    confirmButton()->setOnTapAsync([this]() -> QCoro::Task<> {
        // The id and name are copied at tap time, so the request uses those values even if the
        // field changes while it runs.
        const QString id = planId_;
        const QString name = name_;
        auto confirmed = confirmSequence(
            tag, kLoadingText,
            [id, name] {
                return device_module::renameDaemonPlan(
                    Json{{"id", json_kind::toStd(id)}, {"planName", json_kind::toStd(name)}});
            },
            []() -> QCoro::Task<> {
                LumoDialog::showToast(u"保存成功"_s, true);
                co_return;
            },
            true);
        co_await std::move(confirmed);
    });
    // Sets the button from the initial state: disabled until the field reports valid.
    _refresh();
}

QCoro::Task<bool> DaemonPlanRename::ask(StateContainer& container, QString planId,
                                        std::optional<QString> name) {
    auto shown =
        open([&container, planId, name] { return new DaemonPlanRename(container, planId, name); }, tag);
    const std::optional<QVariant> result = co_await std::move(shown);
    // No result and any value that is not true both give false.
    co_return result && result->toBool();
}

void DaemonPlanRename::_refresh() {
    // Confirming needs a non-empty plan id as well as a valid name.
    confirmButton()->setEnabled(!planId_.isEmpty() && valid_.value_or(false));
}

PlanDevicesDataSource::PlanDevicesDataSource(QString planId, QObject* parent)
    : RecordPhonesSource(
          [planId](int pageNum, int pageSize) {
              // The base class supplies page number and size; the plan id is captured by value for
              // every page request.
              return device_module::getDaemonPlanDevices(pageNum, pageSize, planId);
          },
          parent),
      planId_(std::move(planId)) {}

namespace {

// Two columns, cloudName and productCode, with the name column left-aligned; the source factory
// builds the data source under the parent the dialog passes.
RecordPhonesDialog::Params planDevicesParams(const QString& planId) {
    RecordPhonesDialog::Params params;
    params.tag = PlanDevicesDialog::tag;
    params.title = u"云手机列表"_s;
    params.width = 680;
    params.height = 570;
    params.source = [planId](QObject* parent) { return new PlanDevicesDataSource(planId, parent); };
    TableColumnConfig name{u"cloudName"_s, u"云手机名称"_s};
    name.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    params.columns = {name, TableColumnConfig{u"productCode"_s, u"云手机ID"_s}};
    params.nameKey = u"cloudName"_s;
    params.nameIcon = false;
    // Together with clickMaskDismiss false in show, a tap outside leaves the list open.
    params.clickOutsideCloses = false;
    return params;
}

}  // namespace

PlanDevicesDialog::PlanDevicesDialog(const QString& planId, QWidget* parent)
    : RecordPhonesDialog(planDevicesParams(planId), parent) {}

QCoro::Task<> PlanDevicesDialog::show(QString planId) {
    LumoDialog::Builder builder = [planId] { return static_cast<QWidget*>(new PlanDevicesDialog(planId)); };
    auto shown = LumoDialog::show(std::move(builder), tag, /*clickMaskDismiss=*/false);
    // Awaited only until the dialog closes; its result is not used.
    co_await std::move(shown);
}
