#pragma once

#include "commons/json/json_kind.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/record_table.h"
#include "commons/widgets/table_records.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class LumoScrollerButton;
class LumoTextButton;
class QTableView;

// The history table's columns, in order.
extern const QList<TableColumnConfig> devicesUpgradeHistoryColumns;

// One page of the service's upgrade records at a time.
class DevicesUpgradeHistoryDataSource : public RecordTableSource {
    Q_OBJECT
  public:
    using RecordTableSource::RecordTableSource;

  protected:
    QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) override;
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
    RecordTableModel* model() const { return view_->model(); }
    QTableView* table() const { return view_->table(); }
    LumoDataTablePager* pager() const { return view_->pager(); }
    QWidget* emptyView() const { return view_->emptyView(); }
    QWidget* errorView() const { return view_->errorView(); }
    LumoTextButton* retryButton() const { return view_->retryButton(); }
    LumoScrollerButton* toTopButton() const { return view_->toTopButton(); }
    LumoScrollerButton* toLeftButton() const { return view_->toLeftButton(); }

  private:
    DevicesUpgradeHistoryDataSource* source_ = nullptr;
    RecordTableView* view_ = nullptr;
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
