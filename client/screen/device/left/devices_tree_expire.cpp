/*
 * Shows the expiring-phones banner: a fixed 44-pixel box with the count, a warning note and a
 * renew button, and above it a column of breakdown lines that is filled only while expanded_ is
 * set. The constructor builds the box and calls rebuild, which rewrites the count text and, when
 * expanded, adds one line per non-empty day bucket from dayCounters. The static follow keeps a
 * tree's QPointer in step with its list of expiring phones by creating, updating or deleting the
 * widget. Hover on the box reaches rebuild through eventFilter, and the button starts the renew
 * coroutine.
 */
#include "screen/device/left/devices_tree_expire.h"

#include <QLayout>

#include "commons/async/hi_defend.h"
#include "commons/state/debouncer.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "screen/commons/device_palette.h"
#include "screen/device/left/device_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocumentFragment>

using namespace Qt::StringLiterals;

namespace {

const QString kRed = device_palette::css(device_palette::urgent);
const QString kDark = device_palette::css(device_palette::text);

// Loads the SVG at 16×16 and fixes the label to that size so the row layout cannot stretch it.
QLabel* iconLabel(const QString& resource, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(QIcon(resource).pixmap(16, 16));
    label->setFixedSize(16, 16);
    return label;
}

}  // namespace

DevicesTreeExpire::DevicesTreeExpire(StateContainer& container, QList<Device> devices, QWidget* parent)
    : QWidget(parent), container_(container), devices_(std::move(devices)) {
    setObjectName(u"devicesTreeExpire"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 8);
    column->setSpacing(3);
    lines_ = new QVBoxLayout;
    lines_->setSpacing(3);
    column->addLayout(lines_);

    banner_ = new QWidget(this);
    banner_->setObjectName(u"expireBanner"_s);
    banner_->setFixedHeight(44);
    banner_->setAttribute(Qt::WA_StyledBackground);
    banner_->setStyleSheet(
        lumo_sheet::box(u"#expireBanner"_s, device_palette::expireFill, 4, device_palette::urgent));
    auto* row = new QHBoxLayout(banner_);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(iconLabel(u":/svg/devices_expire_warn.svg"_s, banner_));
    count_ = new QLabel(banner_);
    count_->setObjectName(u"expireCount"_s);
    count_->setTextFormat(Qt::RichText);
    row->addWidget(count_);
    auto* renewButton = new QPushButton(u"立即续费"_s, banner_);
    renewButton->setObjectName(u"renewButton"_s);
    renewButton->setFixedSize(74, 26);
    renewButton->setCursor(Qt::PointingHandCursor);
    renewButton->setStyleSheet(
        u"QPushButton { color: white; background: %1; border: none; border-radius: 13px; font-size: 12px; }"_s
            .arg(kRed));
    connect(renewButton, &QPushButton::clicked, this, [this] { spawn(this, renew()); });
    row->addWidget(renewButton);
    row->addStretch(1);
    column->addWidget(banner_);
    // Only the box is watched, so only entering and leaving it changes expanded_; rebuild then
    // fills the count text before the first show.
    banner_->installEventFilter(this);
    rebuild();
}

std::array<int, 7> DevicesTreeExpire::dayCounters(const QList<Device>& devices) {
    std::array<int, 7> counters{};
    for (const Device& device : devices) {
        // A phone with no known days left counts as 0. Negative values land in slot 0 and anything
        // above 6 is skipped; e.g. 3 days left adds to counters[3].
        const qint64 days = device_row::daysLeft(device).value_or(0);
        if (days <= 6) ++counters[std::size_t(std::max<qint64>(days, 0))];
    }
    return counters;
}

void DevicesTreeExpire::follow(QPointer<DevicesTreeExpire>& banner, StateContainer& container,
                               const QList<Device>& expiring, QWidget* content) {
    // Deleting through the QPointer clears it, so the next non-empty list builds a fresh banner;
    // when it is already null the delete does nothing.
    if (expiring.isEmpty()) {
        delete banner.data();
    } else if (banner) {
        banner->setDevices(expiring);
    } else {
        banner = new DevicesTreeExpire(container, expiring, content);
        content->layout()->addWidget(banner);
    }
}

void DevicesTreeExpire::setDevices(QList<Device> devices) {
    // Equal lists leave the widgets untouched, so repeated state changes do not rebuild the lines.
    if (devices == devices_) return;
    devices_ = std::move(devices);
    rebuild();
}

