/*
 * Turns pages of JSON rows into a sortable, selectable, paged Qt table. RecordTableSource holds
 * the loaded page, its total, the sort column and direction, and the set of ticked row keys. Its
 * getRows either re-sorts the loaded page in place or awaits fetchRows, which MemoryRecordSource
 * answers by slicing a list it holds. RecordTableController keeps the first row and page size,
 * runs each load as a coroutine and reports a loading, ready or failed phase. RecordTableModel
 * exposes the controller's rows to Qt, with an optional tick-box column 0, and RecordTableView
 * paints them and turns mouse releases into ticks, sorts and actions. A header click first calls
 * sortBy, which marks a local sort as pending, and then reload, so the next getRows sorts without
 * fetching.
 */
#include "commons/widgets/record_table.h"

#include "commons/async/free_off_thread.h"
#include "commons/async/hi_defend.h"
#include "commons/widgets/data_table_sort.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_scroller_button.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace record_table {

// Integers stay qint64 so large ids keep full precision. Other numbers become double, strings
// plain text and null an invalid QVariant. Arrays and objects compare by their JSON text.
QVariant sortValue(const Json& value) {
    if (value.is_number_integer()) return QVariant::fromValue(value.get<qint64>());
    if (value.is_number()) return QVariant::fromValue(value.get<double>());
    if (value.is_string()) return json_kind::toQString(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_null()) return {};
    return QVariant::fromValue(json_kind::toQString(value.dump()));
}

// stable_sort keeps equal rows in their loaded order. A row that is not an object, or lacks the
// key, is reported as not before any row.
void sortRows(QList<Json>& rows, const QString& key, bool ascending) {
    const std::string name = key.toStdString();
    std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) {
        if (!a.is_object() || !b.is_object() || !a.contains(name) || !b.contains(name)) return false;
        return data_table_sort::compareTableSortValues(sortValue(a[name]), sortValue(b[name]), ascending) < 0;
    });
}

namespace {

// A missing key or a null value gives an empty string. Strings come back unquoted; any other value
// comes back as its JSON text, so 42 gives "42" and true gives "true".
QString textIn(const Json& row, const std::string& key) {
    if (!row.is_object()) return {};
    const auto it = row.find(key);
    if (it == row.end() || it->is_null()) return {};
    return it->is_string() ? json_kind::toQString(it->get<std::string>()) : json_kind::toQString(it->dump());
}

}  // namespace

QString textOf(const Json& row, const QString& key) {
    return textIn(row, key.toStdString());
}

// A non-object row or a missing key gives a null Json.
Json valueOf(const Json& row, const QString& key) {
    return row.is_object() ? row.value(key.toStdString(), Json()) : Json();
}

// Returns a pointer into row_ that stays valid while row_ is unchanged. A non-object row or an
// absent key gives nullptr.
const Json* RowReader::find(const char* key) const {
    if (!row_.is_object()) return nullptr;
    const auto it = row_.find(key);
    return it == row_.end() ? nullptr : &*it;
}

void RowReader::text(const char* key, QString& field) const {
    field = textIn(row_, key);
}

// Absent and null give nullopt, so an empty string stays distinct from no value. A present
// non-string value gives its JSON text.
void RowReader::text(const char* key, std::optional<QString>& field) const {
    const Json* found = find(key);
    field = found && !found->is_null() ? std::optional<QString>(textIn(row_, key)) : std::nullopt;
}

// Absent or null gives an empty string; any other value is formatted by json_kind::textOf.
void RowReader::textForm(const char* key, QString& field) const {
    const Json* found = find(key);
    field = found && !found->is_null() ? json_kind::textOf(*found) : QString();
}

// An absent key gives a null Json, the same as a key stored with null.
void RowReader::value(const char* key, Json& field) const {
    const Json* found = find(key);
    field = found ? *found : Json();
}

// Only integer-typed JSON counts: 3.5 or "3" gives nullopt.
void RowReader::integer(const char* key, std::optional<qint64>& field) const {
    const Json* found = find(key);
    field = found && found->is_number_integer() ? std::optional<qint64>(found->get<qint64>()) : std::nullopt;
}

// Absent or non-numeric gives 0. Floating values are truncated toward zero, so 2.9 gives 2 and
// -2.9 gives -2.
void RowReader::whole(const char* key, qint64& field) const {
    const Json* found = find(key);
    field = !found || !found->is_number() ? 0
            : found->is_number_integer()  ? found->get<qint64>()
                                          : qint64(found->get<double>());
}

// Clamps into int range: missing gives 0, -5 gives 0, and 5000000000 gives 2147483647.
int totalOf(const std::optional<qint64>& total) {
    return int(std::clamp<qint64>(total.value_or(0), 0, std::numeric_limits<int>::max()));
}

// nullopt or a non-array gives an empty list; otherwise every element is copied in order.
QList<Json> entriesOf(const std::optional<Json>& list) {
    QList<Json> rows;
    if (list && list->is_array())
        for (const Json& row : *list) rows << row;
    return rows;
}

// Keeps only object elements, so [{"id":1}, 3, null] gives one row.
QList<Json> mapsOf(const std::optional<Json>& list) {
    QList<Json> rows = entriesOf(list);
    rows.removeIf([](const Json& row) { return !row.is_object(); });
    return rows;
}

}  // namespace record_table

