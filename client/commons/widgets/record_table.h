#pragma once

#include "commons/async/free_off_thread.h"
#include "commons/json/json_kind.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/table_records.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class LumoRotatingSvg;
class LumoScrollerButton;
class LumoTextButton;
class QTableView;

// One page of a record table as its source answers it. `firstRow` is set when the source answered
// another page than the one asked for (a source that starts over from page 1).
struct RecordTablePage {
    int total = 0;
    QList<Json> rows;
    std::optional<int> firstRow{};
};

namespace record_table {

// The page the service counts from 1 for a table's first row, and its size.
inline int pageNumber(int firstRow, int rowCount) {
    return rowCount > 0 ? firstRow / rowCount + 1 : 1;
}

// A cell value as the table sort compares it.
QVariant sortValue(const Json& value);

// Orders rows by one key, keeping the order of rows that compare equal; a row without the key compares
// equal to every other.
void sortRows(QList<Json>& rows, const QString& key, bool ascending);

// The text of a row value: texts as they are, numbers in their JSON form, null and absent as "".
QString textOf(const Json& row, const QString& key);
// A row value as it is; null when absent or when the row is no map.
Json valueOf(const Json& row, const QString& key);

// Reads a table row into its record (a struct listing its keys in `fields(Self&, Io&)`) the way the
// table shows values: `text` as textOf, `textForm` as json_kind::textOf ("" for null), `value` as
// valueOf, `integer` only when the value is an integer and `whole` any number cut to a whole one (else 0).
// Nothing in a row makes it fail.
class RowReader {
  public:
    explicit RowReader(const Json& row) : row_(row) {}

    void text(const char* key, QString& field) const;
    // The same, none when null or absent.
    void text(const char* key, std::optional<QString>& field) const;
    void textForm(const char* key, QString& field) const;
    void value(const char* key, Json& field) const;
    void integer(const char* key, std::optional<qint64>& field) const;
    void whole(const char* key, qint64& field) const;

    static constexpr bool reading = true;

  private:
    const Json* find(const char* key) const;
    const Json& row_;
};

template <class Row>
Row rowOf(const Json& row) {
    Row record;
    RowReader io(row);
    Row::fields(record, io);
    return record;
}

// Finds, in a record's field list, the text it holds under one key; other kinds of fields hold none.
class FieldText {
  public:
    explicit FieldText(const QString& key) : key_(key) {}

    void text(const char* key, const QString& field) {
        if (key_ == QLatin1String(key)) found = field;
    }
    void text(const char* key, const std::optional<QString>& field) {
        if (key_ == QLatin1String(key)) found = field;
    }
    void textForm(const char* key, const QString& field) { text(key, field); }
    template <class T>
    void value(const char*, const T&) {}
    template <class T>
    void integer(const char*, const T&) {}
    template <class T>
    void whole(const char*, const T&) {}

    static constexpr bool reading = false;
    std::optional<QString> found;

  private:
    const QString& key_;
};

// The text a row's record holds under a column's key; none when it holds none there.
template <class Row>
std::optional<QString> fieldText(const Row& row, const QString& column) {
    FieldText io(column);
    Row::fields(row, io);
    return io.found;
}

// The same, "" for none.
template <class Row>
QString textAt(const Row& row, const QString& column) {
    return fieldText(row, column).value_or(QString());
}

// The count of rows a page answer gives; none or below zero counts 0.
int totalOf(const std::optional<qint64>& total);

// One page of a table from the service: awaits the answer, lets `accept` read it (it throws on a failed
// answer, which shows the error view), then gives the answer's total and the rows `rowsOf` takes from
// it, or a task that makes them. `rowsOf` runs only while `source` lives.
template <class Answer, class Accept, class RowsOf>
QCoro::Task<RecordTablePage> fetchPage(QPointer<QObject> source, QCoro::Task<Answer> request, Accept accept,
                                       RowsOf rowsOf) {
    Answer answer = co_await std::move(request);
    auto envelope = accept(std::move(answer));
    // What a closed table will not show is freed off the window's thread, and handed back to the system
    // then: quick openings and closings would otherwise leave their long answers in the heap.
    if (!source) {
        freeOffThread(std::move(envelope));
        co_return RecordTablePage{};
    }
    RecordTablePage page;
    page.total = totalOf(envelope.total);
    if constexpr (std::is_same_v<std::invoke_result_t<RowsOf&, decltype(envelope)&>,
                                 QCoro::Task<QList<Json>>>) {
        auto building = rowsOf(envelope);
        page.rows = co_await std::move(building);
        if (!source) {
            freeOffThread(std::make_pair(std::move(envelope), std::move(page.rows)));
            co_return RecordTablePage{};
        }
    } else {
        page.rows = rowsOf(envelope);
    }
    co_return page;
}

// The entries of a list answer; none when it is no list.
QList<Json> entriesOf(const std::optional<Json>& list);
// The same, only those that are maps.
QList<Json> mapsOf(const std::optional<Json>& list);

inline const QString emptyText = QStringLiteral("这里空空如也");
inline const QString errorText = QStringLiteral("请求出错，您可尝试重新加载数据");
inline const QString retryText = QStringLiteral("点击重试");
inline const QString sortAscPicture = QStringLiteral(":/svg/auth_sort_asc.svg");
inline const QString sortDescPicture = QStringLiteral(":/svg/auth_sort_desc.svg");
inline const QString sortNonePicture = QStringLiteral(":/svg/auth_sort_init.svg");

}  // namespace record_table

