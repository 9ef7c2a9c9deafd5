/*
 * Builds the activity popups opened from banners and the home page. showForBanner opens a
 * BannerActivityDialog under the banner id. That dialog shows a spinner, fetches the activity and
 * converts the reply with activityOf. It then settles into either an ActivityInvalidDialog
 * (missing, not yet started or ended) or an ActivityConfirmationDialog in detail mode.
 * ActivityConfirmationDialog has two modes. The pop-up mode is one tappable picture with a close
 * icon. The detail mode has a scrolling picture, a countdown, a join button and an optional rules
 * button that opens ActivityRuleDialog. Both modes load their pictures from BannerImageCache after
 * construction, and jump routes the user and then closes the dialog by the activity id.
 */
#include "screen/activity/activity_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/log/redact.h"
#include "commons/log/tlr_logs.h"
#include "commons/methods.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/home_page_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/activity/activity_palette.h"
#include "screen/activity/banner_routes.h"
#include "screen/commons/banner_image_cache.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kJoinWidth = 320;
constexpr int kJoinHeight = 44;
constexpr int kRuleDialogWidth = 500;

// A picture that runs an action when tapped.
class TapLabel : public QLabel {
  public:
    explicit TapLabel(std::function<void()> onTap, QWidget* parent = nullptr)
        : QLabel(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The action fires only when the left button is released inside the label. Pressing and
        // then dragging off the label cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

  private:
    std::function<void()> onTap_;
};

// Stands in for the join button's picture when it cannot be loaded.
class DrawnJoinButton : public QAbstractButton {
  public:
    explicit DrawnJoinButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("立即参加"));
        setCursor(Qt::PointingHandCursor);
        setFont(lumo_theme::font(16, true));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the antialiased edge inside the widget. A corner radius of
        // half the height gives fully round ends.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient gradient(box.topLeft(), box.topRight());
        gradient.setColorAt(0, lumo_palette::submitFrom);
        gradient.setColorAt(1, lumo_palette::submitTo);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(lumo_palette::white);
        painter.drawText(box, Qt::AlignCenter, text());
    }
};

// A body whose children are placed by hand over each other.
class LayeredBody : public QWidget {
  public:
    std::function<void(QSize)> place;

  protected:
    void resizeEvent(QResizeEvent*) override {
        // Nothing is laid out until place is assigned. After that, every resize re-places the
        // children by hand.
        if (place) place(size());
    }
};

