/*
 * Lays out the user settings page as seven titled sections stacked in one column. Each section
 * holds a slot widget that a build function empties and refills from current state: the user
 * record, stored settings, the shared window-size choice and the upgrade notifier. Change signals
 * from the three notifiers rerun the matching build functions. Most controls write their value
 * back and then rebuild their own section, so what is shown is re-read rather than kept in the
 * widgets. Hovering over the two info icons shows or hides a tip bubble after a debounced delay.
 */
#include "screen/user_center/user_settings_page.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/settings.h"
#include "commons/state/debouncer.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_bubble_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_switch.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/device_exchange_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/global_data_notifier.h"
#include "provider/pc_upgrade_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/account/check_email_dialog.h"
#include "screen/account/forget_pw_screen.h"
#include "screen/account/security_code_dialog.h"
#include "screen/account/switch_user_dialog.h"
#include "screen/account/verification_config_dialog.h"
#include "screen/user_center/window_size_choice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What the page reads from the user record, recomputed at every build.
struct Account {
    QString nick;
    QString userNo;
    QString mobile;
    QString email;
    bool emailVerified = false;
    bool verificationOn = false;
};

// Only isCheckEmail == 1 counts as a verified email, and only secondVerifyStatus == 0 counts as
// verification on, the same rule the user centre uses for its tabs.
Account accountOf(StateContainer& container) {
    Account a;
    const auto& data = container.get<UserDataNotifier>().state().data;
    // Without a record, every field stays empty or false, so the account section shows its
    // fallback nickname and number and no password or email links.
    if (!data) return a;
    a.nick = data->userNick.value_or(QString());
    a.userNo = data->userNo.value_or(QString());
    // Trimmed so that a whitespace-only number or address counts as missing, which hides the links
    // that need it.
    a.mobile = data->mobile.value_or(QString()).trimmed();
    a.email = data->email.value_or(QString()).trimmed();
    a.emailVerified = data->isCheckEmail == 1;
    a.verificationOn = data->secondVerifyStatus == 0;
    return a;
}

// Hides and drops what a section showed; deleted later, since the press that asked for the rebuild may
// still be running in one of its controls.
void clearSlot(QWidget* slot) {
    // takeAt(0) drains stretches and spacers as well as widgets. Hiding first makes a widget
    // vanish at once, although its deletion waits for the event loop.
    QLayout* layout = slot->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QWidget* newSlot(QWidget* parent, bool horizontal, const QString& name) {
    auto* slot = new QWidget(parent);
    slot->setObjectName(name);
    // The box type also picks the spacing below: 16 between items in a row, 8 in a column.
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(slot))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(slot));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(horizontal ? 16 : 8);
    return slot;
}

QBoxLayout* boxOf(QWidget* slot) {
    // Valid only for slots built by newSlot, whose layout is a QHBoxLayout or a QVBoxLayout.
    return static_cast<QBoxLayout*>(slot->layout());
}

QPushButton* link(const QString& content, const QString& name, QWidget* parent) {
    // A flat button styled as bare accent-coloured text, used for the inline actions in the
    // account and version sections.
    auto* button = new QPushButton(content, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(lumo_theme::font(14));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; "
                                         "padding: 0; }")
                              .arg(lumo_palette::accent.name()));
    return button;
}

QLabel* infoIcon(QWidget* parent, const QString& name) {
    // The icon reacts to nothing by itself; the page installs itself as its event filter, so
    // hovering over it drives the tip.
    auto* icon = lumo_theme::plainLabel(QStringLiteral("ⓘ"), parent, 14, false, lumo_palette::secondaryText);
    icon->setObjectName(name);
    icon->setAttribute(Qt::WA_Hover);
    return icon;
}

QWidget* tipBubble(const QString& content, QWidget* parent, const QString& name) {
    LumoBubbleOptions options;
    options.width = 360;
    options.height = 48;
    options.arrowPosition = BubbleArrowPosition::leftCenter;
    auto* bubble = new LumoBubbleContainer(content, options, parent);
    bubble->setObjectName(name);
    bubble->label()->setWordWrap(true);
    // Starts hidden; setTip shows it once the hover delay has passed.
    bubble->hide();
    return bubble;
}

// The same two labels serve both switches.
QString onOff(bool on) {
    return on ? QStringLiteral("已开启") : QStringLiteral("已关闭");
}

}  // namespace

