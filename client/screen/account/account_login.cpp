/*
 * Builds the login page of the account dialog, with a password tab and a code tab that share one
 * fixed-width column: tab titles, a notice bubble, the tab's own rows, the agreement line, the
 * login button and a registration link. Switching tabs deletes and rebuilds only the tab's rows,
 * so the field pointers are reset each time and the page's state (account, password, code,
 * validity flags, notice, email route) lives in members that the field callbacks keep current. The
 * login button is enabled from those flags. login() first asks the agreement line to confirm, then
 * runs the shared sign-in flow with a password or an SMS request. Code requests go through the
 * captcha controller, whose state also sets the gap above the registration link.
 */
#include "screen/account/account_login.h"

#include "commons/global.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/utils/regexp_utils.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_combo_box.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_divider_line.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/global_data_notifier.h"
#include "provider/user_action.h"
#include "screen/account/account_correlation_dialog.h"
#include "screen/account/account_links.h"
#include "screen/account/agreement_line.h"
#include "screen/account/login_agreement_confirmation_dialog.h"
#include "screen/account/phone_code_rows.h"
#include "screen/account/sign_in_flow.h"
#include "screen/account/sms_captcha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Every dismissal of this dialog uses this tag: the frame's close action, the register and
// forgot-password links, and the new-device path all close it through it.
const QString kLoginTag = QStringLiteral("loginDialog");
constexpr int kColumnWidth = 280;

// Makes a label with one anchor whose href is "#"; callers connect linkActivated and ignore the
// target, so the link only acts as a button. The text is HTML-escaped before it goes into the
// markup.
QLabel* link(const QString& text, int px, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration:none;\">%2</a>")
                       .arg(lumo_palette::accent.name(), text.toHtmlEscaped()));
    label->setFont(lumo_theme::font(px));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// Returns the password stored for the first matching account: a listed account with no stored
// password gives an empty string, and an account that is not listed gives nullopt.
std::optional<QString> rememberedPassword(const PersistentData::AccountTexts& remembered,
                                          const QString& account) {
    for (const auto& [key, password] : remembered) {
        if (key == account) return password.value_or(QString());
    }
    return std::nullopt;
}

}  // namespace

// --- tabs -------------------------------------------------------------------------------------

AccountLoginTab::AccountLoginTab(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(lumo_theme::font(18));
}

void AccountLoginTab::setActive(bool active) {
    // Skips the repaint when the state does not change.
    if (active_ == active) return;
    active_ = active;
    update();
}

QSize AccountLoginTab::sizeHint() const {
    const QFontMetrics metrics(font());
    // The width fits the text alone; the extra 10 pixels under the text line leave room for the
    // 3-pixel bar that paintEvent draws at the bottom.
    return {metrics.horizontalAdvance(text()), metrics.height() + 10};
}

void AccountLoginTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    painter.setPen(active_ ? lumo_palette::accent : lumo_palette::normalLabel);
    const QFontMetrics metrics(font());
    // The text is centred only in the top band of font height, not in the whole widget, so the bar
    // below never overlaps it.
    painter.drawText(QRect(0, 0, width(), metrics.height()), Qt::AlignCenter, text());
    if (active_) {
        // A 36-pixel bar centred across the width on the last 3 pixel rows, e.g. a tab 100 pixels
        // wide gets a bar from x 32 to x 68.
        painter.fillRect(QRectF((width() - 36) / 2.0, height() - 3, 36, 3), lumo_palette::accent);
    }
}

// --- the page ---------------------------------------------------------------------------------

