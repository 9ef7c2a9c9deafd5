/*
 * Scrolls announcement subtitles and pages between announcements. MarqueeText moves its text by an
 * eased offset computed from an elapsed clock on each tick of a 16 ms frame timer.
 * AnnouncementStrip keeps one row per announcement in a stacked widget and rebuilds them whenever
 * the scheduled-task or user-data notifier changes, showing none while signed out. With a single
 * announcement its marquee runs endlessly; with several, each row's finished pass moves the strip
 * to the next page. A left click fetches the notice list, opens the message centre and removes the
 * shown announcement.
 */
#include "screen/device/banners/announcement_strip.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_sheet.h"
#include "provider/frame_plugs.h"
#include "provider/user_data_notifier.h"
#include "screen/commons/device_palette.h"
#include "screen/device/banners/banner_timings.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

MarqueeText::MarqueeText(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(AnnouncementStrip::rowHeight);
    frame_.setInterval(16);
    connect(&frame_, &QTimer::timeout, this, &MarqueeText::tick);
    pause_.setSingleShot(true);
    // The pause timer restarts a pass with the endless flag saved by the last start call.
    connect(&pause_, &QTimer::timeout, this, [this] { start(endless_); });
}

// The blank behind the text is at least 20 px, or the rest of the widget when the text is
// narrower: 100 px of text in a 300 px widget gives 300, 500 px of text gives 520.
double MarqueeText::passLength() const {
    const double textWidth = methods::calculateTextWidth(text_, font());
    return textWidth + std::max(20.0, width() - textWidth);
}

// One extra ramp is added because the two ramps together cover only one ramp's worth of distance
// at full speed; with 80 px/s, a 500 ms ramp and a 300 px pass this is 3750 + 500 = 4250 ms.
double MarqueeText::durationMs() const {
    const BannerTimings& t = timings<BannerTimings>();
    return passLength() / t.pixelsPerSecond * 1000.0 + t.rampMs;
}

// Speeds up evenly over the first ramp, runs at full speed, slows down evenly over the last ramp.
double MarqueeText::offsetAt(double elapsedMs) const {
    const double total = durationMs();
    // Capped at half the duration so the two ramps never overlap.
    const double ramp = std::min<double>(timings<BannerTimings>().rampMs, total / 2);
    const double length = passLength();
    // Full speed is length over (total minus ramp), so the trapezoid's area equals the length; for
    // 300 px in 4250 ms that is 0.08 px/ms, reaching 20 px at the end of a 500 ms ramp.
    const double speed = length / std::max(1.0, total - ramp);
    if (elapsedMs >= total) return length;
    if (elapsedMs < ramp) return speed * elapsedMs * elapsedMs / (2 * ramp);
    if (elapsedMs > total - ramp) return length - speed * std::pow(total - elapsedMs, 2) / (2 * ramp);
    // The first ramp covered speed·ramp/2; full speed runs from there.
    return speed * ramp / 2 + speed * (elapsedMs - ramp);
}

// Calling this while a pass is running starts over from the beginning.
void MarqueeText::start(bool endless) {
    endless_ = endless;
    offset_ = 0;
    clock_.start();
    frame_.start();
}

// The pause timer is stopped as well, otherwise a stopped endless marquee would start again once
// its pause ends.
void MarqueeText::stop() {
    frame_.stop();
    pause_.stop();
}

void MarqueeText::tick() {
    const double elapsed = double(clock_.elapsed());
    offset_ = offsetAt(elapsed);
    update();
    // Offsets keep updating until the duration is reached; only then does the pass end.
    if (elapsed < durationMs()) return;
    frame_.stop();
    // Resetting to 0 shows the same picture as the final offset, since the second copy then sits
    // at 0.
    offset_ = 0;
    Q_EMIT passFinished();
    // Only an endless marquee schedules its own next pass; a paged one waits for the strip to
    // start it.
    if (endless_) pause_.start(timings<BannerTimings>().pauseMs);
}

void MarqueeText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.setPen(device_palette::announcementIcon);
    // The next pass's text follows behind the blank, so the end of a pass looks like its start.
    const double length = passLength();
    for (const double x : {-offset_, length - offset_})
        painter.drawText(QRectF(x, 0, length, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

AnnouncementStrip::AnnouncementStrip(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("announcementStrip"));
    // Eight pixels under the row leave a gap that the layout's bottom margin keeps empty.
    setFixedHeight(rowHeight + 8);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);
    setCursor(Qt::PointingHandCursor);
    connect(&container_.get<ScheduledTaskNotifier>(), &NotifierBase::changed, this,
            &AnnouncementStrip::rebuild);
    connect(&container_.get<UserDataNotifier>(), &NotifierBase::changed, this, &AnnouncementStrip::rebuild);
    // The first build happens here so announcements already in the notifier show at once.
    rebuild();
}

