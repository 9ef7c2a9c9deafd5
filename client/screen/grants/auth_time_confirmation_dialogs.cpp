/*
 * Two confirmation dialogs built on OperationDialog for grants: one adds hours to a single grant,
 * the other ends grants one at a time, in a batch or all at once. Each constructor lays out its
 * body and wires the confirm button to _confirm, which passes the service call to confirmSequence
 * under the dialog's tag. show opens a fresh instance through open with that tag. The add dialog
 * keeps the parsed hours in hours_ as the field changes. The clear dialog takes its title and
 * message from wordingOf, chosen by direction, mode and id count.
 */
#include "screen/grants/auth_time_confirmation_dialogs.h"

#include "commons/network/request/utils/authorization_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_bubble_container.h"
#include "commons/widgets/lumo_input_rules.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_data_notifier.h"
#include "screen/grants/devices_auth_records_data_source.h"

#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// A 14-pixel label in the normal label colour, bold for headings and regular for values.
QLabel* rowText(const QString& text, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(14);
    font.setBold(bold);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, lumo_palette::normalLabel);
    label->setPalette(colours);
    return label;
}

}  // namespace

AddAuthTimeConfirmationDialog::AddAuthTimeConfirmationDialog(StateContainer& container, QString authId,
                                                             std::optional<methods::Duration> authDuration,
                                                             std::optional<methods::Duration> authEndDuration,
                                                             std::optional<methods::Duration> addableDuration,
                                                             QWidget* parent)
    : OperationDialog(container, {tag, u"追加时长"_s, 360}, parent), authId_(std::move(authId)) {
    using devices_auth_records_data_source::durationText;
    // The grid below takes the message's place.
    messageLabel()->hide();
    // values_ keeps the three shown texts so values() can report them; the two remaining-time
    // durations pass true to durationText and the granted duration passes false.
    values_ = {durationText(authDuration, false), durationText(authEndDuration, true),
               durationText(addableDuration, true)};
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(14);
    const QStringList labels{u"已授权时长"_s, u"已授权剩余时长"_s, u"可追加授权时长"_s};
    for (int row = 0; row < labels.size(); ++row) {
        grid->addWidget(rowText(labels[row], true, body()), row, 0);
        grid->addWidget(rowText(values_[row], false, body()), row, 1, Qt::AlignRight | Qt::AlignVCenter);
    }
    grid->addWidget(rowText(u"追加时长"_s, true, body()), 3, 0);

    LumoTextFieldParams params;
    params.width = 180;
    params.height = 32;
    params.hint = u"请输入追加时长"_s;
    params.clearIcon = LumoTextField::clearCross;
    // Text that does not parse as a whole number, empty text included, sets hours_ to 0 and
    // disables confirm; "-3" parses, so it enables confirm with -3 hours.
    params.onChanged = [this](bool, const QString& text) {
        bool ok = false;
        const qint64 parsed = text.toLongLong(&ok);
        hours_ = ok ? parsed : 0;
        confirmButton()->setEnabled(hours_ != 0);
    };
    // The field accepts positive and negative whole numbers and has no maximum.
    field_ = new NumericLumoTextField(params, {NumericType::positiveInteger, NumericType::negativeInteger},
                                      std::nullopt, body());
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(6);
    fieldRow->addStretch(1);
    fieldRow->addWidget(field_);
    fieldRow->addWidget(rowText(u"小时"_s, false, body()));
    grid->addLayout(fieldRow, 3, 1);
    content()->addLayout(grid);

    LumoBubbleOptions bubble;
    bubble.height = 52;
    bubble.arrowPosition = BubbleArrowPosition::topLeft;
    bubble.arrowOffset = 12;
    auto* note = new LumoBubbleContainer(bubbleText, bubble, body());
    note->label()->setWordWrap(true);
    content()->addSpacing(8);
    content()->addWidget(note);

    addButtons(true, u"确认"_s);
    // It starts disabled because hours_ starts at 0 and onChanged runs only on edits.
    confirmButton()->setEnabled(false);
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<std::optional<QVariant>> AddAuthTimeConfirmationDialog::show(
    StateContainer& container, QString authId, std::optional<methods::Duration> authDuration,
    std::optional<methods::Duration> authEndDuration, std::optional<methods::Duration> addableDuration) {
    // The container is captured by reference, so it must outlive the factory call made by open.
    return open(
        [&container, authId, authDuration, authEndDuration, addableDuration] {
            return new AddAuthTimeConfirmationDialog(container, authId, authDuration, authEndDuration,
                                                     addableDuration);
        },
        tag);
}

QCoro::Task<> AddAuthTimeConfirmationDialog::_confirm() {
    // A single entry that pairs the grant id with hours_ as read at tap time.
    const QList<AuthAddTimesData> entries{{authId_, hours_}};
    // No follow-up step is passed, so unlike the clear dialog this one does not reload device
    // data.
    auto sequence = confirmSequence(
        tag, u"正在追加授权时长..."_s, [entries] { return device_module::deviceAuthAddTimes(entries); }, {},
        true);
    co_await std::move(sequence);
}

ClearAuthTimeConfirmationDialog::Wording ClearAuthTimeConfirmationDialog::wordingOf(int authType, int mode,
                                                                                    qsizetype idCount) {
    enum { all, batch, one };
    // Mode 2 always means all. Otherwise mode 1, or more than one id, means batch; for example
    // mode 0 with three ids is batch, and mode 0 with one id is one.
    const int variant = mode == 2 ? all : (idCount > 1 || mode == 1) ? batch : one;
    // Each table's row order must match the enum all, batch, one, because the enum value indexes
    // it.
    static const Wording made[] = {
        {u"确认全部取消授权"_s,
         u"全部取消授权后，被授权者将无法继续使用对应云手机，请谨慎操作，确认全部取消授权吗？"_s},
        {u"确认批量取消授权"_s,
         u"批量取消授权后，被授权者将无法继续使用对应云手机，请谨慎操作，确认批量取消授权吗？"_s},
        {u"确认取消授权"_s, u"取消授权后，被授权者将无法继续使用该云手机，请谨慎操作，确认取消授权吗？"_s},
    };
    static const Wording received[] = {
        {u"确认归还全部云手机"_s,
         u"全部云手机归还后，本账号将无法继续使用全部被授权的云手机，确认要归还吗？"_s},
        {u"确认批量归还云手机"_s, u"批量云手机归还后，本账号将无法继续使用此批云手机，确认要归还吗？"_s},
        {u"确认归还云手机"_s, u"云手机归还后，本账号将无法继续使用此云手机，确认要归还吗？"_s},
    };
    // authType 1 selects the wording for returning received phones; any other value selects the
    // wording for cancelling grants the user made.
    return authType == 1 ? received[variant] : made[variant];
}

ClearAuthTimeConfirmationDialog::ClearAuthTimeConfirmationDialog(StateContainer& container, int authType,
                                                                 int mode, QStringList authIds,
                                                                 QWidget* parent)
    : OperationDialog(container, {tag, wordingOf(authType, mode, authIds.size()).title, 225}, parent),
      authType_(authType),
      mode_(mode),
      authIds_(std::move(authIds)) {
    setMessage(wordingOf(authType_, mode_, authIds_.size()).text);
    addButtons(true, u"确认"_s);
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<std::optional<QVariant>> ClearAuthTimeConfirmationDialog::show(StateContainer& container,
                                                                           int authType, int mode,
                                                                           QStringList authIds) {
    return open([&container, authType, mode,
                 authIds] { return new ClearAuthTimeConfirmationDialog(container, authType, mode, authIds); },
                tag);
}

QCoro::Task<> ClearAuthTimeConfirmationDialog::_confirm() {
    // The follow-up captures the container rather than the dialog, so the reload reaches
    // DeviceDataNotifier without going through this.
    StateContainer* container = &container_;
    // The cancel-all type is authType plus one: 0 sends 1 and 1 sends 2.
    const int type = authType_ + 1;
    const bool all = mode_ == 2;
    const QStringList ids = authIds_;
    auto sequence = confirmSequence(
        tag, u"正在结束授权..."_s,
        [all, type, ids] {
            // In all mode the ids are ignored; single and batch ends both go through the batch
            // call.
            return all ? device_module::deviceAuthCancelAll(type)
                       : device_module::deviceAuthCancelBatch(RequestBatchCancelAuth{ids});
        },
        [container]() -> QCoro::Task<> {
            auto sync = container->get<DeviceDataNotifier>().syncDevicesData();
            co_await std::move(sync);
        },
        true);
    co_await std::move(sequence);
}
