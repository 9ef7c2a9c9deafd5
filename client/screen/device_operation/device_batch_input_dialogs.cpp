/*
 * Two dialogs act on the device manager's selection. The batch rename dialog keeps a prefix, a
 * start number and a digit count, each updated by its field's onChanged. On confirm it sends one
 * rename request for every selected id, then reloads the device data. DeviceNumberInput takes a
 * positive count up to maxCount, asks DeviceManagerNotifier to select that many devices, and
 * dismisses with true.
 */
#include "screen/device_operation/device_batch_input_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/network/model/request_bath_rename.h"
#include "commons/network/request/utils/device_list_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_input_rules.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "screen/commons/operation_palette.h"
#include "screen/device_operation/device_name_dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* rowLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);
    return label;
}

// The field accepts positive integers up to maximum. initial pre-fills the text; when it is not
// given, the field starts empty.
LumoTextField* numberField(const QString& hint, int maximum,
                           std::function<void(bool, const QString&)> onChanged, QWidget* parent,
                           std::optional<QString> initial = std::nullopt) {
    LumoTextFieldParams params;
    params.hint = hint;
    params.initialText = std::move(initial);
    params.clearIcon = LumoTextField::clearCross;
    params.onChanged = std::move(onChanged);
    return new NumericLumoTextField(params, {NumericType::positiveInteger}, maximum, parent);
}

}  // namespace

DeviceBatchRenameConfirmationDialog::DeviceBatchRenameConfirmationDialog(StateContainer& container,
                                                                         QWidget* parent)
    : OperationDialog(container, {tag, QStringLiteral("云手机批量重命名"), 340}, parent) {
    // The three labelled rows below take the place of the message.
    messageLabel()->hide();
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);

    LumoTextFieldParams prefix;
    prefix.hint = QStringLiteral("请输入前缀名");
    prefix.clearIcon = LumoTextField::clearCross;
    // Uses the same refused characters as the single rename, dropped as they are typed.
    prefix.inputFormatters = {input_filters::allowOnly(
        [](QChar c) { return !DeviceRenameConfirmationDialog::isRefusedCharacter(c); })};
    // Because the last prefix stays in prefix_, the empty-field state is carried only by
    // prefixEntered_. Both the button and _confirm check that flag.
    prefix.onChanged = [this](bool, const QString& text) {
        // An emptied field keeps the last prefix; only the button follows.
        prefixEntered_ = !text.isEmpty();
        if (prefixEntered_) prefix_ = text;
        confirmButton()->setEnabled(prefixEntered_);
    };
    prefixField_ = new NormalLumoTextField(prefix, body());
    // An emptied field counts as 1, the same as the initial text and the member default.
    startField_ = numberField(
        QStringLiteral("请输入后缀开始的序号"), maxStartNumber,
        [this](bool, const QString& text) { startNumber_ = text.isEmpty() ? 1 : text.toLongLong(); }, body(),
        QStringLiteral("1"));
    digitsField_ = numberField(
        QStringLiteral("请输入后缀序号的位数"), maxDigits,
        [this](bool, const QString& text) { digits_ = text.isEmpty() ? 1 : text.toLongLong(); }, body(),
        QStringLiteral("1"));
    // Labels go in column 0 and fields in column 1, one row per pair.
    const QList<std::pair<QString, LumoTextField*>> rows{{QStringLiteral("前缀名称"), prefixField_},
                                                         {QStringLiteral("后缀序号"), startField_},
                                                         {QStringLiteral("后缀位数"), digitsField_}};
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(rowLabel(rows[row].first, body()), row, 0, Qt::AlignVCenter);
        grid->addWidget(rows[row].second, row, 1);
    }
    content()->addLayout(grid);

    auto* tip =
        new QLabel(QStringLiteral("云机名称前缀统一，后缀从起始序号开始自增+1。后缀位数大于序号的实际位数，"
                                  "则在序号前以0补位。"),
                   body());
    tip->setObjectName(QStringLiteral("batchRenameTip"));
    tip->setWordWrap(true);
    tip->setStyleSheet(lumo_sheet::text(operation_palette::greyText, 12));
    content()->addSpacing(8);
    content()->addWidget(tip);

    addButtons(true, QStringLiteral("确认"));
    // Stays disabled until a prefix is typed.
    confirmButton()->setEnabled(false);
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<std::optional<QVariant>> DeviceBatchRenameConfirmationDialog::show(StateContainer& container) {
    // The container is captured by reference, so it must outlive the dialog.
    return open([&container] { return new DeviceBatchRenameConfirmationDialog(container); }, tag);
}

QCoro::Task<> DeviceBatchRenameConfirmationDialog::_confirm() {
    // Guards against confirming with an empty prefix field.
    if (!prefixEntered_) co_return;
    // The reload lambda captures the container through this pointer rather than through this.
    StateContainer* container = &container_;
    // Every chosen phone goes, view-only ones too: the service names what it may.
    RequestBathRename request;
    // The selection is read when confirm is pressed, not when the dialog opened.
    for (const QString& id : container_.get<DeviceManagerNotifier>().state().selectedDeviceIds)
        request.upIds << id;
    request.name = prefix_;
    request.initialSize = startNumber_;
    request.serialNumberDigit = digits_;
    // The arguments are the tag, the progress text, the request, the reload that runs after the
    // request, and true as the dialog's result.
    auto sequence = confirmSequence(
        tag, QStringLiteral("正在重命名云机..."), [request] { return device_module::batchRename(request); },
        [container]() -> QCoro::Task<> {
            auto sync = container->get<DeviceDataNotifier>().syncDevicesData();
            co_await std::move(sync);
        },
        true);
    co_await std::move(sequence);
}

DeviceNumberInput::DeviceNumberInput(StateContainer& container, QWidget* parent)
    : OperationDialog(container, {tag, QStringLiteral("选择云手机数量"), 220}, parent) {
    messageLabel()->hide();
    LumoTextFieldParams params;
    params.hint = QStringLiteral("请输入云手机数量");
    params.clearIcon = LumoTextField::clearCross;
    auto* unit = new QLabel(QStringLiteral("台"));
    params.suffix = unit;
    params.onChanged = [this](bool valid, const QString& text) {
        // An empty field gives 0, which _confirm refuses with a toast.
        count_ = text.isEmpty() ? 0 : text.toInt();
        valid_ = valid;
        // The button follows the field's own validity, which also covers the maxCount cap.
        confirmButton()->setEnabled(valid_);
    };
    field_ = new NumericLumoTextField(params, {NumericType::positiveInteger}, maxCount, body());
    content()->addWidget(field_);
    addButtons(true, QStringLiteral("确认"));
    confirmButton()->setEnabled(false);
    confirmButton()->setOnTap([this] { _confirm(); });
}

QCoro::Task<std::optional<QVariant>> DeviceNumberInput::show(StateContainer& container) {
    return open([&container] { return new DeviceNumberInput(container); }, tag);
}

void DeviceNumberInput::_confirm() {
    // Guards against a count of zero or less.
    if (count_ <= 0) {
        LumoDialog::showToast(QStringLiteral("请输入要选中的数量"), false);
        return;
    }
    // The selection runs as a task spawned on the notifier. The dialog closes with true without
    // waiting for it to finish.
    spawn(&container_.get<DeviceManagerNotifier>(),
          container_.get<DeviceManagerNotifier>().selectNumberDevices(count_));
    LumoDialog::dismiss(tag, true);
}