// The loaded rows are moved into freeOffThread, so data_ is left empty when it is destroyed here.
RecordTableSource::~RecordTableSource() {
    freeOffThread(std::move(data_));
}

// The pending-sort path ignores firstRow and count. It sorts the rows already loaded, by the
// current column, ascending unless set otherwise, and returns them with no firstRow.
QCoro::Task<std::optional<RecordTablePage>> RecordTableSource::getRows(int firstRow, int count) {
    if (localSortPending_) {
        localSortPending_ = false;
        if (sortColumn_) sortLoadedRows(data_, *sortColumn_, ascending_.value_or(true));
        Q_EMIT changed();
        co_return RecordTablePage{total_, data_, std::nullopt};
    }
    // The QPointer detects that the source was destroyed during the await. The generation counter
    // detects overlapping fetches: if fetch 5 starts before fetch 4 ends, fetch 4's result is
    // dropped.
    QPointer<RecordTableSource> self(this);
    const int generation = ++generation_;
    std::optional<RecordTablePage> page;
    std::exception_ptr failure;
    // The exception is held rather than thrown at once, so the staleness check below runs first. A
    // stale fetch's failure is discarded with its result.
    try {
        auto fetching = fetchRows(firstRow, count);
        page = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // nullopt tells the controller's load that a newer load owns the table.
    if (!self || generation != generation_) co_return std::nullopt;
    if (failure) std::rethrow_exception(failure);
    // A negative total from fetchRows is stored as 0.
    total_ = std::max(page->total, 0);
    data_ = page->rows;
    Q_EMIT changed();
    co_return page;
}

// The key is the row's "id" field as text, so a numeric id 7 gives "7" and a missing id gives an
// empty string.
QString RecordTableSource::rowKey(const Json& row) const {
    return record_table::textOf(row, u"id"_s);
}

// An index outside the loaded page gives an empty key.
QString RecordTableSource::rowKeyAt(int position) const {
    return position >= 0 && position < data_.size() ? rowKey(data_[position]) : QString();
}

void RecordTableSource::sortLoadedRows(QList<Json>& rows, const QString& key, bool ascending) const {
    record_table::sortRows(rows, key, ascending);
}

// Clicking the sorted column again flips its direction. A new column starts ascending, and nullopt
// clears the sort. The result is false only when clearing while nothing is sorted. A cleared sort
// leaves localSortPending_ false, so the next load fetches instead of re-sorting.
bool RecordTableSource::sortBy(const std::optional<QString>& key) {
    if (key == sortColumn_) {
        if (!key) return false;
        ascending_ = !ascending_.value_or(false);
    } else {
        sortColumn_ = key;
        ascending_ = key ? std::optional<bool>(true) : std::nullopt;
    }
    localSortPending_ = key.has_value();
    return true;
}

// Records a sort that the rows already have: nothing is re-sorted, and changed lets headers redraw
// the sort picture.
void RecordTableSource::markSort(const QString& key, bool ascending) {
    sortColumn_ = key;
    ascending_ = ascending;
    localSortPending_ = false;
    Q_EMIT changed();
}

// No signal is emitted; callers reload afterwards.
void RecordTableSource::clearSort() {
    sortColumn_.reset();
    ascending_.reset();
    localSortPending_ = false;
}

// Setting a key to its current state is a no-op with no signal. selectedOrder_ keeps keys in the
// order they were ticked.
void RecordTableSource::select(const QString& key, bool selected) {
    if (selected == selected_.contains(key)) return;
    if (selected) {
        selected_.insert(key);
        selectedOrder_ << key;
    } else {
        selected_.remove(key);
        selectedOrder_.removeOne(key);
    }
    Q_EMIT selectionChanged();
}

// The blocker silences the per-key signals, so listeners see one selectionChanged for the whole
// batch, even when nothing changed.
void RecordTableSource::selectAll(const QStringList& keys, bool selected) {
    QSignalBlocker quiet(this);
    for (const QString& key : keys) select(key, selected);
    quiet.unblock();
    Q_EMIT selectionChanged();
}

// No signal when nothing was selected.
void RecordTableSource::deselectAll() {
    if (selected_.isEmpty()) return;
    selected_.clear();
    selectedOrder_.clear();
    Q_EMIT selectionChanged();
}

// Lists only the loaded page's keys, in row order; MemoryRecordSource's own version lists every
// row it holds.
QStringList RecordTableSource::allRowKeys() const {
    QStringList keys;
    for (int i = 0; i < data_.size(); ++i) keys << rowKeyAt(i);
    return keys;
}

MemoryRecordSource::~MemoryRecordSource() {
    freeOffThread(std::move(rows_));
}

void MemoryRecordSource::setRows(QList<Json> rows) {
    rows_ = std::move(rows);
    reload();
}

QStringList MemoryRecordSource::allRowKeys() const {
    QStringList keys;
    for (const Json& row : rows_) keys << rowKey(row);
    return keys;
}

// Slices the held list: with 30 rows, firstRow 25 and count 10 give rows 25 to 29 and total 30. A
// start past the end clamps to an empty slice. max(count, 0) stops a negative count from reaching
// mid as -1, which would take the rest of the list.
QCoro::Task<RecordTablePage> MemoryRecordSource::fetchRows(int firstRow, int count) {
    const int total = int(rows_.size());
    co_return RecordTablePage{total, rows_.mid(std::clamp(firstRow, 0, total), std::max(count, 0)),
                              std::nullopt};
}

// rowsPerPage_ is at least 1, so the page arithmetic in setRowsPerPage never divides by zero.
RecordTableController::RecordTableController(RecordTableSource* source, int rowsPerPage, QObject* parent)
    : PaginatorController(parent), source_(source), rowsPerPage_(std::max(rowsPerPage, 1)) {
    connect(source, &RecordTableSource::reloadRequested, this, &RecordTableController::reload);
}

// A failed load hides the stale page. The static empty list lets callers keep a reference either
// way.
const QList<Json>& RecordTableController::rows() const {
    static const QList<Json> none;
    return phase_ == Phase::failed || !source_ ? none : source_->data();
}

// The total across all pages, not the length of the loaded page.
int RecordTableController::rowCount() const {
    return source_ ? source_->total() : 0;
}

void RecordTableController::reload() {
    spawn(this, load());
}

// A local sort covers only one page, so moving clears it before the new rows load.
void RecordTableController::moveToRow(int rowIndex) {
    firstRow_ = std::max(rowIndex, 0);
    if (source_) source_->clearSort();
    Q_EMIT changed();
    reload();
}

// A larger page keeps the shown rows on the page that holds the first of them.
void RecordTableController::setRowsPerPage(int rowsPerPage) {
    rowsPerPage_ = std::max(rowsPerPage, 1);
    // Rounds down to a page boundary: with firstRow_ 45 and a new size of 20, it becomes 40, and
    // the page from 40 still holds row 45.
    firstRow_ = firstPageOnResize_ ? 0 : firstRow_ / rowsPerPage_ * rowsPerPage_;
    if (source_) source_->clearSort();
    Q_EMIT changed();
    reload();
}

void RecordTableController::setPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    Q_EMIT phaseChanged();
}