QToolButton* closeIcon(QWidget* parent, std::function<void()> onClose) {
    auto* close = new QToolButton(parent);
    close->setObjectName(QStringLiteral("activityClose"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIconSize(QSize(28, 28));
    close->setIcon(QIcon(QStringLiteral(":/svg/dialog_promotion_close.svg")));
    close->setStyleSheet(lumo_sheet::flatToolButton());
    // Using the button as the connection context means the connection goes away with the button.
    QObject::connect(close, &QToolButton::clicked, close, std::move(onClose));
    return close;
}

QString twoDigits(qint64 value) {
    // Pads to at least two digits: 5 becomes "05". Larger values are not cut, so 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString textOf(const Json& map, const char* key) {
    const auto found = map.find(key);
    // A missing or null key gives an empty string.
    if (found == map.end() || found->is_null()) return {};
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    // Non-string values come back as their JSON text; for example, 42 becomes "42" and true
    // becomes "true".
    return QString::fromStdString(found->dump());
}

}  // namespace

namespace activity_status {

QString text(ActivityStatus status) {
    switch (status) {
        case ActivityStatus::notStarted:
            return QStringLiteral("活动未开始！");
        case ActivityStatus::hasEnded:
            return QStringLiteral("活动已结束！");
        case ActivityStatus::notExists:
            break;
    }
    // notExists, and any value the switch does not name, falls through to the "does not exist"
    // text.
    return QStringLiteral("活动不存在！");
}

QString picture(ActivityStatus status) {
    switch (status) {
        case ActivityStatus::notStarted:
            return QStringLiteral(":/images/activity_not_started.svg");
        case ActivityStatus::hasEnded:
            return QStringLiteral(":/images/activity_has_ended.svg");
        case ActivityStatus::notExists:
            break;
    }
    // Falls through in the same way as text(), so it always returns one of three pictures.
    return QStringLiteral(":/images/activity_not_exists.svg");
}

}  // namespace activity_status

namespace activity_countdown {

std::optional<qint64> secondsUntil(const QString& since, const QString& time) {
    const auto left = methods::tryGetDuration(since, time);
    if (!left) return std::nullopt;
    // The duration count divided by 1000 gives seconds, truncated toward zero: 1999 gives 1 and
    // -500 gives 0. An unreadable pair of times gives nullopt.
    return left->count() / 1000;
}

QString label(qint64 untilStart, qint64 untilEnd) {
    // The not-started case wins over the ended case. Otherwise the time left is split into hours,
    // minutes and seconds; for example, 3725 gives "还剩余 01 : 02 : 05 活动结束". Hours are not capped,
    // so 90000 gives "25 : 00 : 00".
    if (untilStart >= 1) return QStringLiteral("活动未开始");
    if (untilEnd < 1) return QStringLiteral("活动已结束");
    return QStringLiteral("还剩余 ") + twoDigits(untilEnd / 3600) + QStringLiteral(" : ") +
           twoDigits(untilEnd % 3600 / 60) + QStringLiteral(" : ") + twoDigits(untilEnd % 60) +
           QStringLiteral(" 活动结束");
}

}  // namespace activity_countdown

ActivityInvalidDialog::ActivityInvalidDialog(ActivityStatus status, std::function<void()> action,
                                             QWidget* parent)
    : QWidget(parent), status_(status) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 24, 20, 20);
    column->setSpacing(12);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("activityStatusPicture"));
    picture->setPixmap(
        lumo_svg::render(activity_status::picture(status), QSize(110, 110), devicePixelRatioF()));
    picture->setAlignment(Qt::AlignCenter);
    column->addWidget(picture);
    QLabel* text =
        lumo_theme::plainLabel(activity_status::text(status), nullptr, 16, true, lumo_palette::normalLabel);
    text->setObjectName(QStringLiteral("activityStatusText"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch();
    auto* ok = new LumoTextButton(QStringLiteral("我知道了"), ButtonType::primary);
    ok->setObjectName(QStringLiteral("activityStatusOk"));
    ok->setFixedSize(100, 40);
    ok->setOnTap(std::move(action));
    column->addWidget(ok, 0, Qt::AlignHCenter);

    LumoDialogBox::Options options;
    // With no header and no close cross, the button's action is the only way out of this dialog.
    options.headerHeight = 0;
    options.showClose = false;
    options.width = 380;
    options.height = 260;
    auto* box = new LumoDialogBox(options, body, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
}

ActivityRuleDialog::ActivityRuleDialog(const QString& rules, QWidget* parent) : QWidget(parent) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable scroll widget keeps the label as wide as the viewport, so word wrap follows the
    // dialog width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_ = lumo_theme::plainLabel(rules, nullptr, 14, false, lumo_palette::normalLabel);
    text_->setObjectName(QStringLiteral("activityRules"));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    text_->setContentsMargins(20, 12, 20, 16);
    scroll->setWidget(text_);

    LumoDialogBox::Options options;
    options.title = QStringLiteral("活动规则");
    options.width = kRuleDialogWidth;
    // No height is set here; sizeHint works it out from the rules text.
    options.onClose = [] { LumoDialog::dismiss(QString::fromLatin1(tag)); };
    box_ = new LumoDialogBox(options, scroll, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box_);
}

// As wide as the window leaves it, and then as high as the rules need at that width: measured at 500, a
// narrower dialog would cut lines off behind a scroll bar although the window had room for them.
QSize ActivityRuleDialog::sizeHint() const {
    QSize wanted(kRuleDialogWidth, 0);
    const QWidget* win = window();
    // A dialog with no other window (a top-level) is its own window. It is then not limited by a
    // window's size.
    const bool placed = win && win != this;
    if (placed) wanted.setWidth(std::min(wanted.width(), win->width() - lumo_palette::dialogWindowMarginX));
    // The frame keeps a 1 px border around its body, under the header.
    const int header = int(std::ceil(box_->options().headerHeight));
    // Two pixels come off the width for the left and right border, and one is added for the bottom
    // border. For example, with a 40 px header, the label wants 300 px at width 498, giving 341.
    wanted.setHeight(header + text_->heightForWidth(std::max(0, wanted.width() - 2)) + 1);
    if (placed)
        wanted.setHeight(std::min(wanted.height(), win->height() - lumo_palette::dialogWindowMarginY));
    // If the window is smaller than its margins, the result would be negative; expandedTo clamps
    // it to zero.
    return wanted.expandedTo(QSize(0, 0));
}

ActivityConfirmationDialog::ActivityConfirmationDialog(StateContainer& container, int displayType,
                                                       ActivityInfo activity, int width, int height,
                                                       QWidget* parent)
    : QWidget(parent),
      container_(container),
      displayType_(displayType),
      activity_(std::move(activity)),
      size_(width, height) {
    // displayType 0 builds the pop-up; any other value builds the detail view.
    // BannerActivityDialog always passes 1.
    if (displayType_ == 0)
        buildPopUp();
    else
        buildDetail();
    // Pictures load after the widgets exist. Until then, the pop-up label stays empty and the
    // detail view shows the drawn join button.
    spawn(this, loadPictures());
}

void ActivityConfirmationDialog::buildPopUp() {
    picture_ = new TapLabel([this] { jump(); }, this);
    picture_->setObjectName(QStringLiteral("activityPicture"));
    picture_->setScaledContents(true);
    // The picture fills the whole fixed size and scales into it, so a tap anywhere on it jumps.
    picture_->setGeometry(QRect(QPoint(0, 0), size_));
    const QString id = activity_.id;
    // The dialog is shown under the activity id, so the close icon dismisses by that id. It is
    // placed 36 px from the right edge and 4 px from the top.
    QToolButton* close = closeIcon(this, [id] { LumoDialog::dismiss(id); });
    close->setGeometry(size_.width() - 36, 4, 32, 32);
}

void ActivityConfirmationDialog::buildDetail() {
    auto* body = new LayeredBody;
    auto* scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    // The wheel scrolls a tall picture; a bar would narrow it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    picture_ = new QLabel;
    picture_->setObjectName(QStringLiteral("activityPicture"));
    // widgetResizable is left off here, so the picture label keeps its own size and
    // showPicture/place must resize it for the area to scroll.
    scroll->setWidget(picture_);

    countdown_ = new QLabel(body);
    countdown_->setObjectName(QStringLiteral("activityCountdown"));
    countdown_->setAlignment(Qt::AlignCenter);
    countdown_->setFont(lumo_theme::font(13));
    countdown_->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 12px; "
                                             "padding: 3px 14px; }")
                                  .arg(lumo_palette::css(activity_palette::countdownFill)));
    countdown_->hide();

    joinButton_ = new DrawnJoinButton(body);
    joinButton_->setObjectName(QStringLiteral("activityJoin"));
    joinButton_->setFixedSize(kJoinWidth, kJoinHeight);
    connect(joinButton_, &QAbstractButton::clicked, this, [this] { jump(); });
    // The join picture shares the drawn button's geometry and stays hidden until its image loads.
    // showButtonPicture then swaps the two.
    auto* joinPicture = new TapLabel([this] { jump(); }, body);
    joinPicture->setObjectName(QStringLiteral("activityJoinPicture"));
    joinPicture->setScaledContents(true);
    joinPicture->setFixedSize(kJoinWidth, kJoinHeight);
    joinPicture->hide();
    joinPicture_ = joinPicture;

    QWidget* rules = nullptr;
    // The rules button exists only when there is a description; rules stays null otherwise, and
    // place skips it.
    if (!activity_.description.isEmpty()) {
        auto* button = new QToolButton(body);
        button->setObjectName(QStringLiteral("activityRulesButton"));
        button->setText(QStringLiteral("活动规则"));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QToolButton { color: white; background: %1; border: none; "
                                             "border-top-left-radius: 11px; border-bottom-left-radius: 11px; "
                                             "padding: 3px 8px; font-size: 12px; }")
                                  .arg(lumo_palette::css(activity_palette::rulesFill)));
        const QString rulesText = activity_.description;
        // The handler holds its own copy of the text and opens the rules under
        // ActivityRuleDialog's tag. Tapping it again while the rules are open goes through the
        // same tag.
        connect(button, &QToolButton::clicked, button, [rulesText] {
            HiDefend::spawn(LumoDialog::show([rulesText] { return new ActivityRuleDialog(rulesText); },
                                             QString::fromLatin1(ActivityRuleDialog::tag)));
        });
        rules = button;
    }

    body->place = [this, scroll, rules](QSize size) {
        scroll->setGeometry(QRect(QPoint(0, 0), size));
        // For example, with a 360x600 body the join rectangle starts at y 536 (600 - 44 - 20) and
        // x 20 ((360 - 320) / 2). The countdown sits 8 px above it.
        const int joinTop = size.height() - kJoinHeight - 20;
        const QRect join((size.width() - kJoinWidth) / 2, joinTop, kJoinWidth, kJoinHeight);
        joinButton_->setGeometry(join);
        joinPicture_->setGeometry(join);
        countdown_->adjustSize();
        countdown_->move((size.width() - countdown_->width()) / 2, joinTop - countdown_->height() - 8);
        if (rules) {
            rules->adjustSize();
            // The rules button is pinned flush to the right edge, 12 px from the top, which is why
            // only its left corners are rounded.
            rules->move(size.width() - rules->width(), 12);
        }
        // Resizing to the pixmap keeps the label at the scaled picture size after each placement.
        if (const QPixmap shown = picture_->pixmap(); !shown.isNull()) picture_->resize(shown.size());
    };

    LumoDialogBox::Options options;
    options.title = activity_.title;
    options.width = size_.width();
    options.height = size_.height();
    const QString id = activity_.id;
    options.onClose = [id] { LumoDialog::dismiss(id); };
    auto* box = new LumoDialogBox(options, body, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);

    const bool countdownReads =
        activity_countdown::secondsUntil(activity_.countdownStartTime, activity_.countdownStartTime)
            .has_value();
    // The timer is wired up only when secondsUntil returns a value for the countdown start time.
    // Otherwise the countdown label stays hidden, as it was built.
    if (countdownReads) {
        tick_.setInterval(timings<ActivityTimings>().tickMs);
        connect(&tick_, &QTimer::timeout, this, &ActivityConfirmationDialog::refreshCountdown);
        refreshCountdown();
    }
}