AccountLogin::AccountLogin(StateContainer& container, int tab, QWidget* parent)
    : LumoDialogBox(accountPageFrame([] { LumoDialog::dismiss(kLoginTag); }), new QWidget, parent),
      container_(container),
      tab_(tab == codeTab ? codeTab : passwordTab),
      remembered_(settings::get(settings::rememberList)),
      captcha_(new SmsCaptchaController(this)),
      codeCountdown_(std::make_shared<LumoCodeCountdown>()) {
    // Captcha changes can add or remove the captcha row on the code tab, so the gap above the
    // registration link is recomputed.
    connect(captcha_, &SmsCaptchaController::changed, this, [this] { _refreshGap(); });
    // The fixed-width column is centred by stretches on both sides of the body.
    auto* outer = new QHBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(body());
    column->setFixedWidth(kColumnWidth);
    outer->addStretch();
    outer->addWidget(column);
    outer->addStretch();
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(50);
    tabs->addStretch();
    passwordTabButton_ = new AccountLoginTab(QStringLiteral("密码登录"), column);
    passwordTabButton_->setObjectName(QStringLiteral("passwordTab"));
    codeTabButton_ = new AccountLoginTab(QStringLiteral("验证码登录"), column);
    codeTabButton_->setObjectName(QStringLiteral("codeTab"));
    // Tab clicks go through switchTab, which ignores the tab that is already active.
    connect(passwordTabButton_, &QAbstractButton::clicked, this, [this] { switchTab(passwordTab); });
    connect(codeTabButton_, &QAbstractButton::clicked, this, [this] { switchTab(codeTab); });
    tabs->addWidget(passwordTabButton_);
    tabs->addWidget(codeTabButton_);
    tabs->addStretch();
    column_->addLayout(tabs);

    // The notice line keeps a fixed 38-pixel height, so showing or hiding the bubble inside it
    // never moves the rows below.
    auto* noticeLine = new QWidget(column);
    noticeLine->setFixedHeight(38);
    auto* noticeLayout = new QVBoxLayout(noticeLine);
    noticeLayout->setContentsMargins(0, 6, 0, 6);
    noticeBox_ = new QWidget(noticeLine);
    noticeBox_->setObjectName(QStringLiteral("loginNotice"));
    noticeBox_->setFixedHeight(26);
    noticeBox_->setAttribute(Qt::WA_StyledBackground);
    noticeBox_->setStyleSheet(lumo_sheet::box(QStringLiteral("#loginNotice"), lumo_palette::noticeBubbleFill,
                                              4, lumo_palette::noticeBubbleOutline));
    auto* noticeBoxLayout = new QHBoxLayout(noticeBox_);
    noticeBoxLayout->setContentsMargins(6, 0, 6, 0);
    noticeLabel_ = new QLabel(noticeBox_);
    noticeLabel_->setObjectName(QStringLiteral("loginNoticeText"));
    noticeLabel_->setTextFormat(Qt::PlainText);
    noticeLabel_->setAlignment(Qt::AlignCenter);
    noticeLabel_->setFont(lumo_theme::font(12));
    QPalette noticePalette = noticeLabel_->palette();
    noticePalette.setColor(QPalette::WindowText, lumo_palette::bubbleText);
    noticeLabel_->setPalette(noticePalette);
    noticeBoxLayout->addWidget(noticeLabel_);
    noticeLayout->addWidget(noticeBox_);
    column_->addWidget(noticeLine);

    // This layout holds only the current tab's rows widget, which _buildTab deletes and replaces.
    tabLayout_ = new QVBoxLayout;
    tabLayout_->setContentsMargins(0, 0, 0, 0);
    tabLayout_->setSpacing(0);
    column_->addLayout(tabLayout_);

    using account_links::Piece;
    // Pieces with an empty page stay plain text; the two with a page become links to the agreement
    // pages.
    agreement_ = new AgreementLine(
        {Piece{QStringLiteral("阅读并同意"), {}},
         Piece{QStringLiteral("《用户协议》"), account_links::userAgreementPage},
         Piece{QStringLiteral("和"), {}}, Piece{QStringLiteral("《隐私政策》"), account_links::privacyPage}},
        AgreementLine::Placement::centred);
    column_->addWidget(agreement_);

    loginButton_ = new LumoTextButton(QStringLiteral("登录"), ButtonType::primary, column);
    loginButton_->setObjectName(QStringLiteral("loginButton"));
    loginButton_->setFixedHeight(40);
    // The button runs login() asynchronously; login's busy_ flag also stops a second run while one
    // is pending.
    loginButton_->setOnTapAsync([this] { return login(); });
    column_->addSpacing(12);
    column_->addWidget(loginButton_);

    registerGap_ = new QWidget(column);
    registerGap_->setFixedHeight(56);
    column_->addWidget(registerGap_);
    registerLink_ = link(QStringLiteral("注册新账号"), 14, column);
    registerLink_->setObjectName(QStringLiteral("registerLink"));
    connect(registerLink_, &QLabel::linkActivated, this, [this] {
        // The login dialog closes only when the registration dialog did open.
        if (account_dialogs::open(container_, AccountFunctionType::register_)) LumoDialog::dismiss(kLoginTag);
    });
    column_->addWidget(registerLink_, 0, Qt::AlignHCenter);
    column_->addStretch();

    // Must come after every shared widget exists, because _buildTab touches the tab buttons,
    // notice bubble, login button and register gap.
    _buildTab();
}

AccountLogin::~AccountLogin() {
    // The destructor body runs before Qt deletes the page's children, so the captcha controller is
    // still alive here.
    captcha_->dispose();
}