// A sort-only load keeps the current phase, so re-sorting the page shows no spinner.
QCoro::Task<> RecordTableController::load() {
    if (!source_) co_return;
    QPointer<RecordTableController> self(this);
    const bool sortOnly = source_->localSortPending();
    if (!sortOnly) setPhase(Phase::loading);
    std::optional<RecordTablePage> page;
    bool failed = false;
    try {
        auto asking = source_->getRows(firstRow_, rowsPerPage_);
        page = co_await std::move(asking);
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    // rowsChanged resets the model, so the view drops the rows that rows() now hides.
    if (failed) {
        setPhase(Phase::failed);
        Q_EMIT rowsChanged();
        co_return;
    }
    if (!page) co_return;  // a newer load owns the table
    // The source may move the start row, and the check below then uses the moved value.
    if (page->firstRow) firstRow_ = *page->firstRow;
    // When rows vanished under the current page, for example firstRow_ 40 with a new total of 35,
    // the table jumps back to the first page. Row 0 with a total of 0 stays ready and shows the
    // empty picture.
    if (firstRow_ > 0 && firstRow_ >= page->total) {
        moveToRow(0);
        co_return;
    }
    setPhase(Phase::ready);
    Q_EMIT changed();
    Q_EMIT rowsChanged();
}

// Whole reloads reset the model. The record cache and header tick state are dropped, and every
// heading is refreshed for its sort picture.
RecordTableModel::RecordTableModel(RecordTableController* table, QList<TableColumnConfig> columns,
                                   CellBuilder cells, bool checkColumn, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      columns_(std::move(columns)),
      cells_(std::move(cells)),
      checkColumn_(checkColumn) {
    connect(table_, &RecordTableController::rowsChanged, this, [this] {
        recordsRead_ = false;
        headerState_.reset();
        beginResetModel();
        endResetModel();
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    });
    // A selection change repaints only the tick column and its header section.
    connect(table_->source(), &RecordTableSource::selectionChanged, this, [this] {
        headerState_.reset();
        if (rowCount() > 0 && checkColumn_) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
    });
    // Another table over the same source may load or sort its rows.
    connect(table_->source(), &RecordTableSource::changed, this, [this] {
        recordsRead_ = false;
        headerState_.reset();
    });
}

// The empty CellBuilder leaves rowCells_ as the only reader, and cell() tries it first.
RecordTableModel::RecordTableModel(RecordTableController* table, QList<TableColumnConfig> columns,
                                   RecordRowCells cells, bool checkColumn, QObject* parent)
    : RecordTableModel(table, std::move(columns), CellBuilder(), checkColumn, parent) {
    rowCells_ = std::move(cells);
}

// Parses rows lazily, each at most once until the cache is dropped. The cache restarts when
// rowsChanged or changed cleared recordsRead_, or when the page length differs. The pointer stays
// valid until the cache is rebuilt. Without a reader it returns nullptr, and cell() falls back.
const std::any* RecordTableModel::recordAny(int row) const {
    const QList<Json>& rows = table_->rows();
    if (!rowCells_.read || row < 0 || row >= rows.size()) return nullptr;
    if (!recordsRead_ || records_.size() != std::size_t(rows.size())) {
        records_.clear();
        records_.resize(std::size_t(rows.size()));
        recordsRead_ = true;
    }
    std::optional<std::any>& record = records_[std::size_t(row)];
    if (!record) record = rowCells_.read(rows[row]);
    return &*record;
}

// A model reset is needed because the tick column shifts every data column by one.
void RecordTableModel::setCheckColumn(bool checkColumn) {
    if (checkColumn == checkColumn_) return;
    beginResetModel();
    checkColumn_ = checkColumn;
    endResetModel();
}

void RecordTableModel::setColumns(QList<TableColumnConfig> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

// Subtracts firstDataColumn() to index columns_. A column before the first data column, or past
// the end, gives nullptr.
const TableColumnConfig* RecordTableModel::columnAt(int column) const {
    const int at = column - firstDataColumn();
    return at >= 0 && at < columns_.size() ? &columns_[at] : nullptr;
}

int RecordTableModel::columnOf(const QString& key) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].key == key) return i + firstDataColumn();
    return -1;
}

