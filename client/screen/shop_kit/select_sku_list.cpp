/*
 * Builds the package chooser of the shop pages: a scrolling row of SkuItem cards and, under the
 * chosen package, an AccelerateSkuItem add-on card with its note. SelectSkuList keeps no choice of
 * its own. viewFor reads the packages, the chosen package, the quantity and the add-on flag from
 * the notifier named by the list type, and taps go back through that notifier's setters. Every
 * shop or user-data change calls rebuild, which compares a snapshot of what is shown and rebuilds
 * the cards only when it differs.
 */
#include "screen/shop_kit/select_sku_list.h"

#include "commons/async/hi_defend.h"
#include "commons/json/json_kind.h"
#include "commons/methods.h"
#include "commons/plain_number.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_bulk_renew_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_renew_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/shop_kit/arrow_scroll_row.h"
#include "screen/shop_kit/shop_palette.h"
#include "screen/shop_kit/shop_pieces.h"
#include "screen/shop_kit/spaced_text.h"
#include "screen/user/real_name_auth_dialog.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace sp = shop_palette;

// Gives each list type a fixed name; a value outside the enum yields an empty string.
QString toString(SkuListType type) {
    switch (type) {
        case SkuListType::purchase:
            return u"SkuListType.purchase"_s;
        case SkuListType::bulkPurchase:
            return u"SkuListType.bulkPurchase"_s;
        case SkuListType::renew:
            return u"SkuListType.renew"_s;
        case SkuListType::bulkRenew:
            return u"SkuListType.bulkRenew"_s;
    }
    return {};
}