// The rows of a paged table: asked for one page (first row, row count), it answers the total and the
// rows. It holds the loaded rows, the sort of the loaded page and the ticked rows, which stay ticked
// across pages and reloads until the source clears them.
class RecordTableSource : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    // The rows are freed on a pool thread, as a long list takes long to free.
    ~RecordTableSource() override;

    // The table's call. A pending sort only orders the loaded rows; otherwise the page is fetched. Gives
    // none when a newer call started while this one waited (its answer is dropped); a failed fetch
    // throws and leaves rows, total and ticks as they were.
    QCoro::Task<std::optional<RecordTablePage>> getRows(int firstRow, int count);

    const QList<Json>& data() const { return data_; }
    int total() const { return total_; }
    virtual QString rowKey(const Json& row) const;
    // The key of the loaded row at `position`, for sources whose keys depend on where a row stands.
    virtual QString rowKeyAt(int position) const;

    // Sorting the loaded page: a new key sorts ascending, the same key again flips the direction, none
    // drops the sort. False when nothing changed.
    bool sortBy(const std::optional<QString>& key);
    void clearSort();
    // Marks `key` as the sort column in that direction without reordering the rows.
    void markSort(const QString& key, bool ascending);
    std::optional<QString> sortColumn() const { return sortColumn_; }
    // None while no column sorts.
    std::optional<bool> sortAscending() const { return ascending_; }
    bool localSortPending() const { return localSortPending_; }

    bool isSelected(const QString& key) const { return selected_.contains(key); }
    void select(const QString& key, bool selected);
    void selectAll(const QStringList& keys, bool selected);
    void deselectAll();
    int selectedCount() const { return int(selected_.size()); }
    // In the order they were ticked.
    QStringList selectedKeys() const { return selectedOrder_; }
    // Every row the header box ticks when it ticks more than the shown page.
    virtual QStringList allRowKeys() const;

    // Asks the table to load its shown page again.
    void reload() { Q_EMIT reloadRequested(); }

  Q_SIGNALS:
    void reloadRequested();
    void selectionChanged();
    // Rows, total or sort changed.
    void changed();

  protected:
    // One page from wherever the rows live; throws to show the error view. The source may be gone when an
    // awaited answer arrives: touch no member after a co_await without checking.
    virtual QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) = 0;
    // Orders the loaded rows for a local sort; by default as the table sort compares the column's values.
    virtual void sortLoadedRows(QList<Json>& rows, const QString& key, bool ascending) const;

  private:
    QList<Json> data_;
    int total_ = 0;
    std::optional<QString> sortColumn_;
    std::optional<bool> ascending_;
    bool localSortPending_ = false;
    QSet<QString> selected_;
    QStringList selectedOrder_;
    int generation_ = 0;
};

// Rows held in memory, paged by the table.
class MemoryRecordSource : public RecordTableSource {
    Q_OBJECT
  public:
    using RecordTableSource::RecordTableSource;
    ~MemoryRecordSource() override;
    void setRows(QList<Json> rows);
    const QList<Json>& rows() const { return rows_; }
    QStringList allRowKeys() const override;