// Order of sources: the parsed record with rowCells_, then the cells_ builder, then the plain text
// under the column's key.
RecordCell RecordTableModel::cell(int row, int column) const {
    const TableColumnConfig* config = columnAt(column);
    const QList<Json>& rows = table_->rows();
    if (!config || row < 0 || row >= rows.size()) return {};
    if (const std::any* record = recordAny(row)) return rowCells_.cells(*record, rows[row], *config);
    if (cells_) return cells_(rows[row], *config);
    return {record_table::textOf(rows[row], config->key)};
}

// An unsortable column gets no picture, so its heading reserves no room for one. The sorted column
// shows its direction; other sortable columns show the neutral picture.
QString RecordTableModel::sortPicture(int column) const {
    const TableColumnConfig* config = columnAt(column);
    if (!config || !config->sortable) return {};
    RecordTableSource* source = table_->source();
    if (source && source->sortColumn() == config->key && source->sortAscending())
        return *source->sortAscending() ? record_table::sortAscPicture : record_table::sortDescPicture;
    return record_table::sortNonePicture;
}

// Cached until a row or selection signal clears it. Only loaded rows are counted, and the scan is
// skipped when nothing is selected. For example, 3 of 10 ticked gives PartiallyChecked. Zero rows
// give Unchecked, because ticked == 0 is tested first.
Qt::CheckState RecordTableModel::headerCheckState() const {
    if (headerState_) return *headerState_;
    RecordTableSource* source = table_->source();
    const qsizetype rows = table_->rows().size();
    qsizetype ticked = 0;
    if (source->selectedCount() > 0)
        for (qsizetype i = 0; i < rows; ++i) ticked += source->isSelected(source->rowKeyAt(int(i))) ? 1 : 0;
    headerState_ = ticked == 0 ? Qt::Unchecked : ticked == rows ? Qt::Checked : Qt::PartiallyChecked;
    return *headerState_;
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(table_->rows().size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size()) + firstDataColumn();
}

// The tick column answers only CheckStateRole. A cell with buttons has no display text, so the
// delegate's buttons are not drawn over it.
QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (checkColumn_ && index.column() == 0) {
        if (role != Qt::CheckStateRole) return {};
        RecordTableSource* source = table_->source();
        return source->isSelected(source->rowKeyAt(index.row())) ? Qt::Checked : Qt::Unchecked;
    }
    const TableColumnConfig* config = columnAt(index.column());
    if (!config) return {};
    switch (role) {
        case Qt::DisplayRole: {
            const RecordCell c = cell(index.row(), index.column());
            return c.buttons.isEmpty() ? QVariant(c.text) : QVariant();
        }
        case Qt::ForegroundRole: {
            const RecordCell c = cell(index.row(), index.column());
            // Links always use the accent colour, whatever the cell's own colour.
            if (c.link) return lumo_palette::accent;
            return c.colour.value_or(lumo_palette::normalLabel);
        }
        case Qt::DecorationRole: {
            const RecordCell c = cell(index.row(), index.column());
            return c.image.isNull() ? QVariant() : QVariant(c.image);
        }
        case Qt::TextAlignmentRole:
            return int(config->alignment);
        case cellRole:
            return QVariant::fromValue(index.column());
        default:
            return {};
    }
}

// A tick goes to the source's selection. The repaint follows from selectionChanged, so dataChanged
// is not emitted here.
bool RecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkColumn_ || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    RecordTableSource* source = table_->source();
    source->select(source->rowKeyAt(index.row()), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (checkColumn_ && section == 0)
        return role == Qt::CheckStateRole ? QVariant(headerCheckState()) : QVariant();
    const TableColumnConfig* config = columnAt(section);
    if (!config) return {};
    switch (role) {
        case Qt::DisplayRole:
            return config->name;
        case Qt::TextAlignmentRole:
            return int(config->alignment);
        default:
            return {};
    }
}

// Cells are never selectable or editable; only the tick column is checkable.
Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (checkColumn_ && index.column() == 0) return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled;
}

// The row is copied before emitting, so a handler that reloads the table cannot invalidate it.
void RecordTableModel::trigger(int row, const QString& action) {
    const QList<Json>& rows = table_->rows();
    if (row < 0 || row >= rows.size()) return;
    const Json picked = rows[row];
    Q_EMIT actionTriggered(picked, action);
}

