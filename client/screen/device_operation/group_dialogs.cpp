/*
 * Dialogs that create, rename and delete phone groups, clear the preview area, and ask whether
 * transferred phones are reset. Create and rename share `GroupNameDialog`. It builds a
 * label-and-field row with a 1–32 character rule, and its change callback keeps `typedName_` and
 * `valid_` current and enables the confirm button. Their `_confirm` methods return early while the
 * name is invalid. Otherwise they pass a service request and a list reload to `confirmSequence`.
 * Delete reloads everything, clearing closes the dialog before spawning the cache clean-up, and
 * the transfer dialog only answers a bool.
 */
#include "screen/device_operation/group_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/network/model/request_update_groupname.h"
#include "commons/network/request/utils/device_list_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_input_rules.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_data_notifier.h"
#include "screen/commons/operation_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Sets `groupId` and turns off `withDetail` for the sync; with no id, no group is singled out.
DeviceSyncOptions groupsOnly(std::optional<QString> groupId = std::nullopt) {
    DeviceSyncOptions options;
    options.groupId = std::move(groupId);
    options.withDetail = false;
    return options;
}

// Wraps the notifier's sync as a plain task so it can serve as a `confirmSequence` follow-up.
QCoro::Task<> reloadLists(StateContainer* container, DeviceSyncOptions options) {
    auto sync = container->get<DeviceDataNotifier>().syncDevicesData(std::move(options));
    co_await std::move(sync);
}

}  // namespace

GroupNameDialog::GroupNameDialog(StateContainer& container, const Texts& texts, const QString& initialName,
                                 QWidget* parent)
    : OperationDialog(container, {texts.tag, texts.title, 210}, parent), typedName_(initialName) {
    // The base message label is hidden; the row built below is the dialog's whole body.
    messageLabel()->hide();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* label = new QLabel(u"分组名称"_s, body());
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);
    row->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
    // With top alignment and a fixed 36 px height, the label does not stretch with the row.
    label->setFixedHeight(36);

    LumoTextFieldParams params;
    params.hint = texts.hint;
    // An empty initial name leaves `initialText` unset, so create and rename of an unnamed group
    // start alike.
    if (!initialName.isEmpty()) params.initialText = initialName;
    params.clearIcon = LumoTextField::clearCross;
    // `.` excludes line breaks, and the anchors require the whole text to match. For example, ""
    // and a 33-character name both fail, with the dialog's rule message.
    params.validationRules = {ValidationRule{{}, QRegularExpression(u"^.{1,32}$"_s), texts.ruleMessage}};
    // Every edit overwrites both fields, and the confirm button simply follows the field's
    // verdict.
    params.onChanged = [this](bool valid, const QString& text) {
        typedName_ = text;
        valid_ = valid;
        confirmButton()->setEnabled(valid_);
    };
    field_ = new NormalLumoTextField(params, body());
    row->addWidget(field_, 1, Qt::AlignTop);
    content()->addLayout(row);

    addButtons(true, u"确认"_s);
    // The button starts disabled, even when renaming with an already valid name; only the change
    // callback enables it.
    confirmButton()->setEnabled(false);
}

