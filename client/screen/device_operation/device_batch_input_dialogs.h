#pragma once

#include "screen/commons/operation_dialog.h"

class LumoTextField;

// Renames every phone of the control selection with one request: the service numbers the phones from
// the start number on, after the prefix, padded to the digit count. Closes with true once the service
// took it and the lists were reloaded.
class DeviceBatchRenameConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceBatchRenameConfirmationDialog");
    static constexpr int maxStartNumber = 99999;
    static constexpr int maxDigits = 5;

    explicit DeviceBatchRenameConfirmationDialog(StateContainer& container, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container);

    LumoTextField* prefixField() const { return prefixField_; }
    LumoTextField* startField() const { return startField_; }
    LumoTextField* digitsField() const { return digitsField_; }
    QCoro::Task<> _confirm();

  private:
    QString prefix_;
    bool prefixEntered_ = false;
    qint64 startNumber_ = 1;
    qint64 digits_ = 1;
    LumoTextField* prefixField_ = nullptr;
    LumoTextField* startField_ = nullptr;
    LumoTextField* digitsField_ = nullptr;
};

// Asks for a number n, then makes the first n previewed phones the control selection.
class DeviceNumberInput : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceNumberInputDialog");
    static constexpr int maxCount = 10000;

    explicit DeviceNumberInput(StateContainer& container, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container);

    LumoTextField* countField() const { return field_; }
    void _confirm();

  private:
    int count_ = 0;
    bool valid_ = false;
    LumoTextField* field_ = nullptr;
};