UserSettingsPage::UserSettingsPage(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), choice_(container.get<WindowSizeChoice>()) {
    setObjectName(QStringLiteral("userSettingsPage"));
    // The whole page is built once before any notifier is connected; later changes rebuild only
    // the affected slots.
    _settingWidget();

    // buildSwitches owns both the verification and expiry slots, so a record change rebuilds the
    // expiry switch too.
    connect(&container_.get<UserDataNotifier>(), &NotifierBase::changed, this, [this] {
        buildAccount();
        buildSwitches();
    });
    // Global data carries the preview quality, the expiry switch and the close behaviour. Each
    // change reruns all three builders, including after this page's own writes.
    connect(&container_.get<GlobalDataNotifier>(), &NotifierBase::changed, this, [this] {
        buildQuality();
        buildSwitches();
        buildCloseBehaviour();
    });
    connect(&container_.get<PcUpgradeNotifier>(), &NotifierBase::changed, this, [this] { buildVersion(); });
}

// The optional icon and tip are reparented into the box and sit in the head row after the title.
// Each box is appended to sections_, so sections appear in call order. Callers add their content
// to the returned box's column, below the head.
QWidget* UserSettingsPage::section(const QString& title, QWidget* tipIcon, QWidget* tip) {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(lumo_theme::plainLabel(title, box, 16, true, lumo_palette::black));
    if (tipIcon) {
        tipIcon->setParent(box);
        head->addWidget(tipIcon);
    }
    if (tip) {
        tip->setParent(box);
        head->addWidget(tip);
    }
    head->addStretch(1);
    column->addLayout(head);
    sections_->addWidget(box);
    return box;
}

void UserSettingsPage::_settingWidget() {
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, lumo_palette::white);
    setPalette(white);
    sections_ = new QVBoxLayout(this);
    sections_->setContentsMargins(32, 24, 32, 32);
    sections_->setSpacing(28);

    // 1. The account.
    QWidget* account = section(QStringLiteral("账号信息"));
    accountSlot_ = newSlot(account, false, QStringLiteral("accountSection"));
    account->layout()->addWidget(accountSlot_);
    buildAccount();

    // 2. The control-window size.
    QWidget* size = section(QStringLiteral("设置云机窗口尺寸"));
    presetRow_ = newSlot(size, true, QStringLiteral("sizePresets"));
    size->layout()->addWidget(presetRow_);
    auto* customRow = new QHBoxLayout;
    customRow->setSpacing(8);
    customBoxSlot_ = newSlot(size, true, QStringLiteral("sizeCustomBox"));
    customRow->addWidget(customBoxSlot_);
    // Each field starts from the stored custom size. buildSizeBoxes never touches the fields, so
    // they keep what the user typed.
    auto field = [this, size](const QString& hint, int value, bool width) {
        LumoTextFieldParams params;
        params.width = 120;
        params.hint = hint;
        params.suffix =
            lumo_theme::plainLabel(QStringLiteral("px"), nullptr, 14, false, lumo_palette::secondaryText);
        params.initialText = QString::number(value);
        auto* f = new LumoTextField(params, size);
        f->setObjectName(width ? QStringLiteral("customWidth") : QStringLiteral("customHeight"));
        // textEdited fires only for user edits, so each keystroke that parses applies the size at
        // once through onCustomText.
        connect(f->editor(), &QLineEdit::textEdited, this,
                [this, width](const QString& typed) { onCustomText(width, typed); });
        // Enter only stores the number in the choice, without sending or persisting it; text that
        // does not parse is ignored.
        connect(f->editor(), &QLineEdit::returnPressed, this, [this, f, width] {
            const QString typed = f->text();
            bool ok = false;
            const int n = typed.toInt(&ok);
            if (typed.isEmpty() || !ok) return;
            (width ? choice_.customWidth : choice_.customHeight) = n;
        });
        return f;
    };
    widthField_ = field(QStringLiteral("宽度"), choice_.customWidth, true);
    heightField_ = field(QStringLiteral("高度"), choice_.customHeight, false);
    customRow->addWidget(widthField_);
    customRow->addWidget(lumo_theme::plainLabel(QStringLiteral("-"), size));
    customRow->addWidget(heightField_);
    customRow->addStretch(1);
    // The section's layout is a QVBoxLayout; the cast reaches addLayout, which QLayout lacks.
    static_cast<QBoxLayout*>(size->layout())->addLayout(customRow);
    // The custom box lands in customBoxSlot_, at the head of customRow and ahead of the two
    // fields.
    buildSizeBoxes();

    // 3. The preview quality.
    qualityTipIcon_ = infoIcon(this, QStringLiteral("previewQualityTipIcon"));
    qualityTip_ = tipBubble(previewQualityTip, this, QStringLiteral("previewQualityTip"));
    // Filtering the icon's events lets hovering over it show and hide qualityTip_.
    qualityTipIcon_->installEventFilter(this);
    QWidget* quality = section(QStringLiteral("预览图画质设置"), qualityTipIcon_, qualityTip_);
    qualitySlot_ = newSlot(quality, true, QStringLiteral("qualityOptions"));
    quality->layout()->addWidget(qualitySlot_);
    buildQuality();

    // 4. The client's version.
    QWidget* version = section(QStringLiteral("版本更新"));
    versionSlot_ = newSlot(version, false, QStringLiteral("versionSection"));
    version->layout()->addWidget(versionSlot_);
    buildVersion();

    // 5. New-device login verification.
    QWidget* verification = section(QStringLiteral("新设备登录验证开关"));
    // Left empty here: buildSwitches fills this slot and the expiry slot together, so it may run
    // only once both exist, in section 6.
    verificationSlot_ = newSlot(verification, true, QStringLiteral("verificationSlot"));
    verification->layout()->addWidget(verificationSlot_);

    // 6. Remaining time on the tiles of phones that expire soon.
    expiryTipIcon_ = infoIcon(this, QStringLiteral("expiryTipIcon"));
    expiryTip_ = tipBubble(expiryTip, this, QStringLiteral("expiryTip"));
    expiryTipIcon_->installEventFilter(this);
    QWidget* expiry = section(QStringLiteral("预览展示临近到期时间开关"), expiryTipIcon_, expiryTip_);
    expirySlot_ = newSlot(expiry, true, QStringLiteral("expirySlot"));
    expiry->layout()->addWidget(expirySlot_);
    buildSwitches();

    // 7. What closing the main window does.
    QWidget* close = section(QStringLiteral("关闭主面板时"));
    closeSlot_ = newSlot(close, true, QStringLiteral("closeBehaviour"));
    close->layout()->addWidget(closeSlot_);
    buildCloseBehaviour();

    // Keeps the sections packed at the top when the page is taller than its content.
    sections_->addStretch(1);
}