QStringList AccountLogin::rememberedAccounts() const {
    QStringList accounts;
    // remembered_ is stored oldest first; walking it backwards gives newest first, e.g. [a, b, c]
    // gives c, b, a.
    for (auto it = remembered_.crbegin(); it != remembered_.crend(); ++it) accounts << it->first;
    return accounts;
}

void AccountLogin::switchTab(int tab) {
    // The current tab and any number other than 1 or 2 are ignored, so nothing is rebuilt.
    if (tab == tab_ || (tab != passwordTab && tab != codeTab)) return;
    if (tab == codeTab) {
        tab_ = codeTab;
        // Entering the code tab drops any earlier notice; _buildTab then re-applies the now empty
        // notice, so the bubble starts hidden.
        _setNotice({});
    } else {
        tab_ = passwordTab;
        // The page's password goes back into its field; the fields made anew below then start as at
        // opening, so the newest remembered password wins over what was typed.
        if (passwordField_) passwordField_->setText(password_);
    }
    _buildTab();
}

void AccountLogin::_buildTab() {
    passwordTabButton_->setActive(tab_ == passwordTab);
    codeTabButton_->setActive(tab_ == codeTab);
    // Deleting the old rows also takes them out of tabLayout_; the pointers into them are nulled
    // so that, until the new rows are made, _onAccountChanged and switchTab find no field. On the
    // first build tabRows_ is null and delete does nothing.
    delete tabRows_;
    accountBox_ = nullptr;
    passwordField_ = nullptr;
    autoLoginBox_ = nullptr;
    rememberMeBox_ = nullptr;
    forgotLink_ = nullptr;
    phoneField_ = nullptr;
    codeField_ = nullptr;
    captchaField_ = nullptr;
    tabRows_ = tab_ == passwordTab ? _passwordRows() : _codeRows();
    tabLayout_->addWidget(tabRows_);
    // Re-applies the stored notice so the bubble's visibility matches the new tab.
    _setNotice(notice_);
    _refreshButton();
    _refreshGap();
}

QWidget* AccountLogin::_passwordRows() {
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const QStringList accounts = rememberedAccounts();
    LumoComboBox::Params params;
    params.items = accounts;
    // Keeps account_ when it is remembered or when nothing is remembered; otherwise starts on the
    // newest remembered account, e.g. an empty account_ with accounts [c, b] gives "c".
    params.initialText = accounts.isEmpty() || accounts.contains(account_) ? account_ : accounts.first();
    // Valid only for 11 digits beginning with 1 and then 3 to 9; the formatters already limit
    // input to digits and 11 characters.
    params.validationRules = {ValidationRule{
        {}, QRegularExpression(QStringLiteral("^1[3-9][0-9]{9}\\z")), MobileLumoTextField::message}};
    params.inputFormatters = {input_filters::digitsOnly(), input_filters::maxLength(11)};
    params.onChanged = [this](bool valid, const QString& text) { _onAccountChanged(valid, text); };
    // Removing an item drops its stored password through the notifier, reloads remembered_ from
    // settings and forgets the current account.
    params.onRemove = [this](const QString& item) -> QCoro::Task<std::optional<bool>> {
        container_.get<GlobalDataNotifier>().update([&] { return settings::dropUserPassword(item); });
        _rememberedAgain();
        account_.clear();
        co_return true;
    };
    accountBox_ = new LumoComboBox(std::move(params), rows);
    accountBox_->setObjectName(QStringLiteral("accountBox"));
    layout->addWidget(phone_code_rows::row(accountBox_, rows));

    LumoTextFieldParams password;
    password.hint = QStringLiteral("请输入密码");
    password.clearIcon = LumoTextField::clearCross;
    // Starts with the newest remembered password, not the one for the combo's initial account;
    // empty when nothing is remembered or that entry holds no password.
    password.initialText = remembered_.isEmpty() ? QString() : remembered_.last().second.value_or(QString());
    // Keeps password_ and its flag in step with the field; switchTab and _passwordLogin read
    // password_.
    password.onChanged = [this](bool valid, const QString& text) {
        password_ = text;
        passwordValid_ = valid;
        _refreshButton();
    };
    passwordField_ = new PasswordLumoTextField(std::move(password), std::nullopt, rows);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    layout->addWidget(phone_code_rows::row(passwordField_, rows));

    auto* options = new QWidget(rows);
    options->setFixedHeight(28);
    auto* line = new QHBoxLayout(options);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    autoLoginBox_ =
        new LumoCheckbox(settings::get(settings::autoLogin), QStringLiteral("自动登录"), false, options);
    autoLoginBox_->setObjectName(QStringLiteral("autoLoginBox"));
    // Each checkbox change is written to settings through the notifier; an unset value is stored
    // as false.
    connect(autoLoginBox_, &LumoCheckbox::changed, this, [this](std::optional<bool> value) {
        container_.get<GlobalDataNotifier>().set(settings::autoLogin, value.value_or(false));
    });
    rememberMeBox_ =
        new LumoCheckbox(settings::get(settings::rememberMe), QStringLiteral("记住密码"), false, options);
    rememberMeBox_->setObjectName(QStringLiteral("rememberMeBox"));
    connect(rememberMeBox_, &LumoCheckbox::changed, this, [this](std::optional<bool> value) {
        container_.get<GlobalDataNotifier>().set(settings::rememberMe, value.value_or(false));
    });
    auto* divider = new QWidget(options);
    divider->setFixedSize(1, 12);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, lumo_palette::controlBorder);
    divider->setPalette(dividerPalette);
    forgotLink_ = link(QStringLiteral("忘记密码"), 14, options);
    forgotLink_->setObjectName(QStringLiteral("forgotPasswordLink"));
    connect(forgotLink_, &QLabel::linkActivated, this, [this] {
        // As with the registration link, the login dialog closes only when the password dialog
        // opened.
        if (account_dialogs::open(container_, AccountFunctionType::updatePassword))
            LumoDialog::dismiss(kLoginTag);
    });
    line->addWidget(autoLoginBox_);
    line->addWidget(divider);
    line->addWidget(rememberMeBox_);
    line->addStretch();
    line->addWidget(forgotLink_);
    layout->addWidget(options);
    layout->addSpacing(10);
    return rows;
}

