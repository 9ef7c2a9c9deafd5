/*
 * Builds the grant-records page of the authorisation dialog: direction tabs, a debounced search
 * field and two batch-end buttons above a paged record table. The widget holds no rows of its own.
 * Each user choice goes into the shared data source through refresh, select or deselectAll, and
 * the source's changed and selectionChanged signals come back through redraw, which brings the
 * tabs, columns, buttons and search text in line with the source. Row actions and batch buttons
 * open confirmation dialogs as coroutines and reload the table controller only when the dialog
 * answers true. Because the source is held by QPointer, each coroutine checks it again after it
 * resumes.
 */
#include "screen/grants/devices_auth_records.h"

#include "commons/async/hi_defend.h"
#include "commons/state/debouncer.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "screen/grants/auth_palette.h"
#include "screen/grants/auth_time_confirmation_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace devices_auth_records_data_source;

namespace {

// Fixes both the tab's height and the height its sizeHint reports, so the underline drawn at
// height() - 6 always falls inside the tab.
constexpr int kBarHeight = 40;
// Delay handed to the debouncer before a typed search reaches the source.
constexpr int kDebounceMs = 500;

// Action names carried by the row buttons and matched in onAction; any other action name does
// nothing there.
const QString kReturn = u"return"_s;
const QString kAddTime = u"addTime"_s;
const QString kCancel = u"cancel"_s;

// One picture name gives both images: "add_auth_time" yields :/images/add_auth_time.svg and
// :/images/add_auth_time_hover.svg.
RecordCellButton imageButton(const QString& tooltip, const QString& picture, const QString& action) {
    return {tooltip, u":/images/%1.svg"_s.arg(picture), u":/images/%1_hover.svg"_s.arg(picture), action};
}

// A missing status reads as 0 and, like any code outside 1 to 4, gets the unknown label; only code
// 3 uses the expired colour.
RecordCell statusCell(const GrantRow& row) {
    switch (row.status.value_or(0)) {
        case 1:
            return {u"已授权"_s, auth_palette::statusAlert};
        case 2:
            return {u"提前归还"_s, auth_palette::statusAlert};
        case 3:
            return {u"到期归还"_s, auth_palette::statusExpired};
        case 4:
            return {u"已撤销"_s, auth_palette::statusAlert};
        default:
            return {u"未知"_s, auth_palette::statusAlert};
    }
}

}  // namespace

AuthDirectionTab::AuthDirectionTab(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kBarHeight);
}

void AuthDirectionTab::setSelected(bool selected) {
    // Repaints only on a real change, so redraw can set every tab on every call at little cost.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize AuthDirectionTab::sizeHint() const {
    // Width is measured with the bold face even when the tab is not selected, so selecting a tab
    // never changes its width; the extra 24px is padding around the text.
    QFont bold = font();
    bold.setPixelSize(14);
    bold.setBold(true);
    return {QFontMetrics(bold).horizontalAdvance(text()) + 24, kBarHeight};
}

void AuthDirectionTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont face = font();
    face.setPixelSize(14);
    face.setBold(selected_);
    painter.setFont(face);
    painter.setPen(selected_ ? lumo_palette::accent : lumo_palette::secondaryText);
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (selected_) {
        const int barWidth = 20;
        painter.setPen(Qt::NoPen);
        painter.setBrush(lumo_palette::accent);
        // A 20x3 underline centred across the tab: on an 80px-wide tab it starts at x = 30, with
        // its top 6px above the bottom edge.
        painter.drawRoundedRect(QRectF((width() - barWidth) / 2.0, height() - 6, barWidth, 3), 1.5, 1.5);
    }
}

QString DevicesAuthRecords::searchHint(int authType) {
    // authType 0 asks for the grantee's account; any other value asks for the grantor's.
    return u"请输入"_s + (authType == 0 ? u"被授权账号"_s : u"授权者账号"_s) + u"或云手机名称"_s;
}