void UserSettingsPage::buildAccount() {
    clearSlot(accountSlot_);
    const Account a = accountOf(container_);
    // The email shows only when it is both verified and non-empty; an unverified address hides
    // both the email link and the address line.
    const bool showEmail = a.emailVerified && !a.email.isEmpty();

    auto* head = new QWidget(accountSlot_);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* avatar = new QLabel(head);
    avatar->setPixmap(
        lumo_svg::render(QStringLiteral(":/images/ic_appicon.svg"), QSize(48, 48), devicePixelRatioF()));
    row->addWidget(avatar);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    auto* first = new QHBoxLayout;
    first->setSpacing(16);
    // An empty nickname shows the fallback text instead.
    QLabel* nick =
        lumo_theme::plainLabel(a.nick.isEmpty() ? QStringLiteral("请设置") : a.nick, head, 16, true);
    nick->setObjectName(QStringLiteral("nickname"));
    first->addWidget(nick);
    if (!a.mobile.isEmpty()) {
        QPushButton* password = link(QStringLiteral("修改密码"), QStringLiteral("changePassword"), head);
        // The lambda keeps a copy of the Account read at this build; a record change rebuilds the
        // section and its lambdas. The mode argument is 1 for a verified email, otherwise 0.
        connect(password, &QPushButton::clicked, this,
                [this, a] { ForgetPWScreen::open(container_, a.emailVerified ? 1 : 0, a.mobile, a.email); });
        first->addWidget(password);
    }
    if (showEmail) {
        QPushButton* email = link(QStringLiteral("邮箱设置"), QStringLiteral("emailSettings"), head);
        connect(email, &QPushButton::clicked, this,
                [this, a] { CheckEmailDialog::open(container_, a.email); });
        first->addWidget(email);
    }
    // Unlike the other links, the security-code link is shown for every account.
    QPushButton* code = link(QStringLiteral("安全码设置"), QStringLiteral("securityCode"), head);
    connect(code, &QPushButton::clicked, this, [this] { SecurityCodeDialog::open(container_); });
    first->addWidget(code);
    first->addStretch(1);
    lines->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(10);
    // An empty user number shows the fallback text after the prefix.
    QLabel* number = lumo_theme::plainLabel(
        QStringLiteral("No. ") + (a.userNo.isEmpty() ? QStringLiteral("未知") : a.userNo), head, 14, false,
        lumo_palette::secondaryText);
    number->setObjectName(QStringLiteral("userNumber"));
    second->addWidget(number);
    if (showEmail) {
        auto* divider = new QWidget(head);
        divider->setFixedSize(1, 12);
        divider->setAutoFillBackground(true);
        QPalette line = divider->palette();
        line.setColor(QPalette::Window, lumo_palette::controlBorder);
        divider->setPalette(line);
        second->addWidget(divider);
        QLabel* email = lumo_theme::plainLabel(QStringLiteral("邮箱: ") + a.email, head, 14, false,
                                               lumo_palette::secondaryText);
        email->setObjectName(QStringLiteral("userEmail"));
        second->addWidget(email);
    }
    second->addStretch(1);
    lines->addLayout(second);
    row->addLayout(lines, 1);
    boxOf(accountSlot_)->addWidget(head);

    auto* buttons = new QWidget(accountSlot_);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 4, 0, 0);
    buttonRow->setSpacing(16);
    auto* switchUser = new LumoTextButton(QStringLiteral("切换账号"), ButtonType::normal, buttons);
    switchUser->setObjectName(QStringLiteral("switchUser"));
    switchUser->setFixedSize(112, 36);
    // The switch dialog is opened first; only then is the device exchange notifier told to switch
    // its active page.
    switchUser->setOnTap([this] {
        SwitchUserDialog::open(container_);
        container_.get<DeviceExchangeNotifier>().switchActivePage();
    });
    auto* logout = new LumoTextButton(QStringLiteral("退出登录"), ButtonType::danger, buttons);
    logout->setObjectName(QStringLiteral("logout"));
    logout->setFixedSize(112, 36);
    // Logout runs as a spawned coroutine; the tap handler returns at once.
    logout->setOnTap([this] { HiDefend::spawn(container_.get<UserDataNotifier>().logoutAndClean()); });
    buttonRow->addWidget(switchUser);
    buttonRow->addWidget(logout);
    buttonRow->addStretch(1);
    boxOf(accountSlot_)->addWidget(buttons);
}

