/*
 * Builds the title strip and keeps it in step with two notifiers: device data fills the line
 * selector, and user data fills the chip, avatar and message icon. Each changed signal rebuilds
 * the matching part. A line picked in the selector is handed to the device notifier, and the
 * selector is then rebuilt from the notifier's state whether the switch worked or not. While a
 * search keyword is set, a coroutine counts each line's phones and feeds the totals back into
 * refreshLines. The strip also mirrors the window's maximised state through an event filter and
 * moves the window on a left-button drag.
 */
#include "screen/app_title_bar.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/http.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/device_data_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/close_window_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QToolButton>
#include <QWindow>

namespace {

// Makes a flat 40-pixel square button with a 16-pixel icon; callers may enlarge the icon
// afterwards, as the message button does.
QToolButton* windowButton(const QString& icon, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(QIcon(lumo_svg::render(icon, QSize(16, 16), 1.0)));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(40, 40);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(lumo_sheet::flatToolButton(lumo_palette::highlight));
    return b;
}

// A plain widget that acts as a button: it accepts the press so the title bar does not start a
// window move, and it runs onPress only if the release lands inside the chip.
class ClickableChip : public QWidget {
  public:
    using QWidget::QWidget;
    std::function<void()> onPress;

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint()) && onPress) onPress();
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

}  // namespace

AppTitleBar::AppTitleBar(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("appTitleBar"));
    setFixedHeight(kHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 0, 0);
    row->setSpacing(0);

    row->addWidget(
        lumo_theme::plainLabel(QStringLiteral("线路："), this, 13, false, lumo_palette::titleBarText));
    lines_ = new QComboBox(this);
    lines_->setFixedWidth(116);
    lines_->setPlaceholderText(QStringLiteral("暂无设备"));
    row->addWidget(lines_);
    row->addStretch(1);

    auto* chip = new ClickableChip(this);
    chip->setCursor(Qt::PointingHandCursor);
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(4, 0, 4, 0);
    chipRow->setSpacing(6);
    avatar_ = new QLabel(chip);
    avatar_->setFixedSize(18, 18);
    userLabel_ = lumo_theme::plainLabel(QString(), chip, 13, false, lumo_palette::titleBarText);
    chipRow->addWidget(avatar_);
    chipRow->addWidget(userLabel_);
    chip->onPress = [this] { pressUserChip(); };
    userChip_ = chip;
    row->addWidget(chip);

    row->addSpacing(20);
    messageButton_ = windowButton(QStringLiteral(":/svg/message_center_read.svg"), this);
    messageButton_->setIconSize(QSize(20, 20));
    connect(messageButton_, &QToolButton::clicked, this, [this] { pressMessageButton(); });
    row->addWidget(messageButton_);

    row->addSpacing(43);
    auto* minimise = windowButton(QStringLiteral(":/svg/window_minimize.svg"), this);
    minimise->setObjectName(QStringLiteral("minimiseButton"));
    connect(minimise, &QToolButton::clicked, this, [this] { pressMinimise(); });
    row->addWidget(minimise);
    maximiseButton_ = windowButton(QStringLiteral(":/svg/window_maximize.svg"), this);
    maximiseButton_->setObjectName(QStringLiteral("maximiseButton"));
    connect(maximiseButton_, &QToolButton::clicked, this, [this] { pressMaximiseOrRestore(); });
    row->addWidget(maximiseButton_);
    auto* close = new MyCloseWindowsButton(container_, this);
    row->addWidget(close);

    connect(lines_, &QComboBox::activated, this, [this](int index) {
        // Activations during a rebuild are skipped through updatingLines_, as is a negative index,
        // which means no item.
        if (updatingLines_ || index < 0) return;
        const auto line = SupplierLine(lines_->itemData(index).toInt());
        // A switch that fails leaves the line as it was: the selector goes back to it either way.
        auto choose = [](QPointer<AppTitleBar> self, QCoro::Task<> switching) -> QCoro::Task<> {
            // The guard runs on every exit, including when the switch throws, so the selector is
            // rebuilt from the notifier's current line whenever the bar still exists.
            const auto showActive = qScopeGuard([self] {
                if (self) self->refreshLines();
            });
            co_await std::move(switching);
        };
        spawn(this, choose(this, container_.get<DeviceDataNotifier>().filterDevices(line)));
    });
    connect(&container_.get<DeviceDataNotifier>(), &NotifierBase::changed, this, [this] { refreshLines(); });
    connect(&container_.get<UserDataNotifier>(), &NotifierBase::changed, this, [this] { refreshUser(); });
    // Both parts are filled once now, before any change signal arrives.
    refreshLines();
    refreshUser();
    // Starts from the window's state if the bar already has one; showEvent corrects it once the
    // bar is shown.
    if (window()) maximised_ = window()->isMaximized();
}

