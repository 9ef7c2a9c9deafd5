#pragma once

#include "screen/commons/operation_dialog.h"

#include <QPointer>

#include <optional>

class NumericLumoTextField;
class RestartEventDataSource;

// "重新设置重启任务": a new interval and cycle count for one schedule. The fields start empty each time;
// once the service took the change the list is fetched again and the dialog closes.
class RestartClockResetConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("restartClockResetConfirmationDialog");

    RestartClockResetConfirmationDialog(StateContainer& container, QString id, RestartEventDataSource* source,
                                        QWidget* parent = nullptr);
    // Opens it over the list; a click outside closes it.
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, QString id,
                                                     RestartEventDataSource* source);

    // The text refusing these values, in the order the checks run; none when they may be sent.
    static std::optional<QString> refusalOf(qint64 hours, qint64 minutes, qint64 seconds, qint64 cycles);

    QCoro::Task<> _resetRestartConfigDevice();

    NumericLumoTextField* hoursField() const { return hoursField_; }
    NumericLumoTextField* minutesField() const { return minutesField_; }
    NumericLumoTextField* secondsField() const { return secondsField_; }
    NumericLumoTextField* cyclesField() const { return cyclesField_; }

  private:
    QString id_;
    QPointer<RestartEventDataSource> source_;
    qint64 hours_ = 0;
    qint64 minutes_ = 0;
    qint64 seconds_ = 0;
    qint64 cycles_ = 0;
    NumericLumoTextField* hoursField_ = nullptr;
    NumericLumoTextField* minutesField_ = nullptr;
    NumericLumoTextField* secondsField_ = nullptr;
    NumericLumoTextField* cyclesField_ = nullptr;
};
