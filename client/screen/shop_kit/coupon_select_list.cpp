/*
 * Builds the coupon line of a shop sub-page and the chooser dialog that line opens.
 * CouponHolder::of maps a page key to the notifier that owns that page's coupon state and returns
 * a snapshot of it, plus two setters that write back into that notifier. CouponSelectList reads
 * the active page key from the purchase notifier, shows a chip for the coupon in use and the
 * no-coupon box, and rebuilds whenever the shop state changes. Tapping the chip opens
 * CouponSelectListDialog under its fixed tag. The dialog keeps its own selection, redraws its rows
 * on each tap, writes the chosen collectId through the holder only on confirm, and then dismisses
 * itself by the same tag.
 */
#include "screen/shop_kit/coupon_select_list.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_bulk_renew_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_renew_notifier.h"
#include "screen/shop_kit/coupon_palette.h"
#include "screen/shop_kit/shop_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Fixed width of the amount stripe on the left of each chooser row, so that amounts of different
// lengths line up from row to row.
constexpr int kAmountWidth = 108;

// Copies the notifier's state at call time; an absent doNotUseCoupon reads as false. The setters
// capture the notifier itself, not the copied state, so they write into live state even after the
// snapshot is stale. The notifier must stay alive for as long as the setters may run.
template <class Holder>
CouponHolder holderOf(Holder& holder) {
    const auto& state = holder.state();
    CouponHolder view;
    view.coupon = state.coupon();
    view.doNotUseCoupon = state.doNotUseCoupon.value_or(false);
    view.coupons = state.sortedCoupons();
    Holder* target = &holder;
    view.setDoNotUseCoupon = [target](bool value) { target->setDoNotUseCoupon(value); };
    view.setCouponId = [target](const QString& id) { target->setCouponId(id); };
    return view;
}

// The parent must be non-null, because its device pixel ratio sets the render resolution of the
// SVG.
QLabel* picture(const QString& resource, QSize size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(lumo_svg::render(resource, size, parent->devicePixelRatioF()));
    label->setFixedSize(size);
    return label;
}

// The chip of the coupon in use; it opens the chooser only when there is a coupon.
class CouponChip : public QWidget {
  public:
    // onTap_ is kept only when there is a coupon. Without one, a release does nothing and no hand
    // cursor is set.
    CouponChip(const std::optional<CouponInfo>& coupon, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(coupon ? std::move(onTap) : nullptr) {
        setObjectName(QStringLiteral("couponChip"));
        setFixedHeight(coupon_palette::chipHeight);
        if (coupon) setCursor(Qt::PointingHandCursor);
        // Whatever ground the page gives its children, the chip paints its own.
        setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        row->addWidget(picture(QStringLiteral(":/images/coupon_select_prefix.svg"), QSize(18, 14), this));
        // Without a coupon, the default texts are used and the name reads "无可用券". The early return
        // below then leaves the chip with only the prefix icon and that label.
        const CouponTexts texts = coupon ? CouponTexts::of(*coupon) : CouponTexts();
        add(row, lumo_theme::plainLabel(coupon ? texts.name : QStringLiteral("无可用券"), this, 14, false,
                                        coupon_palette::title));
        if (!coupon) return;
        // chipValidity is empty when the coupon has no couponTime, so that label is skipped.
        if (!texts.chipValidity.isEmpty())
            add(row, lumo_theme::plainLabel(texts.chipValidity, this, 13, false, coupon_palette::orange));
        auto* divider = new QWidget(this);
        divider->setFixedSize(1, 14);
        divider->setStyleSheet(lumo_sheet::fill(coupon_palette::divider));
        row->addWidget(divider);
        add(row, lumo_theme::plainLabel(texts.amount + texts.unit, this, 14, true, coupon_palette::orange));
        row->addWidget(picture(QStringLiteral(":/images/coupon_select_suffix.svg"), QSize(12, 12), this));
    }
    QStringList texts() const { return texts_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(coupon_palette::chipBorder);
        painter.setBrush(coupon_palette::chipGround);
        // The half-pixel inset keeps the 1px antialiased border inside the widget, so its outer
        // half is not clipped at the edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, 4, 4);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The tap fires only if the press is released inside the chip, so dragging off the chip
        // cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

  private:
    // Records each label's text in the order it is added, so texts() gives the name, the validity
    // when present, then the amount with its unit.
    void add(QHBoxLayout* row, QLabel* label) {
        texts_ << label->text();
        row->addWidget(label);
    }
    std::function<void()> onTap_;
    QStringList texts_;
};

}  // namespace

// "renew" goes to the bulk renewal notifier while its state has useBulk set, and to the single
// renewal notifier otherwise. Any other key, including an empty one, yields no holder.
std::optional<CouponHolder> CouponHolder::of(StateContainer& container, const QString& key) {
    if (key == QLatin1String("purchase")) return holderOf(container.get<DevicePurchaseNotifier>());
    if (key == QLatin1String("bulkPurchase")) return holderOf(container.get<DeviceBulkPurchaseNotifier>());
    if (key == QLatin1String("renew")) {
        auto& bulk = container.get<DeviceBulkRenewNotifier>();
        if (bulk.state().useBulk) return holderOf(bulk);
        return holderOf(container.get<DeviceRenewNotifier>());
    }
    return std::nullopt;
}

namespace coupon_select_list_dialog {

CouponItem::CouponItem(const CouponInfo& coupon, bool selected, std::function<void(const QString&)> onTap,
                       int height, QWidget* parent)
    : QWidget(parent), coupon_(coupon), onTap_(std::move(onTap)) {
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    const CouponTexts texts = CouponTexts::of(coupon);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 14, 0);
    row->setSpacing(12);

