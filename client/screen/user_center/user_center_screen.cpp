/*
 * Builds the user centre: a fixed-width white column of tab buttons beside a slot that holds one
 * page, plus a host that plugs the screen into the home shell. The tab list is derived from the
 * user record and rebuilt only when the derived labels change. Every tab press destroys the
 * current page and builds the selected one afresh. Construction restores the stored window-size
 * choice, then defers a refresh of the user record to the event loop.
 */
#include "screen/user_center/user_center_screen.h"

#include "commons/async/hi_defend.h"
#include "commons/network/model/app_exception.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "provider/user_action.h"
#include "provider/user_center_plugs.h"
#include "provider/user_data_notifier.h"
#include "screen/commons/tab_buttons.h"
#include "screen/user_center/user_settings_page.h"
#include "screen/user_center/window_size_choice.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Indices follow the label order in tabLabels; hostsTab exists only while the fifth label is
// added.
enum Tab { settingsTab = 0, ordersTab, couponsTab, logEventsTab, hostsTab };

// No user record counts as off; a secondVerifyStatus of 0 counts as on.
bool verificationOn(StateContainer& container) {
    const auto& data = container.get<UserDataNotifier>().state().data;
    return data && data->secondVerifyStatus == 0;
}

}  // namespace

UserCenterScreen::UserCenterScreen(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("userCenterScreen"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("userCenterTabs"));
    column->setFixedWidth(tabColumnWidth);
    column->setAutoFillBackground(true);
    QPalette white = column->palette();
    white.setColor(QPalette::Window, lumo_palette::white);
    column->setPalette(white);
    tabColumn_ = new QVBoxLayout(column);
    tabColumn_->setContentsMargins(16, 16, 16, 16);
    tabColumn_->setSpacing(16);
    row->addWidget(column);

    pageSlot_ = new QVBoxLayout;
    pageSlot_->setContentsMargins(0, 0, 0, 0);
    row->addLayout(pageSlot_, 1);

    // Record changes that leave the labels equal, such as a new nickname, keep the current tab
    // buttons and page.
    connect(&container_.get<UserDataNotifier>(), &NotifierBase::changed, this, [this] {
        if (tabLabels(container_) != shownLabels_) rebuildTabs();
    });
    restoreWindowSize();
    rebuildTabs();
    rebuildPage();
    // Deferred so the fetch starts after construction; with this as the context, the call is
    // dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { spawn(this, _getUserInfo()); });
}

// Only the page's own choice is restored: the device page applies the stored size to the host itself.
void UserCenterScreen::restoreWindowSize() {
    auto& choice = container_.get<WindowSizeChoice>();
    if (const auto stored = choice.readStored(settings::get(settings::resolutionRadio)))
        choice.setFlag(stored->index, stored->ticked);
}

// The loading guard lives until the coroutine ends. A reply with a failing code is rethrown, so it
// reaches the same toast as a network error.
QCoro::Task<> UserCenterScreen::_getUserInfo() {
    QPointer<UserCenterScreen> self(this);
    const user_action::LoadingGuard loading(QStringLiteral("获取用户数据..."));
    try {
        auto call = user_module::userInfo();
        const UserInfoResponse answer = co_await std::move(call);
        // The screen may be gone when the reply arrives; container_ is a member, so it is touched
        // only while self is alive.
        if (self) {
            if (!answer.code.succeeded()) throw user_action::failureOf(answer);
            if (answer.data) container_.get<UserDataNotifier>().updateUserData(answer.data->toJson());
        }
    } catch (...) {
        if (self) LumoDialog::showToast(user_action::failureText(std::current_exception()), false);
    }
}

QStringList UserCenterScreen::tabLabels(StateContainer& container) {
    QStringList labels = {QStringLiteral("设置"), QStringLiteral("订单管理"), QStringLiteral("优惠券"),
                          QStringLiteral("登录事件")};
    if (verificationOn(container)) labels << QStringLiteral("设备管理");
    return labels;
}