GroupCreateConfirmationDialog::GroupCreateConfirmationDialog(StateContainer& container, QWidget* parent)
    : GroupNameDialog(container, {tag, u"新增分组"_s, u"请输入分组名称"_s, u"名称必须为1-32个字符"_s},
                      QString(), parent) {
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<std::optional<QVariant>> GroupCreateConfirmationDialog::show(StateContainer& container) {
    return open([&container] { return new GroupCreateConfirmationDialog(container); }, tag);
}

QCoro::Task<> GroupCreateConfirmationDialog::_confirm() {
    // A guard for when `_confirm` is reached while the name is invalid: nothing is sent.
    if (!valid_) co_return;
    StateContainer* container = &container_;
    // The line is read at confirm time, and the name is copied, so the deferred call does not read
    // the dialog's members later.
    const QString line = supplierCodeOf(container_.get<DeviceDataNotifier>().state().supplierCode);
    const QString name = typedName_;
    auto sequence = confirmSequence(
        tag, u"正在新增分组..."_s, [line, name] { return device_module::newGroup(line, name); },
        [container] { return reloadLists(container, groupsOnly()); }, true);
    co_await std::move(sequence);
}

GroupRenameConfirmationDialog::GroupRenameConfirmationDialog(StateContainer& container, DeviceGroupInfo group,
                                                             QWidget* parent)
    : GroupNameDialog(container,
                      {tag, u"修改分组名称"_s, u"请输入新的分组名称"_s, u"新名称必须为1-32个字符"_s},
                      group.group.name.value_or(QString()), parent),
      group_(std::move(group)) {
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<std::optional<QVariant>> GroupRenameConfirmationDialog::show(StateContainer& container,
                                                                         DeviceGroupInfo group) {
    return open([&container, group] { return new GroupRenameConfirmationDialog(container, group); }, tag);
}

QCoro::Task<> GroupRenameConfirmationDialog::_confirm() {
    if (!valid_) co_return;
    StateContainer* container = &container_;
    // The request pairs the group's id with the typed name and is captured by value into the
    // deferred call.
    const RequestUpdateGroupName request{group_.group.id, typedName_};
    const QString id = group_.group.id;
    auto sequence = confirmSequence(
        tag, u"正在重命名分组..."_s, [request] { return device_module::updateGroupName(request); },
        [container, id] { return reloadLists(container, groupsOnly(id)); }, true);
    co_await std::move(sequence);
}

GroupRemoveConfirmationDialog::GroupRemoveConfirmationDialog(StateContainer& container, DeviceGroupInfo group,
                                                             QWidget* parent)
    : ConfirmationDialog(container, {tag, u"确认删除分组"_s, 220}, std::move(group), parent) {
    messageLabel()->setTextFormat(Qt::RichText);
    // The name is HTML-escaped because the label renders rich text, so a name such as "<b>" shows
    // literally.
    setMessage(
        u"正在删除分组“<span style='color:%1'>%2</span>”，若继续，该分组内的云手机会自动移入默认分组中，"
        u"确认删除吗？"_s.arg(operation_palette::css(operation_palette::accent),
                              subject_.group.name.value_or(QString()).toHtmlEscaped()));
    addButtons(true, u"确认"_s);
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<> GroupRemoveConfirmationDialog::_confirm() {
    StateContainer* container = &container_;
    const QString id = subject_.group.id;
    auto sequence = confirmSequence(
        tag, u"正在删除分组..."_s, [id] { return device_module::deleteGroup(id); },
        [container] { return reloadLists(container, {}); }, true);
    co_await std::move(sequence);
}

DevicesClearConfirmationDialog::DevicesClearConfirmationDialog(StateContainer& container, QWidget* parent)
    : ConfirmationDialog(container, {tag, u"确认清空预览区"_s, 220}, parent) {
    setMessage(u"本操作将断开所有云手机连接并清理缓存，重新连接需消耗更多时间，是否需要继续？"_s);
    addButtons(true, u"清理"_s);
    confirmButton()->setOnTap([this] { _clear(); });
}

void DevicesClearConfirmationDialog::_clear() {
    auto& devices = container_.get<DeviceDataNotifier>();
    // The dialog goes first, so the clean-up's overlay shows over the page alone.
    LumoDialog::dismiss(tag, true);
    // Spawned, not awaited; the dialog has already been dismissed with true, whatever the
    // clean-up's outcome.
    HiDefend::spawn(devices.cleanCaches());
}

DeviceTransferResetConfirmationDialog::DeviceTransferResetConfirmationDialog(StateContainer& container,
                                                                             QWidget* parent)
    : OperationDialog(container, {tag, u"确认转移后恢复出厂"_s, 225, false}, parent) {
    setMessage(u"您的云手机在转移成功后会恢复出厂，数据将被自动清除，确认要恢复出厂吗？"_s);
    addButtons(true, u"恢复出厂"_s);
    // Both buttons dismiss with an explicit bool instead of running a request.
    cancelButton()->setOnTap([] { LumoDialog::dismiss(tag, false); });
    confirmButton()->setOnTap([] { LumoDialog::dismiss(tag, true); });
}

QCoro::Task<bool> DeviceTransferResetConfirmationDialog::show(StateContainer& container) {
    auto shown = open([&container] { return new DeviceTransferResetConfirmationDialog(container); }, tag);
    const std::optional<QVariant> result = co_await std::move(shown);
    // A missing result, such as from a close path that sets none, counts as false.
    co_return result && result->toBool();
}
