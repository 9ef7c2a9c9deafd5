/*
 * Builds the registration page of the account dialog: a scrollable, centred column with phone,
 * captcha and SMS code rows, a password, an optional fixed-length invitation code, the agreement
 * line, the register button and a link back to login. Field callbacks copy each value and its
 * validity into members, and _refreshButton enables registering only when all four flags hold.
 * Pressing register confirms the agreement, sends the request with values copied at that moment,
 * and on success closes this page and opens the login dialog. The invitation limit counts
 * user-perceived characters through grapheme boundaries, not UTF-16 units.
 */
#include "screen/account/account_register.h"

#include "commons/network/request/utils/user_module.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_field_style.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/user_action.h"
#include "screen/account/account_correlation_dialog.h"
#include "screen/account/account_links.h"
#include "screen/account/agreement_line.h"
#include "screen/account/login_agreement_confirmation_dialog.h"
#include "screen/account/phone_code_rows.h"
#include "screen/account/sms_captcha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 280;

// The ends of the user-perceived characters of the text, in order.
QList<qsizetype> characterEnds(const QString& text) {
    // toNextBoundary returns -1 once no boundary is left, which ends the loop; e.g. "ab" gives [1,
    // 2], and an emoji of two UTF-16 units followed by "a" gives [2, 3].
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0) ends << finder.position();
    return ends;
}

// At most that many user-perceived characters, so a pasted emoji or a Chinese character counts once.
InputFilter characterLimit(int limit) {
    // Text within the limit passes. If the old text was already at the limit with no selection,
    // the edit is refused and the old value kept. Otherwise the text is cut after the limit-th
    // character and the cursor clamped, e.g. limit 5 and "abcdefg" pasted into an empty field give
    // ends [1..7], cut 5, text "abcde", cursor 5.
    return [limit](const TextEditValue& oldValue, const TextEditValue& value) {
        const QList<qsizetype> ends = characterEnds(value.text);
        if (ends.size() <= limit) return value;
        if (characterEnds(oldValue.text).size() == limit && oldValue.selectionCollapsed) return oldValue;
        const qsizetype cut = ends.at(limit - 1);
        return TextEditValue{value.text.left(cut), int(std::min<qsizetype>(value.cursor, cut))};
    };
}

}  // namespace