RecordCell DevicesAuthRecords::cellOf(const GrantRow& row, const TableColumnConfig& column, int authType) {
    const QString& key = column.key;
    // Received grants (authType 1) get a single return button; every other direction gets add-time
    // and cancel buttons.
    if (key == u"operation") {
        RecordCell cell;
        if (authType == 1) {
            cell.buttons = {imageButton(u"提前归还"_s, u"return_auth_time"_s, kReturn)};
        } else {
            cell.buttons = {imageButton(u"追加时间"_s, u"add_auth_time"_s, kAddTime),
                            imageButton(u"取消授权"_s, u"clear_auth_time"_s, kCancel)};
        }
        return cell;
    }
    if (key == u"status") return statusCell(row);
    // The three duration keys hold the milliseconds the source added; the two remaining-time
    // columns pass true, so a negative value shows as zero.
    if (key == authDurationKey) return {durationText(durationOf(row.authDuration), false)};
    if (key == authEndDurationKey) return {durationText(durationOf(row.authEndDuration), true)};
    if (key == endDurationKey) return {durationText(durationOf(row.endDuration), true)};
    const QString text = record_table::textAt(row, key);
    // Any column whose key ends in Mobile shows a masked account; every other column shows the
    // row's text unchanged.
    if (key.endsWith(u"Mobile")) return {methods::maskString(text)};
    return {text};
}

DevicesAuthRecords::DevicesAuthRecords(StateContainer& container, DevicesAuthRecordsDataSource* source,
                                       QWidget* parent)
    : QWidget(parent), container_(container), source_(source) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    // One tab per direction from the column table, so a tab's index is the authType it selects.
    const auto directions = devicesAuthRecordsColumns(source_->recordType());
    for (int index = 0; index < directions.size(); ++index) {
        auto* tab = new AuthDirectionTab(directions[index].title, this);
        connect(tab, &QAbstractButton::clicked, this, [this, index] {
            // A click on the direction already shown does nothing; a new direction goes through
            // refresh, which clears the ticks and starts again from page 1.
            if (source_ && source_->authType() != index) source_->refresh(std::nullopt, index);
        });
        tabs_ << tab;
        bar->addWidget(tab);
    }
    bar->addSpacing(12);

    LumoTextFieldParams params;
    params.width = 240;
    params.height = 30;
    params.hint = searchHint(source_->authType());
    params.clearIcon = LumoTextField::clearCross;
    auto* lens = new QLabel;
    lens->setPixmap(lumo_svg::render(u":/svg/ic_search.svg"_s, QSize(14, 14), devicePixelRatioF()));
    params.prefix = lens;
    // The refresh is queued with the debouncer under filterTag; redraw checks the same tag so that
    // it does not overwrite the field while a search is still pending.
    params.onChanged = [this](bool, const QString& text) {
        Debouncer::instance().debounce(filterTag, kDebounceMs, this, [this, text] {
            if (source_) source_->refresh(std::nullopt, std::nullopt, text);
        });
    };
    search_ = new NormalLumoTextField(params, this);
    bar->addWidget(search_);
    bar->addStretch(1);

    all_ = new LumoTextButton(QString(), ButtonType::danger, this);
    batch_ = new LumoTextButton(QString(), ButtonType::primary, this);
    for (LumoTextButton* button : {all_, batch_}) {
        button->setFixedSize(100, 28);
        bar->addWidget(button);
    }
    // The red button sends mode 2 with no ids, the blue one mode 0 with the ticked keys; neither
    // passes a row key, so a confirmed end clears all ticks.
    all_->setOnTapAsync([this] { return endGrants(2, {}, std::nullopt); });
    batch_->setOnTapAsync(
        [this] { return endGrants(0, source_ ? source_->selectedKeys() : QStringList(), std::nullopt); });
    column->addLayout(bar);

    hint_ = lumo_theme::plainLabel(historyHint, nullptr, 14, false, lumo_palette::normalLabel);
    const int authType = source_->authType();
    // The controller starts at the smallest page size, the first entry of pageSizes.
    auto* controller = new RecordTableController(source_, pageSizes.first(), this);
    auto* model = new RecordTableModel(
        controller, directions.value(authType).columns,
        record_table::recordCells<GrantRow>([this](const GrantRow& row, const TableColumnConfig& config) {
            // authType is read each time a cell is built, not once here, so cells follow a switch
            // of direction.
            return cellOf(row, config, source_ ? source_->authType() : 0);
        }),
        source_->recordType() == 1, this);
    view_ = new RecordTableView(model, {.pageSizes = pageSizes, .hint = hint_}, this);
    column->addWidget(view_, 1);
    connect(model, &RecordTableModel::actionTriggered, this,
            [this](const Json& row, const QString& action) { spawn(this, onAction(row, action)); });

    // Both signals lead to redraw, which also runs once here so that the bar matches the source
    // before the first reload.
    connect(source_, &RecordTableSource::changed, this, &DevicesAuthRecords::redraw);
    connect(source_, &RecordTableSource::selectionChanged, this, &DevicesAuthRecords::redraw);
    redraw();
    controller->reload();
}

