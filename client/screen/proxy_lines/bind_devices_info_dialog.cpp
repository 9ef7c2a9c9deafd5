/*
 * Shows the proxy lines of the app-wide agent info source in a paged table, with a filter row
 * above it (binding combo, four text fields, search and reset) and an action row (add menu, bulk
 * bind, unbind and delete). The dialog keeps no filters of its own. searchBy pushes them into the
 * source and then sends the table to its first row. _open runs once after construction and copies
 * the source's current filters back into the fields before reloading. Unbind and delete both go
 * through confirmTicked, which reloads only after a confirmed change. Bulk binding closes this
 * dialog and opens its own dialog afterwards.
 */
#include "screen/proxy_lines/bind_devices_info_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/device_agent_info_notifier.h"
#include "screen/proxy_lines/agent_add_dialogs.h"
#include "screen/proxy_lines/agent_detail_dialog.h"
#include "screen/proxy_lines/agent_info_rows.h"
#include "screen/proxy_lines/agent_services_confirmation_dialogs.h"
#include "screen/proxy_lines/bind_agents_to_devices_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shared height of the combo box, filter fields and search/reset buttons, so the whole filter row
// lines up.
constexpr int kBarHeight = 32;

// A popup menu entry: a centred label created without a parent, handed to the menu item together
// with the flag and the action run when the entry is picked.
LumoMenuItem menuEntry(const QString& text, std::function<void()> action) {
    QLabel* label = lumo_theme::plainLabel(text, nullptr, 13);
    label->setAlignment(Qt::AlignCenter);
    return {label, true, std::move(action)};
}

}  // namespace

// source_ is fetched once from the provider in `container`, so every search and reload below acts
// on that shared source. onClose routes the title-bar close through _cancel, so it ends with
// false.
BindDevicesInfoDialog::BindDevicesInfoDialog(StateContainer& container, QWidget* parent)
    : LumoDialogBox({.title = u"IP列表"_s, .onClose = [this] { _cancel(); }, .width = 1000, .height = 600},
                    new QWidget, parent),
      container_(container),
      source_(device_agent_info::deviceAgentInfoProvider(container).state().source) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(12);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(10);
    filters->addWidget(_buildSearchLabel());
    // The first item carries no data, so bindChoice reads it as null. The others carry 0 and 1,
    // which _open maps back with findData.
    bind_ = new QComboBox(body());
    bind_->setFixedSize(100, kBarHeight);
    bind_->addItem(u"全部"_s);
    bind_->addItem(u"已绑定"_s, 0);
    bind_->addItem(u"未绑定"_s, 1);
    filters->addWidget(bind_);
    // Each field runs _search when submitted, the same as pressing 搜索.
    host_ = filterField(u"请输入代理地址"_s, 160);
    name_ = filterField(u"请输入云机名称"_s, 140);
    phoneId_ = filterField(u"请输入云机ID"_s, 120);
    remark_ = filterField(u"请输入备注"_s, 150);
    for (QWidget* field : {host_, name_, phoneId_, remark_}) filters->addWidget(field);
    filters->addStretch(1);
    search_ = new LumoTextButton(u"搜索"_s, ButtonType::primary, body());
    reset_ = new LumoTextButton(u"重置"_s, ButtonType::normal, body());
    for (LumoTextButton* button : {search_, reset_}) button->setFixedSize(72, kBarHeight);
    search_->setOnTap([this] { _search(); });
    reset_->setOnTap([this] { _resetSearch(); });
    filters->addWidget(search_);
    filters->addWidget(reset_);
    column->addLayout(filters);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    add_ = _buildActionButton(u":/svg/agent_add.svg"_s, u"添加代理"_s);
    // addMenu_ is still null when this lambda is installed, which is why it is checked before
    // opening the menu at index 0.
    add_->setOnTap([this] {
        if (addMenu_) addMenu_->_showMenu(0);
    });
    // Each entry spawns _addLines owned by this dialog. The flag chooses between the single and
    // batch add dialogs.
    addMenu_ = new LumoPopupMenu(add_,
                                 {menuEntry(u"添加单个代理"_s, [this] { spawn(this, _addLines(false)); }),
                                  menuEntry(u"添加批量代理"_s, [this] { spawn(this, _addLines(true)); })},
                                 -1, u"agentListAddLines"_s, {.width = 120}, body());
    bindAll_ = _buildActionButton(u":/svg/agent_bind.svg"_s, u"批量绑定"_s);
    bindAll_->setOnTap([this] { _showBindDialog(); });
    unbindAll_ = _buildActionButton(u":/images/btn_unbind_agent.svg"_s, u"批量解绑"_s);
    // Unbind and delete hand the button their coroutine, not a plain callback.
    unbindAll_->setOnTapAsync([this] { return _showUnbindDialog(); });
    deleteAll_ = _buildActionButton(u":/svg/daemon_delete.svg"_s, u"批量删除"_s);
    deleteAll_->setOnTapAsync([this] { return _showDeleteDialog(); });
    // The menu holds the add button, so the menu takes the button's place in the row.
    actions->addWidget(addMenu_);
    for (QWidget* button : {bindAll_, unbindAll_, deleteAll_}) actions->addWidget(button);
    actions->addStretch(1);
    column->addLayout(actions);

    // The controller pages source_ and starts at the first page size, 10. The model takes its
    // columns from AgentInfoSource and its cells from AgentInfoRows::cellOf.
    auto* controller = new RecordTableController(source_, pageSizes.first(), this);
    auto* model =
        new RecordTableModel(controller, AgentInfoSource::columns(),
                             record_table::recordCells<ProxyLineRow>(&AgentInfoRows::cellOf), true, this);
    view_ = new RecordTableView(model, {.pageSizes = pageSizes, .headerHeight = 30}, body());
    rows_ = new AgentInfoRows(container_, source_, this);
    // Row actions raised by the model go to rows_, which works on the same container and source.
    connect(model, &RecordTableModel::actionTriggered, rows_, &AgentInfoRows::trigger);
    column->addWidget(view_, 1);
    // _open is queued rather than called here, so it runs on a later event-loop turn after the
    // constructor has returned and every field exists.
    QTimer::singleShot(0, this, [this] { _open(); });
}