    auto* left = new QWidget(this);
    left->setFixedWidth(kAmountWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(4, 0, 4, 0);
    leftColumn->setSpacing(0);
    leftColumn->addStretch();
    amount_ = new CouponAmountView(texts, lumo_palette::white, 26, 14, left);
    leftColumn->addWidget(amount_, 0, Qt::AlignHCenter);
    QLabel* kind = lumo_theme::plainLabel(texts.kind, left, 12, false, lumo_palette::white);
    kind->setAlignment(Qt::AlignCenter);
    leftColumn->addWidget(kind);
    leftColumn->addStretch();
    row->addWidget(left);

    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    middle->addStretch();
    QLabel* name = lumo_theme::plainLabel(texts.name, this, 15, true, coupon_palette::title);
    QLabel* validity = lumo_theme::plainLabel(texts.validity, this, 12, false, coupon_palette::grey);
    QLabel* scope = lumo_theme::plainLabel(texts.scope, this, 12, false, coupon_palette::grey);
    // A zero minimum width with an Ignored horizontal policy lets long names and scopes be clipped
    // instead of widening the row past the dialog.
    for (QLabel* label : {name, validity, scope}) {
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        middle->addWidget(label);
    }
    middle->addStretch();
    row->addLayout(middle, 1);
    // Kept in the order that texts() reports: kind, name, validity, scope.
    labels_ = {kind, name, validity, scope};

    mark_ = new LumoCircleCheckbox(selected, QString(), this);
    // The mark only displays the choice. Letting mouse events pass through it sends every tap,
    // including one on the mark, to the row's own handler.
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(mark_);
}

bool CouponItem::isSelected() const {
    return mark_->value();
}

QStringList CouponItem::texts() const {
    QStringList out;
    for (QLabel* label : labels_) out << label->text();
    return out;
}

void CouponItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    coupon_pieces::paintStretched(painter, rect(), QStringLiteral(":/images/coupon_select_list_item.svg"),
                                  coupon_palette::cardRadius);
}

void CouponItem::mouseReleaseEvent(QMouseEvent* event) {
    // Hands over the coupon's collectId, or an empty string when it has none.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_(coupon_.collectId.value_or(QString()));
}

}  // namespace coupon_select_list_dialog

