/*
 * Base dialog that picks phones from the device tree, either beside a table or alone. It reads a
 * DeviceTreeNotifier from its own scope when one is given, else from the caller's container. A
 * subclass lays out with layOutBeside or layOutAlone and calls startOpening. startPicker,
 * openOnItsLines and pickHandedOver drive the holder and stop once the dialog is no longer shown.
 * runChange runs a service call, then refreshes the table and tree and closes with true; _finish
 * closes once only.
 */
#include "screen/proxy_lines/agent_picker_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_agent_notifier.h"
#include "provider/device_tree_notifier.h"
#include "provider/user_action.h"
#include "screen/commons/devices_tree_common.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kPickerWidth = 300;

}  // namespace

// When a scope is passed, both the container and the holder come from it, and the dialog owns the
// scope.
AgentPickerDialog::AgentPickerDialog(StateContainer& container, Frame frame,
                                     std::unique_ptr<StateContainer> scope, QWidget* parent)
    : LumoDialogBox({.title = frame.title,
                     .onClose = [this] { _cancel(); },
                     .width = frame.width,
                     .height = frame.height},
                    new QWidget, parent),
      container_(scope ? *scope : container),
      holder_(container_.get<DeviceTreeNotifier>()),
      scope_(std::move(scope)),
      tag_(frame.tag) {
    // Every holder change re-evaluates whether confirm is enabled.
    connect(&holder_, &NotifierBase::changed, this, &AgentPickerDialog::_redraw);
}

AgentPickerDialog::~AgentPickerDialog() {
    // The content reads the holders of the dialog's own scope: it goes before the scope does.
    const auto content = body()->findChildren<QObject*>(Qt::FindDirectChildrenOnly);
    // This runs in the destructor body, before any member such as scope_ is destroyed.
    qDeleteAll(content);
}

QCoro::Task<std::optional<bool>> AgentPickerDialog::showBuilt(std::function<AgentPickerDialog*()> build,
                                                              QString tag) {
    auto shown = LumoDialog::show([build] { return static_cast<QWidget*>(build()); }, tag);
    const std::optional<QVariant> result = co_await std::move(shown);
    // No result gives nullopt; otherwise the result's boolean value is returned.
    if (!result) co_return std::nullopt;
    co_return result->toBool();
}

DevicesTreeCommon* AgentPickerDialog::makePicker(bool showAgentFilter) {
    picker_ = new DevicesTreeCommon(holder_, showAgentFilter, body());
    return picker_;
}

void AgentPickerDialog::layOutBeside(QWidget* table, bool pickerFirst, const QString& confirmText) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    // The side-by-side picker never shows the agent filter, and is fixed at 300 px while the table
    // takes the stretch.
    makePicker(false)->setFixedWidth(kPickerWidth);
    row->addWidget(table, 1);
    // Index 0 puts the picker left of the table; 1 puts it after.
    row->insertWidget(pickerFirst ? 0 : 1, picker_);
    column->addLayout(row, 1);
    column->addLayout(makeFooter(confirmText, false));
}

void AgentPickerDialog::layOutAlone(bool showAgentFilter, const QString& confirmText) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(16);
    column->addWidget(makePicker(showAgentFilter), 1);
    column->addLayout(makeFooter(confirmText, true));
}

QBoxLayout* AgentPickerDialog::makeFooter(const QString& confirmText, bool centred) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    cancel_ = new LumoTextButton(QStringLiteral("取消"), ButtonType::normal, body());
    confirm_ = new LumoTextButton(confirmText, ButtonType::primary, body());
    for (LumoTextButton* button : {cancel_, confirm_}) button->setFixedSize(96, 36);
    cancel_->setOnTap([this] { _cancel(); });
    confirm_->setOnTapAsync([this] { return _confirm(); });
    row->addStretch(1);
    row->addWidget(cancel_);
    row->addWidget(confirm_);
    // The leading stretch pushes the buttons right; a second one centres them.
    if (centred) row->addStretch(1);
    // Sets confirm's initial enabled state from canConfirm.
    _redraw();
    return row;
}