// The captcha controller is created in the initialiser because phone_code_rows::add below needs
// it.
AccountRegister::AccountRegister(StateContainer& container, QWidget* parent)
    : LumoDialogBox(accountPageFrame([] { LumoDialog::dismiss(AccountRegister::tag); }), new QWidget, parent),
      container_(container),
      captcha_(new SmsCaptchaController(this)) {
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(body());
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroller);
    auto* sheet = new QWidget;
    auto* centring = new QHBoxLayout(sheet);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(sheet);
    column->setFixedWidth(kColumnWidth);
    centring->addStretch();
    centring->addWidget(column);
    centring->addStretch();
    scroller->setWidget(sheet);
    // The scroll area paints its page by default; the dialog's white shows through instead.
    sheet->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("请使用手机号注册"), column);
    title->setFont(lumo_theme::font(22, true));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    auto* warning = new QLabel(QStringLiteral("请勿使用接码平台注册"), column);
    warning->setObjectName(QStringLiteral("registerWarning"));
    warning->setAlignment(Qt::AlignCenter);
    warning->setFixedHeight(26);
    warning->setFont(lumo_theme::font(12));
    warning->setStyleSheet(
        QStringLiteral(
            "#registerWarning { color: %1; background: %2; border: 1px solid %3; border-radius: 4px; }")
            .arg(lumo_palette::bubbleText.name(), lumo_palette::noticeBubbleFill.name(),
                 lumo_palette::noticeBubbleOutline.name()));
    layout->addWidget(warning);
    layout->addSpacing(12);

    // No prefilled number, unlike the login page's code tab.
    const phone_code_rows::Fields fields = phone_code_rows::add(
        layout, column, *captcha_, std::nullopt,
        [this](bool valid, const QString& text) {
            // A different number voids the captcha answered for the old one.
            if (text != mobile_) captcha_->clear();
            mobile_ = text;
            mobileValid_ = valid;
            _refreshButton();
        },
        [this](bool valid, const QString& text) {
            code_ = text;
            codeValid_ = valid;
            _refreshButton();
        },
        [this] { return _getRegisterCode(); });
    mobileField_ = fields.phone;
    captchaField_ = fields.captcha;
    codeField_ = fields.code;

    LumoTextFieldParams password;
    password.hint = QStringLiteral("请输入密码");
    password.maxLength = 20;
    password.onChanged = [this](bool valid, const QString& text) {
        password_ = text;
        passwordValid_ = valid;
        _refreshButton();
    };
    passwordField_ = new PasswordLumoTextField(std::move(password), true, column);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    layout->addWidget(phone_code_rows::row(passwordField_, column));

    LumoTextFieldParams invitation;
    invitation.hint = QStringLiteral("请输入5位邀请码");
    // The formatter trims input to invitationLength characters; the rule accepts empty or exactly
    // that many, so the field is optional.
    invitation.inputFormatters = {characterLimit(invitationLength)};
    invitation.validationRules = {
        ValidationRule{[](const QString& text) { return isInvitationCode(text); }, {}, invitationMessage}};
    invitation.suffix = _invitationSuffix();
    invitation.onChanged = [this](bool valid, const QString& text) {
        invitation_ = text;
        invitationValid_ = valid;
        // invitationClear_ already exists here, because _invitationSuffix is called before the
        // field is made.
        invitationClear_->setVisible(!text.isEmpty());
        _refreshButton();
    };
    invitationField_ = new NormalLumoTextField(std::move(invitation), column);
    invitationField_->setObjectName(QStringLiteral("invitationField"));
    layout->addWidget(phone_code_rows::row(invitationField_, column));

    using account_links::Piece;
    agreement_ = new AgreementLine(
        {Piece{QStringLiteral("阅读并同意"), {}},
         Piece{QStringLiteral("《隐私政策》"), account_links::privacyPage}, Piece{QStringLiteral("和"), {}},
         Piece{QStringLiteral("《服务条款》"), account_links::userAgreementPage}},
        AgreementLine::Placement::leading);
    layout->addWidget(agreement_);
    layout->addSpacing(12);

    registerButton_ = new LumoTextButton(QStringLiteral("注册"), ButtonType::primary, column);
    registerButton_->setObjectName(QStringLiteral("registerButton"));
    registerButton_->setFixedHeight(40);
    registerButton_->setOnTapAsync([this] { return pressRegister(); });
    layout->addWidget(registerButton_);
    layout->addSpacing(16);

    backLink_ = new QLabel(column);
    backLink_->setObjectName(QStringLiteral("backToLoginLink"));
    backLink_->setTextFormat(Qt::RichText);
    backLink_->setText(QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration:none;\">%2</a>")
                           .arg(lumo_palette::accent.name(), QStringLiteral("&lt;返回登录")));
    backLink_->setFont(lumo_theme::font(14));
    backLink_->setCursor(Qt::PointingHandCursor);
    // Closes the registration page first, then opens the login dialog.
    connect(backLink_, &QLabel::linkActivated, this, [this] {
        LumoDialog::dismiss(tag);
        account_dialogs::openLogin(container_);
    });
    layout->addWidget(backLink_, 0, Qt::AlignHCenter);
    layout->addStretch();

    // _refreshButton returns early while registerButton_ is null, so field callbacks that run
    // before the button exists do nothing; this call sets the initial state.
    _refreshButton();
}

AccountRegister::~AccountRegister() {
    captcha_->dispose();
}

bool AccountRegister::isInvitationCode(const QString& text) {
    // Empty is valid; otherwise exactly invitationLength graphemes are required, e.g. a
    // three-letter code fails when the length is 5.
    return text.isEmpty() || characterEnds(text).size() == invitationLength;
}

