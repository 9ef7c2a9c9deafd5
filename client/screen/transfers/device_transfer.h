#pragma once

#include "screen/commons/picker_tabs_dialog.h"
#include "screen/grants/grant_form_parts.h"
#include "screen/transfers/devices_transfer_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>

class AgreementBar;
class DevicesTreeCommon;
class LumoTextButton;
class LumoTextField;
class TapCircleBox;

// The transfer form beside the picker in its transfer mode: the receiver, the security code, the reset
// and IP choices and the agreement. Its values live as long as the form is shown.
class DeviceEmpower : public QWidget {
    Q_OBJECT
  public:
    static inline const QString noPhonesNotice = QStringLiteral("请选择转移设备");
    static const QString note;

    explicit DeviceEmpower(StateContainer& container, QWidget* parent = nullptr);

    // A picked phone has an IP bound.
    bool _getShowBind() const;
    QCoro::Task<> _authDevice();

    DevicesTreeCommon* picker() const { return picker_; }
    LumoTextField* accountField() const { return account_; }
    LumoTextField* codeField() const { return code_; }
    TapCircleBox* resetBox() const { return reset_; }
    TapCircleBox* ipBox() const { return ip_; }
    AgreementBar* agreementBar() const { return bar_; }

  private:
    void _redraw();
    QCoro::Task<> _askReset();

    StateContainer& container_;
    grant_form_parts::FieldEntry accountEntry_;
    grant_form_parts::FieldEntry codeEntry_;
    bool resetFlag_ = false;
    bool ipTransfer_ = true;

    DevicesTreeCommon* picker_ = nullptr;
    LumoTextField* account_ = nullptr;
    LumoTextField* code_ = nullptr;
    TapCircleBox* reset_ = nullptr;
    TapCircleBox* ip_ = nullptr;
    AgreementBar* bar_ = nullptr;
};

// "转移管理": the transfer form and the transfer records.
class DeviceTransfer : public PickerTabsDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceTransfer");

    DeviceTransfer(StateContainer& container, int initialPage, QSet<QString> preselected,
                   QWidget* parent = nullptr);
    // Opens it over the device page; completes when it closes.
    static QCoro::Task<> show(StateContainer& container, int initialPage, QSet<QString> preselected = {});

    DevicesTransferRecordsDataSource* dataSource() const { return source_; }

  protected:
    QWidget* buildPage(int index, bool opening) override;

  private:
    QPointer<DevicesTransferRecordsDataSource> source_;
};

// The consent asked before a transfer when the agreement box is not ticked.
class DevicesTransferConfirmationDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("DevicesTransferConfirmationDialog");

    explicit DevicesTransferConfirmationDialog(QWidget* parent = nullptr);
    // True for "同意并转移"; false for "取消", the close icon or a dialog put in its place.
    static QCoro::Task<bool> show();

    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* agreeButton() const { return agree_; }

  private:
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* agree_ = nullptr;
};