// A dismissed dialog with no result gives nullopt. Any result is read as a bool, so _cancel's
// false comes back as false.
QCoro::Task<std::optional<bool>> BindDevicesInfoDialog::show(StateContainer& container) {
    StateContainer* scope = &container;
    auto shown =
        LumoDialog::show([scope] { return static_cast<QWidget*>(new BindDevicesInfoDialog(*scope)); }, tag);
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result) co_return std::nullopt;
    co_return result->toBool();
}

QLabel* BindDevicesInfoDialog::_buildSearchLabel() {
    return lumo_theme::plainLabel(u"绑定状态"_s, body(), 14, false, lumo_palette::normalLabel);
}

LumoTextButton* BindDevicesInfoDialog::_buildActionButton(const QString& icon, const QString& text) {
    auto* button = new LumoTextButton(text, ButtonType::normal, body());
    button->setPicture(icon, QSize(16, 16));
    button->setFixedSize(110, 36);
    return button;
}

NormalLumoTextField* BindDevicesInfoDialog::filterField(const QString& hint, int width) {
    LumoTextFieldParams params;
    params.width = width;
    params.height = kBarHeight;
    params.hint = hint;
    params.clearIcon = LumoTextField::clearCross;
    params.onSubmitted = [this](const QString&) { _search(); };
    return new NormalLumoTextField(params, body());
}

// For example, "未绑定" gives Json(1) and "全部" has invalid data, which gives a null Json.
Json BindDevicesInfoDialog::bindChoice() const {
    const QVariant value = bind_->currentData();
    return value.isValid() ? Json(value.toInt()) : Json();
}

// Example: a stored status of 1 selects index 2. A missing, non-integer or unknown status selects
// index 0, because findData's -1 is clamped up to 0.
void BindDevicesInfoDialog::_open() {
    // What was typed and never searched is gone: the fields show what the source searches by.
    const std::optional<Json>& status = source_->bindStatus();
    const int index = status && status->is_number_integer() ? bind_->findData(status->get<int>()) : 0;
    bind_->setCurrentIndex(std::max(index, 0));
    host_->setText(source_->host().value_or(QString()));
    name_->setText(source_->name());
    phoneId_->setText(source_->cloudPhoneId().value_or(QString()));
    remark_->setText(source_->remark().value_or(QString()));
    // Reload after the fields are filled, so the table shows the page for the filters now on
    // display.
    view_->controller()->reload();
}