QWidget* AccountRegister::_invitationSuffix() {
    auto* suffix = new QWidget;
    auto* line = new QHBoxLayout(suffix);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    invitationClear_ = new LumoFieldIconButton(
        LumoTextField::clearCross, QSize(lumo_field_style::clearIconSize, lumo_field_style::clearIconSize),
        lumo_palette::white, suffix);
    invitationClear_->setObjectName(QStringLiteral("invitationClearButton"));
    invitationClear_->setCircle(lumo_field_style::clearCircle, lumo_field_style::clearCircleSize);
    invitationClear_->setAccessibleName(QStringLiteral("清除邀请码"));
    invitationClear_->hide();
    // The cross empties the field; its own visibility follows the field's onChanged.
    connect(invitationClear_, &QAbstractButton::clicked, this, [this] { invitationField_->clear(); });
    auto* optional = new QLabel(QStringLiteral("选填"), suffix);
    optional->setFont(lumo_theme::font(12));
    QPalette palette = optional->palette();
    palette.setColor(QPalette::WindowText, lumo_palette::secondaryText);
    optional->setPalette(palette);
    line->addWidget(invitationClear_, 0, Qt::AlignVCenter);
    line->addWidget(optional, 0, Qt::AlignVCenter);
    return suffix;
}

void AccountRegister::_refreshButton() {
    if (!registerButton_) return;
    // All four flags must hold, including the optional invitation.
    registerButton_->setEnabled(mobileValid_ && codeValid_ && passwordValid_ && invitationValid_);
}

QCoro::Task<> AccountRegister::pressRegister() {
    // Same guard as login: busy_ blocks reentry, and self guards against the page being destroyed
    // during the wait.
    if (busy_) co_return;
    busy_ = true;
    QPointer<AccountRegister> self(this);
    auto confirming = agreement_->confirm();
    const bool agreed = co_await std::move(confirming);
    if (!self) co_return;
    if (agreed) co_await _register();
    if (self) busy_ = false;
}

QCoro::Task<> AccountRegister::_register() {
    // An empty invitation is valid and is sent without an invitation code.
    if (!invitationValid_) co_return;
    RequestRegister request;
    request.code = code_;
    if (!invitation_.isEmpty()) request.invitationCode = invitation_;
    request.mobile = mobile_;
    request.password = password_;
    request.inviterType = 2;
    // The container is read from a local after the await, so the steps after dismiss read no
    // member of the page.
    StateContainer* container = &container_;
    std::function<QCoro::Task<ApiResponse<BaseResponse>>()> call = [request] {
        return user_module::register_(request);
    };
    auto task = user_action::run<BaseResponse>(QStringLiteral("注册中..."), std::move(call));
    const std::optional<BaseResponse> answer = co_await std::move(task);
    // An empty answer ends here and leaves the page open.
    if (!answer) co_return;
    LumoDialog::showToast(QStringLiteral("注册成功。"), true);
    LumoDialog::dismiss(tag);
    account_dialogs::openLogin(*container);
}

QCoro::Task<std::optional<bool>> AccountRegister::_getRegisterCode() {
    // An invalid number returns false with an error notice and sends nothing.
    if (!mobileValid_) {
        LumoDialog::showNotify(QStringLiteral("请输入有效的电话号码"), NoticeType::error);
        co_return false;
    }
    const QString mobile = mobile_;
    code_request::Send send = [mobile](QString captchaCode, QString captchaToken) {
        return user_module::getRegisterCode(mobile, captchaCode, captchaToken);
    };
    // Registration has no email route; a sent code only shows a toast.
    code_request::OnSent onSent = [](const BaseResponse&) {
        LumoDialog::showToast(QStringLiteral("验证码已发送至您的手机，请注意查收"), true);
    };
    auto task = code_request::run(*captcha_, std::move(send), std::move(onSent));
    // The result of code_request::run is passed through unchanged.
    co_return co_await std::move(task);
}
