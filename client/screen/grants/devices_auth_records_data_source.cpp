/*
 * Turns server grant records into table rows and serves them one page at a time. column and
 * devicesAuthRecordsColumns fix the column sets for each kind and direction. rowFor copies each
 * record and adds three millisecond durations under the shared keys, which the records page later
 * formats through durationOf and durationText. refresh folds a new kind, direction, search or sort
 * into the source's state and, on any change, emits changed and reloads. fetchRows then requests
 * the page through the authorization module, converts the rows off the GUI thread, and makes the
 * first fetch after a change request page 1.
 */
#include "screen/grants/devices_auth_records_data_source.h"

#include "commons/async/off_thread.h"
#include "commons/network/request/utils/authorization_module.h"
#include "provider/user_action.h"

#include <QHash>
#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

namespace devices_auth_records_data_source {

namespace {

TableColumnConfig column(const QString& key, const QString& name) {
    TableColumnConfig config{key, name};
    // Every column can be sorted except operation.
    config.sortable = key != u"operation";
    // Whole dates and times ("2026-12-03 23:21:05"), masked accounts and headings ("被授权剩余时长" with its
    // sort mark) all fit the 1200-wide dialog; the two row buttons need little.
    static const QHash<QString, int> widths{
        {u"createTime"_s, 150}, {u"repayTime"_s, 150}, {u"authedMobile"_s, 105}, {u"authMobile"_s, 105},
        {u"authedId"_s, 112},   {u"authId"_s, 112},    {authDurationKey, 100},   {authEndDurationKey, 115},
        {endDurationKey, 112},  {u"operation"_s, 84},
    };
    // Keys missing from the width table keep the width TableColumnConfig gives them by default.
    if (widths.contains(key)) config.width = widths.value(key);
    return config;
}

// Gives the gap between the two times in milliseconds as a JSON number, or JSON null when
// getDuration throws; adjustToBaseTime is always the opposite of fromNow.
Json millisecondsOf(const QString& start, const QString& end, bool fromNow) {
    try {
        return methods::getDuration(start, end, fromNow, /*adjustToBaseTime=*/!fromNow).count();
    } catch (const std::exception&) {
        return nullptr;
    }
}

Json rowFor(const Json& record, int authType) {
    // A record that is not an object becomes an empty object, so the three added keys always have
    // a map to go into.
    Json row = record.is_object() ? record : Json::object();
    const GrantRow grant = record_table::rowOf<GrantRow>(row);
    // Total grant length runs from createTime to endTime; the next line uses the same two times
    // but with fromNow, which gives the time remaining.
    row[authDurationKey.toStdString()] = millisecondsOf(grant.createTime, grant.endTime, /*fromNow=*/false);
    row[authEndDurationKey.toStdString()] = millisecondsOf(grant.createTime, grant.endTime, /*fromNow=*/true);
    // The phone's remaining time is worked out only for authType 0 with an authEndTime; otherwise
    // the key holds an empty string.
    row[endDurationKey.toStdString()] =
        authType == 0 && !grant.authEndTime.isEmpty()
            ? millisecondsOf(grant.createTime, grant.authEndTime, /*fromNow=*/true)
            : Json("");
    return row;
}

}  // namespace

QList<AuthRecordsDirection> devicesAuthRecordsColumns(int recordType) {
    // Kind 1 gets the duration and operation columns, and any other kind gets end time and status;
    // in both, the first entry is authType 0 and the second authType 1, matching the tab index.
    if (recordType == 1) {
        return {
            {u"已授权"_s,
             {column(u"productName"_s, u"名称"_s), column(u"productType"_s, u"型号"_s),
              column(u"authedMobile"_s, u"被授权者账号"_s), column(u"authedId"_s, u"被授权者ID"_s),
              column(authDurationKey, u"授权时长"_s), column(authEndDurationKey, u"授权剩余时长"_s),
              column(endDurationKey, u"云手机剩余时长"_s), column(u"createTime"_s, u"授权开始时间"_s),
              column(u"operation"_s, u"操作"_s)}},
            {u"被授权"_s,
             {column(u"productName"_s, u"名称"_s), column(u"productType"_s, u"型号"_s),
              column(u"authMobile"_s, u"授权者账号"_s), column(u"authId"_s, u"授权者ID"_s),
              column(authDurationKey, u"被授权时长"_s), column(authEndDurationKey, u"被授权剩余时长"_s),
              column(u"createTime"_s, u"授权开始时间"_s), column(u"operation"_s, u"操作"_s)}},
        };
    }
    return {
        {u"已授权"_s,
         {column(u"productName"_s, u"名称"_s), column(u"productType"_s, u"型号"_s),
          column(u"authedMobile"_s, u"被授权者账号"_s), column(u"authedId"_s, u"被授权者ID"_s),
          column(u"createTime"_s, u"开始时间"_s), column(u"repayTime"_s, u"结束时间"_s),
          column(u"status"_s, u"状态"_s)}},
        {u"被授权"_s,
         {column(u"productName"_s, u"名称"_s), column(u"productType"_s, u"型号"_s),
          column(u"authMobile"_s, u"授权者账号"_s), column(u"authId"_s, u"授权者ID"_s),
          column(u"createTime"_s, u"开始时间"_s), column(u"repayTime"_s, u"结束时间"_s),
          column(u"status"_s, u"状态"_s)}},
    };
}

std::optional<methods::Duration> durationOf(const std::optional<qint64>& milliseconds) {
    if (!milliseconds) return std::nullopt;
    return methods::Duration(*milliseconds);
}

std::optional<methods::Duration> addableDurationOf(const GrantRow& row) {
    // Measured from the grant's end to the phone's end without fromNow; the null a time that does
    // not read produces is not an integer, so it becomes none.
    const Json value = millisecondsOf(row.endTime, row.authEndTime, /*fromNow=*/false);
    if (!value.is_number_integer()) return std::nullopt;
    return methods::Duration(value.get<qint64>());
}

QString durationText(std::optional<methods::Duration> duration, bool remaining) {
    if (!duration) return {};
    // Only remaining times are clamped: -5 minutes shows as zero when remaining is true and is
    // formatted as it is when remaining is false.
    if (remaining && duration->count() < 0) duration = methods::Duration(0);
    return methods::formatDuration(*duration, std::nullopt);
}

}  // namespace devices_auth_records_data_source