UserSettingsPage* UserCenterScreen::settingsPage() const {
    return page_ ? page_->findChild<UserSettingsPage*>() : nullptr;
}

void UserCenterScreen::selectTab(int index) {
    // Out-of-range indices are ignored, for example 4 while the devices tab is hidden.
    if (index < 0 || index >= tabs_.size()) return;
    selectedIndex_ = index;
    for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(i == index);
    rebuildPage();
}

void UserCenterScreen::rebuildTabs() {
    // takeAt also removes the trailing stretch added by the previous build, so stretches do not
    // pile up.
    for (PageLeftTab* tab : std::as_const(tabs_)) delete tab;
    tabs_.clear();
    while (QLayoutItem* item = tabColumn_->takeAt(0)) delete item;

    shownLabels_ = tabLabels(container_);
    for (int i = 0; i < shownLabels_.size(); ++i) {
        // When selectedIndex_ is past the new list, no button is marked here; the selectTab call
        // below marks the settings tab.
        auto* tab = new PageLeftTab(shownLabels_[i], i == selectedIndex_, tabColumn_->parentWidget());
        connect(tab, &QAbstractButton::clicked, this, [this, i] { selectTab(i); });
        tabColumn_->addWidget(tab);
        tabs_ << tab;
    }
    tabColumn_->addStretch(1);
    // The trusted devices tab went away while it was shown.
    if (selectedIndex_ >= shownLabels_.size()) selectTab(settingsTab);
}

void UserCenterScreen::rebuildPage() {
    // The old page is destroyed before the new one joins the slot, so the slot holds at most one
    // page.
    delete page_;
    QWidget* built = nullptr;
    auto& plugs = container_.get<UserCenterPlugs>();
    switch (selectedIndex_) {
        case settingsTab: {
            auto* scroll = new QScrollArea(this);
            scroll->setObjectName(QStringLiteral("userSettingsScroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            scroll->setWidget(new UserSettingsPage(container_, scroll));
            built = scroll;
            break;
        }
        case ordersTab:
            built = plugs.userOrderPage(this);
            break;
        case couponsTab:
            built = plugs.allCouponList(this);
            break;
        case logEventsTab:
            built = plugs.logEventsPage(this);
            break;
        case hostsTab:
            built = plugs.hostsManagement(this);
            break;
        default:
            break;
    }
    // A plug that returns null, or an unknown index, leaves an empty widget in the slot.
    if (!built) built = new QWidget(this);
    page_ = built;
    pageSlot_->addWidget(built);
}

namespace user_center_page {

namespace {

// Holds the user centre in the shell's page and replaces it with a new one whenever the shell comes
// back to it from another page.
class UserCenterHost : public QWidget {
  public:
    UserCenterHost(StateContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        auto& pages = container_.get<HomePageNotifier>();
        shown_ = pages.state().activePage == HomePage::userCenter;
        // Only the change from another page to the user centre builds a new screen; changes while
        // it is already shown keep the current one.
        connect(&pages, &NotifierBase::changed, this, [this, &pages] {
            const bool shown = pages.state().activePage == HomePage::userCenter;
            if (shown && !shown_) build();
            shown_ = shown;
        });
        build();
    }

  private:
    void build() {
        delete screen_;
        screen_ = new UserCenterScreen(container_, this);
        layout_->addWidget(screen_);
    }

    StateContainer& container_;
    QVBoxLayout* layout_ = nullptr;
    QPointer<UserCenterScreen> screen_;
    bool shown_ = false;
};

}  // namespace

// The builder captures the container by reference, so the container must outlive the registration.
Registration install(StateContainer& container) {
    return container.get<FramePlugs>()
        .pageBuilder(HomePage::userCenter)
        .plug([&container](QWidget* parent) -> QWidget* { return new UserCenterHost(container, parent); });
}

}  // namespace user_center_page
