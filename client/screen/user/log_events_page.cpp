/*
 * A filter bar, a paged table of the account's login and logout events, and a date range picker.
 * The controls write into filters_ as they change, but nothing is fetched until search, reset or a
 * pager move; each of these calls fetch, which hands the filters to LogEventsDataSource::refresh.
 * refresh awaits the user module request, stores the total and the page's rows and emits
 * rowsChanged. From that signal the table model rebuilds its rows and the page shows or hides the
 * empty picture. The pager moves through the data source's moveToRow, which calls back into fetch
 * through the page request set in the constructor.
 */
#include "screen/user/log_events_page.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/model/login_events_page.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_rounded_panel.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "screen/user/flow_layout.h"
#include "screen/user/user_pages_style.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTableView>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace style = user_pages_style;

// The list order is the column order; fitColumns sizes exactly five columns and gives index 4, the
// time, the wider share.
const QList<QPair<QString, QString>> logEventsFieldsMap = {
    {QStringLiteral("loginType"), QStringLiteral("事件类型")},
    {QStringLiteral("ipAddr"), QStringLiteral("IP地址")},
    {QStringLiteral("mac"), QStringLiteral("Mac地址")},
    {QStringLiteral("os"), QStringLiteral("操作系统")},
    {QStringLiteral("createTime"), QStringLiteral("操作时间")},
};

namespace {

// The same toast is shown when no envelope arrives and when the envelope reports no success.
const QString kFailed = QStringLiteral("获取登录数据失败");

// An emptied field unsets its filter instead of filtering on an empty string.
std::optional<QString> unlessEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Month and day are not zero-padded; dayOf reads this form back into a date.
QString dayText(const QDate& day) {
    return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}

// Text without exactly three dash-separated parts, or parts that make no valid day, gives no date,
// so the picker opens with nothing chosen.
std::optional<QDate> dayOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QStringList parts = text->split(QLatin1Char('-'));
    if (parts.size() != 3) return std::nullopt;
    const QDate day(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    return day.isValid() ? std::optional(day) : std::nullopt;
}

}  // namespace

LogEventsDataSource::LogEventsDataSource(QObject* parent) : PaginatorController(parent) {}

QCoro::Task<> LogEventsDataSource::refresh(int pageNum, int size, std::optional<qint64> loginType,
                                           std::optional<QString> ipAddr, std::optional<QString> os,
                                           std::optional<QString> mac, std::optional<QString> startTime,
                                           std::optional<QString> endTime) {
    // The data source can be destroyed while the request is awaited; self is checked before any
    // member is touched.
    QPointer<LogEventsDataSource> self(this);
    // The request takes the filters in its own order (endTime, ipAddr, loginType, mac, os,
    // startTime), not in refresh's parameter order.
    auto request =
        user_module::getLogEventsData(pageNum, size, endTime, ipAddr, loginType, mac, os, startTime);
    const ApiResponse<Json> answer = co_await std::move(request);
    if (!self) co_return;
    // answered is still emitted here, so anything waiting learns the request ended even though no
    // rows changed.
    if (!answer.isCompleted() || !answer.data) {
        // No envelope at all: the table keeps what it shows.
        LumoDialog::showToast(kFailed, false);
        Q_EMIT answered();
        co_return;
    }
    const LoginEventsPage page = LoginEventsPage::fromJson(*answer.data);
    // A parsed page that reports no success still has its total and rows applied after the toast.
    if (!page.isSuccess()) LumoDialog::showToast(kFailed, false);
    // A missing total counts as 0, and the double is clamped before conversion: -5 gives 0 and
    // 3e10 gives the largest int.
    total_ = int(std::clamp(page.total.value_or(0), 0.0, double(std::numeric_limits<int>::max())));
    data_ = page.rows();
    // rowsChanged drives the model reset and the empty state; changed is the signal showPage also
    // emits for the pager.
    Q_EMIT rowsChanged();
    Q_EMIT changed();
    Q_EMIT answered();
}

// The range is ignored because the service has already cut the page.
QPair<int, QList<Json>> LogEventsDataSource::getRows(int, int) const {
    return {total_, data_};
}

