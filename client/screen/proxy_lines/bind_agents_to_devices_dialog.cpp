/*
 * Defines the two dialogs that bind proxy lines to phones, plus the bind request and its
 * partial-success rule that both share. The batch dialog puts the phone picker beside a ticked
 * proxy-line table. Its opening starts the picker, preselects the handed-over phones, follows the
 * table's ticks through a listener and then loads the first page. Closing drops the listener and
 * clears the ticks. The single dialog shows only the picker and binds its one line. Both confirm
 * through runChange with agent_binding::bind and partialBind sized by the phones sent.
 */
#include "screen/proxy_lines/bind_agents_to_devices_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/proxy_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/device_agent_notifier.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/proxy_lines/agent_services_table.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// Converts each string to a JSON string, in order; an empty list gives [].
Json textList(const QStringList& values) {
    Json list = Json::array();
    for (const QString& value : values) list.push_back(json_kind::toStd(value));
    return list;
}

// A centred 13-point label with no parent, handed to the popup menu together with its action.
LumoMenuItem menuEntry(const QString& text, std::function<void()> action) {
    QLabel* label = lumo_theme::plainLabel(text, nullptr, 13);
    label->setAlignment(Qt::AlignCenter);
    return {label, true, std::move(action)};
}

}  // namespace

namespace agent_binding {

// Sends {"list": phone ids, "proxyIds": line ids} as one request.
QCoro::Task<ApiResponse<BaseResponse>> bind(QStringList phoneIds, QStringList proxyIds) {
    Json body = Json::object();
    body["list"] = textList(phoneIds);
    body["proxyIds"] = textList(proxyIds);
    return device_module::setDevicesAgentServices(std::move(body));
}

// With 5 phones and code 1002, a data array of 2 gives someFailedText and an array of 5 or more
// throws allFailedText. Any other code returns none, so it is not a partial bind. Missing or
// non-array data counts as 0 failures, so with 0 phones even that throws.
user_action::PartialSuccess<BaseResponse> partialBind(qsizetype phones) {
    return [phones](const BaseResponse& answer) -> std::optional<QString> {
        if (user_action::answerCode(answer) != 1002) return std::nullopt;
        const std::optional<Json>& failures = answer.data;
        const qsizetype failed = failures && failures->is_array() ? qsizetype(failures->size()) : 0;
        // A list longer than the phones sent cannot be a partial bind either.
        if (failed >= phones) throw AppException(1002, allFailedText);
        return someFailedText;
    };
}

}  // namespace agent_binding

BindAgentsToDevicesDialog::BindAgentsToDevicesDialog(StateContainer& container,
                                                     std::optional<SupplierLine> supplierCode,
                                                     QSet<QString> deviceIds, QWidget* parent)
    : AgentPickerDialog(container, {tag, u"批量绑定"_s, 1000, 600}, {}, parent),
      supplierCode_(supplierCode),
      deviceIds_(std::move(deviceIds)) {
    auto* add = new LumoTextButton(u"添加代理"_s, ButtonType::normal, body());
    add->setPicture(u":/svg/agent_add.svg"_s, QSize(16, 16));
    add->setFixedSize(110, 32);
    // The null check guards the menu pointer, which is only assigned below.
    add->setOnTap([this] {
        if (addMenu_) addMenu_->_showMenu(0);
    });
    addButton_ = add;
    // Each entry spawns _addLines as a task tied to this dialog. The menu widget is then given to
    // the table as the end of its title line.
    addMenu_ = new LumoPopupMenu(add,
                                 {menuEntry(u"添加单个代理"_s, [this] { spawn(this, _addLines(false)); }),
                                  menuEntry(u"添加批量代理"_s, [this] { spawn(this, _addLines(true)); })},
                                 -1, u"bindAgentsAddLines"_s, {.width = 110}, body());
    table_ = new AgentServicesTablePanel(device_agent::deviceAgentProvider(container_).state().source,
                                         addMenu_, body());
    // pickerFirst is true, so the picker sits on the left and the table on the right.
    layOutBeside(table_, true, u"绑定"_s);
    startOpening();
}

