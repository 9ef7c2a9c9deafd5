/*
 * Builds two cards. The first is the daily warning about own and granted phones that expire soon.
 * The second tells the user that a phone has already expired. dealDeviceExpireConfirmation decides
 * whether today's warning is due, records a per-day key in settings and shows the card. The card
 * reads both counts from DeviceDataNotifier once, when it is constructed. Its button closes the
 * card and runs goRenew, which opens the purchase page on the renewal tab and, where all expiring
 * phones sit on one line, hands them to _judgePayRenewShow to be ticked.
 */
#include "screen/payment/device_expire_confirmation_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_data_notifier.h"
#include "provider/device_trade_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/shop_kit/payment_label.h"
#include "screen/shop_kit/payment_palette.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kRadius = 12;
constexpr int kBoxRadius = 8;
constexpr QSize kAlarm{48, 48};
constexpr QSize kButton{200, 40};

// Wrapped, so that the longer lines fit the card.
QLabel* label(const QString& text, int px, bool bold, const QColor& colour, QWidget* parent,
              const QString& name = {}) {
    QLabel* shown = paymentLabel(text, px, bold, colour, parent, name);
    shown->setWordWrap(true);
    return shown;
}

QString red(const QString& text) {
    return QStringLiteral("<span style='color:%1'>%2</span>").arg(payment_palette::amountRed.name(), text);
}

// A rounded white box holding a count line and the consequence below it.
QWidget* countBox(const QString& name, const QString& line, const QString& consequence, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The stylesheet selector is the box's own object name, so the rounded background stays on the
    // box and is not copied to its child labels. WA_StyledBackground is needed for a plain QWidget
    // to paint a stylesheet background at all.
    box->setStyleSheet(lumo_sheet::box(QLatin1Char('#') + name, payment_palette::expireBox, kBoxRadius));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(4);
    column->addWidget(label(line, 14, true, payment_palette::text, box));
    column->addWidget(label(consequence, 12, false, payment_palette::subtleText, box));
    return box;
}

// A light orange bubble whose tip points up at the box above it.
class Bubble : public QWidget {
  public:
    static constexpr int tip = 8;
    explicit Bubble(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("expireAuthedBubble"));
        auto* column = new QVBoxLayout(this);
        // The top margin adds tip so that the text starts below the arrow, which paintEvent draws
        // in the first tip pixels.
        column->setContentsMargins(8, 6 + tip, 8, 6);
        column->setSpacing(2);
        column->addWidget(label(QStringLiteral("1、如果要继续使用请联系授权者进行追加授权。"), 11, false,
                                payment_palette::expireBubbleText, this));
        column->addWidget(
            label(QStringLiteral("2、如果不继续使用，请在到期前清理数据，避免被回收后造成数据泄露。"), 11,
                  false, payment_palette::expireBubbleText, this));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The body starts tip pixels down. The triangle's apex is at (28, 0) and its base spans x
        // 20 to 36 at y tip + 1, one pixel into the body, so the united path has no seam between
        // arrow and body.
        path.addRoundedRect(QRectF(0, tip, width(), height() - tip), 6, 6);
        QPainterPath arrow;
        arrow.moveTo(28, 0);
        arrow.lineTo(28 + tip, tip + 1);
        arrow.lineTo(28 - tip, tip + 1);
        arrow.closeSubpath();
        painter.fillPath(path.united(arrow), payment_palette::expireBubble);
    }
};

}  // namespace

int DeviceExpireConfirmationDialog::heightFor(qint64 expireNum, qint64 authedNum) {
    // Own phones only, or neither count, gives 244.
    if (expireNum > 0 && authedNum > 0) return 410;
    return authedNum > 0 ? 330 : 244;
}

