#pragma once

#include "screen/commons/picker_tabs_dialog.h"
#include "screen/grants/devices_auth_records_data_source.h"
#include "screen/grants/grant_form_parts.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>

class AgreementBar;
class DevicesTreeCommon;
class LumoTextButton;
class LumoTextField;
class QLabel;
class TapCircleBox;

// The grant form beside the picker in its grant mode: the account, the duration, the security code, the
// rights on the line's phones and the agreement. Its values live as long as the form is shown.
class DeviceAuthCreate : public QWidget {
    Q_OBJECT
  public:
    static inline const QString shortMessage = QStringLiteral("授权时长总计不能低于24小时");
    static inline const QString agreementNotice = QStringLiteral("请先阅读并同意《Tellura云手机授权协议》");
    static inline const QString noPhonesNotice = QStringLiteral("请选择授权设备");

    explicit DeviceAuthCreate(StateContainer& container, QWidget* parent = nullptr);

    bool _timeValid() const { return !customDuration_ || days_ * 24 + hours_ >= 24; }
    QCoro::Task<> _authDevice();

    DevicesTreeCommon* picker() const { return picker_; }
    LumoTextField* accountField() const { return account_; }
    LumoTextField* daysField() const { return daysField_; }
    LumoTextField* hoursField() const { return hoursField_; }
    LumoTextField* codeField() const { return code_; }
    QLabel* shortLine() const { return shortLine_; }
    QWidget* instructionsLink() const { return instructions_; }
    TapCircleBox* customBox() const { return custom_; }
    TapCircleBox* residueBox() const { return residue_; }
    QWidget* rightsSection() const { return rights_; }
    TapCircleBox* viewBox() const { return view_; }
    AgreementBar* agreementBar() const { return bar_; }

  private:
    void _redraw();

    StateContainer& container_;
    grant_form_parts::FieldEntry accountEntry_;
    qint64 days_ = 1;
    qint64 hours_ = 0;
    grant_form_parts::FieldEntry codeEntry_;
    bool canControl_ = true;
    bool customDuration_ = true;

    DevicesTreeCommon* picker_ = nullptr;
    LumoTextField* account_ = nullptr;
    QWidget* instructions_ = nullptr;
    QWidget* duration_ = nullptr;
    LumoTextField* daysField_ = nullptr;
    LumoTextField* hoursField_ = nullptr;
    QLabel* shortLine_ = nullptr;
    TapCircleBox* custom_ = nullptr;
    TapCircleBox* residue_ = nullptr;
    LumoTextField* code_ = nullptr;
    QWidget* rights_ = nullptr;
    TapCircleBox* control_ = nullptr;
    TapCircleBox* view_ = nullptr;
    AgreementBar* bar_ = nullptr;
};

// "授权管理": the grant form, the current grants and the ended ones.
class DeviceAuth : public PickerTabsDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceAuth");

    DeviceAuth(StateContainer& container, int initialPage, QSet<QString> preselected,
               QWidget* parent = nullptr);
    // Opens it over the device page; completes when it closes.
    static QCoro::Task<> show(StateContainer& container, int initialPage, QSet<QString> preselected = {});

    DevicesAuthRecordsDataSource* dataSource() const { return source_; }

  protected:
    QWidget* buildPage(int index, bool opening) override;

  private:
    QPointer<DevicesAuthRecordsDataSource> source_;
};

// "授权成功" after a grant; closes itself only.
class DeviceAuthSuccessDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceAuthSuccessDialog");
    explicit DeviceAuthSuccessDialog(QWidget* parent = nullptr);
    // Opens it over the authorisation dialog without waiting for it; a click outside closes it.
    static void open();
    LumoTextButton* confirmButton() const { return confirm_; }

  private:
    LumoTextButton* confirm_ = nullptr;
};

// "授权说明": what granting phones to others risks.
class DevicesAuthInstructionsDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("devicesAuthInstructionsDialog");
    static const QStringList lines;
    explicit DevicesAuthInstructionsDialog(QWidget* parent = nullptr);
};
