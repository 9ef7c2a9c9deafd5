#pragma once

#include "database/device.h"
#include "screen/commons/operation_dialog.h"

#include <optional>

class LumoCheckbox;

// Before a control window opens on a phone of a grant (given away or received): the user accepts the
// authorisation agreement once per account, then the window opens.
class DeviceOperationConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceOperationConfirmationDialog");
    // Mode 2: select the phone into the preview area, then open it; otherwise only open it.
    static constexpr int selectThenOpen = 2;

    DeviceOperationConfirmationDialog(StateContainer& container, int authType, Device device,
                                      std::optional<int> mode = std::nullopt, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, int authType, Device device,
                                                     std::optional<int> mode = std::nullopt);

    // The authorisation agreement's page, under the agreement pages' address.
    static inline const QString agreementPage = QStringLiteral("authorization.html");
    void _agree();

  private:
    int authType_;
    Device device_;
    std::optional<int> mode_;
};

// Before a batch operation whose selection holds phones this account may only view: those phones are
// skipped. "不再提示" stops the hint for every account. True after "确定", false from the close cross.
class DeviceBatchHintConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceBatchHintConfirmationDialog");

    explicit DeviceBatchHintConfirmationDialog(StateContainer& container, QWidget* parent = nullptr);
    // The opener's answer: true goes on with the operation.
    static QCoro::Task<bool> show(StateContainer& container);

    LumoCheckbox* remindBox() const { return remind_; }
    bool noMoreReminders() const { return noMoreReminders_; }
    void _confirm();

  private:
    LumoCheckbox* remind_ = nullptr;
    bool noMoreReminders_ = false;
};