QString DevicesTreeExpire::bannerText() const {
    return u"您有%1台云手机即将到期"_s.arg(devices_.size());
}

QStringList DevicesTreeExpire::breakdownTexts() const {
    QStringList texts;
    // Each line's breakdownText label is read back as plain text with its HTML stripped; a line
    // without that label adds nothing.
    for (int i = 0; i < lines_->count(); ++i)
        if (auto* label = lines_->itemAt(i)->widget()->findChild<QLabel*>(u"breakdownText"_s))
            texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    return texts;
}

void DevicesTreeExpire::rebuild() {
    count_->setText(
        u"<div style='font-size:12px; color:%1'>您有<span style='color:%2'>%3</span>台云手机即将到期</div>"
        u"<div style='font-size:12px; color:%2'>到期后云手机内数据将被清空！</div>"_s.arg(kDark, kRed)
            .arg(devices_.size()));
    // Every old line widget is deleted before new ones are made; when collapsed the column stays
    // empty.
    while (QLayoutItem* item = lines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!expanded_) return;
    const auto counters = dayCounters(devices_);
    // Only non-empty buckets get a line, and bucket k reads as under k+1 days; e.g. two phones
    // with 0 days left show as under 1 day, 2 phones.
    for (int k = 0; k < 7; ++k) {
        if (counters[std::size_t(k)] == 0) continue;
        auto* line = new QWidget(this);
        line->setObjectName(u"expireBreakdown"_s);
        line->setFixedHeight(30);
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(lumo_sheet::box(u"#expireBreakdown"_s, device_palette::expireBreakdownFill, 4,
                                            device_palette::expireBreakdownBorder));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(8, 0, 8, 0);
        row->addWidget(iconLabel(u":/svg/devices_expire_time.svg"_s, line));
        auto* text = new QLabel(line);
        text->setObjectName(u"breakdownText"_s);
        text->setTextFormat(Qt::RichText);
        text->setText(
            u"<span style='font-size:12px; color:%1'>到期时间小于<span "
            u"style='color:%2'>%3</span>天:&nbsp;&nbsp;"
            u"<span style='color:%2'>%4台</span></span>"_s.arg(kDark, kRed)
                .arg(k + 1)
                .arg(counters[std::size_t(k)]));
        row->addWidget(text, 1);
        lines_->addWidget(line);
    }
}

bool DevicesTreeExpire::eventFilter(QObject* watched, QEvent* event) {
    if (watched == banner_) {
        if (event->type() == QEvent::Enter) {
            // Each hover change is handed to the Debouncer with 200 and its own key; the callback
            // sets expanded_ and rebuilds.
            Debouncer::instance().debounce(u"popup-menu-show"_s, 200, this, [this] {
                expanded_ = true;
                rebuild();
            });
        } else if (event->type() == QEvent::Leave) {
            Debouncer::instance().debounce(u"popup-menu-hide"_s, 200, this, [this] {
                expanded_ = false;
                rebuild();
            });
        }
    }
    // Events are never consumed here, so the box still receives them.
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> DevicesTreeExpire::renew() {
    // The list and container pointer are copied before the first co_await, and the steps after it
    // read only those copies.
    const QList<Device> devices = devices_;
    StateContainer* ref = &container_;
    ref->get<HomePageNotifier>().switchActivePage(HomePage::purchase);
    auto subPage = ref->get<FramePlugs>().switchPurchaseSubPage(u"renew"_s);
    co_await std::move(subPage);
    if (devices.isEmpty()) co_return;
    const std::optional<QString> category = devices.first().categoryId;
    const std::optional<QString> group = devices.first().groupId;
    // Phones are chosen only when the first phone has both a category and a group and every phone
    // shares its category; otherwise the renewal page stays open with nothing chosen.
    if (!category || !group) co_return;
    for (const Device& d : devices)
        if (d.categoryId != category) co_return;
    bool oneGroup = true;
    for (const Device& d : devices) oneGroup = oneGroup && d.groupId == group;
    // The group is passed only when every phone is in the first phone's group; otherwise nullopt
    // goes.
    auto choose = ref->get<FramePlugs>().chooseRenewalDevices(devices, oneGroup ? group : std::nullopt);
    co_await std::move(choose);
}
