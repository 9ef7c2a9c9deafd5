/*
 * Builds the timed-restart settings page and two helpers it shares with the reset dialog. The
 * constructor resets the container's DeviceRestartValues and gives every number field a callback
 * that writes into that object, so the kept values follow the typing; _restartConfigDevice later
 * reads those values back rather than the fields. A confirm tap checks the cycles and the
 * three-minute minimum, takes the picker's ticked phones from DeviceTreeNotifier and sends them
 * through submit. Its success step syncs the device data, puts the picker back into schedule mode
 * and shows a confirmation while the page is still visible.
 */
#include "screen/timed_restarts/device_restart_clocking_config.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/request/utils/device_settings_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_divider_line.h"
#include "commons/widgets/lumo_rounded_panel.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/device_data_notifier.h"
#include "provider/device_tree_notifier.h"
#include "provider/user_action.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/timed_restarts/restart_palette.h"
#include "screen/user/agreement_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace timed_restart {

QCoro::Task<bool> submit(QString loadingText, QString refused,
                         std::function<QCoro::Task<ApiResponse<BaseResponse>>()> call,
                         std::function<QCoro::Task<>()> onSuccess) {
    auto running = user_action::run<BaseResponse>(
        loadingText, std::move(call),
        [onSuccess = std::move(onSuccess)](const BaseResponse&) { return onSuccess(); },
        [refused](std::exception_ptr error) {
            // A null error skips the rethrow and falls to the generic text. An AppException gets
            // the refused lead with its message. Any other exception also falls through to the
            // generic text with describeException's wording.
            try {
                if (error) std::rethrow_exception(error);
            } catch (const AppException& failure) {
                return methods::withMessage(refused, failure.msg());
            } catch (...) {
            }
            return u"设置定时重启失败: "_s + describeException(error);
        });
    // The boolean is whether run's awaited result holds a value.
    co_return (co_await std::move(running)).has_value();
}

NumericLumoTextField* valueField(int maximum, QString initialText, std::function<void(qint64)> onValue,
                                 QWidget* parent) {
    LumoTextFieldParams params;
    params.width = 70;
    params.hint = u"0"_s;
    params.clearIcon = LumoTextField::clearCross;
    // Only a null string leaves the field without starting text, and callers pass QString() for
    // that; an empty but non-null string would still be set.
    if (!initialText.isNull()) params.initialText = initialText;
    params.onChanged = [onValue = std::move(onValue)](bool, const QString& text) {
        // Clearing the field reports 0 rather than keeping the previous value.
        onValue(text.isEmpty() ? 0 : text.toLongLong());
    };
    // Zero is a value here: with positive integers alone a typed "0" would become the maximum.
    return new NumericLumoTextField(std::move(params), {NumericType::positiveInteger, NumericType::zero},
                                    maximum, parent);
}

}  // namespace timed_restart

namespace {

QLabel* textLabel(const QString& text, QWidget* parent, bool bold = false) {
    return lumo_theme::plainLabel(text, parent, 14, bold, restart_palette::text);
}

}  // namespace

// Joined with newlines into the single text of the note box below the form; the trailing spaces of
// the first four items stay in the shown text.
const QString DeviceRestartClockingConfig::instructions =
    QStringList{
        u"1.所选云手机按照所设置时间间隔及循环次数进行重启，循环次数限制1-99次。 "_s,
        u"2.云手机自动重启过程中，需要完全启动后，才会按照设定时间间隔执行重启操作，最小值0小时3分0秒，最大值71小时59分59秒。 "_s,
        u"3.设置定时重启时，云手机剩余时长小于定时重启循环总时长，设置定时重启会失败。 "_s,
        u"4.已经设置定时重启任务的云手机，不能进行授权、转移操作，可取消定时重启后进行授权、转移操作。 "_s,
        u"5.已授权出去的云手机不能设置定时重启任务。"_s,
    }
        .join(u'\n');