  protected:
    QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) override;

  private:
    QList<Json> rows_;
};

// The paging side of a record table: which rows are shown and whether they are loading, loaded or
// failed. The pager reads and moves it.
class RecordTableController : public PaginatorController {
    Q_OBJECT
  public:
    enum class Phase { loading, ready, failed };

    explicit RecordTableController(RecordTableSource* source, int rowsPerPage = 10,
                                   QObject* parent = nullptr);

    RecordTableSource* source() const { return source_; }
    Phase phase() const { return phase_; }
    // Rows to show: none while the last load failed.
    const QList<Json>& rows() const;

    // Loads the shown page again (a pending sort only orders it).
    void reload();

    bool isAttached() const override { return true; }
    int rowCount() const override;
    int rowsPerPage() const override { return rowsPerPage_; }
    int firstRowIndex() const override { return firstRow_; }
    // A page move drops the sort of the page left behind.
    void moveToRow(int rowIndex) override;
    void setRowsPerPage(int rowsPerPage) override;
    // A new page size shows the first page rather than the page that holds the first shown row.
    void setFirstPageOnResize(bool firstPage) { firstPageOnResize_ = firstPage; }

  Q_SIGNALS:
    void phaseChanged();
    void rowsChanged();

  private:
    QCoro::Task<> load();
    void setPhase(Phase phase);

    QPointer<RecordTableSource> source_;
    Phase phase_ = Phase::loading;
    int firstRow_ = 0;
    int rowsPerPage_ = 10;
    bool firstPageOnResize_ = false;
};

// What one cell shows: a text (coloured or not), a link, or a row of image buttons.
struct RecordCellButton {
    QString tooltip;
    QString image;
    QString hoverImage;
    QString action;
    // A button without an image is a text link in this colour.
    QString text{};
    std::optional<QColor> colour{};
};

// A stretch of a cell's text in a colour of its own.
struct RecordTextSpan {
    QString text;
    std::optional<QColor> colour{};
};

struct RecordCell {
    QString text;
    std::optional<QColor> colour{};
    // A link runs the column's key as its action.
    bool link = false;
    QList<RecordCellButton> buttons{};
    int buttonSize = 28;
    // A picture before the text.
    QPixmap image{};
    // Text size of the cell and of its text links; absent: the table's.
    std::optional<int> textPx{};
    // When given, painted one after another in place of `text` (which holds them joined).
    QList<RecordTextSpan> spans{};
};

// How a table whose rows are records fills its cells: `read` makes a row's record, once per load, and
// `cells` fills a cell from the record (and the row, for cells that number rows).
struct RecordRowCells {
    std::function<std::any(const Json& row)> read;
    std::function<RecordCell(const std::any& record, const Json& row, const TableColumnConfig& column)> cells;
};

namespace record_table {

// Cells made from records of type Row, read with RowReader; `cells` takes the record and the column, and
// may take the row after them.
template <class Row, class Cells>
RecordRowCells recordCells(Cells cells) {
    RecordRowCells out;
    out.read = [](const Json& row) { return std::any(rowOf<Row>(row)); };
    out.cells = [cells = std::move(cells)](const std::any& record, const Json& row,
                                           const TableColumnConfig& column) -> RecordCell {
        const Row& typed = *std::any_cast<Row>(&record);
        if constexpr (std::is_invocable_v<const Cells&, const Row&, const TableColumnConfig&, const Json&>)
            return cells(typed, column, row);
        else
            return cells(typed, column);
    };
    return out;
}

}  // namespace record_table

