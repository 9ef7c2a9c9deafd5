/*
 * Shows promotional banners as pages that take turns. Each BannerPage receives its picture from
 * BannerImageCache, draws it cover-scaled inside rounded corners and paints the page dots over it,
 * with only the dots before the picture arrives. BannerCarousel stacks one page per banner at the
 * same geometry, shows one at a time and turns on a turn_ timer when there are several. It
 * rebuilds when the scheduled-task or user-data notifier changes; the close button clears banner
 * data in the notifier, and a click opens the shown banner.
 */
#include "screen/device/banners/banner_carousel.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "provider/user_data_notifier.h"
#include "screen/activity/banner_routes.h"
#include "screen/commons/banner_image_cache.h"
#include "screen/commons/device_palette.h"
#include "screen/device/banners/banner_timings.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// Space left under the banner inside the carousel's fixed height; clicks there are ignored.
constexpr int kGap = 8;
constexpr int kRadius = 6;

}  // namespace

BannerPage::BannerPage(const BannerInfo& banner, QWidget* parent) : QWidget(parent) {
    // Clicks pass through the page to the carousel, which handles them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // When the picture arrives it is stored, repainted, and announced through pictureLoaded.
    BannerImageCache::instance().deliver(this, banner.imageUrl, [this](const QImage& picture) {
        picture_ = picture;
        update();
        Q_EMIT pictureLoaded();
    });
}

void BannerPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_.isNull()) {
        paintDots(painter);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(clip);
    // Covers the page: scaled to fill, the overflow cut evenly on both sides.
    const QSizeF scaled = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                        scaled.height());
    painter.drawImage(target, picture_);
    paintDots(painter);
}

void BannerPage::setDots(int index, int count) {
    dotIndex_ = index;
    dotCount_ = count;
    update();
}

void BannerPage::paintDots(QPainter& painter) {
    // A single page, or none, draws no dots.
    if (dotCount_ < 2) return;
    painter.setPen(Qt::NoPen);
    const int dot = 6, spacing = 6;
    const int total = dotCount_ * dot + (dotCount_ - 1) * spacing;
    // Centred: three dots take 3·6 + 2·6 = 30 px, starting at x 135 in a 300 px page, 6 px above
    // its bottom.
    int x = (width() - total) / 2;
    for (int i = 0; i < dotCount_; ++i, x += dot + spacing) {
        painter.setBrush(i == dotIndex_ ? device_palette::dotCurrent : device_palette::dotOther);
        painter.drawEllipse(QRect(x, height() - dot - 6, dot, dot));
    }
}

BannerCarousel::BannerCarousel(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("bannerCarousel"));
    setFixedHeight(bannerHeight + kGap);
    setCursor(Qt::PointingHandCursor);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("bannerClose"));
    close->setAutoRaise(true);
    close->setFixedSize(16, 16);
    close->setIconSize(QSize(16, 16));
    close->setIcon(QIcon(QStringLiteral(":/images/banner_close.svg")));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this,
            [this] { container_.get<ScheduledTaskNotifier>().clearBannerData(); });
    close_ = close;
    connect(&turn_, &QTimer::timeout, this, [this] {
        // Turns cyclically: from the last page back to 0.
        if (!pages_.isEmpty()) showPage((current_ + 1) % int(pages_.size()));
    });
    connect(&container_.get<ScheduledTaskNotifier>(), &NotifierBase::changed, this, &BannerCarousel::rebuild);
    connect(&container_.get<UserDataNotifier>(), &NotifierBase::changed, this, &BannerCarousel::rebuild);
    rebuild();
}

BannerPage* BannerCarousel::page(int index) const {
    // Out-of-range indexes give nullptr.
    return pages_.value(index);
}

void BannerCarousel::rebuild() {
    const bool signedIn = container_.get<UserDataNotifier>().state().isLoggedIn();
    const QList<BannerInfo> next =
        signedIn ? container_.get<ScheduledTaskNotifier>().state().bannerData : QList<BannerInfo>();
    // An unchanged list leaves the current page and the timer running.
    if (next == shown_) return;
    shown_ = next;
    qDeleteAll(pages_);
    pages_.clear();
    for (const BannerInfo& banner : shown_) {
        auto* page = new BannerPage(banner, this);
        // Pages are sized now and kept in step by resizeEvent.
        page->setGeometry(0, 0, width(), bannerHeight);
        page->hide();
        pages_ << page;
    }
    // New pages are created above the close button, so it is raised again to stay clickable.
    close_->raise();
    setVisible(!shown_.isEmpty());
    // Stopped here so an empty list has no timer; showPage restarts it only for two or more pages.
    turn_.stop();
    if (shown_.isEmpty()) return;
    showPage(0);
}

void BannerCarousel::showPage(int index) {
    current_ = index;
    for (int i = 0; i < pages_.size(); ++i) {
        // Every page gets the dots, since any of them may be the visible one.
        pages_[i]->setDots(index, int(pages_.size()));
        pages_[i]->setVisible(i == index);
    }
    close_->raise();
    Q_EMIT pageChanged(index);
    // Restarting the timer here gives each page a full turnMs, including after a rebuild.
    if (pages_.size() > 1) turn_.start(timings<BannerTimings>().turnMs);
}

void BannerCarousel::resizeEvent(QResizeEvent*) {
    for (BannerPage* page : pages_) page->setGeometry(0, 0, width(), bannerHeight);
    // The close button sits 4 px inside the top-right corner.
    close_->move(width() - 4 - close_->width(), 4);
}

void BannerCarousel::mouseReleaseEvent(QMouseEvent* event) {
    // Clicks below bannerHeight, in the gap, do not open the banner.
    if (event->button() != Qt::LeftButton || shown_.isEmpty() || event->position().y() > bannerHeight) return;
    spawn(this, banner_routes::openBanner(container_, shown_.value(current_)));
}
