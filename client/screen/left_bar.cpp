/*
 * Builds the home shell's left column: the app icon above a borderless scroll area holding one
 * hand-painted button per tab. Each button calls pressTab with its own index. The active highlight
 * follows HomePageNotifier, and refresh re-marks every button on each change. pressTab ignores the
 * page already shown and opens the login dialog for a logged-out user. Otherwise it switches the
 * page, and for the purchase page it also opens that page's "purchase" sub-page.
 */
#include "screen/left_bar.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "provider/user_data_notifier.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A tab drawn by hand. When active, it has a left accent bar and uses the accent colour for icon
// and label; otherwise both use the bar's text colour.
class LeftBarTabButton : public QWidget {
  public:
    LeftBarTabButton(const LeftBarTab& tab, std::function<void()> onPress, QWidget* parent)
        : QWidget(parent), tab_(tab), onPress_(std::move(onPress)) {
        setFixedSize(HomeLeftBar::kWidth, HomeLeftBar::kTabHeight);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(tab.label);
    }
    void setActive(bool active) {
        // Repaints only when the state really changes.
        if (active_ == active) return;
        active_ = active;
        update();
    }
    bool active() const { return active_; }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The press fires only if the release lands inside the button, so dragging off it cancels.
        if (rect().contains(event->position().toPoint()) && onPress_) onPress_();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = active_ ? lumo_palette::accent : lumo_palette::leftBarText;
        // The bar is 3 px wide and 50 px tall, centred vertically. With kTabHeight 52, it starts
        // at y = (52 - 50) / 2 = 1.
        if (active_) p.fillRect(QRect(0, (height() - 50) / 2, 3, 50), lumo_palette::accent);
        // Only the file name of the tab's icon path is used. It is looked up under ":/svg/" and
        // tinted with the current colour.
        const QPixmap icon = lumo_svg::render(QStringLiteral(":/svg/") + QFileInfo(tab_.icon).fileName(),
                                              QSize(24, 24), devicePixelRatioF(), colour);
        // With kWidth 60, the 24 px icon sits at x = (60 - 24) / 2 = 18, 6 px from the top. The
        // label fills the 18 px band from y 32.
        p.drawPixmap((width() - 24) / 2, 6, icon);
        QFont font = p.font();
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRect(0, 32, width(), 18), Qt::AlignHCenter | Qt::AlignTop, tab_.label);
    }

  private:
    LeftBarTab tab_;
    std::function<void()> onPress_;
    bool active_ = false;
};

}  // namespace

HomeLeftBar::HomeLeftBar(StateContainer& container, QList<LeftBarTab> tabs, QWidget* parent)
    : QWidget(parent), container_(container), tabs_(std::move(tabs)) {
    setObjectName(QStringLiteral("homeLeftBar"));
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(24);
    auto* appIcon = new QLabel(this);
    appIcon->setPixmap(
        lumo_svg::render(QStringLiteral(":/images/ic_appicon.svg"), QSize(36, 36), devicePixelRatioF()));
    appIcon->setAlignment(Qt::AlignHCenter);
    column->addWidget(appIcon);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    auto* tabsLayout = new QVBoxLayout(list);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    tabsLayout->setSpacing(kTabSpacing);
    QList<LeftBarTabButton*> buttons;
    for (int i = 0; i < tabs_.size(); ++i) {
        auto* button = new LeftBarTabButton(
            tabs_[i], [this, i] { pressTab(i); }, list);
        tabsLayout->addWidget(button);
        buttons << button;
    }
    // The stretch keeps the tabs packed at the top when they don't fill the column.
    tabsLayout->addStretch(1);
    scroll->setWidget(list);
    // The bar's own colour shows through: the scroll area fills its page and viewport by default.
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto& pages = container_.get<HomePageNotifier>();
    // The buttons list is captured by value; the notifier is captured by reference. setActive
    // skips buttons whose state is unchanged.
    auto refresh = [this, buttons, &pages] {
        for (int i = 0; i < buttons.size(); ++i) buttons[i]->setActive(pageOf(i) == pages.state().activePage);
    };
    connect(&pages, &NotifierBase::changed, this, refresh);
    // Run once here so the starting page is marked before any change arrives.
    refresh();
}

// Painted rather than styled, which would add a style sheet to the styling of every tab below.
void HomeLeftBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), lumo_palette::leftBarBackground);
}

HomePage HomeLeftBar::pageOf(int index) const {
    return tabs_.at(index).page;
}

void HomeLeftBar::pressTab(int index) {
    const HomePage page = pageOf(index);
    auto& pages = container_.get<HomePageNotifier>();
    // Pressing the tab already shown does nothing, not even the login check.
    if (page == pages.state().activePage) return;
    // A logged-out user gets the login dialog, and the active page stays as it was.
    if (!container_.get<UserDataNotifier>().state().isLoggedIn()) {
        container_.get<FramePlugs>().openLoginDialog();
        return;
    }
    pages.switchActivePage(page);
    // The sub-page switch runs as a task tied to this bar.
    if (page == HomePage::purchase)
        spawn(this, container_.get<FramePlugs>().switchPurchaseSubPage(QStringLiteral("purchase")));
}
