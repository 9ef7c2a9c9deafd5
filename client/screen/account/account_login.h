#pragma once

#include "commons/box/persistent_data.h"
#include "commons/network/model/base_response.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "screen/account/agreement_line.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class CodeLumoTextField;
class LumoCodeCountdown;
class LumoCheckbox;
class LumoComboBox;
class MobileLumoTextField;
class LumoTextButton;
class PasswordLumoTextField;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class SmsCaptchaController;
class SmsCaptchaField;
class StateContainer;

// One of the two tab titles of the login page: blue with a bar under it while active.
class AccountLoginTab : public QAbstractButton {
    Q_OBJECT
  public:
    AccountLoginTab(const QString& text, QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return active_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool active_ = false;
};

// The login page of the account dialog: the password tab (1) with the remembered accounts and the
// code tab (2), the agreement line, "登录" and the link to the registration.
class AccountLogin : public LumoDialogBox {
    Q_OBJECT
  public:
    static constexpr int passwordTab = 1;
    static constexpr int codeTab = 2;

    explicit AccountLogin(StateContainer& container, int tab = passwordTab, QWidget* parent = nullptr);
    ~AccountLogin() override;

    int tab() const { return tab_; }
    void switchTab(int tab);

    bool agreed() const { return agreement_->agreed(); }
    QString notice() const { return notice_; }
    bool emailRoute() const { return emailRoute_ == 1; }
    // The remembered accounts, newest first.
    QStringList rememberedAccounts() const;

    // "登录": the agreement, then the tab's sign-in.
    QCoro::Task<> login();
    // "获取验证码" of the code tab; false when no code was sent.
    QCoro::Task<std::optional<bool>> requestCode();

  private:
    friend class LoginCodeTest;
    friend class LoginPasswordTest;

    void _buildTab();
    QWidget* _passwordRows();
    QWidget* _codeRows();
    void _setNotice(const QString& text);
    void _refreshButton();
    void _refreshGap();
    void _onAccountChanged(bool valid, const QString& text);
    void _rememberedAgain();
    QCoro::Task<> _passwordLogin();
    QCoro::Task<> _codeLogin();
    bool _onNewDevice(const BaseResponse& answer);

    StateContainer& container_;
    int tab_;
    QString account_;
    bool accountValid_ = false;
    QString password_;
    bool passwordValid_ = false;
    QString code_;
    bool codeValid_ = false;
    int emailRoute_ = 0;
    QString notice_;
    PersistentData::AccountTexts remembered_;  // oldest first
    bool busy_ = false;

    QVBoxLayout* column_ = nullptr;
    AccountLoginTab* passwordTabButton_ = nullptr;
    AccountLoginTab* codeTabButton_ = nullptr;
    QWidget* noticeBox_ = nullptr;
    QLabel* noticeLabel_ = nullptr;
    QVBoxLayout* tabLayout_ = nullptr;
    QWidget* tabRows_ = nullptr;
    LumoComboBox* accountBox_ = nullptr;
    PasswordLumoTextField* passwordField_ = nullptr;
    LumoCheckbox* autoLoginBox_ = nullptr;
    LumoCheckbox* rememberMeBox_ = nullptr;
    QLabel* forgotLink_ = nullptr;
    MobileLumoTextField* phoneField_ = nullptr;
    CodeLumoTextField* codeField_ = nullptr;
    AgreementLine* agreement_ = nullptr;
    LumoTextButton* loginButton_ = nullptr;
    QWidget* registerGap_ = nullptr;
    SmsCaptchaController* captcha_ = nullptr;
    // Outlives the code tab's fields, which are made anew at every visit of the tab.
    std::shared_ptr<LumoCodeCountdown> codeCountdown_;
    SmsCaptchaField* captchaField_ = nullptr;
    QLabel* registerLink_ = nullptr;
};
