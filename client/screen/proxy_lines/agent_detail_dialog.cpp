/*
 * Builds the "绑定明细" dialog for one proxy line: a search bar, a paged table of the phones bound to
 * it, and single and batch unbind. AgentDetailDataSource keeps the phone-id and name filters and
 * fetches pages from the service. While fetching, it records for every row key whether that key is
 * a phone id or only a phone code, and selectedDeviceIds consults that record. AgentDetailDialog
 * wires the fields and buttons to refresh. Row "option" clicks and the batch button both end in
 * _unbindDevices, which confirms, reloads the table and runs the onChanged callback that reloads
 * the manager's proxy-line source.
 */
#include "screen/proxy_lines/agent_detail_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/proxy_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_agent_info_notifier.h"
#include "provider/user_action.h"
#include "screen/proxy_lines/agent_palette.h"
#include "screen/proxy_lines/agent_services_confirmation_dialogs.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace agent_detail_dialog {

// The list is built on the first call and the same instance is returned by reference afterwards.
const QList<TableColumnConfig>& devicesTransferDetailColumns() {
    static const QList<TableColumnConfig> list = [] {
        QList<TableColumnConfig> columns{
            {u"productName"_s, u"云机名称"_s},    {u"productCode"_s, u"云机ID"_s},
            {u"goodsName"_s, u"型号"_s},          {u"proxyAddress"_s, u"代理地址"_s},
            {u"bindCreateTime"_s, u"绑定时间"_s}, {u"option"_s, u"操作"_s},
        };
        // The last entry is "option", the unbind link column, so it cannot be sorted.
        columns.last().sortable = false;
        return columns;
    }();
    return list;
}

}  // namespace agent_detail_dialog