int AnnouncementStrip::currentIndex() const {
    return pages_->currentIndex();
}

QWidget* AnnouncementStrip::row(const AnnouncementInfo& info) {
    auto* row = new QWidget(pages_);
    row->setObjectName(QStringLiteral("announcementRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(
        lumo_sheet::box(QStringLiteral("#announcementRow"), device_palette::announcementFill, 6));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 0, 6, 0);
    line->setSpacing(6);
    auto* speaker = new QLabel(row);
    speaker->setPixmap(QIcon(QStringLiteral(":/images/speaker.svg")).pixmap(16, 16));
    line->addWidget(speaker);
    // An empty title falls back to a fixed label.
    auto* title = new QLabel(info.title.isEmpty() ? QStringLiteral("公告") : info.title, row);
    title->setObjectName(QStringLiteral("announcementTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;")
                             .arg(device_palette::css(device_palette::announcementTitle)));
    line->addWidget(title);
    auto* text = new MarqueeText(info.subtitle, row);
    line->addWidget(text, 1);
    auto* close = new QToolButton(row);
    close->setObjectName(QStringLiteral("announcementClose"));
    close->setAutoRaise(true);
    close->setFixedSize(20, 20);
    close->setText(QStringLiteral("×"));
    line->addWidget(close);
    connect(close, &QToolButton::clicked, this,
            [this, id = info.id] { container_.get<ScheduledTaskNotifier>().removeAnnouncementId(id); });
    connect(text, &MarqueeText::passFinished, this, [this, row] {
        // Only the current row advances, and only when there are several pages; with 3 pages,
        // index 2 wraps to 0.
        if (shown_.size() > 1 && pages_->currentWidget() == row)
            showPage((pages_->currentIndex() + 1) % pages_->count());
    });
    return row;
}

void AnnouncementStrip::rebuild() {
    const bool signedIn = container_.get<UserDataNotifier>().state().isLoggedIn();
    // Signed out counts as no announcements, which empties and hides the strip.
    const QList<AnnouncementInfo> next =
        signedIn ? container_.get<ScheduledTaskNotifier>().state().announcementData
                 : QList<AnnouncementInfo>();
    // Skips only when the list is unchanged and the pages agree with it, so an empty list with no
    // pages also returns early.
    if (next == shown_ && (pages_->count() > 0) == !shown_.isEmpty()) return;
    // The previous page is kept where possible: on page 2 of 3 with one removed, the clamp gives
    // 1; with no pages before, -1 clamps to 0.
    const int keep = pages_->currentIndex();
    shown_ = next;
    while (pages_->count() > 0) {
        QWidget* page = pages_->widget(0);
        pages_->removeWidget(page);
        // deleteLater defers destruction to the event loop, so a row whose own signal led here is
        // not destroyed while its handler still runs.
        page->deleteLater();
    }
    for (const AnnouncementInfo& info : shown_) pages_->addWidget(row(info));
    setVisible(!shown_.isEmpty());
    if (!shown_.isEmpty()) showPage(std::clamp(keep, 0, int(shown_.size()) - 1));
}

void AnnouncementStrip::showPage(int index) {
    // Every marquee is stopped first so that only the current page's text moves.
    for (MarqueeText* text : pages_->findChildren<MarqueeText*>()) text->stop();
    pages_->setCurrentIndex(index);
    // Endless only for a lone announcement; otherwise one pass, then passFinished turns the page.
    if (auto* text = pages_->currentWidget()->findChild<MarqueeText*>()) text->start(shown_.size() == 1);
    Q_EMIT pageChanged(index);
}

void AnnouncementStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || shown_.isEmpty()) return;
    // The id is read before removal, which may change the shown list.
    const QString id = shown_.value(pages_->currentIndex()).id;
    // The removal below happens at once, whether or not the notice request later succeeds.
    spawn(this, showMessageCenterDialog());
    container_.get<ScheduledTaskNotifier>().removeAnnouncementId(id);
}

QCoro::Task<> AnnouncementStrip::showMessageCenterDialog() {
    // The strip may be destroyed while the request is pending, so it is checked through the
    // QPointer before any member is used.
    QPointer<AnnouncementStrip> self(this);
    auto request = device_module::noticeList(2);
    const auto answer = co_await std::move(request);
    if (!self || !answer.succeeded() || !answer.data->data) co_return;
    QWidget* area = self->parentWidget();
    // Nothing opens if the strip's parent has been hidden in the meantime.
    if (area && !area->isVisible()) co_return;
    auto shown = self->container_.get<FramePlugs>().openMessageCenter(*answer.data->data);
    // Awaiting the returned task keeps this coroutine alive until the message centre's task ends.
    co_await std::move(shown);
}
