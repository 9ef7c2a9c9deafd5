#pragma once

#include "commons/json/json_kind.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/state/plug_point.h"
#include "commons/widgets/record_table.h"
#include "commons/widgets/table_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class StateContainer;

namespace proxy_lines {

// A column of a proxy-line table; every column but the actions sorts.
TableColumnConfig column(const QString& key, const QString& name, std::optional<qreal> width,
                         Qt::Alignment alignment = Qt::AlignCenter);

}  // namespace proxy_lines

// Proxy lines as the service lists them, each row the JSON value it came as. Rows are keyed by their
// `id`; a row without one by its place ("__row_" and its index).
class ProxyLinesSource : public RecordTableSource {
    Q_OBJECT
  public:
    using RecordTableSource::RecordTableSource;

    static inline const QString rowKeyPrefix = QStringLiteral("__row_");

    // The line's id as text; empty when it has none.
    static QString idOf(const Json& row);
    // The first row of each `id` in its place, then the rows without one (or that are no objects).
    static QList<Json> _deduplicateRows(QList<Json> rows);
    static QString _buildRowKey(const Json& row, int index);
    static QString _proxyIdFromKey(const QString& key);

    // The ids of the ticked lines, in the order they were ticked.
    QStringList selectedProxyIds() const;
    QString rowKeyAt(int position) const override;

  protected:
    // The envelope of a list answer. A failed answer throws; so does, when `strictData`, a `data` that is
    // neither a list nor null.
    static BaseResponse acceptedLines(ApiResponse<BaseResponse> answer, bool strictData);
    // The lines the service answers to `request` without repeats, sorted out on a worker, and its total;
    // see acceptedLines.
    QCoro::Task<RecordTablePage> pageFrom(QCoro::Task<ApiResponse<BaseResponse>> request, int firstRow,
                                          bool strictData);
    // The phones bound to a line as the table counts them for its column "已绑云机".
    virtual qint64 boundCountOf(const Json& row) const = 0;
    // That column sorts by the count; the others as the table sort compares their values.
    void sortLoadedRows(QList<Json>& rows, const QString& key, bool ascending) const override;
    // A page without a request.
    RecordTablePage emptyPage(int firstRow);

  private:
    int firstRow_ = 0;
};

// The account's proxy lines for the manager, a page at a time, narrowed by its filters.
class AgentInfoSource : public ProxyLinesSource {
    Q_OBJECT
  public:
    using ProxyLinesSource::ProxyLinesSource;

    // The table's columns, in order; the last takes the remaining width.
    static const QList<TableColumnConfig>& columns();

    // Phones bound to a line: `cloudNum` cut to an integer, else the length of `lists`, else 0.
    static qint64 _getBoundCloudCount(const Json& row);
    // Trimmed; blank or none gives none.
    static std::optional<QString> _normalizeFilterValue(const std::optional<QString>& value);

    // Filters (with `updateFilters`) and the sort of the loaded page; the table reloads when anything
    // changed, or when forced. A call without `sortColumn` drops an active sort.
    void refresh(std::optional<Json> bindStatus = std::nullopt, std::optional<QString> host = std::nullopt,
                 std::optional<QString> name = std::nullopt,
                 std::optional<QString> cloudPhoneId = std::nullopt,
                 std::optional<QString> remark = std::nullopt,
                 std::optional<QString> sortColumn = std::nullopt, bool updateFilters = false,
                 bool force = false);

    // The phone-name filter, or "".
    QString name() const { return name_.value_or(QString()); }
    const std::optional<Json>& bindStatus() const { return bindStatus_; }
    const std::optional<QString>& host() const { return host_; }
    const std::optional<QString>& cloudPhoneId() const { return cloudPhoneId_; }
    const std::optional<QString>& remark() const { return remark_; }

  protected:
    QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) override;
    qint64 boundCountOf(const Json& row) const override { return _getBoundCloudCount(row); }

  private:
    std::optional<Json> bindStatus_;
    std::optional<QString> host_;
    std::optional<QString> cloudPhoneId_;
    std::optional<QString> name_;
    std::optional<QString> remark_;
};

struct DeviceAgentInfoState {
    AgentInfoSource* source = nullptr;
    bool operator==(const DeviceAgentInfoState&) const = default;
};

// Holds the one proxy-line source of the client, so that its filters, sort and last page outlive the
// manager dialog. The state is never replaced.
class DeviceAgentInfoNotifier : public QObject {
    Q_OBJECT
  public:
    explicit DeviceAgentInfoNotifier(StateContainer&);
    const DeviceAgentInfoState& state() const { return state_; }

    // Binding one line to phones; true once bound, none when closed without a result.
    PlugPoint<QCoro::Task<std::optional<bool>>(QString proxyId)> openBindDialog{
        QStringLiteral("The proxy binding dialog")};
    // Unbinding phones from lines, picked in the dialog.
    PlugPoint<QCoro::Task<std::optional<bool>>()> openUnbindDialog{
        QStringLiteral("The proxy unbinding dialog")};
    // Adding lines, one or many; each completes when its dialog has closed, whatever it did.
    PlugPoint<QCoro::Task<>()> openSingleAddDialog{QStringLiteral("The single proxy add dialog")};
    PlugPoint<QCoro::Task<>()> openBatchAddDialog{QStringLiteral("The batch proxy add dialog")};

  private:
    std::unique_ptr<AgentInfoSource> source_;
    DeviceAgentInfoState state_;
};

namespace device_agent_info {

DeviceAgentInfoNotifier& deviceAgentInfoProvider(StateContainer& container);

}  // namespace device_agent_info
