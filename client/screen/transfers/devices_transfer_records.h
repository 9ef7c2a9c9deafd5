#pragma once

#include "commons/widgets/record_table.h"
#include "screen/commons/record_phones_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

// The transfers the signed-in account made, a page at a time, newest first as the service sends them.
class DevicesTransferRecordsDataSource : public RecordTableSource {
    Q_OBJECT
  public:
    using RecordTableSource::RecordTableSource;

    QString filterKey() const { return filterKey_; }
    // A column sorts the page on screen (again: the other way), none drops the sort; with force, or a new
    // search, the page shown is fetched again.
    void refresh(std::optional<QString> sortColumn, std::optional<QString> filterKey = std::nullopt,
                 bool force = false);

  protected:
    QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) override;

  private:
    QString filterKey_;
};

namespace devices_transfer_detail {

inline const QString tag = QStringLiteral("devicesTransferDetailDialog");

// The phones of the transfer with this id over the transfer dialog; completes when it closes.
QCoro::Task<> show(QString transferId);

}  // namespace devices_transfer_detail

// A transfer as its row shows it.
struct TransferRow {
    QString id, shiftNo, cloudCount, shiftMobile, shiftUserId, createTime;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("id", r.id);
        io.text("shiftNo", r.shiftNo);
        io.text("cloudCount", r.cloudCount);
        io.text("shiftMobile", r.shiftMobile);
        io.text("shiftUserId", r.shiftUserId);
        io.text("createTime", r.createTime);
    }
};

// The transfer records page of the transfer dialog, over the dialog's source.
class DevicesTransferRecords : public QWidget {
    Q_OBJECT
  public:
    static inline const QList<int> pageSizes{10, 20, 50, 100, 200};
    static inline const QString hint = QStringLiteral("提示：转移记录仅保存一年时间，到期自动清除");

    explicit DevicesTransferRecords(DevicesTransferRecordsDataSource* source, QWidget* parent = nullptr);

    static QList<TableColumnConfig> columns();
    static RecordCell cellOf(const TransferRow& row, const TableColumnConfig& column);

    RecordTableView* tableView() const { return view_; }

  private:
    QPointer<DevicesTransferRecordsDataSource> source_;
    RecordTableView* view_ = nullptr;
};
