#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/record_table.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPixmap>

#include <functional>

// The phones of one record (a transfer, a plan, a timed restart), a page at a time from the service.
class RecordPhonesSource : public RecordTableSource {
    Q_OBJECT
  public:
    // One page of the record's phones; pageNum counts from 1.
    using Fetch = std::function<QCoro::Task<ApiResponse<BaseResponse>>(int pageNum, int pageSize)>;

    explicit RecordPhonesSource(Fetch fetch, QObject* parent = nullptr);

  protected:
    QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) override;

  private:
    Fetch fetch_;
};

// A phone of a record as its row shows it.
struct RecordPhoneRow {
    QString upName, upCode, upIcon, cloudName, productCode;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("upName", r.upName);
        io.text("upCode", r.upCode);
        io.text("upIcon", r.upIcon);
        io.text("cloudName", r.cloudName);
        io.text("productCode", r.productCode);
    }
};

// A dialog listing the phones of one record: a running number per answer, the phone's name after its
// icon, and the record's other columns.
class RecordPhonesDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString sequenceKey = QStringLiteral("sequence");
    static inline const QList<int> pageSizes{10, 20, 50, 100, 200};

    struct Params {
        QString tag;
        QString title;
        int width = 800;
        int height = 640;
        RecordPhonesSource::Fetch fetch;
        // After the running number, which every dialog shows first.
        QList<TableColumnConfig> columns;
        QString nameKey = QStringLiteral("upName");
        // The phone's icon (upIcon) before its name.
        bool nameIcon = true;
        bool clickOutsideCloses = true;
        // A source of the dialog's own kind; absent: one over `fetch`.
        std::function<RecordPhonesSource*(QObject* parent)> source{};
    };

    // The phone's name (after its icon) and its id, which most records list.
    static QList<TableColumnConfig> nameAndCodeColumns();

    explicit RecordPhonesDialog(Params params, QWidget* parent = nullptr);
    // Opens it under its tag; completes when it closes.
    static QCoro::Task<> show(Params params);

    RecordPhonesSource* dataSource() const { return source_; }
    RecordTableView* tableView() const { return view_; }

  private:
    RecordCell cellOf(const RecordPhoneRow& phone, const TableColumnConfig& column, const Json& row);
    QPixmap iconOf(const QString& address);

    Params params_;
    RecordPhonesSource* source_ = nullptr;
    RecordTableView* view_ = nullptr;
    QHash<QString, QPixmap> icons_;
};