void UserSettingsPage::buildSizeBoxes() {
    clearSlot(presetRow_);
    clearSlot(customBoxSlot_);
    // Every box is rebuilt from choice_.flag on each build, so the row shows whatever flags
    // choice_ holds after the last setFlag.
    for (int i = 0; i < WindowSizeChoice::choiceCount; ++i) {
        const bool custom = i == WindowSizeChoice::customIndex;
        auto* box = new LumoCheckbox(choice_.flag(i),
                                     custom ? QStringLiteral("自定义") : WindowSizeChoice::presetLabel(i),
                                     false, custom ? customBoxSlot_ : presetRow_);
        box->setObjectName(QStringLiteral("sizeBox%1").arg(i));
        // This handler deletes and rebuilds the very box that emitted; clearSlot's deleteLater
        // keeps that box alive until the handler returns.
        connect(box, &LumoCheckbox::changed, this, [this, i, custom](std::optional<bool> value) {
            const bool ticked = value.value_or(false);
            setCurrentSelectStatus(i, ticked);
            // The size is read after setFlag: custom uses the current customWidth and
            // customHeight, while presets come from the fixed table by index.
            const QSize size = custom ? QSize(choice_.customWidth, choice_.customHeight)
                                      : WindowSizeChoice::presets.at(std::size_t(i));
            // Ticking sends and stores the size with flag 1, and unticking sends 0 by 0. For
            // example, unticking preset 1 stores (1, 0, 0, 0), while unticking custom at 800 by
            // 600 stores (customIndex, 800, 600, 0).
            if (ticked) {
                sendSize(size.width(), size.height());
                Global::writeResolutionRadio(i, size.width(), size.height(), 1);
            } else {
                sendSize(0, 0);
                // The custom size stays in the record when its box is unticked.
                Global::writeResolutionRadio(i, custom ? size.width() : 0, custom ? size.height() : 0, 0);
            }
        });
        sizeBoxes_[std::size_t(i)] = box;
        boxOf(custom ? customBoxSlot_ : presetRow_)->addWidget(box);
    }
    // Added once per build after the loop; clearSlot drops it along with the boxes on the next
    // build.
    boxOf(presetRow_)->addStretch(1);
}

void UserSettingsPage::setCurrentSelectStatus(int index, bool value) {
    // choice_ is the container's WindowSizeChoice, the same object the user centre screen restores
    // into when it is constructed.
    choice_.setFlag(index, value);
    buildSizeBoxes();
}