void LogEventsDataSource::showPage(int pageNum) {
    // Pages are numbered from 1: page 3 starts at row 20.
    firstRow_ = (pageNum - 1) * pageSize;
    Q_EMIT changed();
}

// Row 25 lands on page 25 / 10 + 1 = 3, which starts at row 20; without a page request only the
// pager's position moves.
void LogEventsDataSource::moveToRow(int rowIndex) {
    const int pageNum = rowIndex / pageSize + 1;
    showPage(pageNum);
    if (pageRequest_) pageRequest_(pageNum);
}

LogEventsTableModel::LogEventsTableModel(LogEventsDataSource& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    // Each Json row is converted to a LoginEventRow once per answer, so data() does not parse it
    // for every cell.
    connect(&source_, &LogEventsDataSource::rowsChanged, this, [this] {
        beginResetModel();
        rows_.clear();
        for (const Json& row : source_.getRows(source_.firstRowIndex(), LogEventsDataSource::pageSize).second)
            rows_ << record_table::rowOf<LoginEventRow>(row);
        endResetModel();
    });
}

// A flat table: only the invalid root index has rows or columns.
int LogEventsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int LogEventsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(logEventsFieldsMap.size());
}

QString LogEventsTableModel::cellText(const QString& key, const Json& row) {
    return cellText(key, record_table::rowOf<LoginEventRow>(row));
}

QString LogEventsTableModel::cellText(const QString& key, const LoginEventRow& row) {
    // Only a numeric loginType of 1 shows as 登录; any other value, a missing one or a non-number
    // shows as 登出.
    if (key == QLatin1String("loginType"))
        return row.loginType.is_number() && row.loginType.get<double>() == 1 ? QStringLiteral("登录")
                                                                             : QStringLiteral("登出");
    if (key == QLatin1String("createTime")) {
        // A parsable ISO 8601 time is shown in local time; any other text is shown as received.
        if (const auto at = methods::parseIso8601(row.createTime))
            return at->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return row.createTime;
    }
    // The remaining keys are read by record_table::textAt.
    return record_table::textAt(row, key);
}

QVariant LogEventsTableModel::data(const QModelIndex& index, int role) const {
    // Indexes past the converted rows, such as one held across a model reset, give no data.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The tooltip repeats the cell text because cells do not wrap and are elided on the
            // right.
            return cellText(logEventsFieldsMap[index.column()].first, rows_[index.row()]);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::FontRole: {
            QFont font;
            font.setPointSize(14);
            return font;
        }
        default:
            return {};
    }
}

QVariant LogEventsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal headers get data; the vertical header is hidden anyway.
    if (orientation != Qt::Horizontal || section < 0 || section >= logEventsFieldsMap.size()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return logEventsFieldsMap[section].second;
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::FontRole: {
            QFont font;
            font.setPointSize(13);
            font.setBold(true);
            return font;
        }
        default:
            return {};
    }
}

// Cells are enabled but neither selectable nor editable.
Qt::ItemFlags LogEventsTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

namespace {

LumoDialogBox::Options pickerFrame() {
    LumoDialogBox::Options options;
    options.title = QStringLiteral("选择日期");
    options.width = 400;
    options.height = 400;
    // Closing through the frame dismisses by tag without passing days, as the cancel button does.
    options.onClose = [] { LumoDialog::dismiss(DateRangePickerDialog::tag); };
    return options;
}

}  // namespace

DateRangePickerDialog::DateRangePickerDialog(std::optional<QDate> start, std::optional<QDate> end,
                                             QWidget* parent)
    : LumoDialogBox(pickerFrame(), new QWidget, parent), start_(start), end_(start ? end : std::nullopt) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(12, 8, 12, 12);
    calendar_ = new QCalendarWidget;
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(false);
    // Selecting the start makes the calendar open on that month.
    if (start_) calendar_->setSelectedDate(*start_);
    // clicked fires for user clicks only, so programmatic date changes do not alter the range.
    connect(calendar_, &QCalendarWidget::clicked, this, &DateRangePickerDialog::tapDay);
    column->addWidget(calendar_, 1);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch();
    auto* cancel = new LumoTextButton(QStringLiteral("取消"), ButtonType::normal);
    cancel->setFixedSize(88, 32);
    cancel->setOnTap([] { LumoDialog::dismiss(tag); });
    auto* ok = new LumoTextButton(QStringLiteral("确定"), ButtonType::primary);
    ok->setFixedSize(88, 32);
    ok->setOnTap([this] { confirm(); });
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addLayout(row);
    // Paints the range the dialog was opened with.
    paintRange();
}