bool isBulk(SkuListType type) {
    return type == SkuListType::bulkPurchase || type == SkuListType::bulkRenew;
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// Divides with halves rounded away from zero, so the sign never changes the magnitude: 500 / 3
// gives (500 + 1) / 3 = 167, and -500 / 3 gives -167. The denominator must be positive, and the
// callers always pass at least 1.
qint64 divideRounded(qint64 numerator, qint64 denominator) {
    const qint64 half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

// The amount the card's price stands for, as Money.
Money priceAmount(SkuListType type, const SkuList& sku) {
    const QList<BulkLadder> ladders = sku.ladderVOList.value_or(QList<BulkLadder>());
    // Bulk pages with ladder prices use the lowest ladder discount. The result is dereferenced, so
    // a non-empty ladder list must yield a value. Otherwise the package's low price is used, or a
    // default Money when it is absent.
    if (isBulk(type) && !ladders.isEmpty()) return *BulkLadderListExtensions::minDiscountPrice(ladders);
    return sku.lowPrice.value_or(Money());
}

}  // namespace

SkuItem::SkuItem(SkuListType type, int cardWidth, int cardHeight, const SkuList& sku, bool selected,
                 QWidget* parent)
    : QAbstractButton(parent), type_(type), sku_(sku), selected_(selected) {
    // The widget is taller than the card by the badge rise, which leaves a band above the card
    // where the badge can stand out.
    setFixedSize(cardWidth, cardHeight + sp::skuBadgeRise);
    setCursor(Qt::PointingHandCursor);
    // The package name is kept as the button text, and paintEvent draws it elided.
    setText(sku.goodsName.value_or(QString()));
}

namespace {

// A period whose dates are missing or unreadable is not running; the service's dates never break the card.
bool running(const std::optional<QString>& start, const std::optional<QString>& end) {
    try {
        return methods::checkActiveTime(start.value_or(QString()), end.value_or(QString()));
    } catch (const FormatError&) {
        return false;
    }
}

}  // namespace

QString SkuItem::badgeText(const SkuList& sku) {
    const auto& activity = sku.goodsSkuActivity;
    // The activity slogan is used only when both activity flags are 0 and its purchase period is
    // running. Otherwise the package's own slogan is used, or an empty text.
    if (activity && activity->isBuyActivityStart == 0 && activity->isBuyPc == 0 &&
        running(activity->buyPcStartDate, activity->buyPcEndDate))
        return activity->buyPcSlogan.value_or(QString());
    return sku.slogan.value_or(QString());
}

QString SkuItem::priceText(SkuListType type, const SkuList& sku) {
    const QList<BulkLadder> ladders = sku.ladderVOList.value_or(QList<BulkLadder>());
    if (isBulk(type) && !ladders.isEmpty()) return *BulkLadderListExtensions::minDiscountPriceText(ladders);
    // Bulk pages with ladders show the lowest ladder discount as text. Other pages show the low
    // price, formatted by plain_number together with its kind.
    return plain_number::text(sku.lowPrice, sku.lowPriceKind);
}

QString SkuItem::priceSuffix(SkuListType type) {
    return isBulk(type) ? u" 起"_s : QString();
}

QString SkuItem::basePriceText(const SkuList& sku) {
    return u"原价"_s + plain_number::text(sku.basePrice, sku.basePriceKind);
}

QString SkuItem::hintText(SkuListType type, const SkuList& sku) {
    // A non-empty slogan from the service replaces the computed hint.
    if (sku.flodSlogan && !sku.flodSlogan->isEmpty()) return *sku.flodSlogan;
    // A missing, negative or huge duration gives no hint; the 1e15 cap keeps the conversion to
    // qint64 in range.
    if (!sku.seconds || *sku.seconds < 0 || *sku.seconds > 1e15) return {};
    const auto seconds = qint64(*sku.seconds);
    const qint64 cents = priceAmount(type, sku).cents();
    const qint64 days = seconds / 86400;
    qint64 perDay = 0;
    if (days >= 1) {
        // The per-day price is rounded to whole cents: 1000 cents over 3 days gives (1000 + 1) / 3
        // = 333.
        perDay = divideRounded(cents, days);
    } else {
        // Shorter than a day: the price of the hours scaled to 24; under an hour there is no day price.
        const qint64 hours = seconds / 3600;
        if (hours < 1) return {};
        // For example, 500 cents for 2 hours gives (12000 + 1) / 2 = 6000 cents per day.
        perDay = divideRounded(cents * 24, hours);
    }
    return u"≈"_s + Money::fromCents(perDay).toString() + u"/天"_s;
}

QRect SkuItem::cardRect() const {
    return {0, sp::skuBadgeRise, width(), height() - sp::skuBadgeRise};
}

void SkuItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect card = cardRect();
    // The layers go in this order: background picture, name, price with suffix, struck base price,
    // hint, and last the badge at the top left, where it overlaps the card's upper edge.
    p.drawImage(card,
                QImage(selected_ ? u":/images/bg_sku_selected.png"_s : u":/images/bg_sku_unselected.png"_s));
    const QRect inner = card.adjusted(8, 0, -8, 0);

    p.setPen(lumo_palette::black);
    p.setFont(lumo_theme::font(16));
    p.drawText(QRect(inner.left(), card.top() + 12, inner.width(), 22), Qt::AlignHCenter | Qt::AlignVCenter,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, inner.width()));

    const QString price = priceText(type_, sku_);
    const QString suffix = priceSuffix(type_);
    const QFont priceFont = lumo_theme::font(24, true);
    const QFont suffixFont = lumo_theme::font(12);
    const int priceWidth = QFontMetrics(priceFont).horizontalAdvance(price);
    const int suffixWidth = QFontMetrics(suffixFont).horizontalAdvance(suffix);
    const int baseline = card.top() + 60;
    // Price and suffix are centred as one run. When they are wider than the inner area, the start
    // is held at its left edge and never moves left of it.
    int x = inner.left() + std::max(0, (inner.width() - priceWidth - suffixWidth) / 2);
    p.setPen(sp::skuPrice);
    p.setFont(priceFont);
    p.drawText(QPoint(x, baseline), price);
    p.setFont(suffixFont);
    p.drawText(QPoint(x + priceWidth, baseline), suffix);

    QFont struck = lumo_theme::font(12);
    struck.setStrikeOut(true);
    p.setFont(struck);
    p.setPen(selected_ ? sp::struckChosen : sp::struckIdle);
    p.drawText(QRect(inner.left(), card.top() + 64, inner.width(), 18), Qt::AlignHCenter | Qt::AlignVCenter,
               basePriceText(sku_));

    const QString hint = hintText(type_, sku_);
    p.setFont(lumo_theme::font(12));
    p.setPen(selected_ ? sp::hintChosen : sp::hintIdle);
    // The hint band starts at 86/112 of the card height (86 px for a 112 px card) and runs to the
    // bottom of the card.
    const int footTop = card.top() + card.height() * 86 / 112;
    p.drawText(QRect(inner.left(), footTop, inner.width(), card.bottom() - footTop), Qt::AlignCenter,
               p.fontMetrics().elidedText(hint, Qt::ElideRight, inner.width()));

    const QString badge = badgeText(sku_);
    if (!badge.trimmed().isEmpty()) {
        p.setFont(lumo_theme::font(12));
        // The badge is as wide as its text plus 12 px of padding, held between 40 and 100 px. 20
        // px of text gives 40, 50 gives 62, and 120 gives 100 with the text elided.
        const int badgeWidth = std::clamp(p.fontMetrics().horizontalAdvance(badge) + 12, 40, 100);
        const QRectF box(0, 0, badgeWidth, 18);
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, isBulk(type_) ? sp::badgeBulkFrom : sp::badgeWarmFrom);
        fill.setColorAt(1, isBulk(type_) ? sp::badgeBulkTo : sp::badgeWarmTo);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(shop_pieces::roundedPath(box, {8, 8, 8, 0}));
        p.setPen(lumo_palette::white);
        p.drawText(box.adjusted(6, 0, -6, 0), Qt::AlignCenter,
                   p.fontMetrics().elidedText(badge, Qt::ElideRight, badgeWidth - 12));
    }
}

