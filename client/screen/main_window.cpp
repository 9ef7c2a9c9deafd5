#include "screen/main_window.h"

#include "commons/state/state_container.h"
#include "commons/widgets/lumo_palette.h"
#include "provider/frame_plugs.h"
#include "screen/home_screen.h"
#include "screen/payment/payment_pay_code.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

MainWindow::MainWindow(StateContainer& container, QWidget* parent)
    : QWidget(parent), router_([&container](QWidget* routeParent) -> QWidget* {
          return new HomeScreen(container, routeParent);
      }) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    pages_ = new QStackedWidget(this);
    // No initial route is named, so the window starts at the default one. It is built inside the stack:
    // moving a built page there would style its whole tree a second time.
    QWidget* page = router_.routeWithSetting(QStringLiteral("/"), pages_);
    home_ = qobject_cast<HomeScreen*>(page);
    pages_->addWidget(page);
    layout->addWidget(pages_);

    payCode_ = container.get<FramePlugs>().openPayCode.plug(
        [this, &container](PayCodeKind kind, OrderStrResponse answer, Money amount, qint64 payTypeCode) {
            const std::optional<int> type =
                kind == PayCodeKind::purchase ? std::nullopt : std::optional<int>(1);
            auto* payCode = new PaymentPayCode(container, type, std::move(answer), amount, payTypeCode);
            connect(payCode, &PaymentPayCode::finished, this, [this, payCode] { popPage(payCode); });
            pushPage(payCode);
        });
}

// Painted rather than styled: a style sheet here would be merged into the styling of every widget below.
void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), lumo_palette::white);
    painter.setPen(lumo_palette::accent);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MainWindow::pushPage(QWidget* page) {
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
}

void MainWindow::popPage(QWidget* page) {
    // The home shell is the bottom of the stack and never leaves.
    if (!page || pages_->indexOf(page) <= 0) return;
    pages_->removeWidget(page);
    page->hide();
    page->deleteLater();
    pages_->setCurrentIndex(pages_->count() - 1);
}

QWidget* MainWindow::topPage() const {
    return pages_->currentWidget();
}