void DateRangePickerDialog::tapDay(const QDate& day) {
    // A first tap (or one after a finished range) starts a new range; the second closes it, either way round.
    if (!start_ || end_) {
        start_ = day;
        end_.reset();
    } else if (day < *start_) {
        end_ = start_;
        start_ = day;
    } else {
        end_ = day;
    }
    paintRange();
}

void DateRangePickerDialog::paintRange() {
    // A null date clears the formats of every day, so days from the previous range lose their
    // colour.
    calendar_->setDateTextFormat(QDate(), QTextCharFormat());
    if (!start_) return;
    QTextCharFormat chosen;
    chosen.setBackground(lumo_palette::accent);
    chosen.setForeground(lumo_palette::white);
    QTextCharFormat between;
    between.setBackground(style::selectedRow);
    // Without an end the loop covers just the start day. Both ends get the accent colours and the
    // days between get the row highlight.
    const QDate last = end_.value_or(*start_);
    for (QDate day = *start_; day <= last; day = day.addDays(1))
        calendar_->setDateTextFormat(day, day == *start_ || day == last ? chosen : between);
}

void DateRangePickerDialog::confirm() {
    QVariantList days;
    // The answer holds no day, the start, or start then end; an empty list later clears both
    // filter days.
    if (start_) days << *start_;
    if (start_ && end_) days << *end_;
    LumoDialog::dismiss(tag, days);
}

QCoro::Task<std::optional<QList<QDate>>> DateRangePickerDialog::pick(std::optional<QDate> start,
                                                                     std::optional<QDate> end) {
    auto shown = LumoDialog::show(
        [start, end]() -> QWidget* { return new DateRangePickerDialog(start, end); }, tag, true);
    const std::optional<QVariant> result = co_await std::move(shown);
    // No answer or an invalid one means nothing was confirmed, so openRangePicker leaves the
    // filters as they are.
    if (!result || !result->isValid()) co_return std::nullopt;
    QList<QDate> days;
    for (const QVariant& day : result->toList()) days << day.toDate();
    co_return days;
}

namespace {

// Every filter field shares the 30-pixel height and the cross clear icon; only the hint, width and
// starting text vary.
LumoTextField* filterField(const QString& hint, int width, QString initialText = {}) {
    LumoTextFieldParams params;
    params.initialText = std::move(initialText);
    params.hint = hint;
    params.width = width;
    params.height = 30;
    params.clearIcon = LumoTextField::clearCross;
    return new LumoTextField(params);
}

}  // namespace