namespace {

constexpr int kButtonGap = 8;
// Side of the painted tick box in pixels.
constexpr int kBoxSize = 17;

// Cells keep 12 px at each side while their content fits; a narrow column gives up some of that space
// (down to 4 px) before its text is cut.
int sidePadding(int width, int needed) {
    // For example, width 100 needing 60 gives 20, clamped to 12. Width 70 needing 60 gives 5.
    // Width 60 needing 60 gives 0, raised to 4.
    return std::clamp((width - needed) / 2, 4, 12);
}

constexpr int kMinimumPad = 4;
constexpr QSize kSortPictureSize(12, 16);
constexpr int kSortPictureGap = 4;

QFont headingFont(const QHeaderView& header) {
    QFont bold = header.font();
    bold.setBold(true);
    return bold;
}

// What a heading's title and sort picture take, without padding.
int headingContentWidth(const QFontMetrics& metrics, const QString& title, bool picture) {
    return metrics.horizontalAdvance(title) + (picture ? kSortPictureGap + kSortPictureSize.width() : 0);
}

// The title as a heading of `width` shows it: cut with an ellipsis when the section is too narrow.
QString fittedHeading(const QFontMetrics& metrics, const QString& title, bool picture, int width) {
    // For example, width 80 with a 70 px title and a picture needs 86, so the pad goes to 4. The
    // room is 80 - 8 - 16 = 56, and the title is cut to 56 px.
    const int pad = sidePadding(width, headingContentWidth(metrics, title, picture));
    const int pictureRoom = picture ? kSortPictureGap + kSortPictureSize.width() : 0;
    const int room = std::max(width - 2 * pad - pictureRoom, 0);
    return metrics.elidedText(title, Qt::ElideRight, room);
}

// The box is centred in the area. PartiallyChecked is passed as nullopt, which paintBox receives
// instead of true or false.
void paintTickBox(QPainter& painter, const QRect& area, Qt::CheckState state) {
    const QRect box(area.center().x() - kBoxSize / 2, area.center().y() - kBoxSize / 2, kBoxSize, kBoxSize);
    LumoCheckbox::paintBox(
        painter, box,
        state == Qt::PartiallyChecked ? std::nullopt : std::optional<bool>(state == Qt::Checked));
}

// Headings in bold with the sort picture after the title, and the header box over the check column.
class RecordTableHeader : public QHeaderView {
  public:
    // Qt's own sort indicator is off because paintSection draws the sort picture.
    explicit RecordTableHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(true);
        setHighlightSections(false);
        setSortIndicatorShown(false);
    }

  protected:
    // The background and bottom hairline are painted on every section. Each early return restores
    // the painter state saved here.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        auto* records = qobject_cast<RecordTableModel*>(model());
        painter->save();
        painter->fillRect(rect, lumo_palette::dialogHeader);
        painter->setPen(lumo_palette::hairLine);
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        if (!records) {
            painter->restore();
            return;
        }
        if (records->hasCheckColumn() && logicalIndex == 0) {
            paintTickBox(*painter, rect, records->headerCheckState());
            painter->restore();
            return;
        }
        const TableColumnConfig* config = records->columnAt(logicalIndex);
        if (!config) {
            painter->restore();
            return;
        }
        const QFont bold = headingFont(*this);
        const QFontMetrics metrics(bold);
        painter->setFont(bold);
        painter->setPen(lumo_palette::dialogTitle);
        const QString picture = records->sortPicture(logicalIndex);
        const QSize pictureSize = picture.isEmpty() ? QSize() : kSortPictureSize;
        const int gap = picture.isEmpty() ? 0 : kSortPictureGap;
        // The same padding rule as fittedHeading, so the cut title and its picture fit in inner.
        const int pad =
            sidePadding(rect.width(), headingContentWidth(metrics, config->name, !picture.isEmpty()));
        const QRect inner = rect.adjusted(pad, 0, -pad, 0);
        const QString title = fittedHeading(metrics, config->name, !picture.isEmpty(), rect.width());
        const int textWidth = metrics.horizontalAdvance(title);
        const int used = textWidth + gap + pictureSize.width();
        int left = inner.left();
        // The title and picture move as one block of width used, for example centred at
        // inner.left() + (inner.width() - used) / 2.
        if (config->alignment & Qt::AlignHCenter)
            left = inner.left() + (inner.width() - used) / 2;
        else if (config->alignment & Qt::AlignRight)
            left = inner.right() - used;
        painter->drawText(QRect(left, rect.top(), textWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          title);
        if (!picture.isEmpty()) {
            const QPixmap icon = lumo_svg::render(picture, pictureSize, devicePixelRatioF());
            painter->drawPixmap(left + textWidth + gap,
                                rect.top() + (rect.height() - pictureSize.height()) / 2, icon);
        }
        painter->restore();
    }
};

// Paints the tick boxes, the links and the image buttons; plain cells as the style paints them.
class RecordTableDelegate : public QStyledItemDelegate {
  public:
    explicit RecordTableDelegate(RecordTableView* view) : QStyledItemDelegate(view), view_(view) {}