void ActivityConfirmationDialog::refreshCountdown() {
    const auto start = activity_countdown::secondsUntil(activity_.baseTime, activity_.startTime);
    const auto end = activity_countdown::secondsUntil(activity_.startTime, activity_.endTime);
    // Unreadable times count as zero seconds.
    untilStart_ = start.value_or(0);
    untilEnd_ = end.value_or(0);
    // The timer keeps running only while at least one second is left before the end. It is stopped
    // otherwise, including when the end cannot be read.
    if (end && *end >= 1) {
        if (!tick_.isActive()) tick_.start();
    } else {
        tick_.stop();
    }
    const QString text = countdownText();
    countdown_->setText(text);
    countdown_->setVisible(!text.isEmpty());
    // The text width changes with each tick, so place runs again to keep the countdown centred
    // above the join button.
    if (auto* body = static_cast<LayeredBody*>(countdown_->parentWidget()); body->place)
        body->place(body->size());
}

QString ActivityConfirmationDialog::countdownText() const {
    if (displayType_ == 0) return {};
    const auto untilCountdown =
        activity_countdown::secondsUntil(activity_.baseTime, activity_.countdownStartTime);
    // The countdown is shown only once baseTime has reached countdownStartTime (zero or fewer
    // seconds left). An unreadable time hides it.
    if (!untilCountdown || *untilCountdown > 0) return {};
    return activity_countdown::label(untilStart_, untilEnd_);
}