using namespace devices_auth_records_data_source;

DevicesAuthRecordsDataSource::DevicesAuthRecordsDataSource(int recordType, QObject* parent)
    : RecordTableSource(parent), recordType_(recordType) {}

void DevicesAuthRecordsDataSource::refresh(std::optional<int> recordType, std::optional<int> authType,
                                           std::optional<QString> filterKey,
                                           std::optional<QString> sortColumn, bool force) {
    // A changed kind or direction clears the ticks and forces a page-1 fetch; passing the value
    // already held changes nothing.
    if (recordType && *recordType != recordType_) {
        recordType_ = *recordType;
        deselectAll();
        firstPage_ = true;
        force = true;
    }
    if (authType && *authType != authType_) {
        authType_ = *authType;
        deselectAll();
        firstPage_ = true;
        force = true;
    }
    // A new search keeps the ticks but still starts again from page 1.
    if (filterKey && *filterKey != filterKey_) {
        filterKey_ = *filterKey;
        firstPage_ = true;
        force = true;
    }
    const bool sorted = sortBy(sortColumn);
    // When sortBy returns false and nothing above changed, the call ends with no signal and no
    // reload.
    if (!sorted && !force) return;
    // changed is emitted before reload, so listeners redraw against the new state before rows
    // arrive.
    Q_EMIT changed();
    reload();
}

Json DevicesAuthRecordsDataSource::rowOf(const Json& record) const {
    return rowFor(record, authType_);
}

QCoro::Task<RecordTablePage> DevicesAuthRecordsDataSource::fetchRows(int firstRow, int count) {
    QPointer<DevicesAuthRecordsDataSource> self(this);
    // The flag is read before awaiting, so a change made during the fetch does not alter the
    // number of this page.
    const bool fromStart = firstPage_;
    // After a change, page 1 is requested whatever firstRow holds; otherwise the page number comes
    // from firstRow and count.
    const int pageNum = fromStart ? 1 : record_table::pageNumber(firstRow, count);
    auto fetching = record_table::fetchPage(
        this, device_module::deviceAuthRecord(authType_ + 1, filterKey_, pageNum, count, recordType_),
        &user_action::accepted<DeviceAuthRecordResponse>, [this](DeviceAuthRecordResponse& records) {
            // Every row works out three durations from its dates: a long page would hold the window
            // meanwhile.
            return offThread(
                [list = std::move(records.data).value_or(QList<AuthRecordData>()), authType = authType_] {
                    QList<Json> rows;
                    rows.reserve(list.size());
                    for (const AuthRecordData& record : list) rows << rowFor(record.toJson(), authType);
                    return rows;
                });
        });
    RecordTablePage page = co_await std::move(fetching);
    // If the source was deleted during the fetch, an empty page is returned and no member is
    // touched.
    if (!self) co_return RecordTablePage{};
    // The page-1 flag is cleared only once a fetch has finished.
    firstPage_ = false;
    // A fetch that started from page 1 reports its rows from row 0, so the table lines up with the
    // page it actually got.
    if (fromStart) page.firstRow = 0;
    co_return page;
}