QCoro::Task<std::optional<bool>> BindAgentsToDevicesDialog::show(StateContainer& container,
                                                                 std::optional<SupplierLine> supplierCode,
                                                                 QSet<QString> deviceIds) {
    // The container's address is captured, so the dialog is built later against the same
    // container. The caller's container must outlive that build.
    StateContainer* scope = &container;
    return showBuilt([scope, supplierCode,
                      deviceIds] { return new BindAgentsToDevicesDialog(*scope, supplierCode, deviceIds); },
                     tag);
}

// Members are copied before the first suspension. Each step returns false once the dialog is gone
// or hidden, and the opening stops there. The listener is added only after the picker is ready.
// The direct read after it picks up ticks made before listening began, and only then is the first
// page loaded.
QCoro::Task<> BindAgentsToDevicesDialog::_open() {
    const std::optional<SupplierLine> line = supplierCode_;
    const QSet<QString> ids = deviceIds_;
    auto starting = startPicker(DeviceTreeType::bindAgent);
    const bool started = co_await std::move(starting);
    if (!started) co_return;
    auto picking = pickHandedOver(line, ids);
    const bool picked = co_await std::move(picking);
    if (!picked) co_return;
    AgentServicesDataSource* source = table_->source();
    listener_ = source->addListener([this, source] {
        if (!stillShown()) return;
        selectedProxyIds_ = source->selectedProxyIds();
        _redraw();
    });
    selectedProxyIds_ = source->selectedProxyIds();
    table_->showFirstPage();
}

// Needs at least one picked phone and at least one ticked line.
bool BindAgentsToDevicesDialog::canConfirm() const {
    return hasPicks() && !selectedProxyIds_.isEmpty();
}

// The listener goes first, so whatever deselectAll announces while clearing the ticks no longer
// reaches this closing dialog.
void BindAgentsToDevicesDialog::onClosing() {
    listener_.reset();
    table_->source()->deselectAll();
}

// Phones and lines are read fresh from their sources at confirm time. The table is passed so a
// success clears its ticks and reloads its page.
QCoro::Task<> BindAgentsToDevicesDialog::_confirm() {
    const QStringList phones = holder_.state().selectedDeviceIdList();
    const QStringList lines = table_->source()->selectedProxyIds();
    auto binding = runChange(
        agent_binding::bindingText, [phones, lines] { return agent_binding::bind(phones, lines); },
        agent_binding::boundText, table_->source(), agent_binding::partialBind(phones.size()));
    co_await std::move(binding);
}

// The table reloads after the add dialog completes, whatever its result, but only while this
// dialog still exists.
QCoro::Task<> BindAgentsToDevicesDialog::_addLines(bool batch) {
    QPointer<BindAgentsToDevicesDialog> self(this);
    DeviceAgentInfoNotifier& lines = device_agent_info::deviceAgentInfoProvider(container_);
    auto adding = batch ? lines.openBatchAddDialog() : lines.openSingleAddDialog();
    co_await std::move(adding);
    if (self) table_->source()->reload();
}

// Shows only the picker, at 340×600, with its agent filter visible.
BindAgentToDevicesDialog::BindAgentToDevicesDialog(StateContainer& container, QString id, QWidget* parent)
    : AgentPickerDialog(container, {tag, u"云机列表"_s, 340, 600}, {}, parent), id_(std::move(id)) {
    layOutAlone(true, u"确认绑定"_s);
    startOpening();
}

QCoro::Task<std::optional<bool>> BindAgentToDevicesDialog::show(StateContainer& container, QString id) {
    StateContainer* scope = &container;
    return showBuilt([scope, id] { return new BindAgentToDevicesDialog(*scope, id); }, tag);
}

// Starts on the noAgent filter, but phones that already have a line can still be picked.
QCoro::Task<> BindAgentToDevicesDialog::_open() {
    return openOnItsLines(DeviceTreeType::bindAgent, AgentBindFilterType::noAgent, true);
}

// Binds just this line. No table is passed, so a success touches no ticks or pages.
QCoro::Task<> BindAgentToDevicesDialog::_confirm() {
    const QStringList phones = holder_.state().selectedDeviceIdList();
    const QStringList lines{id_};
    auto binding = runChange(
        agent_binding::bindingText, [phones, lines] { return agent_binding::bind(phones, lines); },
        agent_binding::boundText, nullptr, agent_binding::partialBind(phones.size()));
    co_await std::move(binding);
}