QCoro::Task<> ActivityConfirmationDialog::loadPictures() {
    // Each await can outlive the dialog, so self is checked after each one before any member is
    // used.
    QPointer<ActivityConfirmationDialog> self(this);
    const QString buttonUrl = activity_.buttonImageUrl;
    auto picture = BannerImageCache::instance().image(activity_.imageUrl);
    const QImage image = co_await std::move(picture);
    if (!self) co_return;
    showPicture(image);
    // Pop-ups have no join button, so only the detail view loads the second picture.
    if (displayType_ == 0) co_return;
    auto button = BannerImageCache::instance().image(buttonUrl);
    const QImage buttonImage = co_await std::move(button);
    if (!self) co_return;
    showButtonPicture(buttonImage);
}

void ActivityConfirmationDialog::showPicture(const QImage& image) {
    // A null image leaves the widgets as built, including the drawn join button.
    if (image.isNull()) return;
    if (displayType_ == 0) {
        picture_->setPixmap(QPixmap::fromImage(image));
        return;
    }
    // The detail picture keeps its aspect ratio at the dialog width; for example, a 720x2560 image
    // at width 360 becomes 360x1280. The label takes that height so the scroll area can scroll it.
    const QImage scaled = image.scaledToWidth(size_.width(), Qt::SmoothTransformation);
    picture_->setPixmap(QPixmap::fromImage(scaled));
    picture_->resize(scaled.size());
}