    // The grid is off, so every cell draws its own bottom hairline.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setPen(lumo_palette::hairLine);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
        auto* records = view_->model();
        if (records->hasCheckColumn() && index.column() == 0) {
            paintTickBox(*painter, option.rect, index.data(Qt::CheckStateRole).value<Qt::CheckState>());
            return;
        }
        const RecordCell cell = records->cell(index.row(), index.column());
        // Spans use a fixed 12 px side padding, not sidePadding.
        if (!cell.spans.isEmpty()) {
            paintSpans(*painter, option.rect.adjusted(12, 0, -12, 0), cell,
                       Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
            return;
        }
        if (cell.buttons.isEmpty()) {
            QStyleOptionViewItem plain(option);
            // Focus, selection and hover states are stripped, so rows never highlight.
            plain.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected | QStyle::State_MouseOver);
            if (cell.textPx) plain.font.setPixelSize(*cell.textPx);
            // The item delegate keeps a few pixels of its own around the text.
            const int pad = sidePadding(
                option.rect.width(), QFontMetrics(plain.font).horizontalAdvance(index.data().toString()) + 8);
            plain.rect = option.rect.adjusted(pad, 0, -pad, 0);
            QStyledItemDelegate::paint(painter, plain, index);
            return;
        }
        // Placing buttons with the same buttonRects as the click and tooltip code keeps what is
        // painted in line with what is hit.
        const QList<QRect> places = view_->buttonRects(index);
        for (int i = 0; i < places.size(); ++i) {
            const RecordCellButton& button = cell.buttons[i];
            if (button.image.isEmpty()) {
                painter->save();
                painter->setFont(view_->cellFont(cell));
                painter->setPen(button.colour.value_or(lumo_palette::accent));
                painter->drawText(places[i], Qt::AlignCenter, button.text);
                painter->restore();
                continue;
            }
            // The hover image shows only while the last pointer position in the viewport lies
            // inside that button.
            const bool hovered = places[i].contains(view_->hoverPoint());
            const QString image = hovered && !button.hoverImage.isEmpty() ? button.hoverImage : button.image;
            painter->drawPixmap(places[i],
                                lumo_svg::render(image, places[i].size(), view_->devicePixelRatioF()));
        }
    }

  private:
    // The alignment offset comes from the width of cell.text, and the spans are then drawn one
    // after another from that point.
    void paintSpans(QPainter& painter, const QRect& area, const RecordCell& cell,
                    Qt::Alignment alignment) const {
        const QFont font = view_->cellFont(cell);
        const QFontMetrics metrics(font);
        int left = area.left();
        const int width = metrics.horizontalAdvance(cell.text);
        if (alignment & Qt::AlignHCenter)
            left += (area.width() - width) / 2;
        else if (alignment & Qt::AlignRight)
            left = area.right() - width;
        painter.save();
        painter.setFont(font);
        for (const RecordTextSpan& span : cell.spans) {
            const int advance = metrics.horizontalAdvance(span.text);
            painter.setPen(span.colour.value_or(lumo_palette::normalLabel));
            painter.drawText(QRect(left, area.top(), advance, area.height()),
                             Qt::AlignVCenter | Qt::AlignLeft, span.text);
            left += advance;
        }
        painter.restore();
    }

    RecordTableView* view_;
};

}  // namespace

// The custom header is set before the model, and applyColumns follows every model reset, so widths
// are reapplied after each reload or column change. The empty, error and spinner overlays are
// viewport children, so they cover only the cells; they start hidden until showPhase.
RecordTableView::RecordTableView(RecordTableModel* model, Options options, QWidget* parent)
    : QWidget(parent), model_(model), options_(std::move(options)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    table_ = new QTableView(this);
    auto* header = new RecordTableHeader(table_);
    table_->setHorizontalHeader(header);
    table_->setModel(model_);
    table_->setItemDelegate(options_.delegate ? options_.delegate(this) : new RecordTableDelegate(this));
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setMouseTracking(true);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(options_.rowHeight);
    header->setFixedHeight(std::max(options_.headerHeight, 0));
    header->setVisible(options_.headerHeight > 0);
    // The minimum section size is capped at 48 so the fixed 48 px tick column is allowed.
    header->setMinimumSectionSize(std::min(options_.minimumColumnWidth, 48));
    table_->setStyleSheet(
        u"QTableView{background:%1;border:none;}"_s.arg(lumo_palette::css(lumo_palette::white)));
    // A click on the tick column's heading toggles the selection. A sortable heading calls sortBy
    // and then reload, which re-sorts the loaded page without fetching.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (model_->hasCheckColumn() && section == 0) {
            toggleHeaderBox();
            return;
        }
        const TableColumnConfig* config = model_->columnAt(section);
        RecordTableSource* source = controller()->source();
        if (config && config->sortable && source && source->sortBy(config->key)) controller()->reload();
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &RecordTableView::applyColumns);
    applyColumns();
    column->addWidget(table_, 1);

    empty_ = new QWidget(table_->viewport());
    auto* emptyColumn = new QVBoxLayout(empty_);
    auto* picture = new QLabel(empty_);
    picture->setPixmap(lumo_svg::render(u":/images/no_records.svg"_s, QSize(200, 200), devicePixelRatioF()));
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(picture, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(
        lumo_theme::plainLabel(options_.emptyText, nullptr, 14, false, lumo_palette::secondaryText), 0,
        Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    empty_->hide();

    error_ = new QWidget(table_->viewport());
    auto* errorColumn = new QVBoxLayout(error_);
    errorColumn->addStretch(1);
    errorColumn->addWidget(
        lumo_theme::plainLabel(record_table::errorText, nullptr, 14, false, lumo_palette::secondaryText), 0,
        Qt::AlignHCenter);
    retry_ = new LumoTextButton(record_table::retryText, ButtonType::primary, error_);
    retry_->setFixedSize(100, 32);
    retry_->setOnTap([this] { controller()->reload(); });
    errorColumn->addSpacing(12);
    errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    error_->hide();

    spinner_ = new LumoRotatingSvg(u":/icons/loading.svg"_s, QSize(40, 40), lumo_palette::accent,
                                   table_->viewport());
    spinner_->hide();

    // The scroller buttons are children of the table and are placed over its bottom-right corner
    // by placeOverlays.
    toTop_ = new LumoScrollerButton(table_->verticalScrollBar(), u"↑↑ 回到顶部 ↑↑"_s, table_);
    toLeft_ = new LumoScrollerButton(table_->horizontalScrollBar(), u"←← 回到左部 ←←"_s, table_);
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);

    if (!options_.pageSizes.isEmpty()) {
        pager_ = new LumoDataTablePager(controller(), options_.pageSizes, options_.hint, this);
        pager_->setFixedHeight(64);
        column->addWidget(pager_);
    }

    connect(controller(), &RecordTableController::phaseChanged, this, &RecordTableView::showPhase);
    connect(controller(), &RecordTableController::rowsChanged, this, &RecordTableView::showPhase);
    showPhase();
}

