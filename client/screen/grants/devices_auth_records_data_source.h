#pragma once

#include "commons/methods.h"
#include "commons/widgets/record_table.h"
#include "commons/widgets/table_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace devices_auth_records_data_source {

// One direction of a record kind: the title of its tab and its columns.
struct AuthRecordsDirection {
    QString title;
    QList<TableColumnConfig> columns;
};

// Kind 1 (current grants) or -1 (ended grants): "已授权" (authType 0), then "被授权" (authType 1).
QList<AuthRecordsDirection> devicesAuthRecordsColumns(int recordType);

// The durations the client adds to every row, as milliseconds; null when a time does not read.
inline const QString authDurationKey = QStringLiteral("authDuration");
inline const QString authEndDurationKey = QStringLiteral("authEndDuration");
inline const QString endDurationKey = QStringLiteral("endDuration");

// A grant as its row shows it, with the durations the client added.
struct GrantRow {
    QString productName, productType, authedMobile, authMobile, authedId, authId, createTime, repayTime,
        endTime, authEndTime;
    std::optional<qint64> status, authDuration, authEndDuration, endDuration;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("productName", r.productName);
        io.text("productType", r.productType);
        io.text("authedMobile", r.authedMobile);
        io.text("authMobile", r.authMobile);
        io.text("authedId", r.authedId);
        io.text("authId", r.authId);
        io.text("createTime", r.createTime);
        io.text("repayTime", r.repayTime);
        io.text("endTime", r.endTime);
        io.text("authEndTime", r.authEndTime);
        io.integer("status", r.status);
        io.integer("authDuration", r.authDuration);
        io.integer("authEndDuration", r.authEndDuration);
        io.integer("endDuration", r.endDuration);
    }
};

// A duration the client added to a row: none when the row has none.
std::optional<methods::Duration> durationOf(const std::optional<qint64>& milliseconds);
// The time from a grant's end to the end of its phone's rental: what can still be added.
std::optional<methods::Duration> addableDurationOf(const GrantRow& row);
// A duration as the tables and the add-time dialog write it: days and hours, or hours and minutes.
// A remaining time below zero reads "0小时".
QString durationText(std::optional<methods::Duration> duration, bool remaining);

}  // namespace devices_auth_records_data_source

// The grant records, a page at a time: current (kind 1) or ended (kind -1) grants, made by the user
// (authType 0) or received (authType 1), narrowed by a search text.
class DevicesAuthRecordsDataSource : public RecordTableSource {
    Q_OBJECT
  public:
    explicit DevicesAuthRecordsDataSource(int recordType, QObject* parent = nullptr);

    int recordType() const { return recordType_; }
    int authType() const { return authType_; }
    QString filterKey() const { return filterKey_; }

    // A new kind or direction clears the ticks; those and a new search start again from page 1; a
    // column key sorts the page on screen. Omitted values stay as they are.
    void refresh(std::optional<int> recordType = std::nullopt, std::optional<int> authType = std::nullopt,
                 std::optional<QString> filterKey = std::nullopt,
                 std::optional<QString> sortColumn = std::nullopt, bool force = false);

    // A record as a row: its map with the three durations.
    Json rowOf(const Json& record) const;

  protected:
    QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) override;

  private:
    int recordType_;
    int authType_ = 0;
    QString filterKey_;
    bool firstPage_ = true;
};