void ActivityConfirmationDialog::showButtonPicture(const QImage& image) {
    if (image.isNull()) return;
    static_cast<QLabel*>(joinPicture_)->setPixmap(QPixmap::fromImage(image));
    joinPicture_->show();
    joinPicture_->raise();
    joinButton_->hide();
}

void ActivityConfirmationDialog::jump() {
    StateContainer& container = container_;
    // The container and activity are copied first because the dismiss at the end can close this
    // dialog.
    const ActivityInfo activity = activity_;
    // When signed out, nothing is opened and the dialog is only dismissed.
    if (container.get<UserDataNotifier>().state().isLoggedIn()) {
        auto* owner = &container.get<HomePageNotifier>();
        const QString& route = activity.routeStr;
        if (route == QLatin1String("BuyCloudPhonePageV3")) {
            // Tasks are spawned against the HomePageNotifier rather than this dialog, which the
            // dismiss below closes.
            spawn(owner, banner_routes::openShop(container, QStringLiteral("purchase")));
        } else if (route == QLatin1String("RenewalPage")) {
            spawn(owner, banner_routes::openShop(container, QStringLiteral("renew")));
        } else if (!route.isEmpty()) {
            const QUrl url(route, QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            // Any other non-empty route is opened only as a valid absolute http or https URL with
            // a host. Anything else is logged with the URL redacted and not opened.
            if (url.isValid() && !url.host().isEmpty() &&
                (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
                spawn(owner, methods::launchOuterUrl(url));
            else
                TlrLogs::warn(QStringLiteral("活动跳转地址无法打开：") + log_redact::url(url));
        } else if (activity.activityTypeId == 2) {
            spawn(owner, banner_routes::openShopOnSku(container, activity.skuId));
        } else {
            spawn(owner, banner_routes::openShop(container, QStringLiteral("purchase")));
        }
    }
    LumoDialog::dismiss(activity.id);
}

BannerActivityDialog::BannerActivityDialog(StateContainer& container, BannerInfo banner, QWidget* parent)
    : QWidget(parent), container_(container), banner_(std::move(banner)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new LumoRotatingSvg(QStringLiteral(":/icons/loading.svg"), QSize(48, 48), lumo_palette::white);
    content_->setObjectName(QStringLiteral("activityLoading"));
    layout->addWidget(content_, 0, Qt::AlignCenter);
    // An empty activity code skips the request and settles at once on the "does not exist" dialog.
    if (banner_.activityCode.isEmpty())
        showInvalid(ActivityStatus::notExists);
    else
        spawn(this, load());
}

QSize BannerActivityDialog::sizeHint() const {
    // The size follows whatever content is shown now: the spinner at first, then the settled
    // dialog.
    return content_->sizeHint();
}

QCoro::Task<> BannerActivityDialog::load() {
    QPointer<BannerActivityDialog> self(this);
    auto request = device_module::getActivityInfo(banner_.activityCode);
    const auto answer = co_await std::move(request);
    if (!self) co_return;
    std::optional<ActivityInfo> activity;
    // A failed request or a reply without data is treated the same as an activity that cannot be
    // read.
    if (answer.isCompleted() && answer.data && answer.data->data)
        activity = activity_dialogs::activityOf(banner_, *answer.data->data);
    if (!activity) {
        showInvalid(ActivityStatus::notExists);
        co_return;
    }
    // Unreadable times count as zero and pass both checks. A start still in the future means "not
    // started".
    if (activity_countdown::secondsUntil(activity->baseTime, activity->startTime).value_or(0) > 0) {
        showInvalid(ActivityStatus::notStarted);
        co_return;
    }
    // A negative span from the start to the end time means "ended". The settled detail view is
    // 360x640.
    if (activity_countdown::secondsUntil(activity->startTime, activity->endTime).value_or(0) < 0) {
        showInvalid(ActivityStatus::hasEnded);
        co_return;
    }
    settle(new ActivityConfirmationDialog(container_, 1, *activity, 360, 640));
}

void BannerActivityDialog::showInvalid(ActivityStatus status) {
    const QString tag = banner_.id;
    // The dismiss uses the banner id, the tag that showForBanner shows this dialog under.
    settle(new ActivityInvalidDialog(status, [tag] { LumoDialog::dismiss(tag); }));
}

void BannerActivityDialog::settle(QWidget* content) {
    // Deletes whatever was shown before, the spinner or earlier content, so only one child sits in
    // the layout.
    delete content_;
    content_ = content;
    layout()->addWidget(content_);
    content_->show();
    // updateGeometry lets the host pick up the new sizeHint. settled then tells listeners that the
    // final content is in place.
    updateGeometry();
    Q_EMIT settled();
}

namespace activity_dialogs {

std::optional<ActivityInfo> activityOf(const BannerInfo& banner, const Json& data) {
    // Only the first array entry is used, and it must be an object that holds a
    // sysActivityDetailV2 object. Anything else gives nullopt.
    if (!data.is_array() || data.empty() || !data[0].is_object()) return std::nullopt;
    const Json& entry = data[0];
    const auto found = entry.find("sysActivityDetailV2");
    if (found == entry.end() || !found->is_object()) return std::nullopt;
    const Json& detail = *found;
    ActivityInfo activity;
    // The activity takes the banner id, so the confirmation dialog's dismiss(id) matches the tag
    // showForBanner used.
    activity.id = banner.id;
    activity.title = textOf(detail, "detailTitle");
    activity.imageUrl = textOf(detail, "detailTheme");
    activity.buttonImageUrl = textOf(detail, "detailButton");
    activity.description = textOf(detail, "detailRule");
    // The server's current time becomes baseTime. The countdown and status checks measure from it,
    // not from the local clock.
    activity.baseTime = textOf(detail, "currentTime");
    activity.routeStr = textOf(entry, "jumpUrl");
    activity.startTime = textOf(entry, "activityStartTime");
    activity.countdownStartTime = textOf(entry, "countdownStartTime");
    activity.endTime = textOf(entry, "activityEndTime");
    const QString skuIds = textOf(entry, "activitySkuIds");
    // For example, "11,12" becomes ["11", "12"]. An empty or missing value leaves the list empty.
    if (!skuIds.isEmpty()) activity.activitySkuIds = skuIds.split(QLatin1Char(','));
    return activity;
}

void showForBanner(StateContainer& container, const BannerInfo& banner) {
    StateContainer* holder = &container;
    // The factory holds a copy of the banner and a pointer to the container, so the container must
    // outlive the dialog.
    HiDefend::spawn(
        LumoDialog::show([holder, banner] { return new BannerActivityDialog(*holder, banner); }, banner.id));
}

}  // namespace activity_dialogs