// Every keystroke that parses sends and persists the whole custom size and keeps the custom box's
// ticked state. Typing 1080 into an emptied width field sends widths 1, 10, 108 and 1080 in turn;
// text such as 12a, or an emptied field, fails to parse and changes nothing.
void UserSettingsPage::onCustomText(bool width, const QString& typed) {
    bool ok = false;
    const int n = typed.toInt(&ok);
    if (!ok) return;
    (width ? choice_.customWidth : choice_.customHeight) = n;
    sendSize(choice_.customWidth, choice_.customHeight);
    Global::writeResolutionRadio(WindowSizeChoice::customIndex, choice_.customWidth, choice_.customHeight,
                                 choice_.flag(WindowSizeChoice::customIndex) ? 1 : 0);
}

void UserSettingsPage::sendSize(int width, int height) {
    // The SDK manager's call runs as a spawned coroutine; the caller does not wait for it.
    HiDefend::spawn(BaiduSdkManager::initialize().setFormResolutionRatio(width, height));
}

QWidget* UserSettingsPage::previewQualityOption(int value, const QString& label) {
    // Any stored value other than 1 counts as option 0.
    const int current = settings::get(settings::previewVideoQuality) == 1 ? 1 : 0;
    auto* option = new LumoCheckbox(value == current, label, false, qualitySlot_);
    option->setObjectName(QStringLiteral("quality%1").arg(value));
    connect(option, &LumoCheckbox::changed, this, [this, value, current](std::optional<bool> ticked) {
        // Only ticking the option that is not currently stored writes anything: the setting
        // through GlobalDataNotifier, and the same value to the SDK manager. Re-ticking or
        // unticking only rebuilds.
        if (ticked.value_or(false) && value != current) {
            container_.get<GlobalDataNotifier>().set(settings::previewVideoQuality, qint64(value));
            HiDefend::spawn(BaiduSdkManager::initialize().setPreviewVideoQuality(value));
        }
        // One choice always stays ticked, whatever the press did to this box.
        buildQuality();
    });
    // Indexed by value; buildQuality passes only 0 and 1.
    qualityOptions_[std::size_t(value)] = option;
    return option;
}

void UserSettingsPage::buildQuality() {
    clearSlot(qualitySlot_);
    boxOf(qualitySlot_)->addWidget(previewQualityOption(0, QStringLiteral("极速")));
    boxOf(qualitySlot_)->addWidget(previewQualityOption(1, QStringLiteral("普通")));
    boxOf(qualitySlot_)->addStretch(1);
}

void UserSettingsPage::buildVersion() {
    clearSlot(versionSlot_);
    // With no known release, the version code counts as 0, so the new-version line needs a release
    // code above the running one.
    const PcUpgradeInfo& release = container_.get<PcUpgradeNotifier>().state().release;
    auto* line = new QWidget(versionSlot_);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QLabel* current =
        lumo_theme::plainLabel(QStringLiteral("当前版本 V") + Global::version.value_or(QString()), line);
    current->setObjectName(QStringLiteral("currentVersion"));
    row->addWidget(current);
    if (Global::getVersionCode() < release.versionCode.value_or(0)) {
        QLabel* found =
            lumo_theme::plainLabel(QStringLiteral("检测到新版本"), line, 14, false, lumo_palette::danger);
        found->setObjectName(QStringLiteral("newVersion"));
        row->addWidget(found);
        QPushButton* update = link(QStringLiteral("点击更新"), QStringLiteral("openUpgrade"), line);
        // The release is copied into the lambda, so a press offers the release this build saw;
        // FramePlugs decides which dialog opens.
        connect(update, &QPushButton::clicked, this, [this, release] {
            HiDefend::spawn(container_.get<FramePlugs>().openUpgradeDialog(upgradeOfferOf(release)));
        });
        row->addWidget(update);
    }
    row->addStretch(1);
    boxOf(versionSlot_)->addWidget(line);

    auto* check = new LumoTextButton(QStringLiteral("检查更新"), ButtonType::primary, versionSlot_);
    check->setObjectName(QStringLiteral("checkUpdate"));
    check->setFixedSize(112, 36);
    // The check only requests the latest release; the answer reaches this section through the
    // notifier's change signal, connected in the constructor.
    check->setOnTap([this] { container_.get<PcUpgradeNotifier>().getPcUpgradingInformation(); });
    boxOf(versionSlot_)->addWidget(check);
}