void DevicesAuthRecords::redraw() {
    if (!source_) return;
    const int recordType = source_->recordType();
    const int authType = source_->authType();
    for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(i == authType);
    const bool current = recordType == 1;
    // Columns are rebuilt only when the kind or direction differs from what is shown;
    // shownAuthType_ starts at -1, so the first call always builds them.
    if (recordType != shownRecordType_ || authType != shownAuthType_) {
        shownRecordType_ = recordType;
        shownAuthType_ = authType;
        view_->model()->setCheckColumn(current);
        view_->model()->setColumns(devicesAuthRecordsColumns(recordType).value(authType).columns);
    }
    hint_->setVisible(!current);
    all_->setVisible(current);
    batch_->setVisible(current);
    all_->setText(authType == 0 ? u"全部取消授权"_s : u"全部归还"_s);
    batch_->setText(authType == 0 ? u"批量取消授权"_s : u"批量归还"_s);
    // The all button needs at least one record in total; the batch button needs at least one
    // ticked row.
    all_->setEnabled(source_->total() >= 1);
    batch_->setEnabled(source_->selectedCount() >= 1);
    search_->editor()->setPlaceholderText(searchHint(authType));
    // The field takes the source's filter only when no debounced search is pending, so text still
    // being typed is not replaced by the older filter.
    if (search_->text() != source_->filterKey() && !Debouncer::instance().isPending(filterTag))
        search_->setText(source_->filterKey());
}

// mode and ids go to the confirmation dialog unchanged; a rowKey marks a single-row end, which
// unticks only that row instead of every row.
QCoro::Task<> DevicesAuthRecords::endGrants(int mode, QStringList ids, std::optional<QString> rowKey) {
    if (!source_) co_return;
    QPointer<DevicesAuthRecords> self(this);
    const int authType = source_->authType();
    auto shown = ClearAuthTimeConfirmationDialog::show(container_, authType, mode, ids);
    const std::optional<QVariant> result = co_await std::move(shown);
    // The page or the source may be gone once the dialog closes; the checks also stop here unless
    // the dialog returns a value that converts to true.
    if (!self || !source_ || !result || !result->toBool()) co_return;
    if (rowKey) {
        source_->select(*rowKey, false);
    } else {
        source_->deselectAll();
    }
    view_->controller()->reload();
}

QCoro::Task<> DevicesAuthRecords::onAction(Json row, QString action) {
    if (!source_) co_return;
    const QString id = source_->rowKey(row);
    // Return and cancel both end one grant in mode 0, using the row's key both as the id and as
    // the row to untick.
    if (action == kReturn || action == kCancel) {
        auto ending = endGrants(0, {id}, id);
        co_await std::move(ending);
        co_return;
    }
    if (action != kAddTime) co_return;
    QPointer<DevicesAuthRecords> self(this);
    // The add-time dialog gets the grant's total length, its remaining time and the time the phone
    // has left beyond the grant; any of these may be none.
    const auto grant = record_table::rowOf<GrantRow>(row);
    auto shown =
        AddAuthTimeConfirmationDialog::show(container_, id, durationOf(grant.authDuration),
                                            durationOf(grant.authEndDuration), addableDurationOf(grant));
    const std::optional<QVariant> result = co_await std::move(shown);
    // Only a confirmed addition reloads the table; the ticks are left as they are.
    if (self && result && result->toBool()) view_->controller()->reload();
}
