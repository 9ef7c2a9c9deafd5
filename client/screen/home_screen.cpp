#include "screen/home_screen.h"

#include "commons/async/hi_defend.h"
#include "commons/l10n/app_localizations.h"
#include "commons/state/state_container.h"
#include "commons/widgets/first_frame.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "screen/app_title_bar.h"
#include "screen/left_bar.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

HomeScreen::HomeScreen(StateContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    const AppLocalizations& texts = AppLocalizations::of();
    const QList<LeftBarTab> tabs = {
        {QStringLiteral("assets/svg/ic_devices.svg"), texts.devices(), HomePage::devices},
        {QStringLiteral("assets/svg/ic_uploads.svg"), texts.cloudDisk(), HomePage::cloudDisk},
        {QStringLiteral("assets/svg/ic_payments.svg"), texts.purchase(), HomePage::purchase},
        {QStringLiteral("assets/svg/ic_exchange.svg"), texts.exchangeCode(), HomePage::exchangeCodes},
        {QStringLiteral("assets/svg/ic_connect.svg"), texts.customerService(), HomePage::customerService},
    };

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    leftBar_ = new HomeLeftBar(container_, tabs, this);
    row->addWidget(leftBar_);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    titleBar_ = new AppTitleBar(container_, this);
    column->addWidget(titleBar_);
    stack_ = new QStackedWidget(this);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i] = new QWidget(stack_);
        pages_[i]->setObjectName(QStringLiteral("homePage%1").arg(i));
        auto* holder = new QVBoxLayout(pages_[i]);
        holder->setContentsMargins(0, 0, 0, 0);
        stack_->addWidget(pages_[i]);
    }
    column->addWidget(stack_, 1);
    row->addLayout(column, 1);

    auto& pages = container_.get<HomePageNotifier>();
    connect(&pages, &NotifierBase::changed, this, [this, &pages] { showPage(pages.state().activePage); });
    showPage(pages.state().activePage);

    QTimer::singleShot(0, this, [this] { spawn(this, container_.get<FramePlugs>().startupCheck()); });
}

int HomeScreen::currentPage() const {
    return stack_->currentIndex();
}

void HomeScreen::showPage(HomePage page) {
    const auto index = std::size_t(page);
    if (index >= pages_.size()) return;
    // Until the window has drawn its first frame the page is only chosen: the left bar, the title bar
    // and the window's frame are on screen at once, and the page is built in the turn after.
    if (firstFrameShown_) buildPage(index);
    stack_->setCurrentIndex(int(index));
}

void HomeScreen::buildPage(std::size_t index) {
    // A page just built counts as not there to its layout until it is first shown, a turn later; a
    // switch to it in that turn (the sign-in's, at start) must not build it again.
    if (built_[index]) return;
    built_[index] = true;
    QWidget* holder = pages_[index];
    QWidget* page = container_.get<FramePlugs>().pageBuilder(HomePage(index))(holder);
    if (page)
        holder->layout()->addWidget(page);
    else
        built_[index] = false;
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (firstFrameAwaited_) return;
    firstFrameAwaited_ = true;
    afterFirstFrame(this, [this] {
        firstFrameShown_ = true;
        buildPage(std::size_t(stack_->currentIndex()));
    });
}
