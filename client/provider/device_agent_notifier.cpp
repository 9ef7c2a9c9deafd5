/*
 * Supplies the proxy-line table of the binding dialogs. AgentServicesDataSource asks the service
 * only when the picker of its container allows it, counts bound phones from lists, and tells
 * listeners of changes to the rows and ticks. DeviceAgentNotifier owns one source for the
 * container it is built with.
 */
#include "provider/device_agent_notifier.h"

#include "commons/network/request/utils/proxy_module.h"
#include "commons/state/state_container.h"
#include "provider/device_tree_notifier.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr Qt::Alignment kLeft = Qt::AlignVCenter | Qt::AlignLeft;

// Whether the picker's mode lets the table ask the service: binding always, unbinding once a phone is
// picked.
bool listsLines(const DeviceTreeState& picker) {
    return picker.deviceTreeType == DeviceTreeType::bindAgent ||
           (picker.deviceTreeType == DeviceTreeType::unbindAgent && !picker.selectedDevices.isEmpty());
}

}  // namespace

// Keeps a reference to the container, which must outlive the source, because fetchRows reads the
// picker through it.
AgentServicesDataSource::AgentServicesDataSource(StateContainer& ref, QObject* parent)
    : ProxyLinesSource(parent), ref_(ref) {}

const QList<TableColumnConfig>& AgentServicesDataSource::columns() {
    using proxy_lines::column;
    static const QList<TableColumnConfig> list{
        column(u"proxyAddress"_s, u"代理地址"_s, 140, kLeft),
        column(u"egressIp"_s, u"出口IP"_s, 110, kLeft),
        column(u"proxyStatus"_s, u"代理状态"_s, 80),
        column(u"region"_s, u"地区"_s, std::nullopt, kLeft),
        column(u"cloudNum"_s, u"已绑云机"_s, 80),
        column(u"expiresAt"_s, u"到期时间"_s, 100),
    };
    return list;
}

qint64 AgentServicesDataSource::_getBoundCloudCount(const Json& row) {
    if (!row.is_object()) return 0;
    const auto lists = row.find("lists");
    return lists != row.end() && lists->is_array() ? qint64(lists->size()) : 0;
}

void AgentServicesDataSource::refresh(std::optional<QString> sortColumn) {
    // This source has no filters, so only a change of sort reloads.
    if (!sortBy(sortColumn)) return;
    Q_EMIT changed();
    reload();
}

Registration AgentServicesDataSource::addListener(std::function<void()> listener) {
    // Both connections share one copy of the listener. Each uses this source as its context, so it
    // also drops when the source is destroyed, and dropping the handle disconnects both.
    auto shared = std::make_shared<std::function<void()>>(std::move(listener));
    const auto tell = [shared] { (*shared)(); };
    const QMetaObject::Connection rows = connect(this, &RecordTableSource::changed, this, tell);
    const QMetaObject::Connection ticks = connect(this, &RecordTableSource::selectionChanged, this, tell);
    return Registration([rows, ticks] {
        QObject::disconnect(rows);
        QObject::disconnect(ticks);
    });
}

QCoro::Task<RecordTablePage> AgentServicesDataSource::fetchRows(int firstRow, int count) {
    // Outside a listing mode the page is empty and no request is sent.
    if (!listsLines(ref_.get<DeviceTreeNotifier>().state())) co_return emptyPage(firstRow);
    // Every filter stays null: the table lists all the account's lines.
    auto fetching = pageFrom(
        device_module::getAgentServices(record_table::pageNumber(firstRow, count), count), firstRow, true);
    co_return co_await std::move(fetching);
}

DeviceAgentNotifier::DeviceAgentNotifier(StateContainer& ref)
    : source_(std::make_unique<AgentServicesDataSource>(ref)), state_{source_.get()} {}

namespace device_agent {

DeviceAgentNotifier& deviceAgentProvider(StateContainer& container) {
    return container.get<DeviceAgentNotifier>();
}

DeviceAgentNotifier* createDeviceAgentNotifier(StateContainer& ref) {
    // The caller takes ownership of the returned object.
    return new DeviceAgentNotifier(ref);
}

}  // namespace device_agent