DeviceExpireConfirmationDialog::DeviceExpireConfirmationDialog(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("deviceExpireConfirmation"));
    const DeviceDataState& data = container.get<DeviceDataNotifier>().state();
    expireNum_ = data.deviceExpireNum;
    authedNum_ = data.deviceAuthedNum;
    // The counts must be stored before this call, because sizeHint derives the height from them.
    setFixedSize(sizeHint());

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("expireConfirmationClose"));
    close->setIcon(QIcon(lumo_svg::render(QStringLiteral(":/svg/window_close.svg"), {14, 14}, 2.0)));
    close->setIconSize({14, 14});
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // The close button is placed by geometry, outside the layout, in the card's top-right corner.
    // It is raised at the end of the constructor so that the layout's widgets, created later, do
    // not cover it.
    close->setGeometry(cardWidth - 34, 10, 24, 24);
    connect(close, &QToolButton::clicked, this, [] { LumoDialog::dismiss(tag); });
    close_ = close;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* alarm = new QLabel(this);
    alarm->setPixmap(lumo_svg::render(QStringLiteral(":/images/expire_alarm.svg"), kAlarm, 2.0));
    alarm->setFixedSize(kAlarm);
    alarm->setScaledContents(true);
    column->addWidget(alarm, 0, Qt::AlignHCenter);
    auto* title = label(QStringLiteral("您有云手机即将到期，请及时处理"), 18, true, payment_palette::text,
                        this, QStringLiteral("expireTitle"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    if (expireNum_ > 0)
        column->addWidget(countBox(QStringLiteral("expireOwnBox"),
                                   QStringLiteral("您有") +
                                       red(QString::number(expireNum_) + QStringLiteral("台")) +
                                       QStringLiteral("云手机即将到期"),
                                   QStringLiteral("到期后云手机内数据将被清空，请尽快续费。"), this));
    if (authedNum_ > 0) {
        auto* authed = new QWidget(this);
        auto* stack = new QVBoxLayout(authed);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        stack->addWidget(countBox(QStringLiteral("expireAuthedBox"),
                                  QStringLiteral("您有") +
                                      red(QString::number(authedNum_) + QStringLiteral("台被授权")) +
                                      QStringLiteral("云手机即将到期"),
                                  QStringLiteral("到期后云手机被回收至授权者。"), authed));
        stack->addWidget(new Bubble(authed));
        column->addWidget(authed);
    }
    column->addStretch(1);
    // With no own phones expiring there is nothing to renew. The button reads "我知道了", and goRenew
    // then returns at once after the card is dismissed.
    button_ = new LumoTextButton(expireNum_ < 1 ? QStringLiteral("我知道了") : QStringLiteral("去续费"),
                                 ButtonType::primary, this);
    button_->setFixedSize(kButton);
    // The tap keeps a pointer to the container, not to this. goRenew is static, so nothing of the
    // card is used after it has been dismissed.
    StateContainer* ref = &container;
    button_->setOnTap([ref] {
        LumoDialog::dismiss(tag);
        HiDefend::spawn(goRenew(*ref));
    });
    column->addWidget(button_, 0, Qt::AlignHCenter);
    close->raise();
}

QSize DeviceExpireConfirmationDialog::sizeHint() const {
    return {cardWidth, heightFor(expireNum_, authedNum_)};
}

void DeviceExpireConfirmationDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from the top colour down to the bottom colour at 40% of the height, and
    // the bottom colour holds from there on.
    QLinearGradient fill(0, 0, 0, height());
    // Tinted, so that the white boxes of the counts stand out.
    fill.setColorAt(0, payment_palette::expireCardTop);
    fill.setColorAt(0.4, payment_palette::expireCardBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), kRadius, kRadius);
}

QCoro::Task<> DeviceExpireConfirmationDialog::goRenew(StateContainer& container) {
    // Read now: the card is gone, the counts are those it showed.
    const DeviceDataState data = container.get<DeviceDataNotifier>().state();
    // Only own phones lead anywhere. With granted phones alone the card just closes.
    if (data.deviceExpireNum <= 0) co_return;
    container.get<HomePageNotifier>().switchActivePage(HomePage::purchase);
    HiDefend::spawn(container.get<FramePlugs>().switchPurchaseSubPage(QStringLiteral("renew")));
    // The lines are tried in this fixed order.
    for (SupplierLine line : {SupplierLine::baiduyun, SupplierLine::huaweiyun, SupplierLine::zijieyun,
                              SupplierLine::aliyun, SupplierLine::zebyun}) {
        for (const auto& [expiringLine, devices] : data.mapDeviceExpire) {
            // A line is used only if it holds every expiring phone. For example, with 3 phones
            // expiring, 2 on one line and 1 on another, no entry matches: the renewal page opens,
            // but nothing is ticked.
            if (expiringLine != line || devices.isEmpty() || devices.size() != data.deviceExpireNum) continue;
            co_await _judgePayRenewShow(container, devices, line);
        }
    }
}