QWidget* AccountLogin::_codeRows() {
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The code field starts empty, and so does the code the page would send.
    code_.clear();
    codeValid_ = false;

    // The shared phone, captcha and code rows are prefilled with account_, so a number typed on
    // either tab carries over.
    const phone_code_rows::Fields fields = phone_code_rows::add(
        layout, rows, *captcha_, account_,
        [this](bool valid, const QString& text) {
            // A different number voids the previous captcha and the "sent to" notice that belonged
            // to the old number.
            if (text != account_) {
                captcha_->clear();
                _setNotice({});
            }
            account_ = text;
            accountValid_ = valid;
            _refreshButton();
        },
        [this](bool valid, const QString& text) {
            code_ = text;
            codeValid_ = valid;
            _refreshButton();
        },
        [this] { return requestCode(); });
    phoneField_ = fields.phone;
    captchaField_ = fields.captcha;
    codeField_ = fields.code;
    // The request button shares codeCountdown_, so a countdown started before leaving the tab
    // continues after the rows are rebuilt.
    codeField_->requestButton()->useCountdown(codeCountdown_);
    layout->addSpacing(28);
    return rows;
}

void AccountLogin::_setNotice(const QString& text) {
    notice_ = text;
    noticeLabel_->setText(notice_);
    // The bubble shows only on the code tab with a non-empty notice; on the password tab notice_
    // is kept but hidden.
    noticeBox_->setVisible(tab_ == codeTab && !notice_.isEmpty());
}

void AccountLogin::_refreshButton() {
    // accountValid_ is shared by both tabs; the second flag is the password's on tab 1 and the
    // code's on tab 2.
    const bool second = tab_ == passwordTab ? passwordValid_ : codeValid_;
    loginButton_->setEnabled(accountValid_ && second);
}

void AccountLogin::_refreshGap() {
    // With a captcha shown on the code tab the gap shrinks from 56 to 40 pixels.
    registerGap_->setFixedHeight(tab_ == codeTab && captcha_->hasCaptcha() ? 40 : 56);
}

void AccountLogin::_onAccountChanged(bool valid, const QString& text) {
    account_ = text;
    accountValid_ = valid;
    // Choosing or typing an account replaces the password with the one remembered for it, or
    // empties it when none is remembered.
    if (passwordField_) passwordField_->setText(rememberedPassword(remembered_, text).value_or(QString()));
    _refreshButton();
}

void AccountLogin::_rememberedAgain() {
    // Reloads the list after a remembered entry was removed from settings.
    remembered_ = settings::get(settings::rememberList);
}

QCoro::Task<> AccountLogin::login() {
    // busy_ blocks reentry while the confirmation or the sign-in is still pending.
    if (busy_) co_return;
    busy_ = true;
    // The page can be destroyed during the awaits; self then becomes null and no member is touched
    // afterwards.
    QPointer<AccountLogin> self(this);
    auto confirming = agreement_->confirm();
    const bool agreed = co_await std::move(confirming);
    if (!self) co_return;
    if (agreed) {
        if (tab_ == passwordTab) {
            co_await _passwordLogin();
        } else {
            co_await _codeLogin();
        }
    }
    // busy_ is reset after a declined agreement too, but only while the page still exists.
    if (self) busy_ = false;
}