LogEventsPage::LogEventsPage(QWidget* parent) : QWidget(parent) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(16);

    auto* bar = new QWidget;
    auto* flow = new FlowLayout(20, 16, bar);
    auto* typeGroup = new QWidget;
    auto* typeRow = new QHBoxLayout(typeGroup);
    typeRow->setContentsMargins(0, 0, 0, 0);
    typeRow->setSpacing(8);
    typeRow->addWidget(style::label(QStringLiteral("事件类型"), 14, true));
    type_ = new QComboBox;
    type_->setFixedSize(120, 30);
    type_->addItem(QStringLiteral("全部"));
    type_->addItem(QStringLiteral("登录"), qint64(1));
    type_->addItem(QStringLiteral("登出"), qint64(2));
    // Item 0 (全部) carries no data, so choosing it unsets loginType; the other items send 1 or 2.
    connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant value = type_->itemData(index);
        filters_.loginType = value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
    });
    typeRow->addWidget(type_);
    flow->addWidget(typeGroup);

    ip_ = filterField(QStringLiteral("请输入IP地址"), 200);
    mac_ = filterField(QStringLiteral("请输入Mac地址"), 200);
    os_ = filterField(QStringLiteral("请输入操作系统"), 200);
    // The flag from changed is ignored; only the text matters.
    connect(ip_, &LumoTextField::changed, this,
            [this](bool, const QString& text) { filters_.ipAddr = unlessEmpty(text); });
    connect(mac_, &LumoTextField::changed, this,
            [this](bool, const QString& text) { filters_.mac = unlessEmpty(text); });
    connect(os_, &LumoTextField::changed, this,
            [this](bool, const QString& text) { filters_.os = unlessEmpty(text); });
    flow->addWidget(ip_);
    flow->addWidget(mac_);
    flow->addWidget(os_);

    // The starting text matches what redrawFilters writes for an empty range.
    range_ = filterField(QStringLiteral("请选择操作开始时间"), 240, QStringLiteral(" 至 "));
    // The editor is read-only; eventFilter catches its mouse presses and opens the picker instead.
    range_->editor()->setReadOnly(true);
    range_->editor()->setCursor(Qt::PointingHandCursor);
    range_->editor()->installEventFilter(this);
    // Clearing empties both days at once but does not fetch until search is pressed.
    connect(range_->clearButton(), &QAbstractButton::clicked, this, [this] {
        filters_.startTime.reset();
        filters_.endTime.reset();
        redrawFilters();
    });
    flow->addWidget(range_);

    reset_ = new LumoTextButton(QStringLiteral("重置"), ButtonType::normal);
    reset_->setFixedSize(72, 30);
    reset_->setOnTap([this] { reset(); });
    search_ = new LumoTextButton(QStringLiteral("搜索"), ButtonType::primary);
    search_->setFixedSize(72, 30);
    search_->setOnTap([this] { search(); });
    flow->addWidget(reset_);
    flow->addWidget(search_);
    page->addWidget(bar);

    auto* card = new LumoRoundedPanel(lumo_palette::white, 8);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 16, 16, 12);
    source_ = new LogEventsDataSource(this);
    // Pager moves fetch with the current filters_, including edits not yet searched.
    source_->setPageRequest([this](int pageNum) { fetch(pageNum); });
    model_ = new LogEventsTableModel(*source_, this);
    table_ = new QTableView;
    table_->setModel(model_);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setSortingEnabled(false);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(44);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setSectionsClickable(false);
    table_->setShowGrid(false);
    table_->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; border: none; border-bottom: 1px solid %2; "
                       "padding: 10px 4px; }")
            .arg(style::pageBackground.name(), lumo_palette::hairLine.name()));
    table_->setFrameShape(QFrame::NoFrame);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardColumn->addWidget(table_, 1);

    // The empty picture is a child of the table's viewport and overlays it; fitColumns keeps its
    // geometry.
    empty_ = new QWidget(table_->viewport());
    auto* emptyColumn = new QVBoxLayout(empty_);
    auto* picture = new QLabel;
    picture->setPixmap(
        lumo_svg::render(QStringLiteral(":/images/no_records.svg"), QSize(200, 200), devicePixelRatioF()));
    emptyColumn->addStretch();
    emptyColumn->addWidget(picture, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(style::label(QStringLiteral("这里空空如也"), 14, false, style::greyText), 0,
                           Qt::AlignHCenter);
    emptyColumn->addStretch();

    auto* pagerRow = new QHBoxLayout;
    firstPage_ = new LumoTextButton(QStringLiteral("首页"), ButtonType::normal);
    firstPage_->setFixedSize(56, 28);
    // Row 0 is on page 1.
    firstPage_->setOnTap([this] { source_->moveToRow(0); });
    pager_ = new LumoDataTablePager(source_, {LogEventsDataSource::pageSize});
    // One page size only: there is nothing to choose.
    pager_->pageSizeBox()->hide();
    lastPage_ = new LumoTextButton(QStringLiteral("尾页"), ButtonType::normal);
    lastPage_->setFixedSize(56, 28);
    lastPage_->setOnTap([this] {
        // When pageCount gives 0 pages, the max makes it 1 so row 0 is asked rather than -10; with
        // 3 pages, row 20 is asked.
        const int pages = data_table_pager::pageCount(source_->total(), LogEventsDataSource::pageSize);
        source_->moveToRow((std::max(pages, 1) - 1) * LogEventsDataSource::pageSize);
    });
    pagerRow->addWidget(firstPage_);
    pagerRow->addWidget(pager_, 1);
    pagerRow->addWidget(lastPage_);
    cardColumn->addLayout(pagerRow);
    page->addWidget(card, 1);

    // Runs after the model has reset from the same signal, so rowCount reflects the new page.
    connect(source_, &LogEventsDataSource::rowsChanged, this, [this] {
        empty_->setVisible(model_->rowCount() == 0);
        fitColumns();
    });
    // Puts the controls in line with the empty filters before the first fetch.
    redrawFilters();
    fetch(1);
}

