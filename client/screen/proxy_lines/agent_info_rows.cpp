/*
 * Turns proxy-line rows into table cells and runs the actions of their links. cellOf picks the
 * text, colour and link state of each column. trigger spawns run, which maps the action name to
 * one dialog coroutine. Each coroutine guards itself with a QPointer across its await, and reloads
 * the shared AgentInfoSource only on a true result. Bind, unbind and remove also clear the
 * selection first.
 */
#include "screen/proxy_lines/agent_info_rows.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/device_agent_info_notifier.h"
#include "screen/proxy_lines/agent_detail_dialog.h"
#include "screen/proxy_lines/agent_palette.h"
#include "screen/proxy_lines/agent_services_confirmation_dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// Text pixel sizes of the bound-count cell and the options links.
constexpr int kCountPx = 11;
constexpr int kLinkPx = 12;

// A null proxyStatus means unknown. Otherwise working() chooses between normal and faulty.
RecordCell statusCell(const ProxyLineRow& line) {
    if (line.proxyStatus.is_null()) return {u"未知"_s, agent_palette::statusUnknown};
    if (line.working()) return {u"正常"_s, agent_palette::statusWorking};
    return {u"异常"_s, agent_palette::statusFaulty};
}

RecordCellButton textLink(const QString& text, const QString& action, QColor colour = agent_palette::link) {
    RecordCellButton link;
    link.action = action;
    link.text = text;
    link.colour = colour;
    return link;
}

// Which phones a line has bound, as the texts of its `lists`.
QStringList boundPhones(const Json& row) {
    // A row that is not an object, or whose "lists" is missing or not an array, gives an empty
    // list. String entries are taken as they are, nulls are skipped, and any other value is dumped
    // as JSON text. Empty texts are dropped.
    QStringList phones;
    if (!row.is_object()) return phones;
    const auto lists = row.find("lists");
    if (lists == row.end() || !lists->is_array()) return phones;
    for (const Json& phone : *lists) {
        const QString text = phone.is_string() ? json_kind::toQString(phone.get<std::string>())
                             : phone.is_null() ? QString()
                                               : json_kind::toQString(phone.dump());
        if (!text.isEmpty()) phones << text;
    }
    return phones;
}

}  // namespace

AgentInfoRows::AgentInfoRows(StateContainer& container, AgentInfoSource* source, QObject* parent)
    : QObject(parent), container_(container), source_(source) {}

AgentDetailDialog* AgentInfoRows::detailDialog() const {
    return detail_;
}

RecordCell AgentInfoRows::cellOf(const ProxyLineRow& line, const TableColumnConfig& column, const Json& row) {
    const QString& key = column.key;
    if (key == u"proxyStatus") return statusCell(line);
    // A blank or whitespace-only region falls back to the country name.
    if (key == u"region") return {line.region.trimmed().isEmpty() ? line.countryName : line.region};
    if (key == u"cloudNum") {
        // For example, count 3 shows "3台 >" as a link, and 0 shows "0台 >" in the inert colour. run
        // refuses the detail action for 0 as well.
        const qint64 count = AgentInfoSource::_getBoundCloudCount(row);
        RecordCell cell{QString::number(count) + u"台 >"_s};
        cell.textPx = kCountPx;
        if (count > 0) {
            cell.link = true;
        } else {
            cell.colour = agent_palette::inertLink;
        }
        return cell;
    }
    if (key == u"options") {
        RecordCell cell;
        cell.textPx = kLinkPx;
        // The four links share one cell; only removal uses the removal colour.
        cell.buttons = {textLink(u"备注"_s, remarkAction), textLink(u"绑定"_s, bindAction),
                        textLink(u"解绑"_s, unbindAction),
                        textLink(u"删除"_s, removeAction, agent_palette::removeLink)};
        return cell;
    }
    return {record_table::textAt(line, key)};
}

void AgentInfoRows::trigger(const Json& row, const QString& action) {
    // The task is tied to this object through spawn, so it is not awaited here.
    spawn(this, run(row, action));
}

QCoro::Task<> AgentInfoRows::run(Json row, QString action) {
    const QString id = AgentInfoSource::idOf(row);
    // The lambda is not a coroutine and runs at once, so its reference captures are used only
    // during this call. An unknown action, or the detail action on a line with no bound phones,
    // gets an already-finished empty task.
    QCoro::Task<> step = [&]() -> QCoro::Task<> {
        if (action == remarkAction)
            return _showRemarkDialog(id, record_table::rowOf<ProxyLineRow>(row).remark);
        if (action == bindAction) return _showBindDialog(id);
        if (action == unbindAction) return _showUnbindDialog(row);
        if (action == removeAction) return _showRemoveDialog(id);
        if (action == detailAction && AgentInfoSource::_getBoundCloudCount(row) > 0)
            return _showDetailDialog(id);
        return []() -> QCoro::Task<> { co_return; }();
    }();
    co_await std::move(step);
}

QCoro::Task<> AgentInfoRows::_showRemarkDialog(QString id, QString remark) {
    if (id.isEmpty()) co_return;
    QPointer<AgentInfoRows> self(this);
    auto shown = AgentServiceRemarkDialog::show(id, remark);
    const std::optional<QVariant> result = co_await std::move(shown);
    // Reloads only when this object and the source still exist and the dialog closed with true.
    if (self && source_ && result && result->toBool()) source_->reload();
}

QCoro::Task<> AgentInfoRows::_showBindDialog(QString id) {
    if (id.isEmpty()) co_return;
    QPointer<AgentInfoRows> self(this);
    auto shown = device_agent_info::deviceAgentInfoProvider(container_).openBindDialog(id);
    const std::optional<bool> result = co_await std::move(shown);
    // result != true covers both nullopt and false.
    if (!self || !source_ || result != true) co_return;
    source_->deselectAll();
    source_->reload();
}

QCoro::Task<> AgentInfoRows::_showUnbindDialog(Json row) {
    // The row's own bound list is checked before the provider's unbind dialog opens.
    if (boundPhones(row).isEmpty()) {
        LumoDialog::showToast(u"当前代理暂无可解绑云机"_s, false);
        co_return;
    }
    QPointer<AgentInfoRows> self(this);
    auto shown = device_agent_info::deviceAgentInfoProvider(container_).openUnbindDialog();
    const std::optional<bool> result = co_await std::move(shown);
    if (!self || !source_ || result != true) co_return;
    source_->deselectAll();
    source_->reload();
}

QCoro::Task<> AgentInfoRows::_showRemoveDialog(QString id) {
    if (id.isEmpty()) co_return;
    QPointer<AgentInfoRows> self(this);
    auto shown = AgentServicesRemoveConfirmationDialog::show({id});
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!self || !source_ || !result || !result->toBool()) co_return;
    source_->deselectAll();
    source_->reload();
}

QCoro::Task<> AgentInfoRows::_showDetailDialog(QString id) {
    if (id.isEmpty()) co_return;
    QPointer<AgentInfoRows> self(this);
    // detail_ is a QPointer, so detailDialog() gives null once the dialog is destroyed.
    auto shown = AgentDetailDialog::show(container_, id, [self](AgentDetailDialog* dialog) {
        if (self) self->detail_ = dialog;
    });
    co_await std::move(shown);
}
