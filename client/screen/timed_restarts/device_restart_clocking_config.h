#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

class DevicesTreeCommon;
class LumoTextButton;
class NumericLumoTextField;
class QLabel;
class StateContainer;

// The interval and cycles last entered on the timed-restart settings page. They outlive the dialog,
// which puts them back to their starting values when it closes.
class DeviceRestartValues {
  public:
    explicit DeviceRestartValues(StateContainer&) {}
    DeviceRestartValues(const DeviceRestartValues&) = delete;
    DeviceRestartValues& operator=(const DeviceRestartValues&) = delete;

    void reset() {
        cycles = 0;
        hours = 0;
        minutes = 3;
        seconds = 0;
    }

    qint64 cycles = 0;
    qint64 hours = 0;
    qint64 minutes = 3;
    qint64 seconds = 0;
};

namespace timed_restart {

// Sends one setting of a schedule under the loading overlay. A refusal or a transport failure shows
// `refused` with the service's message after "：", any other failure "设置定时重启失败: " and its text;
// `onSuccess` runs still under the overlay, which closes on every path. True when the service took it.
QCoro::Task<bool> submit(QString loadingText, QString refused,
                         std::function<QCoro::Task<ApiResponse<BaseResponse>>()> call,
                         std::function<QCoro::Task<>()> onSuccess);

// A field of whole numbers from 0 to `maximum` for the interval or the cycles, 70 wide, with the hint "0"
// and a clear icon; `onValue` gets its value on every change (0 while empty).
NumericLumoTextField* valueField(int maximum, QString initialText, std::function<void(qint64)> onValue,
                                 QWidget* parent);

}  // namespace timed_restart

// The settings page of the timed-restart dialog: the interval and the cycles on the left, the phone
// picker in its timed-restart mode on the right, "确认设置" creating the schedule.
class DeviceRestartClockingConfig : public QWidget {
    Q_OBJECT
  public:
    static const QString instructions;

    explicit DeviceRestartClockingConfig(StateContainer& container, QWidget* parent = nullptr);

    QCoro::Task<> _restartConfigDevice();

    NumericLumoTextField* hoursField() const { return hours_; }
    NumericLumoTextField* minutesField() const { return minutes_; }
    NumericLumoTextField* secondsField() const { return seconds_; }
    NumericLumoTextField* cyclesField() const { return cycles_; }
    DevicesTreeCommon* picker() const { return picker_; }
    LumoTextButton* confirmButton() const { return confirm_; }

  private:
    StateContainer& container_;
    NumericLumoTextField* hours_ = nullptr;
    NumericLumoTextField* minutes_ = nullptr;
    NumericLumoTextField* seconds_ = nullptr;
    NumericLumoTextField* cycles_ = nullptr;
    DevicesTreeCommon* picker_ = nullptr;
    QLabel* note_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};
