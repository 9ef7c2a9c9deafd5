/*
 * Supplies the proxy-line tables with rows. The shared ProxyLinesSource fetches a page through
 * pageFrom, checks the answer with acceptedLines, removes duplicate rows on a worker, and only
 * then records the page's first row, which rowKeyAt adds to a position. AgentInfoSource adds the
 * manager's columns and filters; refresh stores changed filters and the sort before reloading.
 * DeviceAgentInfoNotifier owns the one AgentInfoSource and exposes it through its state.
 */
#include "provider/device_agent_info_notifier.h"
#include "provider/user_action.h"

#include "commons/async/off_thread.h"
#include "commons/network/request/utils/proxy_module.h"
#include "commons/state/state_container.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {}  // namespace

namespace proxy_lines {

TableColumnConfig column(const QString& key, const QString& name, std::optional<qreal> width,
                         Qt::Alignment alignment) {
    TableColumnConfig config{key, name, width};
    config.alignment = alignment;
    // The actions column is the only key made unsortable here; callers may change that afterwards,
    // as columns() does.
    config.sortable = key != u"options";
    return config;
}

}  // namespace proxy_lines

const QList<TableColumnConfig>& AgentInfoSource::columns() {
    using proxy_lines::column;
    static const QList<TableColumnConfig> list = [] {
        QList<TableColumnConfig> columns{
            column(u"protocol"_s, u"代理协议"_s, 80),
            column(u"proxyAddress"_s, u"代理地址"_s, 120, Qt::AlignVCenter | Qt::AlignLeft),
            column(u"proxyPort"_s, u"端口号"_s, 80),
            column(u"region"_s, u"地区"_s, 100),
            column(u"proxyStatus"_s, u"代理状态"_s, 80),
            column(u"cloudNum"_s, u"已绑云机"_s, 80),
            column(u"expiresAt"_s, u"到期时间"_s, 120),
            column(u"remark"_s, u"备注"_s, 100),
            column(u"options"_s, u"操作"_s, std::nullopt),
        };
        // Every heading of the manager sorts; the rows hold no "options", so that one keeps their order.
        columns.last().sortable = true;
        return columns;
    }();
    return list;
}

qint64 AgentInfoSource::_getBoundCloudCount(const Json& row) {
    if (!row.is_object()) return 0;
    // A numeric cloudNum wins over lists. An integer is returned as is, while a float is cut
    // toward zero and clamped to the qint32 range, so 3.9 gives 3, -2.5 gives -2 and 1e12 gives
    // 2147483647; NaN or infinity gives 0.
    if (const auto count = row.find("cloudNum"); count != row.end() && count->is_number()) {
        if (count->is_number_integer()) return count->get<qint64>();
        const double value = std::trunc(count->get<double>());
        if (!std::isfinite(value)) return 0;
        return qint64(std::clamp(value, double(std::numeric_limits<qint32>::min()),
                                 double(std::numeric_limits<qint32>::max())));
    }
    // Reached when cloudNum is missing or not a number, a string included.
    if (const auto lists = row.find("lists"); lists != row.end() && lists->is_array())
        return qint64(lists->size());
    return 0;
}

QString ProxyLinesSource::idOf(const Json& row) {
    return record_table::textOf(row, u"id"_s);
}

// Example: rows [A, X without id, A again, B] give [A, B, X]. A later row with an id already seen
// is dropped, and every row without an id is kept but moved to the end.
QList<Json> ProxyLinesSource::_deduplicateRows(QList<Json> rows) {
    QList<Json> kept;
    QList<Json> withoutId;
    QSet<QString> seen;
    kept.reserve(rows.size());
    seen.reserve(rows.size());
    for (Json& row : rows) {
        const QString id = idOf(row);
        if (id.isEmpty()) {
            withoutId << std::move(row);
        } else if (!seen.contains(id)) {
            seen.insert(id);
            kept << std::move(row);
        }
    }
    kept.append(std::move(withoutId));
    return kept;
}

QString ProxyLinesSource::_buildRowKey(const Json& row, int index) {
    const QString id = idOf(row);
    // Example: a row without an id at absolute row 23 gets the key "__row_23".
    return id.isEmpty() ? rowKeyPrefix + QString::number(index) : id;
}

QString ProxyLinesSource::_proxyIdFromKey(const QString& key) {
    return key.section(u'|', 0, 0);
}

