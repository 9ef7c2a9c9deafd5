/*
 * Builds the shop tab: a fixed column of text tabs beside a stack with one sub-page per
 * `shopPages()` entry, in the same order. A tab tap asks the holder to switch pages, and the
 * holder's `changed` signal moves the tab selection back. This makes the holder's `pageIndex` the
 * single source of the selection. Moving the stack is left to the holder's page controller when
 * one exists. The active page's catalogue is loaded once, after the first frame.
 */
#include "screen/purchase/purchase_screen.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_page_controller.h"
#include "provider/device_purchase_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "screen/commons/tab_buttons.h"
#include "screen/exchange_codes/exchange_code_page.h"
#include "screen/payment/payment_renew.h"
#include "screen/purchase/purchase_device.h"
#include "screen/shop_kit/shop_palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 140;
constexpr int kColumnMargin = 16;
// The inset applies only to the top and left of the sub-page area, so sub-pages reach its right
// and bottom edges.
constexpr int kSubPageInset = 16;

class SubPageArea : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), shop_palette::pageGround); }
};

}  // namespace

PurchaseScreen::PurchaseScreen(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto& holder = container_.get<DevicePurchaseNotifier>();
    QStringList labels;
    for (const ShopPage& page : DevicePurchaseNotifier::shopPages()) labels << page.name;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QWidget(this);
    column->setFixedWidth(kColumnWidth);
    auto* columnLayout = new QVBoxLayout(column);
    // The 120-wide tabs start at the margin and keep their whole width: the column has no right margin.
    columnLayout->setContentsMargins(kColumnMargin, kColumnMargin, 0, kColumnMargin);
    // The initial selection comes from the holder, so a rebuilt shop opens on the sub-page it last
    // showed.
    tabs_ = new TextTabList(labels, holder.state().pageIndex, column);
    columnLayout->addWidget(tabs_);
    row->addWidget(column);
    connect(tabs_, &TextTabList::tapped, this, [this](int index) {
        spawn(this, container_.get<DevicePurchaseNotifier>().switchActivePage(index));
    });

    auto* area = new SubPageArea(this);
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(kSubPageInset, kSubPageInset, 0, 0);
    subPages_ = new QStackedWidget(area);
    subPages_->setObjectName(QStringLiteral("shopSubPages"));
    // Every key gets a holder widget, even one with no page, so stack indexes match `shopPages()`
    // indexes. The "renew" page is filled into its holder by `payment_renew::fill` instead of
    // being added as a widget.
    for (const ShopPage& page : DevicePurchaseNotifier::shopPages()) {
        auto* subPage = new QWidget(subPages_);
        subPage->setObjectName(page.key);
        auto* holderLayout = new QVBoxLayout(subPage);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        subPages_->addWidget(subPage);
        if (page.key == QLatin1String("purchase"))
            holderLayout->addWidget(new PurchaseDevice(container_, subPage));
        else if (page.key == QLatin1String("bulkPurchase"))
            holderLayout->addWidget(new BulkPurchaseDevice(container_, subPage));
        else if (page.key == QLatin1String("renew"))
            payment_renew::fill(container_, subPage);
        else if (page.key == QLatin1String("exchange"))
            holderLayout->addWidget(new ExchangeCodePage(container_, subPage));
    }
    areaLayout->addWidget(subPages_);
    row->addWidget(area, 1);

    // No wheel or swipe moves between sub-pages; only the controller does.
    if (LumoPageController* controller = holder.pageController()) controller->attach(subPages_);
    connect(&holder, &NotifierBase::changed, this,
            [this, &holder] { tabs_->setSelectedIndex(holder.state().pageIndex); });
}

QWidget* PurchaseScreen::subPage(int index) const {
    return subPages_->widget(index);
}

void PurchaseScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show loads the catalogue. Later shows, such as returning to the tab, do not
    // start another sync.
    if (firstFrameSeen_) return;
    firstFrameSeen_ = true;
    // After the first frame, and only if the shop is still on screen by then.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) loadShownCatalogue();
    });
}

void PurchaseScreen::loadShownCatalogue() {
    const auto key = container_.get<DevicePurchaseNotifier>().state().activePageKey();
    // When no page is active, no sync runs. The spawned task is tied to this screen.
    if (!key) return;
    spawn(this, purchase_goods_sync::syncPurchasePageGoodsIfNeeded(*key, container_));
}

namespace purchase_screen {

Registration install(StateContainer& container) {
    return container.get<FramePlugs>()
        .pageBuilder(HomePage::purchase)
        .plug([&container](QWidget* parent) -> QWidget* { return new PurchaseScreen(container, parent); });
}

}  // namespace purchase_screen