void UserSettingsPage::buildSwitches() {
    clearSlot(verificationSlot_);
    const Account a = accountOf(container_);
    verificationSwitch_ = new LumoSwitch(a.verificationOn, onOff(a.verificationOn), verificationSlot_);
    verificationSwitch_->setObjectName(QStringLiteral("verificationSwitch"));
    // The switch follows the user record; the dialog changes the record once the code is confirmed.
    connect(verificationSwitch_, &LumoSwitch::changed, this, [this] {
        // The record is read again at press time rather than taken from the build's copy, and its
        // current on or off state goes to the dialog.
        const Account now = accountOf(container_);
        VerificationConfigDialog::open(container_, now.emailVerified ? 1 : 0, now.mobile, now.email,
                                       now.verificationOn);
    });
    boxOf(verificationSlot_)->addWidget(verificationSwitch_);
    boxOf(verificationSlot_)->addStretch(1);

    clearSlot(expirySlot_);
    const bool showExpiry = settings::get(settings::showPreviewExpirationTime);
    expirySwitch_ = new LumoSwitch(showExpiry, onOff(showExpiry), expirySlot_);
    expirySwitch_->setObjectName(QStringLiteral("expirySwitch"));
    // The setting is written directly; the resulting global change rebuilds both switches.
    connect(expirySwitch_, &LumoSwitch::changed, this, [this](bool value) {
        container_.get<GlobalDataNotifier>().set(settings::showPreviewExpirationTime, value);
    });
    boxOf(expirySlot_)->addWidget(expirySwitch_);
    boxOf(expirySlot_)->addStretch(1);
}

void UserSettingsPage::buildCloseBehaviour() {
    clearSlot(closeSlot_);
    // Both boxes come from the one quitOnClose setting, so exactly one is ticked after each build.
    const bool quitOnClose = settings::get(settings::quitOnClose);
    quitBox_ = new LumoCheckbox(quitOnClose, QStringLiteral("退出程序"), false, closeSlot_);
    quitBox_->setObjectName(QStringLiteral("quitOnClose"));
    trayBox_ = new LumoCheckbox(!quitOnClose, QStringLiteral("最小化到系统托盘"), false, closeSlot_);
    trayBox_->setObjectName(QStringLiteral("minimizeToTray"));
    connect(quitBox_, &LumoCheckbox::changed, this, [this](std::optional<bool> ticked) {
        // Each box writes the setting from its own new state and then rebuilds: unticking quitBox_
        // stores false, so trayBox_ comes back ticked; unticking trayBox_ stores true.
        container_.get<GlobalDataNotifier>().set(settings::quitOnClose, ticked.value_or(false));
        buildCloseBehaviour();
    });
    connect(trayBox_, &LumoCheckbox::changed, this, [this](std::optional<bool> ticked) {
        container_.get<GlobalDataNotifier>().set(settings::quitOnClose, !ticked.value_or(false));
        buildCloseBehaviour();
    });
    boxOf(closeSlot_)->addWidget(quitBox_);
    boxOf(closeSlot_)->addWidget(trayBox_);
    boxOf(closeSlot_)->addStretch(1);
}

// The flag keeps the wanted state of each tip next to the bubble's actual visibility.
void UserSettingsPage::setTip(bool quality, bool shown) {
    (quality ? qualityTipShown_ : expiryTipShown_) = shown;
    (quality ? qualityTip_ : expiryTip_)->setVisible(shown);
}

bool UserSettingsPage::eventFilter(QObject* watched, QEvent* event) {
    // Only Enter and Leave on the two icons are handled; every event still goes on to
    // QWidget::eventFilter, so none is consumed here.
    const bool quality = watched == qualityTipIcon_;
    if ((quality || watched == expiryTipIcon_) &&
        (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        const bool entering = event->type() == QEvent::Enter;
        const QString tag =
            quality ? (entering ? QStringLiteral("preview-quality-tip-show")
                                : QStringLiteral("preview-quality-tip-hide"))
                    : (entering ? QStringLiteral("popup-menu-show") : QStringLiteral("popup-menu-hide"));
        const UserCenterTimings& t = timings<UserCenterTimings>();
        // The tip changes only when the debounced callback fires, after tipShowMs on entering or
        // tipHideMs on leaving, and not on the event itself.
        Debouncer::instance().debounce(tag, entering ? t.tipShowMs : t.tipHideMs, this,
                                       [this, quality, entering] { setTip(quality, entering); });
    }
    return QWidget::eventFilter(watched, event);
}