QCoro::Task<> AccountLogin::_passwordLogin() {
    // A failed phone check shows a toast and sends no request.
    if (!RegExpUtils::chinaPhoneNumber(account_)) {
        LumoDialog::showToast(QStringLiteral("请输入正确的账号。"), false);
        co_return;
    }
    RequestLogin request;
    request.deviceToken = Global::deviceId;
    request.mobile = account_;
    request.password = password_;

    SignInFlow flow;
    flow.container = &container_;
    flow.page = this;
    flow.account = account_;
    // The request and after-sync lambdas capture values copied now, so later edits on the page do
    // not change this attempt, and afterSync holds the container rather than the page.
    flow.request = [request]() { return user_module::login(request); };
    flow.onRefusal = [this](const BaseResponse& answer) { return _onNewDevice(answer); };
    // The token is stored only with auto-login on and the password only with remember-me on; the
    // password store sits left of || so it always runs, and update gets whether either store
    // reported a change.
    flow.afterSync = [holders = &container_, account = account_, password = password_](const QString& token) {
        holders->get<GlobalDataNotifier>().update([&] {
            bool changed = false;
            if (settings::get(settings::autoLogin)) changed = settings::storeUserToken(account, token);
            if (settings::get(settings::rememberMe))
                changed = settings::storeUserPassword(account, password) || changed;
            return changed;
        });
    };
    co_await sign_in_flow::run(std::move(flow));
}

bool AccountLogin::_onNewDevice(const BaseResponse& answer) {
    // Only answer code 110 is handled here; any other refusal returns false and is left to the
    // flow.
    if (answer.code.value() != 110) return false;
    LumoDialog::closeLoading();
    LumoDialog::showNotify(QStringLiteral("新设备首次登录，请进行安全验证"), NoticeType::warning);
    // Second verification opens only when the data is a JSON object; the login dialog is dismissed
    // and true returned either way.
    if (answer.data && answer.data->is_object()) {
        const Json& data = *answer.data;
        SecondVerifyOrder order;
        order.isCheckEmail = json_kind::integer(data, "isCheckEmail");
        order.mobile = json_kind::text(data, "mobile").value_or(QString());
        order.email = json_kind::text(data, "email");
        order.password = password_;
        account_dialogs::openSecondVerify(container_, std::move(order));
    }
    LumoDialog::dismiss(kLoginTag);
    return true;
}

QCoro::Task<> AccountLogin::_codeLogin() {
    SignInFlow flow;
    flow.container = &container_;
    flow.page = this;
    flow.account = account_;
    // Captures the email route set by the last code request along with the account and the code.
    flow.request = [account = account_, code = code_, route = emailRoute_]() {
        return user_module::smsLogin(account, code, route);
    };
    co_await sign_in_flow::run(std::move(flow));
}

QCoro::Task<std::optional<bool>> AccountLogin::requestCode() {
    // An invalid phone returns false with an error notice; so does a shown captcha that fails
    // validation.
    if (!accountValid_) {
        LumoDialog::showNotify(QStringLiteral("请输入有效的手机号码"), NoticeType::error);
        co_return false;
    }
    if (captcha_->hasCaptcha() && !captcha_->validate()) co_return false;
    // The previous "sent to" notice is cleared before sending.
    _setNotice({});
    QPointer<AccountLogin> self(this);
    const QString account = account_;
    // Named before the wait: temporaries with captures in a co_await expression are not safe here.
    code_request::Send send = [account](QString captchaCode, QString captchaToken) {
        return user_module::smsLoginCode(account, captchaCode, captchaToken);
    };
    // When the answer data has isCheckEmail equal to 1, the route becomes email and the notice
    // names the email; otherwise it names the phone number. emailRoute_ is later passed to
    // smsLogin.
    code_request::OnSent onSent = [self, account](const BaseResponse& answer) {
        if (!self) return;
        const bool byEmail =
            answer.data && answer.data->is_object() && json_kind::integer(*answer.data, "isCheckEmail") == 1;
        self->emailRoute_ = byEmail ? 1 : 0;
        const QString to = byEmail ? json_kind::text(*answer.data, "email").value_or(QString()) : account;
        self->_setNotice(QStringLiteral("验证码已发送至：") + to);
    };
    // The result of code_request::run is passed through unchanged.
    co_return co_await code_request::run(*captcha_, std::move(send), std::move(onSent));
}