// The columns of a record table and how a row fills them. With a check column, column 0 holds the
// tick boxes and the given columns follow.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using CellBuilder = std::function<RecordCell(const Json& row, const TableColumnConfig& column)>;
    static constexpr int cellRole = Qt::UserRole + 1;

    RecordTableModel(RecordTableController* table, QList<TableColumnConfig> columns, CellBuilder cells,
                     bool checkColumn = false, QObject* parent = nullptr);
    RecordTableModel(RecordTableController* table, QList<TableColumnConfig> columns, RecordRowCells cells,
                     bool checkColumn = false, QObject* parent = nullptr);

    bool hasCheckColumn() const { return checkColumn_; }
    void setCheckColumn(bool checkColumn);
    void setColumns(QList<TableColumnConfig> columns);
    const QList<TableColumnConfig>& columns() const { return columns_; }
    // The column config of a model column; none for the check column.
    const TableColumnConfig* columnAt(int column) const;
    int columnOf(const QString& key) const;
    RecordTableController* table() const { return table_; }

    RecordCell cell(int row, int column) const;
    // The record of a shown row; none outside the rows or when the rows are no records of this kind.
    template <class Row>
    const Row* recordAt(int row) const {
        const std::any* record = recordAny(row);
        return record ? std::any_cast<Row>(record) : nullptr;
    }
    // The sort picture of a heading, or none when the column does not sort.
    QString sortPicture(int column) const;
    // The state of the header box over the shown page.
    Qt::CheckState headerCheckState() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A pressed image button or link.
    void trigger(int row, const QString& action);

  Q_SIGNALS:
    void actionTriggered(const Json& row, const QString& action);

  private:
    int firstDataColumn() const { return checkColumn_ ? 1 : 0; }
    const std::any* recordAny(int row) const;

    RecordTableController* table_;
    QList<TableColumnConfig> columns_;
    CellBuilder cells_;
    RecordRowCells rowCells_;
    // The records of the shown rows, each read when a cell of its row first asks after a load: a paint
    // reads the rows in sight, not all of a long list.
    mutable std::vector<std::optional<std::any>> records_;
    mutable bool recordsRead_ = false;
    // Counted over all rows when the header box is first painted after a change of rows or ticks.
    mutable std::optional<Qt::CheckState> headerState_;
    bool checkColumn_;
};

// A record table with its heading, its empty, error and loading views, the two scroll-back buttons and,
// when page sizes are given, its pager.
class RecordTableView : public QWidget {
    Q_OBJECT
  public:
    enum class HeaderBox { shownPage, everyRow };
    struct Options {
        QList<int> pageSizes{};  // empty: no pager
        QWidget* hint = nullptr;
        HeaderBox headerBox = HeaderBox::shownPage;
        int rowHeight = 44;
        int headerHeight = 44;  // 0: no heading
        int minimumColumnWidth = 100;
        // What the empty view says under its picture.
        QString emptyText = record_table::emptyText;
        // Rows that paint themselves (cards): the delegate paints every cell, and `buttonPlaces` says where
        // a cell's buttons lie, in viewport coordinates, for presses and tooltips.
        std::function<QStyledItemDelegate*(RecordTableView*)> delegate{};
        std::function<QList<QRect>(const QRect& cell, const RecordCell& content)> buttonPlaces{};
    };

    RecordTableView(RecordTableModel* model, Options options, QWidget* parent = nullptr);

    RecordTableModel* model() const { return model_; }
    RecordTableController* controller() const { return model_->table(); }
    QTableView* table() const { return table_; }
    LumoDataTablePager* pager() const { return pager_; }
    QWidget* emptyView() const { return empty_; }
    QWidget* errorView() const { return error_; }
    LumoRotatingSvg* spinner() const { return spinner_; }
    LumoTextButton* retryButton() const { return retry_; }
    LumoScrollerButton* toTopButton() const { return toTop_; }
    LumoScrollerButton* toLeftButton() const { return toLeft_; }

    // Where the buttons of a cell lie, in viewport coordinates; also where a press finds them.
    QList<QRect> buttonRects(const QModelIndex& index) const;
    QFont cellFont(const RecordCell& cell) const;
    QPoint hoverPoint() const { return hover_; }
    // The heading of a section as it shows at the section's present width, cut with an ellipsis when it
    // does not fit.
    QString shownHeading(int section) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void placeOverlays();
    void applyColumns();
    void fitSharedColumns();
    // The least width that shows a section's heading whole.
    int headingWidth(int section) const;
    void showPhase();
    void toggleHeaderBox();
    bool pressCell(const QPoint& at);

    RecordTableModel* model_;
    Options options_;
    QTableView* table_ = nullptr;
    LumoDataTablePager* pager_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* error_ = nullptr;
    LumoRotatingSvg* spinner_ = nullptr;
    LumoTextButton* retry_ = nullptr;
    LumoScrollerButton* toTop_ = nullptr;
    LumoScrollerButton* toLeft_ = nullptr;
    QPoint hover_{-1, -1};
};
