#pragma once

#include "commons/json/json_kind.h"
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

// The account's proxy lines, a page at a time, as the service lists them: each row the JSON value it
// came as. Rows are keyed by their `id`; a row without one by its place ("__row_" and its index).
class AgentInfoSource : public RecordTableSource {
    Q_OBJECT
  public:
    using RecordTableSource::RecordTableSource;

    static inline const QString rowKeyPrefix = QStringLiteral("__row_");

    // The table's columns, in order; the last takes the remaining width.
    static const QList<TableColumnConfig>& columns();

    // Phones bound to a line: `cloudNum` cut to an integer, else the length of `lists`, else 0.
    static qint64 _getBoundCloudCount(const Json& row);
    // The line's id as text; empty when it has none.
    static QString idOf(const Json& row);
    // The first row of each `id` in its place, then the rows without one (or that are no objects).
    static QList<Json> _deduplicateRows(const QList<Json>& rows);
    static QString _buildRowKey(const Json& row, int index);
    static QString _proxyIdFromKey(const QString& key);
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

    QStringList selectedProxyIds() const;

    // The phone-name filter, or "".
    QString name() const { return name_.value_or(QString()); }
    const std::optional<Json>& bindStatus() const { return bindStatus_; }
    const std::optional<QString>& host() const { return host_; }
    const std::optional<QString>& cloudPhoneId() const { return cloudPhoneId_; }
    const std::optional<QString>& remark() const { return remark_; }

    QString rowKeyAt(int position) const override;

  protected:
    QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) override;
    void sortLoadedRows(QList<Json>& rows, const QString& key, bool ascending) const override;

  private:
    std::optional<Json> bindStatus_;
    std::optional<QString> host_;
    std::optional<QString> cloudPhoneId_;
    std::optional<QString> name_;
    std::optional<QString> remark_;
    int firstRow_ = 0;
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

  private:
    std::unique_ptr<AgentInfoSource> source_;
    DeviceAgentInfoState state_;
};

namespace device_agent_info {

DeviceAgentInfoNotifier& deviceAgentInfoProvider(StateContainer& container);

}  // namespace device_agent_info