std::optional<QString> AgentInfoSource::_normalizeFilterValue(const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    const QString trimmed = value->trimmed();
    // Example: "  a " gives "a", and "   " gives none, so a blank value never acts as a filter.
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

void AgentInfoSource::refresh(std::optional<Json> bindStatus, std::optional<QString> host,
                              std::optional<QString> name, std::optional<QString> cloudPhoneId,
                              std::optional<QString> remark, std::optional<QString> sortColumn,
                              bool updateFilters, bool force) {
    // Filter arguments are read only with updateFilters; otherwise the stored filters stay and
    // only the sort is applied.
    if (updateFilters) {
        // A JSON null bind status means no filter, the same as none, so it compares equal to an
        // unset stored value.
        if (bindStatus && bindStatus->is_null()) bindStatus.reset();
        host = _normalizeFilterValue(host);
        name = _normalizeFilterValue(name);
        cloudPhoneId = _normalizeFilterValue(cloudPhoneId);
        remark = _normalizeFilterValue(remark);
        if (bindStatus != bindStatus_ || host != host_ || name != name_ || cloudPhoneId != cloudPhoneId_ ||
            remark != remark_) {
            bindStatus_ = std::move(bindStatus);
            host_ = std::move(host);
            name_ = std::move(name);
            cloudPhoneId_ = std::move(cloudPhoneId);
            remark_ = std::move(remark);
            force = true;
        }
    }
    // sortBy runs on every call, so a missing sortColumn drops an active sort; the table reloads
    // only if sortBy reports a change or the reload was forced.
    const bool sorted = sortBy(sortColumn);
    if (!sorted && !force) return;
    Q_EMIT changed();
    reload();
}

QStringList ProxyLinesSource::selectedProxyIds() const {
    QStringList ids;
    for (const QString& key : selectedKeys()) {
        const QString id = _proxyIdFromKey(key);
        // Each id is listed once, in the order of the first key that gives it, and empty ids are
        // skipped.
        if (!id.isEmpty() && !ids.contains(id)) ids << id;
    }
    return ids;
}

QString ProxyLinesSource::rowKeyAt(int position) const {
    if (position < 0 || position >= data().size()) return {};
    // The key uses the absolute row, firstRow_ plus the position: at firstRow_ 20 and position 3,
    // a row without an id gets "__row_23".
    return _buildRowKey(data()[position], firstRow_ + position);
}

BaseResponse ProxyLinesSource::acceptedLines(ApiResponse<BaseResponse> answer, bool strictData) {
    if (!answer.isCompleted() || !answer.data) throw AppException();
    BaseResponse& envelope = *answer.data;
    if (!envelope.isSuccess()) throw user_action::failureOf(envelope);
    const bool list = envelope.data && envelope.data->is_array();
    // Without strictData any data passes. With it, missing or null data also passes, and only a
    // value that is not a list throws.
    if (strictData && !list && envelope.data && !envelope.data->is_null()) throw AppException();
    return std::move(envelope);
}

QCoro::Task<RecordTablePage> ProxyLinesSource::pageFrom(QCoro::Task<ApiResponse<BaseResponse>> request,
                                                        int firstRow, bool strictData) {
    // Guards against the source being destroyed while the fetch is awaited; a destroyed source
    // yields an empty page and its members are not touched.
    QPointer<ProxyLinesSource> self(this);
    auto fetching = record_table::fetchPage(
        this, std::move(request),
        [strictData](ApiResponse<BaseResponse> answer) {
            return acceptedLines(std::move(answer), strictData);
        },
        [](BaseResponse& envelope) {
            // A long list takes long to sort out: the window goes on meanwhile.
            return offThread([list = std::move(envelope.data)] {
                return _deduplicateRows(record_table::entriesOf(list));
            });
        });
    RecordTablePage page = co_await std::move(fetching);
    if (!self) co_return RecordTablePage{};
    // Set only after the rows arrive, so rowKeyAt keeps using the old first row while a fetch is
    // in flight.
    firstRow_ = firstRow;
    co_return page;
}

void ProxyLinesSource::sortLoadedRows(QList<Json>& rows, const QString& key, bool ascending) const {
    if (key != u"cloudNum") {
        RecordTableSource::sortLoadedRows(rows, key, ascending);
        return;
    }
    // stable_sort keeps rows with equal counts in their loaded order in both directions; swapping
    // the operands for descending keeps the comparison strict.
    std::stable_sort(rows.begin(), rows.end(), [this, ascending](const Json& a, const Json& b) {
        const qint64 left = boundCountOf(a), right = boundCountOf(b);
        return ascending ? left < right : right < left;
    });
}

RecordTablePage ProxyLinesSource::emptyPage(int firstRow) {
    firstRow_ = firstRow;
    return {};
}

QCoro::Task<RecordTablePage> AgentInfoSource::fetchRows(int firstRow, int count) {
    // The page number comes from the first row and the page size, and the stored filters are sent
    // unchanged; strictData is off.
    return pageFrom(device_module::getAgentServices(record_table::pageNumber(firstRow, count), count,
                                                    cloudPhoneId_, host_, name_, remark_, bindStatus_),
                    firstRow, false);
}

DeviceAgentInfoNotifier::DeviceAgentInfoNotifier(StateContainer&)
    : source_(std::make_unique<AgentInfoSource>()), state_{source_.get()} {}

namespace device_agent_info {

DeviceAgentInfoNotifier& deviceAgentInfoProvider(StateContainer& container) {
    return container.get<DeviceAgentInfoNotifier>();
}

}  // namespace device_agent_info