// Painted rather than styled, which would add a style sheet to the styling of every control below.
void AppTitleBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), lumo_palette::titleBarBackground);
}

void AppTitleBar::refreshLines() {
    const DeviceDataState& s = container_.get<DeviceDataNotifier>().state();
    const bool searching = !s.searchKeyword.isEmpty();
    if (searching) {
        QString countedFor = s.searchKeyword;
        for (const SupplierItem& line : s.supplierCodes)
            countedFor += QStringLiteral("|%1:%2").arg(int(line.code)).arg(line.count);
        if (countedFor != linesCountedFor_) {
            linesCountedFor_ = countedFor;
            spawn(this, countLinePhones(countedFor));
        }
    } else {
        // Without a search the notifier's own counts are shown, so the cached totals and key are
        // dropped.
        linesCountedFor_.clear();
        lineTotals_.clear();
    }
    // The flag marks the clear and refill so the activation handler ignores them.
    updatingLines_ = true;
    lines_->clear();
    int selected = -1;
    for (const SupplierItem& line : s.supplierCodes) {
        // Until its total arrives, a line shows its match count.
        const qint64 count = searching ? lineTotals_.value(int(line.code), line.count) : line.count;
        lines_->addItem(QStringLiteral("%1(%2)").arg(line.name).arg(count), int(line.code));
        if (line.code == s.supplierCode) selected = lines_->count() - 1;
    }
    // If the current line is not in the list, index -1 is set and the placeholder text shows.
    lines_->setCurrentIndex(selected);
    updatingLines_ = false;
}

QCoro::Task<> AppTitleBar::countLinePhones(QString countedFor) {
    QPointer<AppTitleBar> self(this);
    // The state is copied, so the queries run against the lines as they were when the count
    // started.
    const DeviceDataState asked = container_.get<DeviceDataNotifier>().state();
    QHash<int, qint64> totals;
    for (const SupplierItem& line : asked.supplierCodes) {
        auto query = asked.getDevicesInGroup(
            QStringLiteral("all"), {.keyword = QString(), .sortField = QString(), .supplierCode = line.code});
        // Only the size of each query's result is kept; the lines are queried one after another.
        totals.insert(int(line.code), (co_await std::move(query)).size());
        // Stops if the bar is gone, or if a newer search changed the key, so a late count never
        // replaces a fresher one.
        if (!self || self->linesCountedFor_ != countedFor) co_return;
    }
    // refreshLines then finds the same key and shows these totals without starting another count.
    lineTotals_ = totals;
    refreshLines();
}

