/*
 * Shows an expiry reminder as a clickable picture dialog. open waits until the screen is free and
 * the device page is showing, then builds the dialog with two callbacks that reach the poller
 * through a QPointer. The picture arrives later from BannerImageCache, and the dialog paints
 * nothing until then. A left click on the picture dismisses the dialog and starts the renewal,
 * while the close button only hides the reminder.
 */
#include "screen/payment/expiration_image_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_sheet.h"
#include "provider/home_page_notifier.h"
#include "screen/commons/banner_image_cache.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kCloseSize = 24;
constexpr int kCloseInset = 6;

}  // namespace

ExpirationImageDialog::ExpirationImageDialog(ExpirationInfo reminder, std::function<void()> onJump,
                                             std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      reminder_(std::move(reminder)),
      onJump_(std::move(onJump)),
      onClose_(std::move(onClose)) {
    setObjectName(tag);
    setFixedSize(pictureSize);
    setCursor(Qt::PointingHandCursor);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("expirationImageClose"));
    close_->setAutoRaise(true);
    close_->setIcon(QIcon(QStringLiteral(":/svg/dialog_promotion_close.svg")));
    close_->setIconSize(QSize(kCloseSize, kCloseSize));
    close_->setStyleSheet(lumo_sheet::flatToolButton());
    // The close button sits kCloseInset pixels in from the top-right corner of the fixed-size
    // picture.
    close_->setGeometry(width() - kCloseSize - kCloseInset, kCloseInset, kCloseSize, kCloseSize);
    connect(close_, &QToolButton::clicked, this, [this] {
        if (onClose_) onClose_();
        LumoDialog::dismiss(tag);
    });
    // Delivery is keyed to this dialog. A reminder without an image asks for an empty path.
    BannerImageCache::instance().deliver(this, reminder_.image.value_or(QString()),
                                         [this](const QImage& picture) {
                                             picture_ = picture;
                                             update();
                                             Q_EMIT pictureLoaded();
                                         });
}

void ExpirationImageDialog::open(ScheduledTaskNotifier& poller, const ExpirationInfo& reminder) {
    QPointer<ScheduledTaskNotifier> holder(&poller);
    const bool devicePage =
        poller.container().get<HomePageNotifier>().state().activePage == HomePage::devices;
    // Any open dialog, any popup, or any page other than devices puts the reminder off by retryMs.
    // The check is repeated on each retry until it passes.
    if (LumoDialog::isAnyOpen() || QApplication::activePopupWidget() || !devicePage) {
        // A sign-in polls under its loading overlay: the picture waits until the screen is free and
        // shows the device page, as long as it is still due.
        QTimer::singleShot(retryMs, &poller, [holder, reminder] {
            if (holder && holder->state().needShowExpirationDialog &&
                holder->state().expirationData == reminder)
                open(*holder, reminder);
        });
        return;
    }
    // Both callbacks do nothing once the poller is gone. The jump first hides the reminder and
    // then triggers the payment.
    auto onJump = [holder] {
        if (!holder) return;
        holder->hideExpirationDialog();
        holder->triggerExpirationPayment();
    };
    auto onClose = [holder] {
        if (holder) holder->hideExpirationDialog();
    };
    HiDefend::spawn(
        LumoDialog::show([=] { return new ExpirationImageDialog(reminder, onJump, onClose); }, tag));
}

void ExpirationImageDialog::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fills the dialog; the overflow is cut evenly on both sides.
    const QSizeF scaled = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                             scaled.height()),
                      picture_);
}

void ExpirationImageDialog::mousePressEvent(QMouseEvent* event) {
    // The press is accepted so that it does not reach the widgets behind the dialog.
    event->accept();
}

void ExpirationImageDialog::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Only a left-button release inside the dialog counts, so a press that is dragged off the
    // picture and released outside it does nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // Closed first, so the renewal that follows finds no dialog in its way.
    auto jump = onJump_;
    LumoDialog::dismiss(tag);
    if (jump) jump();
}
