#pragma once

#include "database/device_group.h"
#include "screen/commons/operation_dialog.h"

class LumoTextField;

// A name for a new group of the active line, or a new name for a group: 1 to 32 characters of any
// kind. Each closes with true once the service took it and the groups were reloaded.
class GroupNameDialog : public OperationDialog {
    Q_OBJECT
  public:
    LumoTextField* nameField() const { return field_; }
    QString typedName() const { return typedName_; }

  protected:
    struct Texts {
        QString tag;
        QString title;
        QString hint;
        QString ruleMessage;
    };
    GroupNameDialog(StateContainer& container, const Texts& texts, const QString& initialName,
                    QWidget* parent);

    QString typedName_;
    bool valid_ = false;

  private:
    LumoTextField* field_ = nullptr;
};

class GroupCreateConfirmationDialog : public GroupNameDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("groupCreateConfirmationDialog");
    explicit GroupCreateConfirmationDialog(StateContainer& container, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container);
    QCoro::Task<> _confirm();
};

class GroupRenameConfirmationDialog : public GroupNameDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("groupRenameConfirmationDialog");
    GroupRenameConfirmationDialog(StateContainer& container, DeviceGroupInfo group,
                                  QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, DeviceGroupInfo group);
    QCoro::Task<> _confirm();

  private:
    DeviceGroupInfo group_;
};

// Deleting a group; its phones go to the default group, so phones and groups are reloaded.
class GroupRemoveConfirmationDialog
    : public ConfirmationDialog<GroupRemoveConfirmationDialog, DeviceGroupInfo> {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("groupRemoveConfirmationDialog");
    GroupRemoveConfirmationDialog(StateContainer& container, DeviceGroupInfo group,
                                  QWidget* parent = nullptr);
    QCoro::Task<> _confirm();
};

// Before the preview area is emptied and every preview connection dropped. "清理" closes the dialog
// first, then starts the clean-up.
class DevicesClearConfirmationDialog : public ConfirmationDialog<DevicesClearConfirmationDialog> {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("devicesClearConfirmationDialog");
    explicit DevicesClearConfirmationDialog(StateContainer& container, QWidget* parent = nullptr);
    void _clear();
};

// Whether transferred phones are factory-reset afterwards. Every way of closing answers: true for
// "恢复出厂", false otherwise.
class DeviceTransferResetConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceTransferResetConfirmationDialog");
    explicit DeviceTransferResetConfirmationDialog(StateContainer& container, QWidget* parent = nullptr);
    static QCoro::Task<bool> show(StateContainer& container);
};