// Zero when the header is hidden or the section has no column. Otherwise it is the narrowest width
// at which the 4 px minimum padding still shows the title uncut.
int RecordTableView::headingWidth(int section) const {
    const TableColumnConfig* config = model_->columnAt(section);
    if (!config || options_.headerHeight <= 0) return 0;
    const QFontMetrics metrics(headingFont(*table_->horizontalHeader()));
    return headingContentWidth(metrics, config->name, !model_->sortPicture(section).isEmpty()) +
           2 * kMinimumPad;
}

QString RecordTableView::shownHeading(int section) const {
    const TableColumnConfig* config = model_->columnAt(section);
    if (!config) return {};
    const QHeaderView* header = table_->horizontalHeader();
    return fittedHeading(QFontMetrics(headingFont(*header)), config->name,
                         !model_->sortPicture(section).isEmpty(), header->sectionSize(section));
}

// Sections with no column config, such as the tick column, get a fixed 48 px. Columns with a
// configured width are fixed at that width or at their heading's width, whichever is larger.
// Columns that share the remaining width are left to fitSharedColumns.
void RecordTableView::applyColumns() {
    QHeaderView* header = table_->horizontalHeader();
    for (int section = 0; section < model_->columnCount(); ++section) {
        const TableColumnConfig* config = model_->columnAt(section);
        if (!config) {
            header->setSectionResizeMode(section, QHeaderView::Fixed);
            header->resizeSection(section, 48);
        } else if (config->width) {
            // A width chosen for one font must not cut the heading in another.
            header->setSectionResizeMode(section, QHeaderView::Fixed);
            header->resizeSection(section, std::max(int(*config->width), headingWidth(section)));
        }
    }
    fitSharedColumns();
}

// For example, a 600 px viewport with 200 px of other columns leaves 400 px for two shared columns
// needing 100 and 250. The even share is 200, so the second is fixed at 250 and the room drops to
// 150. The next pass gives the first a share of 150, so it stretches.
void RecordTableView::fitSharedColumns() {
    QHeaderView* header = table_->horizontalHeader();
    int fixed = 0;
    QList<int> shared;
    for (int section = 0; section < model_->columnCount(); ++section) {
        const TableColumnConfig* config = model_->columnAt(section);
        if (config && config->sharesRemainingWidth())
            shared << section;
        else
            fixed += header->sectionSize(section);
    }
    // The columns that share the rest stretch while an even share holds each heading; one that needs more
    // keeps its heading's width, and the table scrolls sideways when the columns outgrow it.
    int room = table_->viewport()->width() - fixed;
    QList<int> stretched = shared;
    bool settled = false;
    while (!settled && !stretched.isEmpty()) {
        settled = true;
        const int share = room / int(stretched.size());
        for (auto it = stretched.begin(); it != stretched.end();) {
            const int needed = headingWidth(*it);
            if (needed > share) {
                header->setSectionResizeMode(*it, QHeaderView::Fixed);
                header->resizeSection(*it, needed);
                room -= needed;
                it = stretched.erase(it);
                settled = false;
            } else {
                ++it;
            }
        }
    }
    for (int section : stretched) header->setSectionResizeMode(section, QHeaderView::Stretch);
}

// The empty picture shows only for a ready table with no rows, never while loading or after a
// failure.
void RecordTableView::showPhase() {
    const auto phase = controller()->phase();
    spinner_->setVisible(phase == RecordTableController::Phase::loading);
    error_->setVisible(phase == RecordTableController::Phase::failed);
    empty_->setVisible(phase == RecordTableController::Phase::ready && controller()->rows().isEmpty());
    placeOverlays();
}