// ---------------------------------------------------------------------------------------------------------

namespace {

constexpr int kAddOnPadding = 16;

QString trimmedText(const std::optional<Json>& value) {
    // Both an absent value and JSON null give an empty text; any other value is turned into text
    // and trimmed.
    if (!value || value->is_null()) return {};
    return json_kind::textOf(*value).trimmed();
}

}  // namespace

AccelerateSkuItem::AccelerateSkuItem(const AccelerateSku& accelerator, bool chosen, bool verified,
                                     qint64 quantity, const QString& currencySymbol, QWidget* parent)
    : QAbstractButton(parent),
      accelerator_(accelerator),
      chosen_(chosen),
      verified_(verified),
      quantity_(quantity),
      currency_(currencySymbol) {
    setFixedSize(sp::addOnWidth, sp::addOnHeight);
    setCursor(Qt::PointingHandCursor);
}

QString AccelerateSkuItem::nameText() const {
    const QString name = accelerator_.accelerateSkuName.value_or(QString()).trimmed();
    // A blank name falls back to the default add-on name.
    return name.isEmpty() ? u"加速包"_s : name;
}

QString AccelerateSkuItem::quantityText() const {
    // At least 1 is shown, so a quantity of 0 or less reads "x 1".
    return u"x "_s + QString::number(std::max<qint64>(1, quantity_));
}

QString AccelerateSkuItem::priceText() const {
    return accelerator_.salePrice.value_or(Money()).toString();
}

QRect AccelerateSkuItem::realNameRect() const {
    // The real-name badge area: 58 × 20 at the top right, inside the padding. paintEvent draws the
    // badge here, and mouseReleaseEvent tests taps against it.
    return {width() - kAddOnPadding - 58, 14, 58, 20};
}

void AccelerateSkuItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient ground(frame.topLeft(), frame.bottomRight());
    ground.setColorAt(0, sp::addOnFrom);
    ground.setColorAt(1, sp::addOnTo);
    p.setPen(QPen(sp::addOnBorder, 1));
    p.setBrush(ground);
    p.drawRoundedRect(frame, 8, 8);

    const QFont title = lumo_theme::font(16, true);
    p.setFont(title);
    p.setPen(lumo_palette::black);
    const QString heading = u"加速包加购"_s;
    p.drawText(QRect(kAddOnPadding, 14, 120, 20), Qt::AlignLeft | Qt::AlignVCenter, heading);
    const QString tag = trimmedText(accelerator_.accelerationTypeName);
    if (!tag.isEmpty()) {
        // The tag box sits 6 px after the heading's measured width, so it follows the heading at
        // any font size.
        const QRectF box(kAddOnPadding + QFontMetrics(title).horizontalAdvance(heading) + 6, 16, 34, 16);
        p.setPen(QPen(sp::addOnTag, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setFont(lumo_theme::font(10));
        p.drawText(box, Qt::AlignCenter, p.fontMetrics().elidedText(tag, Qt::ElideRight, 32));
    }
    p.drawImage(QRectF(realNameRect()),
                QImage(verified_ ? u":/images/real_name.png"_s : u":/images/non_real_name.png"_s));

    const QRect picture(kAddOnPadding, 48, 40, 40);
    p.drawImage(picture, QImage(u":/images/acceleration.png"_s));
    const int column = picture.right() + 1 + 12;
    const QRect check(width() - kAddOnPadding - 14, picture.center().y() - 7, 14, 14);
    p.setFont(lumo_theme::font(14));
    p.setPen(lumo_palette::black);
    // The name gets the room between the text column and the check box, less 80 px kept for the
    // quantity. The quantity is then placed 20 px after the elided name's actual width.
    const int nameRoom = check.left() - column - 80;
    const QString name = p.fontMetrics().elidedText(nameText(), Qt::ElideRight, nameRoom);
    p.drawText(QRect(column, 46, nameRoom, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
    p.drawText(QRect(column + p.fontMetrics().horizontalAdvance(name) + 20, 46, 60, 20),
               Qt::AlignLeft | Qt::AlignVCenter, quantityText());
    p.setPen(sp::addOnPrice);
    p.setFont(lumo_theme::font(12));
    // Currency and price share the baseline at 88; the price starts 2 px after the width of the
    // currency text.
    p.drawText(QPoint(column, 88), currency_);
    const int currencyWidth = p.fontMetrics().horizontalAdvance(currency_);
    p.setFont(lumo_theme::font(20));
    p.drawText(QPoint(column + currencyWidth + 2, 88), priceText());
    p.drawImage(check, QImage(chosen_ ? u":/images/acceleration_checked.png"_s
                                      : u":/images/acceleration_unchecked.png"_s));
}

void AccelerateSkuItem::mouseReleaseEvent(QMouseEvent* event) {
    // The button's own release handler is never called, so clicked is never emitted, and
    // setDown(false) does the reset that handler would have done. A left release inside the card
    // after a press either reaches the badge or toggles the add-on.
    const bool wasDown = isDown();
    setDown(false);
    if (event->button() != Qt::LeftButton || !wasDown || !rect().contains(event->position().toPoint()))
        return;
    if (realNameRect().contains(event->position().toPoint())) {
        // Verified accounts have nothing to do here; the badge never toggles the add-on.
        if (!verified_) Q_EMIT realNameRequested();
        return;
    }
    Q_EMIT toggled();
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// What a chooser shows of its holder, and what a tap changes.
struct SkuView {
    QList<SkuList> skus;
    std::optional<SkuList> selected;
    qint64 quantity = 0;
    bool useAccelerateSku = false;
    // chooseSku takes an index into skus, and chooseAccelerator takes the new add-on flag.
    std::function<void(int)> chooseSku;
    std::function<void(bool)> chooseAccelerator;
};

template <class Holder>
SkuView viewOf(Holder& holder) {
    // The setters capture the holder by reference, so a view must not outlive its notifier.
    const auto& state = holder.state();
    return {state.skus(),
            state.sku(),
            qint64(state.quantity()),
            state.useAccelerateSku,
            [&holder](int i) { holder.setSkuIndex(i); },
            [&holder](bool on) { holder.setUseAccelerateSku(on); }};
}

SkuView viewFor(StateContainer& container, SkuListType type) {
    switch (type) {
        case SkuListType::purchase:
            return viewOf(container.get<DevicePurchaseNotifier>());
        case SkuListType::bulkPurchase:
            return viewOf(container.get<DeviceBulkPurchaseNotifier>());
        case SkuListType::renew: {
            SkuView view = viewOf(container.get<DeviceRenewNotifier>());
            const auto& bulk = container.get<DeviceBulkRenewNotifier>().state();
            // While the bulk renewal is in use, no single-renewal package counts as chosen.
            if (bulk.useBulk && !bulk.skus().isEmpty()) {
                view.selected.reset();
                view.useAccelerateSku = false;
            }
            return view;
        }
        case SkuListType::bulkRenew:
            return viewOf(container.get<DeviceBulkRenewNotifier>());
    }
    // An empty view with empty setters, reached only for a value outside the enum.
    return {};
}

const QString kAddOnNote =
    u"加速包不参与优惠券折扣及满减；数量随云机数量变化，暂不支持单独修改；活动买赠云机或赠送时长时，加速包不赠送。"_s;

}  // namespace

SelectSkuList::SelectSkuList(StateContainer& container, SkuListType type, int cardWidth, int rowHeight,
                             QWidget* parent)
    : QWidget(parent), container_(container), type_(type), cardWidth_(cardWidth), rowHeight_(rowHeight) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    body_ = new QWidget(this);
    layout->addWidget(body_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        lumo_theme::plainLabel(type == SkuListType::bulkRenew ? u"请选择批量套餐"_s : u"请选择套餐"_s, body_,
                               16, true, lumo_palette::black));
    // The row is taller by the badge rise and this gap is shorter by the same amount. The visible
    // gap from the title to the cards stays 12 px while the badges rise into it.
    column->addSpacing(12 - sp::skuBadgeRise);
    row_ = new ArrowScrollRow(rowHeight_ + sp::skuBadgeRise, sp::listGap, body_);
    column->addWidget(row_);
    addOnArea_ = new QWidget(body_);
    auto* addOnColumn = new QVBoxLayout(addOnArea_);
    addOnColumn->setContentsMargins(0, 12, 0, 0);
    addOnColumn->setSpacing(8);
    column->addWidget(addOnArea_);

    shop_pieces::observeShop(this, container_, [this] { rebuild(); });
    // User data is watched as well, because the add-on card shows the real-name state.
    connect(&container_.get<UserDataNotifier>(), &NotifierBase::changed, this, &SelectSkuList::rebuild);
    rebuild();
}

QList<SkuItem*> SelectSkuList::cards() const {
    return row_->itemsOf<SkuItem>();
}

void SelectSkuList::rebuild() {
    const SkuView view = viewFor(container_, type_);
    const auto& user = container_.get<UserDataNotifier>().state();
    const bool verified = user.data && user.data->realNameAuthStatus == 1;
    // A snapshot of everything the cards and the add-on show. When it equals the last one nothing
    // is rebuilt, so shop changes that touch none of it keep the current widgets.
    const Shown shown{view.skus, view.selected, view.quantity, view.useAccelerateSku, verified};
    if (shown_ == shown) return;
    shown_ = shown;
    // With no packages the whole chooser is hidden, title included.
    body_->setVisible(!view.skus.isEmpty());
    QList<QWidget*> cards;
    for (int i = 0; i < view.skus.size(); ++i) {
        const SkuList& sku = view.skus[i];
        // Cards match the chosen package by id, so a package without an id is never marked as
        // chosen.
        const bool selected = view.selected && sku.id && sku.id == view.selected->id;
        auto* card = new SkuItem(type_, cardWidth_, rowHeight_, sku, selected);
        connect(card, &QAbstractButton::clicked, this,
                [this, i] { viewFor(container_, type_).chooseSku(i); });
        cards << card;
    }
    row_->setItems(cards);

    // The old add-on and its note are dropped and addOn_ is cleared before the early return, so no
    // pointer to a removed card remains.
    shop_pieces::dropChildren(addOnArea_);
    addOn_ = nullptr;
    const std::optional<AccelerateSku> accelerator =
        view.selected ? view.selected->accelerateSku : std::nullopt;
    addOnArea_->setVisible(accelerator.has_value());
    if (!accelerator) return;
    const QString currency = view.selected->currencySymbol.value_or(QString());
    addOn_ = new AccelerateSkuItem(*accelerator, view.useAccelerateSku, verified, view.quantity,
                                   currency.isEmpty() ? u"￥"_s : currency, addOnArea_);
    const bool chosen = view.useAccelerateSku;
    // The toggle sends the opposite of the flag at build time. The state change alters the
    // snapshot, so the next rebuild captures the new flag.
    connect(addOn_, &AccelerateSkuItem::toggled, this,
            [this, chosen] { viewFor(container_, type_).chooseAccelerator(!chosen); });
    connect(addOn_, &AccelerateSkuItem::realNameRequested, this,
            [this] { spawn(this, real_name_auth_dialog::ensureRealNameAuthed(container_)); });
    addOnArea_->layout()->addWidget(addOn_);
    addOnArea_->layout()->addWidget(new SpacedText(kAddOnNote, 12, sp::greyNote, 1.5, addOnArea_));
}