CouponSelectListDialog::CouponSelectListDialog(StateContainer& container, QString key, int width, int height,
                                               QWidget* parent)
    : QWidget(parent), container_(container), key_(std::move(key)), size_(width, height) {
    // The selection starts at the collectId of the coupon in use. It stays empty when the key has
    // no holder or no coupon applies.
    if (const auto holder = CouponHolder::of(container_, key_); holder && holder->coupon)
        selection_ = holder->coupon->collectId;

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(16);
    auto* scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(coupon_palette::thinScrollStyle());
    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("couponChoices"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(coupon_palette::selectRowGap);
    // The trailing stretch keeps the rows packed at the top. rebuild inserts rows before it by
    // index, so the stretch stays last.
    rows_->addStretch();
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch();
    cancel_ = new LumoTextButton(QStringLiteral("取消"), ButtonType::normal, body);
    confirm_ = new LumoTextButton(QStringLiteral("确定"), ButtonType::primary, body);
    for (LumoTextButton* button : {cancel_, confirm_}) {
        button->setFixedSize(88, 32);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    column->addLayout(buttons);
    // Cancel and the close button only dismiss by tag; the holder is never touched, so the page's
    // coupon stays as it was.
    cancel_->setOnTap([] { LumoDialog::dismiss(QString::fromLatin1(tag)); });
    confirm_->setOnTap([this] { confirm(); });

    LumoDialogBox::Options options;
    options.title = QStringLiteral("选择优惠券");
    options.width = width;
    options.height = height;
    options.onClose = [] { LumoDialog::dismiss(QString::fromLatin1(tag)); };
    auto* box = new LumoDialogBox(options, body, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);

    rebuild();
    // Rows follow later changes to the page's coupons, while selection_ survives these rebuilds.
    shop_pieces::observeShop(this, container_, [this] { rebuild(); });
}

// Old rows are hidden and deleted later rather than at once. rebuild runs from inside a row's own
// tap handler, and deleting that row immediately would destroy the object whose mouseReleaseEvent
// is still running.
void CouponSelectListDialog::rebuild() {
    for (auto* item : items_) {
        rows_->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    items_.clear();
    const auto holder = CouponHolder::of(container_, key_);
    // With no holder for the key, the list stays empty.
    if (!holder) return;
    int at = 0;
    // Rows appear in the holder's display order. A row is marked only when selection_ is set and
    // equals its collectId, so two coupons sharing a collectId would both be marked.
    for (const CouponInfo& coupon : holder->coupons) {
        auto* item = new coupon_select_list_dialog::CouponItem(
            coupon, selection_ && coupon.collectId == selection_,
            [this](const QString& id) {
                // Tapping the row that is already chosen changes nothing. Any other tap moves the
                // choice and redraws all rows so the mark moves with it.
                if (selection_ == id) return;
                selection_ = id;
                rebuild();
            },
            coupon_palette::selectRowHeight, list_);
        rows_->insertWidget(at++, item);
        items_ << item;
    }
}

void CouponSelectListDialog::confirm() {
    const auto holder = CouponHolder::of(container_, key_);
    // When the key no longer names a holder, confirm returns before dismissing, so the dialog
    // stays open.
    if (!holder) return;
    // Without a choice there is nothing to hand over; the page keeps deriving its own.
    if (selection_) holder->setCouponId(*selection_);
    LumoDialog::dismiss(QString::fromLatin1(tag));
}

// The dialog is built inside the show callback at a fixed 380 by 440. The container is captured by
// pointer, so it must outlive the dialog.
void CouponSelectListDialog::open(StateContainer& container, const QString& key) {
    StateContainer* holder = &container;
    HiDefend::spawn(
        LumoDialog::show([holder, key] { return new CouponSelectListDialog(*holder, key, 380, 440); },
                         QString::fromLatin1(tag)));
}

CouponSelectList::CouponSelectList(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(
        lumo_theme::plainLabel(QStringLiteral("请选择优惠券"), this, 16, true, coupon_palette::title));
    row_ = new QWidget(this);
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    column->addWidget(row_);
    rebuild();
    shop_pieces::observeShop(this, container_, [this] { rebuild(); });
}

QStringList CouponSelectList::chipTexts() const {
    // chip_ is only ever set to a CouponChip in rebuild, so the static cast holds whenever chip_
    // is non-null.
    return chip_ ? static_cast<CouponChip*>(chip_)->texts() : QStringList();
}

void CouponSelectList::rebuild() {
    // Clearing chip_ together with the children keeps chip() from returning a deleted widget. The
    // row's layout survives and is reused below.
    shop_pieces::dropChildren(row_);
    chip_ = nullptr;
    auto* row = static_cast<QHBoxLayout*>(row_->layout());
    // With no active page, the key is empty and CouponHolder::of finds no holder.
    const QString key = container_.get<DevicePurchaseNotifier>().state().activePageKey().value_or(QString());
    const auto holder = CouponHolder::of(container_, key);
    // The chip shows when there is no holder, as the tap-less "无可用券" chip, or when coupons are in
    // use. It disappears while the box is ticked.
    if (!holder || !holder->doNotUseCoupon) {
        StateContainer* container = &container_;
        chip_ = new CouponChip(
            holder ? holder->coupon : std::nullopt,
            [container, key] { CouponSelectListDialog::open(*container, key); }, row_);
        row->addWidget(chip_);
    }
    // With no holder, the box is unticked and disabled.
    box_ = new LumoCheckbox(holder && holder->doNotUseCoupon, QStringLiteral("不使用优惠券"), false, row_);
    box_->setObjectName(QStringLiteral("noCouponBox"));
    box_->setEnabled(holder.has_value());
    if (holder) {
        auto setter = holder->setDoNotUseCoupon;
        connect(box_, &LumoCheckbox::changed, this,
                [setter](std::optional<bool> value) { setter(value == true); });
    }
    row->addWidget(box_);
    row->addStretch();
}