void AgentPickerDialog::startOpening() {
    // After the first frame, so that the picker is on screen.
    QTimer::singleShot(0, this, [this] {
        // The coroutine takes the QPointer as a parameter so that it lives in the frame, not in
        // the lambda, which ends after this call. ready is emitted only if the dialog survived
        // _open.
        spawn(this, [](QPointer<AgentPickerDialog> self) -> QCoro::Task<> {
            auto opening = self->_open();
            co_await std::move(opening);
            if (!self) co_return;
            self->ready_ = true;
            self->_redraw();
            Q_EMIT self->ready();
        }(this));
    });
}

QCoro::Task<bool> AgentPickerDialog::startPicker(DeviceTreeType mode, AgentBindFilterType filter,
                                                 bool allowAgentBoundSelection) {
    QPointer<AgentPickerDialog> self(this);
    DeviceTreeNotifier* holder = &holder_;
    // Nothing is started on a dialog already closing; false tells callers to stop.
    if (!stillShown()) co_return false;
    holder->init(mode, filter, allowAgentBoundSelection);
    auto sync = holder->syncDevicesData();
    co_await std::move(sync);
    // Both pointers were copied before suspending, because the dialog can be destroyed during the
    // sync.
    co_return self && self->stillShown();
}

QCoro::Task<> AgentPickerDialog::openOnItsLines(DeviceTreeType mode, AgentBindFilterType filter,
                                                bool allowAgentBoundSelection) {
    auto starting = startPicker(mode, filter, allowAgentBoundSelection);
    const bool started = co_await std::move(starting);
    // Supplier codes are loaded only after the tree started on a still-shown dialog.
    if (!started) co_return;
    auto lines = holder_.getSupplierCodes();
    co_await std::move(lines);
}

bool AgentPickerDialog::hasPicks() const {
    return !holder_.state().selectedDevices.isEmpty();
}

QCoro::Task<bool> AgentPickerDialog::pickHandedOver(std::optional<SupplierLine> line, QSet<QString> ids) {
    QPointer<AgentPickerDialog> self(this);
    DeviceTreeNotifier* holder = &holder_;
    // Filtering to the line comes before preselecting, so only phones of that line are ticked.
    // Each awaited step is followed by a shown-check. With no line and no ids, the result is true
    // at once.
    if (line) {
        auto filtering = holder->filterDevices(std::nullopt, line);
        co_await std::move(filtering);
        if (!self || !self->stillShown()) co_return false;
    }
    if (!ids.isEmpty()) {
        auto preselect = holder->preselectCheckableDevices(std::move(ids), line);
        co_await std::move(preselect);
        if (!self || !self->stillShown()) co_return false;
    }
    co_return true;
}

void AgentPickerDialog::_redraw() {
    if (confirm_) confirm_->setEnabled(canConfirm());
}

void AgentPickerDialog::_cancel() {
    _finish(false);
}

void AgentPickerDialog::_finish(bool result) {
    // closing_ makes a second call, such as onClose firing after a button already dismissed,
    // return without running onClosing again.
    if (closing_) return;
    closing_ = true;
    onClosing();
    LumoDialog::dismiss(tag_, result);
}

QCoro::Task<> AgentPickerDialog::runChange(QString loadingText,
                                           std::function<QCoro::Task<ApiResponse<BaseResponse>>()> call,
                                           QString doneText, QPointer<AgentServicesDataSource> table,
                                           user_action::PartialSuccess<BaseResponse> partial) {
    // The success step holds only QPointers, so it skips a table or holder that is already gone.
    QPointer<AgentPickerDialog> self(this);
    QPointer<DeviceTreeNotifier> holder(&holder_);
    auto changing = user_action::run<BaseResponse>(
        std::move(loadingText), std::move(call),
        [table, holder](const BaseResponse&) -> QCoro::Task<> {
            if (table) {
                table->deselectAll();
                table->reload();
            }
            if (!holder) co_return;
            // The service decides what the 1 means; it is sent after every change of a proxy binding.
            auto sync = holder->syncDevicesData(1);
            co_await std::move(sync);
        },
        {}, std::move(partial));
    const std::optional<BaseResponse> done = co_await std::move(changing);
    // No answer means the call did not succeed, so nothing is shown and the dialog stays open.
    if (!done) co_return;
    LumoDialog::showToast(doneText, true);
    // The toast shows even if the dialog is gone; closing needs the dialog alive.
    if (self) self->_finish(true);
}