bool LogEventsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == range_->editor() && event->type() == QEvent::MouseButtonPress) {
        // The picker runs as a task tied to the page; returning true keeps the press from the
        // editor.
        spawn(this, openRangePicker());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LogEventsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitColumns();
}

void LogEventsPage::fitColumns() {
    const int width = table_->viewport()->width();
    // The time column is 1.2 times as wide as each of the other four.
    const double unit = width / 5.2;
    int used = 0;
    for (int column = 0; column < 4; ++column) {
        table_->setColumnWidth(column, int(unit));
        used += int(unit);
    }
    // The last column takes whatever the rounded-down columns left, so rounding never leaves a
    // gap.
    table_->setColumnWidth(4, std::max(width - used, 0));
    empty_->setGeometry(table_->viewport()->rect());
    empty_->setVisible(model_->rowCount() == 0);
}

void LogEventsPage::fetch(int pageNum) {
    auto request =
        source_->refresh(pageNum, LogEventsDataSource::pageSize, filters_.loginType, filters_.ipAddr,
                         filters_.os, filters_.mac, filters_.startTime, filters_.endTime);
    spawn(this, std::move(request));
}

void LogEventsPage::search() {
    // The pager shows page 1 at once, before the answer arrives.
    source_->showPage(1);
    fetch(1);
}

void LogEventsPage::reset() {
    filters_ = {};
    redrawFilters();
    source_->showPage(1);
    fetch(1);
}

void LogEventsPage::redrawFilters() {
    // findData returns -1 for a type no item holds; the max then shows 全部.
    const int typeIndex = filters_.loginType ? type_->findData(*filters_.loginType) : 0;
    type_->setCurrentIndex(std::max(typeIndex, 0));
    // Text is written only when it differs, so a field already showing the filter is left
    // untouched.
    if (ip_->text() != filters_.ipAddr.value_or(QString())) ip_->setText(filters_.ipAddr.value_or(QString()));
    if (mac_->text() != filters_.mac.value_or(QString())) mac_->setText(filters_.mac.value_or(QString()));
    if (os_->text() != filters_.os.value_or(QString())) os_->setText(filters_.os.value_or(QString()));
    // Both days unset still give " 至 ", the field's starting text.
    range_->setText(filters_.startTime.value_or(QString()) + QStringLiteral(" 至 ") +
                    filters_.endTime.value_or(QString()));
}

void LogEventsPage::applyPickedRange(const QList<QDate>& days) {
    // An invalid first day counts as no start; the end comes only from a valid second entry.
    const bool hasStart = !days.isEmpty() && days.front().isValid();
    filters_.startTime = hasStart ? std::optional(dayText(days.front())) : std::nullopt;
    filters_.endTime = days.size() > 1 && days[1].isValid() ? std::optional(dayText(days[1])) : std::nullopt;
    redrawFilters();
}

QCoro::Task<> LogEventsPage::openRangePicker() {
    QPointer<LogEventsPage> self(this);
    // The picker opens on the days parsed back from the range text.
    auto picking = DateRangePickerDialog::pick(dayOf(filters_.startTime), dayOf(filters_.endTime));
    const auto days = co_await std::move(picking);
    // The page may be gone once the dialog answers; self is checked before applying the days.
    if (self && days) self->applyPickedRange(*days);
}
