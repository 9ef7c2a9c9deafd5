#pragma once

#include "database/device.h"
#include "screen/commons/operation_dialog.h"

#include <QStringList>

// Restarting and factory-resetting phones: one phone from its row, or the operable phones of the
// control selection. Each closes with true after the service took the command.

class DeviceRestartConfirmationDialog : public ConfirmationDialog<DeviceRestartConfirmationDialog, Device> {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceRestartConfirmationDialog");
    DeviceRestartConfirmationDialog(StateContainer& container, Device device, QWidget* parent = nullptr);
    QCoro::Task<> _confirm();
};

class DeviceResetConfirmationDialog : public ConfirmationDialog<DeviceResetConfirmationDialog, Device> {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceResetConfirmationDialog");
    DeviceResetConfirmationDialog(StateContainer& container, Device device, QWidget* parent = nullptr);
    QCoro::Task<> _confirm();
};

class DeviceBatchRestartConfirmationDialog : public ConfirmationDialog<DeviceBatchRestartConfirmationDialog> {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceBatchRestartConfirmationDialog");
    explicit DeviceBatchRestartConfirmationDialog(StateContainer& container, QWidget* parent = nullptr);
    QCoro::Task<> _confirm();

    // The phones of the control selection as the list shows them now (active line, search keyword, the
    // tab's order), the operable ones.
    static QCoro::Task<QStringList> operableIds(StateContainer& container);
};

class DeviceBatchResetConfirmationDialog : public ConfirmationDialog<DeviceBatchResetConfirmationDialog> {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceBatchResetConfirmationDialog");
    explicit DeviceBatchResetConfirmationDialog(StateContainer& container, QWidget* parent = nullptr);
    QCoro::Task<> _confirm();

    // The preview selection in its order, kept where the phone is in the control selection and
    // operable.
    static QStringList operableIds(StateContainer& container);
};