// everyRow asks the source for all row keys; otherwise only the loaded page counts. If every key
// is already ticked, all are unticked; otherwise all are ticked. An empty key list still emits one
// selectionChanged.
void RecordTableView::toggleHeaderBox() {
    RecordTableSource* source = controller()->source();
    if (!source) return;
    QStringList keys;
    if (options_.headerBox == HeaderBox::everyRow) {
        keys = source->allRowKeys();
    } else {
        for (int i = 0; i < controller()->rows().size(); ++i) keys << source->rowKeyAt(i);
    }
    const bool allTicked =
        std::all_of(keys.begin(), keys.end(), [&](const QString& k) { return source->isSelected(k); });
    source->selectAll(keys, !allTicked);
}

QFont RecordTableView::cellFont(const RecordCell& cell) const {
    QFont font = table_->font();
    if (cell.textPx) font.setPixelSize(*cell.textPx);
    return font;
}

// Custom buttonPlaces replace the default layout. By default the buttons are centred as one row
// with 8 px gaps. For example, two 16 px images in a cell 100 px wide span 40 px, so they start 30
// px and 54 px from the cell's left edge. visualRect gives viewport coordinates, the same as mouse
// event positions.
QList<QRect> RecordTableView::buttonRects(const QModelIndex& index) const {
    const RecordCell cell = model_->cell(index.row(), index.column());
    QList<QRect> places;
    if (cell.buttons.isEmpty()) return places;
    const QRect area = table_->visualRect(index);
    if (options_.buttonPlaces) return options_.buttonPlaces(area, cell);
    const QFontMetrics metrics(cellFont(cell));
    QList<QSize> sizes;
    int width = int(cell.buttons.size() - 1) * kButtonGap;
    for (const RecordCellButton& button : cell.buttons) {
        sizes << (button.image.isEmpty() ? QSize(metrics.horizontalAdvance(button.text), metrics.height())
                                         : QSize(cell.buttonSize, cell.buttonSize));
        width += sizes.back().width();
    }
    int left = area.left() + (area.width() - width) / 2;
    for (const QSize& size : sizes) {
        places << QRect(QPoint(left, area.top() + (area.height() - size.height()) / 2), size);
        left += size.width() + kButtonGap;
    }
    return places;
}

// Order of checks: a click anywhere in the tick column toggles it; then a button hit triggers its
// action; then a link cell triggers with the column key as the action. Returns whether the click
// was used.
bool RecordTableView::pressCell(const QPoint& at) {
    const QModelIndex index = table_->indexAt(at);
    if (!index.isValid()) return false;
    if (model_->hasCheckColumn() && index.column() == 0) {
        const bool ticked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        model_->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return true;
    }
    const RecordCell cell = model_->cell(index.row(), index.column());
    const QList<QRect> places = buttonRects(index);
    for (int i = 0; i < places.size(); ++i) {
        if (places[i].contains(at)) {
            model_->trigger(index.row(), cell.buttons[i].action);
            return true;
        }
    }
    if (cell.link) {
        if (const TableColumnConfig* config = model_->columnAt(index.column()))
            model_->trigger(index.row(), config->key);
        return true;
    }
    return false;
}

// Presses and double-clicks with the left button are swallowed, so the table itself never reacts;
// the click acts on release instead.
bool RecordTableView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::Resize) placeOverlays();
    if (watched == table_->viewport()) {
        switch (event->type()) {
            case QEvent::Resize:
                fitSharedColumns();
                placeOverlays();
                break;
            case QEvent::MouseMove:
                // The whole viewport repaints on each move so the hover images follow the pointer.
                hover_ = static_cast<QMouseEvent*>(event)->position().toPoint();
                table_->viewport()->update();
                break;
            case QEvent::Leave:
                // (-1, -1) lies outside every button rect, so no hover image remains after the
                // pointer leaves.
                hover_ = QPoint(-1, -1);
                table_->viewport()->update();
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) return true;
                break;
            case QEvent::MouseButtonRelease: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) {
                    pressCell(mouse->position().toPoint());
                    return true;
                }
                break;
            }
            // Tooltip events are always consumed: only buttons show a tooltip, and any other spot
            // hides the current one.
            case QEvent::ToolTip: {
                auto* help = static_cast<QHelpEvent*>(event);
                const QModelIndex index = table_->indexAt(help->pos());
                const QList<QRect> places = index.isValid() ? buttonRects(index) : QList<QRect>();
                const RecordCell cell =
                    index.isValid() ? model_->cell(index.row(), index.column()) : RecordCell{};
                for (int i = 0; i < places.size(); ++i) {
                    if (places[i].contains(help->pos())) {
                        QToolTip::showText(help->globalPos(), cell.buttons[i].tooltip, table_->viewport(),
                                           places[i]);
                        return true;
                    }
                }
                QToolTip::hideText();
                return true;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The overlays fill the viewport, and the spinner is centred in it. The scroller buttons sit 12 px
// from the table's right edge, with the left button 48 px up so it clears the top button at 12 px.
void RecordTableView::placeOverlays() {
    const QRect view = table_->viewport()->rect();
    empty_->setGeometry(view);
    error_->setGeometry(view);
    spinner_->adjustSize();
    spinner_->move(view.center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
    spinner_->raise();
    const QSize area = table_->size();
    for (auto [button, bottom] : {std::pair{toTop_, 12}, std::pair{toLeft_, 48}}) {
        button->adjustSize();
        button->move(area.width() - button->width() - 12, area.height() - button->height() - bottom);
        button->raise();
    }
}