DeviceRestartClockingConfig::DeviceRestartClockingConfig(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    // The page always starts from the starting values, whatever was entered on an earlier showing.
    DeviceRestartValues& values = container_.get<DeviceRestartValues>();
    values.reset();
    // The callbacks capture this pointer, not the page, so each keystroke lands in the container's
    // object. The starting texts 0, 3 and 0 and the empty cycles field match the values reset just
    // set.
    DeviceRestartValues* kept = &values;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    column->addLayout(row, 1);

    auto* form = new QVBoxLayout;
    form->setSpacing(12);
    row->addLayout(form, 1);
    form->addWidget(textLabel(u"设置时间间隔"_s, this, true));
    auto* interval = new QHBoxLayout;
    interval->setSpacing(8);
    hours_ = timed_restart::valueField(
        71, u"0"_s, [kept](qint64 v) { kept->hours = v; }, this);
    minutes_ = timed_restart::valueField(
        59, u"3"_s, [kept](qint64 v) { kept->minutes = v; }, this);
    seconds_ = timed_restart::valueField(
        59, u"0"_s, [kept](qint64 v) { kept->seconds = v; }, this);
    const std::pair<NumericLumoTextField*, QString> parts[] = {
        {hours_, u"时"_s}, {minutes_, u"分"_s}, {seconds_, u"秒"_s}};
    for (const auto& [field, unit] : parts) {
        interval->addWidget(field);
        interval->addWidget(textLabel(unit, this));
        interval->addSpacing(8);
    }
    interval->addStretch(1);
    form->addLayout(interval);
    form->addSpacing(8);
    form->addWidget(textLabel(u"设置循环次数"_s, this, true));
    auto* cycles = new QHBoxLayout;
    cycles->setSpacing(8);
    // No starting text: the field shows only its hint, and the kept cycles stay 0 until a number
    // is typed, which the confirm check refuses.
    cycles_ = timed_restart::valueField(
        99, QString(), [kept](qint64 v) { kept->cycles = v; }, this);
    cycles->addWidget(textLabel(u"循环"_s, this));
    cycles->addWidget(cycles_);
    cycles->addWidget(textLabel(u"次"_s, this));
    cycles->addStretch(1);
    form->addLayout(cycles);
    form->addStretch(1);

    auto* box = new LumoRoundedPanel(restart_palette::noteFill, 6, this);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 10, 12, 10);
    boxColumn->setSpacing(6);
    boxColumn->addWidget(lumo_theme::plainLabel(u"设置说明： "_s, box, 13, true, restart_palette::noteText));
    note_ = lumo_theme::plainLabel(instructions, box, 12, false, restart_palette::noteText);
    note_->setWordWrap(true);
    boxColumn->addWidget(note_);
    form->addWidget(box);

    // The picker ticks phones through the container's DeviceTreeNotifier, the same object
    // _restartConfigDevice reads the selection from.
    picker_ = new DevicesTreeCommon(container_.get<DeviceTreeNotifier>(), false, this);
    picker_->setFixedSize(280, 476);
    row->addWidget(picker_, 0, Qt::AlignTop);

    column->addWidget(new LumoDividerLine(this));
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    confirm_ = new LumoTextButton(u"确认设置"_s, ButtonType::primary, this);
    confirm_->setFixedSize(88, 32);
    confirm_->setOnTapAsync([this] { return _restartConfigDevice(); });
    bar->addWidget(confirm_);
    column->addLayout(bar);
}

// Checks run in order, and each failure is a toast that sends nothing: cycles first, then the
// interval, then the selection. The minimum ignores seconds and applies only when hours are 0, so
// 0:2:59 is refused while 0:3:0 and 1:0:0 pass. No upper bound is checked here; the fields are
// built with maximums 71, 59, 59 and 99.
QCoro::Task<> DeviceRestartClockingConfig::_restartConfigDevice() {
    const DeviceRestartValues& values = container_.get<DeviceRestartValues>();
    if (values.cycles <= 0) {
        LumoDialog::showToast(u"重启次数需大于0"_s, false);
        co_return;
    }
    if (values.hours == 0 && values.minutes < 3) {
        LumoDialog::showToast(u"重启时间间隔不能小于3分钟"_s, false);
        co_return;
    }
    // The holders may end with the session while the request runs.
    QPointer<DeviceTreeNotifier> picks = &container_.get<DeviceTreeNotifier>();
    QPointer<DeviceDataNotifier> devices = &container_.get<DeviceDataNotifier>();
    DeviceRestartConfig config;
    config.userProductIds = picks->state().selectedDeviceIdList();
    if (config.userProductIds.isEmpty()) {
        LumoDialog::showToast(u"请选择要重启的云机"_s, false);
        co_return;
    }
    config.hour = values.hours;
    config.minute = values.minutes;
    config.second = values.seconds;
    config.circulateNum = values.cycles;
    // The success step may run after the page is gone, so it holds QPointers and tests each one
    // before use.
    QPointer<DeviceRestartClockingConfig> self(this);
    auto setting = timed_restart::submit(
        u"设置定时重启中..."_s, u"设置定时重启失败"_s,
        [config] { return device_module::deviceRestartConfig(config); },
        [self, picks, devices]() -> QCoro::Task<> {
            // The sync is awaited before the picker is put back into schedule mode, and both
            // happen while the overlay is still up.
            if (devices) {
                auto sync = devices->syncDevicesData();
                co_await std::move(sync);
            }
            if (picks) picks->init(DeviceTreeType::schedule);
            // Spawned rather than awaited, so submit and its overlay finish without waiting for
            // the confirmation to close; a hidden page shows no confirmation.
            if (self && self->isVisible()) HiDefend::spawn(SuccessConfirmationDialog::show(u"设置成功"_s));
        });
    co_await std::move(setting);
}