namespace {

// Gives none for an absent or whitespace-only value, so a blank field and a never-set filter
// compare equal. For example, "  abc " gives "abc" and "   " gives nullopt.
std::optional<QString> trimmedFilter(const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    const QString trimmed = value->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

}  // namespace

AgentDetailDataSource::AgentDetailDataSource(QString proxyId, std::function<void()> onChanged,
                                             QObject* parent)
    : RecordTableSource(parent), proxyId_(std::move(proxyId)), onChanged_(std::move(onChanged)) {}

QString AgentDetailDataSource::phoneIdOf(const Json& row) {
    return record_table::rowOf<BoundPhoneRow>(row).userProductId;
}

QString AgentDetailDataSource::rowKey(const Json& row) const {
    return record_table::rowOf<BoundPhoneRow>(row).key();
}

// Without updateFilters, the given filters are ignored. With it, they replace the stored ones and
// force a reload only when either one differs after trimming, so a repeated identical search from
// elsewhere does not refetch. When sortBy returns false and nothing forces a reload, the call
// returns without emitting changed().
void AgentDetailDataSource::refresh(std::optional<QString> cloudPhoneId, std::optional<QString> name,
                                    std::optional<QString> sortColumn, bool updateFilters, bool force) {
    if (updateFilters) {
        cloudPhoneId = trimmedFilter(cloudPhoneId);
        name = trimmedFilter(name);
        if (cloudPhoneId != cloudPhoneId_ || name != name_) {
            cloudPhoneId_ = std::move(cloudPhoneId);
            name_ = std::move(name);
            force = true;
        }
    }
    const bool sorted = sortBy(sortColumn);
    if (!sorted && !force) return;
    Q_EMIT changed();
    reload();
}

// Walks selectedKeys in order and skips empty keys and duplicates. It also skips keys not recorded
// as phone ids, including keys never seen on a loaded row, because value() defaults to false.
QStringList AgentDetailDataSource::selectedDeviceIds() const {
    QStringList ids;
    for (const QString& key : selectedKeys()) {
        // A phone's code is not its id: the service must never get one to unbind.
        if (!key.isEmpty() && keyIsPhoneId_.value(key, false) && !ids.contains(key)) ids << key;
    }
    return ids;
}

// The dialog may close while the confirmation is open, so the QPointer is checked after the await.
// Only a result that converts to true counts as a done unbind. Then the toast is singular for one
// id and plural otherwise, the manager is told, and the selection is dropped before the reload so
// stale ticks do not survive.
QCoro::Task<> AgentDetailDataSource::_unbindDevices(QStringList ids) {
    QPointer<AgentDetailDataSource> self(this);
    auto confirming = AgentServicesUnbindConfirmationDialog::show({}, ids);
    const std::optional<QVariant> result = co_await std::move(confirming);
    if (!self || !result || !result->toBool()) co_return;
    LumoDialog::showToast(ids.size() == 1 ? u"解绑成功"_s : u"批量解绑成功"_s, true);
    if (onChanged_) onChanged_();
    deselectAll();
    reload();
}

// The page number is derived from firstRow and count, and is sent with both filters and the line's
// id. Every accepted answer updates keyIsPhoneId_ before its rows are returned, so the record
// grows across pages and searches and is never cleared.
QCoro::Task<RecordTablePage> AgentDetailDataSource::fetchRows(int firstRow, int count) {
    return record_table::fetchPage(
        this,
        device_module::getDevicesAgentDetails(cloudPhoneId_, name_, record_table::pageNumber(firstRow, count),
                                              count, proxyId_),
        &user_action::accepted<BaseResponse>, [this](const BaseResponse& envelope) {
            QList<Json> rows = record_table::entriesOf(envelope.data);
            for (const Json& row : rows) {
                const BoundPhoneRow phone = record_table::rowOf<BoundPhoneRow>(row);
                // For example, a row with userProductId "" and productCode "C1" is keyed "C1" and
                // marked false, so ticking it never sends "C1" to unbind.
                if (!phone.key().isEmpty()) keyIsPhoneId_[phone.key()] = !phone.userProductId.isEmpty();
            }
            return rows;
        });
}

// A row with only a code gets the inert colour and lacks the trailing true that the id row
// carries. The actionTriggered handler also ignores rows without a phone id.
RecordCell AgentDetailDialog::cellOf(const BoundPhoneRow& phone, const TableColumnConfig& column) {
    if (column.key == u"option") {
        if (phone.userProductId.isEmpty()) return {u"解绑"_s, agent_palette::inertLink};
        return {u"解绑"_s, agent_palette::link, true};
    }
    return {record_table::textAt(phone, column.key)};
}

AgentDetailDialog::AgentDetailDialog(StateContainer& container, QString id, QWidget* parent)
    : LumoDialogBox({.title = u"绑定明细"_s,
                     .onClose = [] { LumoDialog::dismiss(agent_detail_dialog::tag, false); },
                     .width = 1000,
                     .height = 600},
                    new QWidget, parent) {
    // The callback dereferences this pointer whenever an unbind succeeds, so the container has to
    // outlive the data source. The manager reloads only if the provider's state currently holds a
    // source.
    StateContainer* scope = &container;
    source_ = new AgentDetailDataSource(
        std::move(id),
        [scope] {
            if (AgentInfoSource* manager = device_agent_info::deviceAgentInfoProvider(*scope).state().source)
                manager->reload();
        },
        this);

    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(12);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(10);
    const auto field = [this](const QString& hint) {
        LumoTextFieldParams params;
        params.width = 160;
        params.height = 32;
        params.hint = hint;
        params.initialText = QString();
        params.clearIcon = LumoTextField::clearCross;
        // Pressing enter in either field runs the same search as the button.
        params.onSubmitted = [this](const QString&) { _search(); };
        return new NormalLumoTextField(params, body());
    };
    nameField_ = field(u"请输入云机名称"_s);
    idField_ = field(u"请输入云机ID"_s);
    search_ = new LumoTextButton(u"搜索"_s, ButtonType::primary, body());
    reset_ = new LumoTextButton(u"重置"_s, ButtonType::normal, body());
    for (LumoTextButton* button : {search_, reset_}) button->setFixedSize(72, 32);
    search_->setOnTap([this] { _search(); });
    reset_->setOnTap([this] { _resetSearch(); });
    batch_ = new LumoTextButton(u"批量解绑"_s, ButtonType::normal, body());
    batch_->setPicture(u":/images/btn_unbind_agent.svg"_s, QSize(16, 16));
    batch_->setFixedSize(110, 32);
    batch_->setOnTapAsync([this] { return _batchUnbind(); });
    bar->addWidget(nameField_);
    bar->addWidget(idField_);
    bar->addWidget(search_);
    bar->addWidget(reset_);
    bar->addStretch(1);
    bar->addWidget(batch_);
    column->addLayout(bar);

    // The table starts at the first page size, 10.
    auto* controller = new RecordTableController(source_, agent_detail_dialog::pageSizes.first(), this);
    auto* model = new RecordTableModel(controller, agent_detail_dialog::devicesTransferDetailColumns(),
                                       record_table::recordCells<BoundPhoneRow>(&AgentDetailDialog::cellOf),
                                       true, this);
    view_ = new RecordTableView(model, {.pageSizes = agent_detail_dialog::pageSizes}, body());
    column->addWidget(view_, 1);
    // Only the "option" action on a row with a phone id starts an unbind. spawn ties the task to
    // this dialog.
    connect(model, &RecordTableModel::actionTriggered, this, [this](const Json& row, const QString& action) {
        const QString phoneId = AgentDetailDataSource::phoneIdOf(row);
        if (action == u"option" && !phoneId.isEmpty()) spawn(this, source_->_unbindDevices({phoneId}));
    });
    // The first page is requested only after the model and view are connected.
    controller->reload();
}

// The dialog is built inside the factory that LumoDialog::show calls. `built` runs right after
// construction so the caller can keep the instance. The result is whatever the dialog is dismissed
// with.
QCoro::Task<std::optional<QVariant>> AgentDetailDialog::show(StateContainer& container, QString id,
                                                             std::function<void(AgentDetailDialog*)> built) {
    StateContainer* scope = &container;
    auto shown = LumoDialog::show(
        [scope, id, built] {
            auto* dialog = new AgentDetailDialog(*scope, id);
            if (built) built(dialog);
            return static_cast<QWidget*>(dialog);
        },
        agent_detail_dialog::tag);
    co_return co_await std::move(shown);
}

// Clears ticks and returns to row 0 before refreshing, so rows ticked under the old filters cannot
// be unbound and the new results start on the first page.
void AgentDetailDialog::_search() {
    source_->deselectAll();
    if (view_->controller()->firstRowIndex() != 0) view_->controller()->moveToRow(0);
    // refresh takes the phone id first, so the id field goes before the name field.
    source_->refresh(idField_->text(), nameField_->text(), std::nullopt, true, true);
}

// Passing none with force reloads even when no filter was set, so reset always refetches.
void AgentDetailDialog::_resetSearch() {
    nameField_->clear();
    idField_->clear();
    source_->deselectAll();
    if (view_->controller()->firstRowIndex() != 0) view_->controller()->moveToRow(0);
    source_->refresh(std::nullopt, std::nullopt, std::nullopt, true, true);
}

// Ticking only code-keyed rows also gives an empty list here, so it shows the same toast.
QCoro::Task<> AgentDetailDialog::_batchUnbind() {
    const QStringList ids = source_->selectedDeviceIds();
    if (ids.isEmpty()) {
        LumoDialog::showToast(u"请先勾选要解绑的云机"_s, false);
        co_return;
    }
    auto unbinding = source_->_unbindDevices(ids);
    co_await std::move(unbinding);
}
