#pragma once

#include "commons/widgets/lumo_checkbox.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

class AgreementBar;
class DeviceTreeNotifier;
class DevicesTreeCommon;
class LumoTextButton;
class LumoTextField;
class QLabel;
class QVBoxLayout;
class StateContainer;

// What the grant and transfer forms share: their fields, headings, boxes and agreement line.
namespace grant_form_parts {

inline const QString accountPattern = QStringLiteral("^[0-9a-zA-Z]{2,}$");
inline const QString accountMessage = QStringLiteral("请输入有效账号");
inline const QString codePattern = QStringLiteral("^[0-9a-zA-Z]{6}$");
inline const QString codeMessage = QStringLiteral("安全码必须为6位数字或字母");
inline const QString agreementTail = QStringLiteral(
    "了解详细信息。如果您继续操作，则代表您已充分阅读并理解协议内容，并同意接受协议各项条款的约束。");

using OnField = std::function<void(bool valid, const QString& text)>;

// What the user typed into a field and whether its rule holds.
struct FieldEntry {
    QString text;
    bool valid = false;
};
// Keeps a field's text and verdict in `entry`, then runs `redraw`.
OnField storeInto(FieldEntry* entry, std::function<void()> redraw);

// The receiving account: letters and digits, at least two.
LumoTextField* accountField(const QString& hint, OnField onChanged, QWidget* parent);
// The security code, hidden as typed: six letters or digits.
LumoTextField* securityCodeField(OnField onChanged, QWidget* parent);

QLabel* sectionTitle(const QString& text, QWidget* parent);
// A heading with a blue text at its right end that runs `onTap`.
QWidget* headingWithLink(const QString& title, const QString& link, std::function<void()> onTap,
                         QWidget* parent);
// "安全码" with "设置安全码", which opens the dialog that sets the code, and the code field under it.
LumoTextField* addSecurityCode(QVBoxLayout* fields, StateContainer& container, OnField onChanged,
                               QWidget* form);

// A form's frame: a column 360 wide for its fields, the picker 300 wide beside it, the bar under both.
struct FormFrame {
    QWidget* form = nullptr;
    QVBoxLayout* fields = nullptr;
    DevicesTreeCommon* picker = nullptr;
};
FormFrame formFrame(QWidget* owner, DeviceTreeNotifier& holder, AgreementBar* bar);

// An agreement page of the service in the agreement dialog; when the page cannot be loaded, `lead`, the
// page's name as a link to it and the common tail stand in for it.
QCoro::Task<> openAgreement(QString page, QString title, QString lead);

}  // namespace grant_form_parts

// A round box that runs its action on a press; what it shows is set by its owner.
class TapCircleBox : public LumoCircleCheckbox {
    Q_OBJECT
  public:
    TapCircleBox(bool value, const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> onTap_;
};

// The line under a form: "已阅读并同意", the agreement's name that opens it, and the form's button.
class AgreementBar : public QWidget {
    Q_OBJECT
  public:
    AgreementBar(const QString& agreement, std::function<void()> openAgreement, const QString& button,
                 QWidget* parent = nullptr);

    bool agreed() const { return box_->value(); }
    TapCircleBox* box() const { return box_; }
    QLabel* link() const { return link_; }
    LumoTextButton* button() const { return button_; }

  private:
    TapCircleBox* box_ = nullptr;
    QLabel* link_ = nullptr;
    LumoTextButton* button_ = nullptr;
};