void AppTitleBar::refreshUser() {
    const UserDataState& s = container_.get<UserDataNotifier>().state();
    userLabel_->setText(userText());
    messageButton_->setVisible(s.isLoggedIn());
    // One or more unread messages selects the unread icon.
    messageIcon_ = s.messageUnreadNum >= 1 ? QStringLiteral(":/svg/message_center_unread.svg")
                                           : QStringLiteral(":/svg/message_center_read.svg");
    messageButton_->setIcon(QIcon(lumo_svg::render(messageIcon_, QSize(20, 20), 1.0)));

    const QString url = s.data && s.data->userIcon ? *s.data->userIcon : QString();
    // Returns when the address is unchanged and a picture is shown (the loaded one or the
    // placeholder), so each address is fetched at most once while it stays the same.
    if (url == avatarUrl_ && !avatar_->pixmap().isNull()) return;
    avatarUrl_ = url;
    // The placeholder is shown at once, and it stays for an empty or non-web address.
    avatar_->setPixmap(lumo_svg::render(QStringLiteral(":/svg/ic_user.svg"), QSize(18, 18), 1.0));
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (url.isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return;
    auto load = [](QPointer<AppTitleBar> self, QUrl address) -> QCoro::Task<> {
        FetchedBody fetched;
        try {
            fetched = co_await Http::_instance().fetch(address);
        } catch (const HttpFailure&) {
            co_return;  // the placeholder stays
        }
        // Drops a reply if the bar is gone or the user's avatar address has changed since the
        // fetch began.
        if (!self || self->avatarUrl_ != address.toString()) co_return;
        QPixmap image;
        // Only a 2xx answer whose body decodes as an image replaces the placeholder. It is scaled
        // so the shorter side is 18, e.g. 40 by 20 becomes 36 by 18, and the label's fixed size
        // clips the rest.
        if (fetched.status >= 200 && fetched.status <= 299 && image.loadFromData(fetched.body))
            self->avatar_->setPixmap(
                image.scaled(18, 18, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    };
    spawn(this, load(this, address));
}

QString AppTitleBar::userText() const {
    const UserDataState& s = container_.get<UserDataNotifier>().state();
    if (!s.isLoggedIn()) return QStringLiteral("未登录");
    // A signed-in user without a nickname sees a prompt to set one.
    return s.data->userNick.value_or(QStringLiteral("请设置用户名"));
}

bool AppTitleBar::messageButtonVisible() const {
    // Reads the hidden flag rather than isVisible, so the answer holds even before the bar itself
    // is shown.
    return !messageButton_->isHidden();
}

void AppTitleBar::pressUserChip() {
    if (container_.get<UserDataNotifier>().state().isLoggedIn()) {
        container_.get<HomePageNotifier>().switchActivePage(HomePage::userCenter);
    } else {
        container_.get<FramePlugs>().openLoginDialog();
    }
}

void AppTitleBar::pressMessageButton() {
    spawn(this, openMessages());
}

QCoro::Task<> AppTitleBar::openMessages() {
    QPointer<AppTitleBar> self(this);
    auto& user = container_.get<UserDataNotifier>();
    QPointer<UserDataNotifier> session(&user);
    const auto answer = co_await device_module::noticeList(2);
    // The message centre opens only for a successful answer that carries data, and only while the
    // bar still exists.
    if (answer.succeeded() && answer.data->data && self) {
        auto shown = self->container_.get<FramePlugs>().openMessageCenter(*answer.data->data);
        co_await std::move(shown);
    }
    // The unread count is refreshed whether or not the centre opened, as long as the notifier
    // still exists.
    if (session) session->getMessageUnreadNum();
}

void AppTitleBar::pressMaximiseOrRestore() {
    // Toggles from the bar's own flag, which the event filter keeps matched to the window.
    const bool maximise = !maximised_;
    if (maximise) {
        window()->showMaximized();
    } else {
        window()->showNormal();
    }
    setMaximised(maximise);
}

void AppTitleBar::setMaximised(bool maximised) {
    maximised_ = maximised;
    maximiseButton_->setIcon(QIcon(lumo_svg::render(
        maximised_ ? QStringLiteral(":/svg/window_restore.svg") : QStringLiteral(":/svg/window_maximize.svg"),
        QSize(16, 16), 1.0)));
}

// The window is also maximised by the start-up screen-scale check and by the system: the button
// follows the real state so that it never offers to maximise a maximised window.
void AppTitleBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The filter is moved and the icon resynced only when the bar has come under a different
    // top-level window.
    if (window() == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
    setMaximised(watchedWindow_->isMaximized());
}

bool AppTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange)
        setMaximised(watchedWindow_->isMaximized());
    // The event is never consumed, so the window still handles its own state change.
    return QWidget::eventFilter(watched, event);
}

void AppTitleBar::pressMinimise() {
    window()->showMinimized();
}

void AppTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    QWindow* handle = window()->windowHandle();
    // The platform's own move is preferred; if the window system refuses it, the press offset is
    // stored and mouseMoveEvent drags the window by it.
    if (handle && handle->startSystemMove()) return;
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void AppTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_ && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - *dragOffset_);
}

void AppTitleBar::mouseReleaseEvent(QMouseEvent*) {
    // Releasing the button ends any manual drag.
    dragOffset_.reset();
}

void AppTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Accepted and otherwise ignored, so a double click on the strip is not passed on to the
    // parent.
    event->accept();
}