void BindDevicesInfoDialog::searchBy(std::optional<Json> bindStatus, std::optional<QString> host,
                                     std::optional<QString> name, std::optional<QString> cloudPhoneId,
                                     std::optional<QString> remark) {
    // Ticks are cleared first so lines ticked under the old filters aren't carried into the new
    // results.
    source_->deselectAll();
    {
        // One request for the first page under the new filters, not one for the page left behind too.
        const QSignalBlocker quiet(source_);
        source_->refresh(std::move(bindStatus), std::move(host), std::move(name), std::move(cloudPhoneId),
                         std::move(remark), std::nullopt, true, true);
    }
    RecordTableController* table = view_->controller();
    // When the table sits on a later page, moving to row 0 brings in the first page. When it is
    // already at row 0, a reload does that instead.
    if (table->firstRowIndex() != 0) {
        table->moveToRow(0);
    } else {
        table->reload();
    }
}

// A null choice becomes nullopt, meaning no binding filter. The four fields pass their text even
// when it is empty, unlike _resetSearch, which passes nullopt.
void BindDevicesInfoDialog::_search() {
    const Json choice = bindChoice();
    searchBy(choice.is_null() ? std::nullopt : std::optional<Json>(choice), host_->text(), name_->text(),
             phoneId_->text(), remark_->text());
}

// The combo and fields are cleared to match the all-nullopt filters sent on, so a later _open also
// shows them empty.
void BindDevicesInfoDialog::_resetSearch() {
    bind_->setCurrentIndex(0);
    for (NormalLumoTextField* field : {host_, name_, phoneId_, remark_}) field->clear();
    searchBy(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// The scope is captured as a pointer because this dialog is dismissed first. qApp is the timer's
// context, so the queued call still runs after this dialog is destroyed, which would cancel a
// callback tied to `this`.
void BindDevicesInfoDialog::_showBindDialog() {
    StateContainer* scope = &container_;
    LumoDialog::dismiss(tag, false);
    // The manager is gone by the next turn; the binding dialog opens on its own, over nothing.
    QTimer::singleShot(0, qApp, [scope] { HiDefend::spawn(BindAgentsToDevicesDialog::show(*scope)); });
}

// Unbinding the ticked lines goes to the unbind confirmation, with an empty second argument.
QCoro::Task<> BindDevicesInfoDialog::_showUnbindDialog() {
    return confirmTicked(u"请先勾选要解绑的代理"_s, [](QStringList ids) {
        return AgentServicesUnbindConfirmationDialog::show(ids, {});
    });
}

// Deleting the ticked lines goes to the remove confirmation. Both this and unbind share the
// ticked-check and reload in confirmTicked.
QCoro::Task<> BindDevicesInfoDialog::_showDeleteDialog() {
    return confirmTicked(u"请先勾选要删除的代理"_s,
                         [](QStringList ids) { return AgentServicesRemoveConfirmationDialog::show(ids); });
}

// The ids are read before any await. `self` is checked after the confirmation because the dialog
// may be gone by then. A missing or false result leaves the ticks and the page as they were.
QCoro::Task<> BindDevicesInfoDialog::confirmTicked(
    QString noneTicked, std::function<QCoro::Task<std::optional<QVariant>>(QStringList)> confirm) {
    const QStringList ids = source_->selectedProxyIds();
    if (ids.isEmpty()) {
        LumoDialog::showToast(noneTicked, false);
        co_return;
    }
    QPointer<BindDevicesInfoDialog> self(this);
    auto confirming = confirm(ids);
    const std::optional<QVariant> result = co_await std::move(confirming);
    if (!self || !result || !result->toBool()) co_return;
    source_->deselectAll();
    source_->reload();
}

// Closing by any route that calls this ends with false.
void BindDevicesInfoDialog::_cancel() {
    LumoDialog::dismiss(tag, false);
}

// Whatever the add dialog returns, the table reloads afterwards, but only if this dialog still
// exists.
QCoro::Task<> BindDevicesInfoDialog::_addLines(bool batch) {
    QPointer<BindDevicesInfoDialog> self(this);
    if (batch) {
        auto adding = BatchAddAgentServicesDialog::show();
        co_await std::move(adding);
    } else {
        auto adding = SingleAddAgentServicesDialog::show();
        co_await std::move(adding);
    }
    if (self) view_->controller()->reload();
}