QCoro::Task<> DeviceExpireConfirmationDialog::_judgePayRenewShow(StateContainer& container,
                                                                 QList<Device> devices, SupplierLine line) {
    // The device page is switched to the line before any check, so it changes even when the phones
    // turn out not to be ticked.
    co_await container.get<DeviceDataNotifier>().filterDevices(line);
    if (devices.isEmpty()) co_return;
    const std::optional<QString> category = devices.first().categoryId;
    const std::optional<QString> group = devices.first().groupId;
    // A first phone without a category or group stops the ticking. So does any later phone whose
    // category differs from the first phone's. A phone in a different group only stops the group
    // from being opened.
    if (!category || !group) co_return;
    bool oneGroup = true;
    for (const Device& device : devices) {
        if (device.categoryId != category) co_return;
        oneGroup = oneGroup && device.groupId == group;
    }
    auto& trade = container.get<DeviceTradeNotifier>();
    // The selector is reset before the phones are selected, so earlier selections do not stay
    // mixed in.
    trade.initDevicesSelector();
    co_await trade.selectDevices(devices, true);
    if (oneGroup) trade.switchActivePage(group);
}

DeviceOverExpireConfirmationDialog::DeviceOverExpireConfirmationDialog(StateContainer& container,
                                                                       Device device, QWidget* parent)
    : QWidget(parent) {
    // The phone is treated as granted when authType is 2; a missing authType counts as 0. The
    // wording and the button follow from this.
    const bool granted = device.authType.value_or(0) == 2;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);
    auto* text = label(granted ? QStringLiteral("授权到期，无法继续使用！")
                               : QStringLiteral("无法继续使用，去购买云手机吧！"),
                       15, false, payment_palette::text, this, QStringLiteral("overExpireText"));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addStretch(1);
    button_ = new LumoTextButton(granted ? QStringLiteral("确认") : QStringLiteral("去购买"),
                                 ButtonType::primary, this);
    button_->setFixedSize(120, 36);
    StateContainer* ref = &container;
    // A granted phone's button only closes the dialog. Otherwise the purchase page and its
    // "purchase" tab are opened first.
    button_->setOnTap([ref, granted] {
        if (!granted) {
            ref->get<HomePageNotifier>().switchActivePage(HomePage::purchase);
            HiDefend::spawn(ref->get<FramePlugs>().switchPurchaseSubPage(QStringLiteral("purchase")));
        }
        LumoDialog::dismiss(tag);
    });
    column->addWidget(button_, 0, Qt::AlignHCenter);
}

void DeviceOverExpireConfirmationDialog::open(StateContainer& container, const Device& device) {
    // The builder copies the device and refers to the container, so it can run after open has
    // returned, for as long as the container lives.
    LumoDialog::Builder builder = [&container, device] {
        LumoDialogBox::Options options;
        options.title = QStringLiteral("云手机已到期");
        options.width = size.width();
        options.height = size.height();
        options.onClose = [] { LumoDialog::dismiss(tag); };
        return new LumoDialogBox(options, new DeviceOverExpireConfirmationDialog(container, device));
    };
    // The builder is passed as an argument rather than captured. Coroutine parameters are moved
    // into the coroutine frame, while a capturing lambda that is invoked at once would be
    // destroyed before the task resumes.
    HiDefend::spawn([](LumoDialog::Builder build) -> QCoro::Task<> {
        co_await LumoDialog::show(std::move(build), tag);
    }(std::move(builder)));
}

namespace device_expire_confirmation_dialog {

QString dayKey(StateContainer& ref) {
    const QDate today = ref.get<ScheduledTaskNotifier>().now().toLocalTime().date();
    const UserDataState& user = ref.get<UserDataNotifier>().state();
    const QString mobile = user.data && user.data->mobile ? *user.data->mobile : QStringLiteral("null");
    // Month and day are not zero-padded. Without a signed-in mobile number, the key ends in
    // "null".
    return QStringLiteral("%1-%2-%3-&&%4").arg(today.year()).arg(today.month()).arg(today.day()).arg(mobile);
}

QCoro::Task<> dealDeviceExpireConfirmation(StateContainer& ref) {
    const DeviceDataState& data = ref.get<DeviceDataNotifier>().state();
    // The card is skipped when neither count is at least 1.
    if (data.deviceExpireNum < 1 && data.deviceAuthedNum < 1) co_return;
    const QString key = dayKey(ref);
    const QStringList shown = settings::expireWarnings();
    // A key already in the stored list means the card was shown today for this user.
    if (!shown.isEmpty() && shown.contains(key)) co_return;
    LumoDialog::Builder builder = [&ref] { return new DeviceExpireConfirmationDialog(ref); };
    // The show is spawned, not awaited, so the key below is saved as soon as the card is queued,
    // before the user closes it.
    HiDefend::spawn([](LumoDialog::Builder build) -> QCoro::Task<> {
        co_await LumoDialog::show(std::move(build), DeviceExpireConfirmationDialog::tag);
    }(std::move(builder)));
    settings::add(settings::expireWarningList, key);
}

}  // namespace device_expire_confirmation_dialog
