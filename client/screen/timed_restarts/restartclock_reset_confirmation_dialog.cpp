/*
 * A dialog that changes the interval and cycles of one schedule by its id. Its four fields write
 * into the dialog's own hours_, minutes_, seconds_ and cycles_, not into DeviceRestartValues. They
 * start empty, so each value is 0 until typed. The confirm tap checks the values with refusalOf,
 * sends deviceUpdateConfig through submit, and on success refreshes the list and closes; a refusal
 * or a failed request leaves the dialog open for another try.
 */
#include "screen/timed_restarts/restartclock_reset_confirmation_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/device_settings_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "screen/timed_restarts/device_restart_clocking_config.h"
#include "screen/timed_restarts/device_restart_clocking_list.h"
#include "screen/timed_restarts/restart_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel* textLabel(const QString& text, QWidget* parent, bool bold = false) {
    return lumo_theme::plainLabel(text, parent, 14, bold, restart_palette::text);
}

}  // namespace

RestartClockResetConfirmationDialog::RestartClockResetConfirmationDialog(StateContainer& container,
                                                                         QString id,
                                                                         RestartEventDataSource* source,
                                                                         QWidget* parent)
    : OperationDialog(container, {tag, u"重新设置重启任务"_s, 310}, parent),
      id_(std::move(id)),
      source_(source) {
    // The body holds the fields instead of a message.
    messageLabel()->hide();
    // The callback writes through a pointer to a member of this dialog, which lives as long as the
    // fields parented to its body.
    const auto field = [this](int maximum, qint64* value) {
        return timed_restart::valueField(
            maximum, QString(), [value](qint64 v) { *value = v; }, body());
    };
    hoursField_ = field(71, &hours_);
    minutesField_ = field(59, &minutes_);
    secondsField_ = field(59, &seconds_);
    cyclesField_ = field(99, &cycles_);

    content()->setSpacing(12);
    content()->addWidget(textLabel(u"设置时间间隔"_s, body(), true));
    auto* interval = new QHBoxLayout;
    interval->setSpacing(6);
    const std::pair<NumericLumoTextField*, QString> parts[] = {
        {hoursField_, u"时"_s}, {minutesField_, u"分"_s}, {secondsField_, u"秒"_s}};
    for (const auto& [input, unit] : parts) {
        interval->addWidget(input);
        interval->addWidget(textLabel(unit, body()));
        interval->addSpacing(6);
    }
    interval->addStretch(1);
    content()->addLayout(interval);
    content()->addWidget(textLabel(u"设置循环次数"_s, body(), true));
    auto* cycles = new QHBoxLayout;
    cycles->setSpacing(6);
    cycles->addWidget(textLabel(u"循环"_s, body()));
    cycles->addWidget(cyclesField_);
    cycles->addWidget(textLabel(u"次"_s, body()));
    cycles->addStretch(1);
    content()->addLayout(cycles);

    addButtons(true, u"确认修改"_s);
    confirmButton()->setOnTapAsync([this] { return _resetRestartConfigDevice(); });
}

QCoro::Task<std::optional<QVariant>> RestartClockResetConfirmationDialog::show(
    StateContainer& container, QString id, RestartEventDataSource* source) {
    QPointer<RestartEventDataSource> held(source);
    return open(
        [&container, id, held] { return new RestartClockResetConfirmationDialog(container, id, held); }, tag,
        true);
}

// Checks run in this order, and the first one that fails gives the text. For example, 0h 0m 0s
// with 0 cycles gives "重启次数需大于0", because cycles are checked before the interval, and 0h 2m 59s
// with 5 cycles gives the three-minute text. The upper checks reject 72 hours or more and 60
// minutes or seconds or more.
std::optional<QString> RestartClockResetConfirmationDialog::refusalOf(qint64 hours, qint64 minutes,
                                                                      qint64 seconds, qint64 cycles) {
    if (hours >= 72) return u"小时的设置不能超过72小时"_s;
    if (minutes >= 60) return u"分钟的设置不能超过60分钟"_s;
    if (seconds >= 60) return u"秒的设置不能大于60秒"_s;
    if (cycles <= 0) return u"重启次数需大于0"_s;
    if (hours == 0 && minutes < 3) return u"重启时间间隔不能小于3分钟"_s;
    return std::nullopt;
}

QCoro::Task<> RestartClockResetConfirmationDialog::_resetRestartConfigDevice() {
    if (const auto refusal = refusalOf(hours_, minutes_, seconds_, cycles_)) {
        LumoDialog::showToast(*refusal, false);
        co_return;
    }
    DeviceUpdateConfig config;
    config.id = id_;
    config.hour = hours_;
    config.minute = minutes_;
    config.second = seconds_;
    config.circulateNum = cycles_;
    QPointer<RestartClockResetConfirmationDialog> self(this);
    // Both pointers are guarded because the success step runs after the request is awaited, by
    // which time the list or the dialog may be gone.
    QPointer<RestartEventDataSource> source = source_;
    auto changing = timed_restart::submit(
        u"重设定时重启中..."_s, u"设置失败"_s, [config] { return device_module::deviceUpdateConfig(config); },
        [self, source]() -> QCoro::Task<> {
            // The refresh is spawned, not awaited, so onSuccess does not wait for the list to be
            // fetched; the dialog then closes by its tag.
            if (source) spawn(source, source->refresh());
            if (self) LumoDialog::dismiss(tag);
            // The co_return makes the lambda a coroutine so it can return QCoro::Task<>.
            co_return;
        });
    co_await std::move(changing);
}
