#pragma once

#include "database/device.h"
#include "screen/commons/operation_dialog.h"

class LumoCircleCheckbox;
class LumoTextField;
class QLabel;

// A new display name for one phone. Closes with true once the service took it and the lists were
// reloaded.
class DeviceRenameConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceRenameConfirmationDialog");
    static inline const QString ruleMessage = QStringLiteral("新名称必须为1-32个非特殊字符");

    DeviceRenameConfirmationDialog(StateContainer& container, Device device, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, Device device);

    // What a name may not hold; typed or pasted, these characters are dropped.
    static bool isRefusedCharacter(QChar c);

    LumoTextField* nameField() const { return field_; }
    QString typedName() const { return typedName_; }
    // Under the field's label: more while the field shows its error line, so the label stays level
    // with the input box.
    int labelBottomSpacing() const;
    QCoro::Task<> _confirm();

  private:
    void onNameChanged(bool valid, const QString& text);

    Device device_;
    QString typedName_;
    bool valid_ = false;
    bool labelLevel_ = true;
    QLabel* label_ = nullptr;
    LumoTextField* field_ = nullptr;
};

// Exchanges one phone for a new one. A phone of a grant is refused with a note; an own phone is
// confirmed, with the choice to carry a bound IP over. Closes without a result in every case.
class DeviceReplaceConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceReplaceConfirmationDialog");
    static inline const QString replacedToast =
        QStringLiteral("更换云机成功，该云机将在1-3分钟内重置，请耐心等待");

    DeviceReplaceConfirmationDialog(StateContainer& container, Device device, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, Device device);

    bool isRefusal() const { return refusal_; }
    // Null unless the phone has a bound IP.
    LumoCircleCheckbox* ipBox() const { return ipBox_; }
    bool ipTransfer() const { return ipTransfer_; }
    QCoro::Task<> _confirm();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Device device_;
    bool refusal_ = false;
    bool ipTransfer_ = true;
    LumoCircleCheckbox* ipBox_ = nullptr;
};
