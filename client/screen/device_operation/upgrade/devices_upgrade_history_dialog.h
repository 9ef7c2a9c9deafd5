#pragma once

#include "commons/json/json_kind.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/table_records.h"

#include <QAbstractTableModel>
#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class LumoScrollerButton;
class LumoTextButton;
class QTableView;

// The history table's columns, in order.
extern const QList<TableColumnConfig> devicesUpgradeHistoryColumns;

// The rows of the history table: one page of the service's upgrade records, which a heading tap sorts in
// place without asking the service again.
class DevicesUpgradeHistoryDataSource : public PaginatorController {
    Q_OBJECT
  public:
    enum class Direction { none, ascending, descending };

    explicit DevicesUpgradeHistoryDataSource(QObject* parent = nullptr);

    // A heading tap (a column key) or a page move (none): see the sort rules in the .cpp.
    void refresh(std::optional<QString> key);
    // Fetches the rows of the current page again, or sorts the held ones when a sort is pending.
    void fetch();

    std::optional<QString> sortKey() const { return sortKey_; }
    Direction direction() const { return direction_; }
    int total() const { return total_; }
    const QList<Json>& records() const { return records_; }
    bool failed() const { return failed_; }

    bool isAttached() const override { return true; }
    int rowCount() const override { return total_; }
    int rowsPerPage() const override { return rowsPerPage_; }
    int firstRowIndex() const override { return firstRow_; }
    void moveToRow(int rowIndex) override;
    void setRowsPerPage(int rowsPerPage) override;

  Q_SIGNALS:
    // The records, the sort or the failure changed.
    void rowsChanged();

  private:
    QCoro::Task<> getRows(int firstRow, int count);

    std::optional<QString> sortKey_;
    Direction direction_ = Direction::none;
    bool localSortPending_ = false;
    int total_ = 0;
    QList<Json> records_;
    bool failed_ = false;
    int firstRow_ = 0;
    int rowsPerPage_ = 10;
    int generation_ = 0;
};

class DevicesUpgradeHistoryModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DevicesUpgradeHistoryModel(DevicesUpgradeHistoryDataSource& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The sort picture a heading shows now.
    QString sortPicture(int column) const;

  private:
    DevicesUpgradeHistoryDataSource& source_;
};

// The account's phone upgrades with their state, a page at a time. A plain modal dialog: a click outside
// closes it.
class DevicesUpgradeHistoryDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("devicesUpgradeHistoryDialog");
    static inline const QList<int> pageSizes{10, 20, 50, 100, 200, 500};

    explicit DevicesUpgradeHistoryDialog(QWidget* parent = nullptr);
    // Not awaited.
    static void open();

    DevicesUpgradeHistoryDataSource& dataSource() const { return *source_; }
    DevicesUpgradeHistoryModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    LumoDataTablePager* pager() const { return pager_; }
    QWidget* emptyView() const { return empty_; }
    QWidget* errorView() const { return error_; }
    LumoTextButton* retryButton() const { return retry_; }
    LumoScrollerButton* toTopButton() const { return toTop_; }
    LumoScrollerButton* toLeftButton() const { return toLeft_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void placeOverlays();

    DevicesUpgradeHistoryDataSource* source_ = nullptr;
    DevicesUpgradeHistoryModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    LumoDataTablePager* pager_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* error_ = nullptr;
    LumoTextButton* retry_ = nullptr;
    LumoScrollerButton* toTop_ = nullptr;
    LumoScrollerButton* toLeft_ = nullptr;
};

// The rules of upgrading, opened from the first step over it.
class DevicesUpgradeInstructionsDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("devicesUpgradeInstructionsDialog");
    // Also the note under the first step's phone list.
    static inline const QString rules = QStringLiteral(
        "注：升级后会更换设备，云机数据将会被清空，请做好数据保存！已授权云机、升级次数已达3次云机、设置了定"
        "时重启云机"
        "和云机剩余时间未满24小时的云机，不可升级！单次升级最多支持200台设备。");

    explicit DevicesUpgradeInstructionsDialog(QWidget* parent = nullptr);
    // Not awaited.
    static void open();
};
