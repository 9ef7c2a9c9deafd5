/*
 * Builds the renewal page: a device picker on the left, the model chip, mark, SKU lists, pay types
 * and coupons on the right, and a bar with quantity, gift, payable summary and submit. Changes
 * from the trade, single-renew and bulk-renew notifiers all call _update, which rewrites the view
 * from order(). order() folds either the bulk or the single state into one Order, so the bar, the
 * detail bubble and submit price from the same place. The first show loads goods. Submit then runs
 * the real-name check, the confirmation and order_flow::placeAndPay.
 */
#include "screen/payment/payment_renew.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_page_controller.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/device_bulk_renew_notifier.h"
#include "provider/device_renew_notifier.h"
#include "provider/device_trade_notifier.h"
#include "provider/order_flow.h"
#include "provider/scheduled_task_notifier.h"
#include "screen/commons/linear_gradient_button.h"
#include "screen/payment/payment_group_list.h"
#include "screen/payment/renew_palette.h"
#include "screen/shop_kit/catalogue_selectors.h"
#include "screen/shop_kit/coupon_select_list.h"
#include "screen/shop_kit/pay_type_list.h"
#include "screen/shop_kit/select_sku_list.h"
#include "screen/user/real_name_auth_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

// Duration of the bulk panel's height animation.
constexpr int kBulkSlideMs = 300;
// The detail bubble's fixed width. _openDetail also uses it to line the bubble's right edge up
// with the summary's right edge.
constexpr int kBubbleWidth = 260;
// Subtracted with pickerWidth and another 48 from the page width to get the room for mark text.
// The 55 and 4 match the mark picture's width and the mark row's spacing.
constexpr int kMarkReserve = 24 + 55 + 4 + 32;
// Tags the confirmation dialog. Every dismiss call passes this tag with true or false, and that
// value is what _submit awaits.
const QString kConfirmTag = u"paymentRenewConfirmation"_s;

// The text is HTML-escaped before wrapping, so a symbol or amount with < or & cannot break the
// rich text. For example, colored("0.50", grey, 12) gives a span with color set to grey's name and
// font-size:12px.
QString colored(const QString& text, const QColor& color, int px, bool bold = false) {
    return u"<span style=\"color:%1;font-size:%2px;%3\">%4</span>"_s.arg(
        color.name(), QString::number(px), bold ? u"font-weight:bold;"_s : QString(), text.toHtmlEscaped());
}

// A theme label whose text colour is set through the WindowText palette role rather than a
// stylesheet.
QLabel* label(const QString& text, QWidget* parent, int px, const QColor& color, bool bold = false) {
    QLabel* l = lumo_theme::plainLabel(text, parent, px, bold);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

// The chosen phones' model: white text on the blue-to-violet chip.
class ModelChip : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    // QLabel::paintEvent is not called. The chip draws the left-to-right gradient and then the
    // text itself, white and centred, so the label's own alignment and text colour have no effect.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(rect().topLeft(), rect().topRight());
        fill.setColorAt(0, renew_palette::chipFrom);
        fill.setColorAt(1, renew_palette::chipTo);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setPen(lumo_palette::white);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A chevron pointing up or down.
class Chevron : public QWidget {
  public:
    explicit Chevron(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }
    void setDown(bool down) {
        down_ = down;
        update();
    }
    bool down_ = false;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(renew_palette::greyText, 1.5));
        // With y growing downward, down_ gives d = 2.5 and the points (-5,-2.5), (0,2.5), (5,-2.5)
        // around the centre, a V pointing down. Otherwise d = -2.5 flips it to point up.
        const qreal d = down_ ? 2.5 : -2.5;
        const QPointF c = QRectF(rect()).center();
        p.drawPolyline(QList<QPointF>{c + QPointF(-5, -d), c + QPointF(0, d), c + QPointF(5, -d)});
    }
};

// The dimmed window behind the amount details, and the details themselves: a tap on either closes them.
class TapArea : public QWidget {
  public:
    TapArea(QWidget* parent, QColor fill, qreal radius) : QWidget(parent), fill_(fill), radius_(radius) {}
    std::function<void()> onTap;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }
    // Any mouse button's release triggers onTap, and an unset onTap does nothing. The bubble is a
    // child of the backdrop, so taps inside it reach the bubble, and both close the details.
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onTap) onTap();
    }

  private:
    QColor fill_;
    qreal radius_;
};

class RenewConfirmation : public LumoDialogBox {
  public:
    // The options are built by an immediately invoked lambda because the base constructor needs
    // them before body() exists. Closing the box by its own close control answers false.
    RenewConfirmation()
        : LumoDialogBox(
              [] {
                  Options options;
                  options.title = u"提示"_s;
                  options.titleColor = renew_palette::dialogTitle;
                  options.titleBold = true;
                  options.width = 380;
                  options.height = 220;
                  options.onClose = [] { LumoDialog::dismiss(kConfirmTag, false); };
                  return options;
              }(),
              new QWidget) {
        auto* column = new QVBoxLayout(body());
        column->setContentsMargins(24, 12, 24, 20);
        QLabel* text = lumo_theme::plainLabel(
            u"您选择的所有设备，将续费为当前选择的套餐类型，请确定是否以当前套餐进行续费！"_s, body(), 14);
        text->setWordWrap(true);
        column->addWidget(text, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        cancel_ = new LumoTextButton(u"取消"_s, ButtonType::normal, body());
        cancel_->setFixedSize(100, 36);
        cancel_->setFocusPolicy(Qt::StrongFocus);
        cancel_->setOnTap([] { LumoDialog::dismiss(kConfirmTag, false); });
        auto* confirm = new LumoTextButton(u"确定"_s, ButtonType::primary, body());
        confirm->setFixedSize(100, 36);
        confirm->setOnTap([] { LumoDialog::dismiss(kConfirmTag, true); });
        buttons->addWidget(cancel_);
        buttons->addWidget(confirm);
        column->addLayout(buttons);
        // Focus goes to "取消" both through the proxy and again on every show, so the keyboard
        // answers land on cancel.
        setFocusProxy(cancel_);
    }

  protected:
    void showEvent(QShowEvent* event) override {
        LumoDialogBox::showEvent(event);
        cancel_->setFocus();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The focused "取消" answers the keyboard.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
            LumoDialog::dismiss(kConfirmTag, false);
            return;
        }
        LumoDialogBox::keyPressEvent(event);
    }

  private:
    LumoTextButton* cancel_;
};

// Falls back to ￥ when there is no SKU, no symbol, or an empty symbol.
QString symbolOf(const std::optional<SkuList>& sku) {
    return sku && sku->currencySymbol && !sku->currencySymbol->isEmpty() ? *sku->currencySymbol : u"￥"_s;
}

}  // namespace

PaymentRenew::PaymentRenew(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(u"paymentRenew"_s);
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, lumo_palette::white);
    setPalette(ground);

    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);

    auto* left = new QWidget(this);
    // The picker stacks the group list and the device list. Switching between them is left to the
    // page controller that _update attaches.
    left->setFixedWidth(pickerWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 16, 0, 0);
    leftColumn->setSpacing(8);
    QLabel* title = label(u"请选择续费云机"_s, left, 16, renew_palette::text, true);
    title->setContentsMargins(12, 0, 0, 0);
    leftColumn->addWidget(title);
    picker_ = new QStackedWidget(left);
    groups_ = new PaymentGroupList(container_, picker_);
    phones_ = new PaymentDeviceList(container_, picker_);
    picker_->addWidget(groups_);
    picker_->addWidget(phones_);
    leftColumn->addWidget(picker_, 1);
    row->addWidget(left);
    row->addWidget(buildRight(), 1);
    card->addLayout(row, 1);
    card->addWidget(new Line(this));
    card->addWidget(buildBar());

    // All three notifiers share one handler, so any change re-renders the whole page. The _update
    // call that follows shows the starting state before any change arrives.
    for (NotifierBase* holder : std::initializer_list<NotifierBase*>{
             &container_.get<DeviceTradeNotifier>(), &container_.get<DeviceRenewNotifier>(),
             &container_.get<DeviceBulkRenewNotifier>()})
        connect(holder, &NotifierBase::changed, this, [this] { _update(); });
    _update();
}

QWidget* PaymentRenew::buildRight() {
    auto* right = new QWidget(this);
    right->setObjectName(u"renewRight"_s);
    right->setStyleSheet(u"#renewRight{border-left:1px solid %1;border-right:1px solid %1;}"_s.arg(
        renew_palette::frame.name()));
    auto* stack = new QVBoxLayout(right);
    stack->setContentsMargins(1, 0, 1, 0);
    // hint_ and scroll_ share the column, and _update shows exactly one of them: the hint when
    // nothing can be offered, the details otherwise.
    hint_ = label(u"请先在左侧选择需要续费的云机"_s, right, 14, renew_palette::hint);
    hint_->setAlignment(Qt::AlignCenter);
    stack->addWidget(hint_, 1);

    scroll_ = new QScrollArea(right);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    details_ = new QWidget;
    // details_ has no parent until here. setWidget gives it to the scroll area, and
    // widgetResizable makes it follow the viewport's width.
    scroll_->setWidget(details_);
    stack->addWidget(scroll_, 1);
    auto* column = new QVBoxLayout(details_);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);

    column->addWidget(label(u"选中云机系统版本"_s, details_, 16, renew_palette::text, true));
    chip_ = new ModelChip(details_);
    QFont chipFont = chip_->font();
    chipFont.setPixelSize(13);
    chip_->setFont(chipFont);
    chip_->setFixedHeight(28);
    column->addWidget(chip_, 0, Qt::AlignLeft);

    markLine_ = new QWidget(details_);
    auto* markRow = new QHBoxLayout(markLine_);
    markRow->setContentsMargins(0, 0, 0, 0);
    markRow->setSpacing(4);
    auto* markPicture = new QLabel(markLine_);
    markPicture->setFixedSize(55, 14);
    markPicture->setScaledContents(true);
    markPicture->setPixmap(QPixmap(u":/images/sku_mark.png"_s));
    markRow->addWidget(markPicture, 0, Qt::AlignTop);
    markText_ = label(QString(), markLine_, 12, renew_palette::text);
    markText_->setTextFormat(Qt::RichText);
    markRow->addWidget(markText_, 1);
    markToggle_ = label(QString(), markLine_, 12, renew_palette::link);
    markToggle_->setCursor(Qt::PointingHandCursor);
    // Clicks on the mark toggle, the bulk toggle and the summary are handled in eventFilter rather
    // than by buttons.
    markToggle_->installEventFilter(this);
    markRow->addWidget(markToggle_, 0, Qt::AlignTop);
    column->addWidget(markLine_);

    skus_ = new SelectSkuList(container_, SkuListType::renew, 116, 120, details_);
    column->addWidget(skus_);

    bulkPanel_ = new QWidget(details_);
    // The panel starts collapsed at height 0. Only bulkSlide_ changes its height, which is why
    // valueChanged writes setFixedHeight.
    bulkPanel_->setFixedHeight(0);
    auto* bulkColumn = new QVBoxLayout(bulkPanel_);
    bulkColumn->setContentsMargins(0, 0, 0, 0);
    bulkColumn->addWidget(new SelectSkuList(container_, SkuListType::bulkRenew, 116, 120, bulkPanel_));
    bulkColumn->addWidget(new LadderList(container_, bulkPanel_));
    bulkColumn->addStretch(1);
    column->addWidget(bulkPanel_);
    bulkSlide_ = new QVariantAnimation(this);
    bulkSlide_->setDuration(kBulkSlideMs);
    connect(bulkSlide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { bulkPanel_->setFixedHeight(v.toInt()); });

    bulkToggle_ = label(QString(), details_, 13, renew_palette::link);
    bulkToggle_->setAlignment(Qt::AlignCenter);
    bulkToggle_->setFixedHeight(32);
    // Auto-fill is needed for the toggleGround Window colour to paint behind the label.
    bulkToggle_->setAutoFillBackground(true);
    QPalette toggleGround = bulkToggle_->palette();
    toggleGround.setColor(QPalette::Window, renew_palette::toggleGround);
    bulkToggle_->setPalette(toggleGround);
    bulkToggle_->setCursor(Qt::PointingHandCursor);
    bulkToggle_->installEventFilter(this);
    column->addWidget(bulkToggle_);

    payTypes_ = new PayTypeList(container_, details_);
    column->addWidget(payTypes_);
    coupons_ = new CouponSelectList(container_, details_);
    column->addWidget(coupons_);
    column->addStretch(1);
    return right;
}

QWidget* PaymentRenew::buildBar() {
    auto* bar = new QWidget(this);
    bar->setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 16, 0);
    row->setSpacing(4);
    row->addWidget(label(u"续费数量："_s, bar, 14, renew_palette::greyText));
    quantity_ = label(u"0"_s, bar, 14, renew_palette::text, true);
    row->addWidget(quantity_);
    row->addSpacing(16);
    gift_ = label(QString(), bar, 13, renew_palette::gift);
    row->addWidget(gift_);
    row->addStretch(1);

    summary_ = new QWidget(bar);
    summary_->setCursor(Qt::PointingHandCursor);
    summary_->installEventFilter(this);
    auto* lines = new QVBoxLayout(summary_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    payable_ = new QLabel(summary_);
    payable_->setTextFormat(Qt::RichText);
    payable_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The summary's child labels and chevron ignore the mouse, so every click lands on summary_
    // and its event filter.
    payable_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addWidget(payable_);
    auto* second = new QHBoxLayout;
    second->setSpacing(2);
    second->addStretch(1);
    reduction_ = new QLabel(summary_);
    reduction_->setTextFormat(Qt::RichText);
    reduction_->setAttribute(Qt::WA_TransparentForMouseEvents);
    second->addWidget(reduction_);
    auto* arrow = new Chevron(summary_);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    detailArrow_ = arrow;
    second->addWidget(arrow);
    lines->addLayout(second);
    row->addWidget(summary_);
    row->addSpacing(16);

    submit_ = new LinearGradientButton(u"提交订单"_s, bar);
    submit_->setFixedSize(182, 40);
    // The order is recomputed at click time and checked again. Its values are passed by value, so
    // the coroutine keeps what was priced even if the notifiers change during its awaits.
    connect(submit_, &QAbstractButton::clicked, this, [this] {
        const Order now = order();
        if (!now.submittable) return;
        spawn(this, _submit(now.sku, now.ladderId, now.collectId, now.payableAmount, now.useAccelerateSku));
    });
    row->addWidget(submit_);
    return bar;
}

// Returns nothing without a SKU or gift data, when units or days are not positive, or for any gift
// type other than 2. With units 3 and days 5, a quantity of 4 gives "满3台赠送5天/台 | 已赠送5天/台", and a
// quantity of 2 gives only the first part.
QString PaymentRenew::giftText(const std::optional<SkuList>& sku, qint64 quantity) {
    if (!sku || !sku->skuDateVo) return {};
    const SkuDateVo& gift = *sku->skuDateVo;
    const qint64 units = gift.buyNumberUnits.value_or(0);
    const qint64 days = gift.minutes.value_or(0);
    // Gift type 2 gives extra days; the field is named minutes but carries days.
    if (units <= 0 || gift.giftType != 2 || days <= 0) return {};
    QString text = u"满"_s + QString::number(units) + u"台赠送"_s + QString::number(days) + u"天/台"_s;
    if (quantity >= units) text += u" | 已赠送"_s + QString::number(days) + u"天/台"_s;
    return text;
}

PaymentRenew::Order PaymentRenew::order() const {
    const DeviceRenewState& single = container_.get<DeviceRenewNotifier>().state();
    const DeviceBulkRenewState& bulk = container_.get<DeviceBulkRenewNotifier>().state();
    Order o;
    // Bulk pricing is used only when the bulk option is on and bulk SKUs exist; otherwise the
    // single state prices the order.
    o.bulk = bulk.useBulk && !bulk.skus().isEmpty();
    // A generic lambda, so the one body reads either state type through the same member names.
    const auto fill = [&o](const auto& state) {
        o.sku = state.sku();
        o.useAccelerateSku = state.useAccelerateSku;
        const auto coupon = state.coupon();
        if (coupon) o.collectId = coupon->collectId;
        o.baseAmount = state.deviceBaseAmount();
        o.acceleratorAmount = state.accelerateSkuPrice();
        o.waiverAmount = state.waiverAmount();
        o.discountAmount = state.discountAmount();
        o.reductionAmount = state.reductionAmount();
        o.payableAmount = state.payableAmount();
    };
    if (o.bulk) {
        fill(bulk);
        // Only the bulk path carries a ladder id, and only the single path a gift text.
        if (const auto ladder = bulk.ladder()) o.ladderId = ladder->ladderId;
    } else {
        fill(single);
        o.giftText = giftText(o.sku, single.purchaseNumber());
    }
    o.symbol = symbolOf(o.sku);
    // This follows bulk.useBulk alone, not o.bulk. With useBulk on but no bulk SKUs, prices come
    // from the single state, yet submitting still needs a bulk ladder that has an id.
    if (bulk.useBulk) {
        const auto ladder = bulk.ladder();
        o.submittable = ladder && ladder->ladderId;
    } else {
        o.submittable = single.sku().has_value();
    }
    // Only prices the service got wrong give a negative amount to pay; no order is made of them.
    if (o.payableAmount < Money()) o.submittable = false;
    return o;
}

void PaymentRenew::_update() {
    const DeviceTradeState& trade = container_.get<DeviceTradeNotifier>().state();
    const DeviceRenewState& single = container_.get<DeviceRenewNotifier>().state();
    const DeviceBulkRenewState& bulk = container_.get<DeviceBulkRenewNotifier>().state();
    // A page index below zero means the controller is not used yet. The controller now attached is
    // remembered in a dynamic property on picker_, so each controller is attached once.
    if (LumoPageController* controller = trade.pageController.get(); controller && controller->page() >= 0) {
        // A new controller (after every order) takes over the view at its page.
        if (picker_->property("controller").value<QObject*>() != controller) {
            controller->attach(picker_);
            picker_->setProperty("controller", QVariant::fromValue<QObject*>(controller));
        }
    }
    const qint64 n = trade.selectedDevices.size();
    const auto category = single.category();
    // Details need a category from the single state and at least one selected phone; otherwise the
    // hint shows.
    const bool offers = category && n >= 1;
    hint_->setVisible(!offers);
    scroll_->setVisible(offers);

    const Order now = order();
    if (offers) {
        const Categories& model = category->second;
        chip_->setText(model.supplierCode.value_or(QString()));
        chip_->setFixedWidth(
            chip_->text().isEmpty() ? 48 : chip_->fontMetrics().horizontalAdvance(chip_->text()) + 24);
        mark_ = model.mark.value_or(QString());
        _updateMark();
        const bool hasBulk = !bulk.skus().isEmpty();
        // The heights are 0 with no bulk SKUs or when collapsed, 418 for bulk with an accelerator
        // SKU, 276 for bulk without one, and 168 when expanded but not using bulk.
        const int target = !hasBulk || !bulk.expanded ? 0
                           : bulk.useBulk             ? (bulk.sku() && bulk.sku()->accelerateSku ? 418 : 276)
                                                      : 168;
        // The animation restarts only when the target changes, always from the panel's current
        // height, so repeated _update calls do not jump it back.
        if (target != bulkTarget_) {
            bulkTarget_ = target;
            bulkSlide_->stop();
            bulkSlide_->setStartValue(bulkPanel_->height());
            bulkSlide_->setEndValue(target);
            bulkSlide_->start();
        }
        bulkPanel_->setVisible(hasBulk);
        bulkToggle_->setVisible(hasBulk);
        bulkToggle_->setText(bulk.expanded ? u"收起批量套餐  ︿"_s : u"展开批量套餐  ﹀"_s);
        payTypes_->setVisible(now.sku.has_value());
        // Coupons show for bulk, or for single renewal of at most one phone.
        coupons_->setVisible(now.sku.has_value() && (bulk.useBulk || n < 2));
    }

    quantity_->setText(QString::number(n));
    gift_->setText(now.giftText);
    gift_->setVisible(!now.giftText.isEmpty());
    const QString payable = now.payableAmount.toString();
    // The payable text is split at its dot. For "123.45", dot is 3, so "123" is drawn at 26 px
    // bold and ".45" at 14 px.
    const qsizetype dot = payable.indexOf(u'.');
    const QColor grey = renew_palette::greyText;
    payable_->setText(colored(u"应付金额："_s, grey, 14) + colored(now.symbol, renew_palette::amount, 14) +
                      colored(payable.left(dot), renew_palette::amount, 26, true) +
                      colored(payable.mid(dot), renew_palette::amount, 14));
    reduction_->setText(
        colored(u"已优惠"_s + now.symbol + now.reductionAmount.toString(), renew_palette::amount, 12) +
        colored(u"  查看明细"_s, grey, 12));
    submit_->setEnabled(now.submittable);
    // An open detail bubble is refreshed with the new amounts.
    if (bubble_) _openDetail();
}

void PaymentRenew::_updateMark() {
    markLine_->setVisible(!mark_.isEmpty());
    if (mark_.isEmpty()) return;
    // For example, a width of 1000 with pickerWidth 300 leaves 1000 - 300 - 115 - 48 = 537 px for
    // the text.
    const int available = width() - pickerWidth - kMarkReserve - 48;
    // The "更多"/"收起" toggle appears only when the full mark would not fit on one line.
    const bool long_ = markText_->fontMetrics().horizontalAdvance(mark_) > available;
    if (markExpanded_) {
        markText_->setWordWrap(true);
        markText_->setText(u"<div style=\"line-height:160%\">"_s + mark_.toHtmlEscaped() + u"</div>"_s);
    } else {
        markText_->setWordWrap(false);
        // The plain mark is elided to at least 40 px and escaped afterwards, so the measurement
        // uses the text and not its HTML entities.
        markText_->setText(
            markText_->fontMetrics().elidedText(mark_, Qt::ElideRight, qMax(40, available)).toHtmlEscaped());
    }
    markToggle_->setVisible(long_);
    markToggle_->setText(markExpanded_ ? u"收起"_s : u"更多"_s);
}

// Each line is "name value", with a space before the value, because _openDetail splits at the
// first space. There are four lines, or five when an accelerator with a positive price is bought.
QStringList PaymentRenew::detailLines() const {
    const Order now = order();
    const QString s = now.symbol;
    QStringList lines{u"原价 "_s + s + now.baseAmount.toString()};
    if (now.useAccelerateSku && now.acceleratorAmount > Money())
        lines << u"加速包 "_s + s + now.acceleratorAmount.toString();
    lines << u"平台减免 减"_s + s + now.waiverAmount.toString()
          << u"优惠券 减"_s + s + now.discountAmount.toString()
          << u"应付金额 "_s + s + now.payableAmount.toString();
    return lines;
}

void PaymentRenew::_openDetail() {
    QWidget* top = window();
    // The backdrop is made once, as a child of the top-level window, and re-sized to the window's
    // whole rect on every call.
    if (!backdrop_) {
        auto* backdrop = new TapArea(top, renew_palette::backdrop, 0);
        backdrop->onTap = [this] { _closeDetail(); };
        backdrop_ = backdrop;
    }
    backdrop_->setGeometry(top->rect());
    const QStringList lines = detailLines();
    // When the lines are unchanged the bubble stays, so _update can call this on every change
    // without rebuilding it.
    if (bubble_ && bubble_->property("lines").toStringList() == lines) return;
    if (bubble_) {
        bubble_->hide();
        bubble_->deleteLater();
    }
    auto* bubble = new TapArea(backdrop_, renew_palette::bubble, 8);
    bubble->onTap = [this] { _closeDetail(); };
    // Five lines need the taller bubble.
    const int height = lines.size() == 5 ? 196 : 166;
    bubble->setFixedSize(kBubbleWidth, height);
    auto* column = new QVBoxLayout(bubble);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(label(u"金额明细"_s, bubble, 14, renew_palette::text, true));
    header->addStretch(1);
    header->addWidget(label(u"✕"_s, bubble, 12, renew_palette::greyText));
    column->addLayout(header);
    for (const QString& line : lines) {
        const qsizetype space = line.indexOf(u' ');
        auto* row = new QHBoxLayout;
        row->addWidget(label(line.left(space), bubble, 13, renew_palette::greyText));
        row->addStretch(1);
        // Every line except the original price and the accelerator shows its value in the amount
        // colour.
        const bool orange = !line.startsWith(u"原价"_s) && !line.startsWith(u"加速包"_s);
        row->addWidget(
            label(line.mid(space + 1), bubble, 13, orange ? renew_palette::amount : renew_palette::text));
        column->addLayout(row);
    }
    // The anchor is the summary's top-right corner in window coordinates. With an anchor of (900,
    // 600) and a height of 166, the bubble moves to (640, 426), its right edge on the summary's
    // and its bottom 8 px above it. Both coordinates are clamped at 0.
    const QPoint anchor = summary_->mapTo(top, QPoint(summary_->width(), 0));
    bubble->move(qMax(0, anchor.x() - kBubbleWidth), qMax(0, anchor.y() - height - 8));
    // The lines are stored on the bubble so the next call can compare them.
    bubble->setProperty("lines", lines);
    bubble_ = bubble;
    backdrop_->show();
    // Raising keeps the backdrop above sibling widgets of the window that were added after it.
    backdrop_->raise();
    bubble->show();
    detailOpen_ = true;
    static_cast<Chevron*>(detailArrow_)->setDown(true);
}

// Deleting the backdrop also takes the bubble, which is its child. Clearing both pointers makes
// the next open build them anew and stops _update from refreshing a closed bubble.
void PaymentRenew::_closeDetail() {
    if (backdrop_) {
        backdrop_->hide();
        backdrop_->deleteLater();
    }
    backdrop_.clear();
    bubble_.clear();
    detailOpen_ = false;
    static_cast<Chevron*>(detailArrow_)->setDown(false);
}

bool PaymentRenew::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release acts, and it is consumed so the watched label does nothing else
    // with it.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == summary_) {
            _openDetail();
            return true;
        }
        if (watched == bulkToggle_) {
            // The expanded state lives in the bulk notifier, so the resulting change reaches
            // _update, which animates the panel.
            container_.get<DeviceBulkRenewNotifier>().setExpanded();
            return true;
        }
        if (watched == markToggle_) {
            // The mark's expanded state is kept on the page only and is redrawn at once.
            markExpanded_ = !markExpanded_;
            _updateMark();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaymentRenew::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The mark is measured against width() on every show, because the page's width is only known
    // once it is shown.
    _updateMark();
    // opened_ makes the goods loading and selector setup run on the first show only.
    if (opened_) return;
    opened_ = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { spawn(this, _open()); });
}

QCoro::Task<> PaymentRenew::_open() {
    // The coroutine can outlive the page, so after its awaits it touches the page only through
    // self. The container and notifiers are taken before the first await.
    QPointer<PaymentRenew> self(this);
    StateContainer& container = container_;
    auto& trade = container.get<DeviceTradeNotifier>();
    // Phones chosen for renewal elsewhere (the expiry card, the expiring list) open this page; they stay.
    const bool preselected = !trade.state().selectedDevices.isEmpty();
    const std::shared_ptr<LumoPageController> before = trade.state().pageController;
    auto& single = container.get<DeviceRenewNotifier>();
    // Goods are fetched only when missing or empty, for the single and the bulk lists alike.
    if (!single.state().goods || single.state().goods->isEmpty()) co_await single.syncGoodsInfo();
    auto& bulk = container.get<DeviceBulkRenewNotifier>();
    if (!bulk.state().goods || bulk.state().goods->isEmpty()) co_await bulk.syncGoodsInfo();
    // The selector is reset only when no phones were preselected and no new page controller
    // appeared during the awaits.
    if (!preselected && trade.state().pageController == before) trade.initDevicesSelector();
    if (self) self->settled_ = true;
}

QCoro::Task<> PaymentRenew::_submit(std::optional<SkuList> sku, std::optional<QString> ladderId,
                                    std::optional<QString> collectId, Money payableAmount,
                                    bool useAccelerateSku) {
    QPointer<PaymentRenew> self(this);
    StateContainer& container = container_;
    // Only an order that buys the accelerator needs real-name verification; a failed check ends
    // the submit.
    if (useAccelerateSku) {
        const bool verified = co_await real_name_auth_dialog::ensureRealNameAuthed(container);
        if (!verified) co_return;
    }
    // The page may have been closed or hidden during the verification, in which case no
    // confirmation is shown.
    if (!self || !self->isVisible()) co_return;
    auto confirming =
        LumoDialog::show([] { return static_cast<QWidget*>(new RenewConfirmation); }, kConfirmTag);
    const std::optional<QVariant> confirmed = co_await std::move(confirming);
    // A dialog closed without an answer, or answered with cancel, ends the submit.
    if (!confirmed || !confirmed->toBool()) co_return;

    RequestOrderRenew request;
    request.skuId = sku ? sku->id : std::nullopt;
    // Devices are read from the trade state now, after the awaits, not at click time. A device
    // without an id adds an empty string.
    for (const Device& device : container.get<DeviceTradeNotifier>().state().selectedDevices)
        request.userProductIds << device.id.value_or(QString());
    if (sku && sku->skuDateVo) request.activityId = sku->skuDateVo->activityId;
    request.ladderId = ladderId;
    request.collectId = collectId;
    request.isBuyAccelerator = useAccelerateSku;
    order_flow::Order order;
    order.kind = PayCodeKind::renewal;
    order.place = [request] { return payment_module::orderRenew(request); };
    order.payTypeCode = container.get<DeviceRenewNotifier>().state().payTypeCode;
    order.amount = payableAmount;
    order.page = self.data();
    // After the order is placed, the coupon it used is removed and both renew states are
    // refreshed. collectId is copied into the lambda so it stays valid after this frame ends.
    order.placed = [&container, collectId] {
        container.get<ScheduledTaskNotifier>().removeCoupon(collectId.value_or(QString()));
        container.get<DeviceRenewNotifier>().refresh();
        container.get<DeviceBulkRenewNotifier>().refresh();
    };
    auto paying = order_flow::placeAndPay(container, std::move(order));
    co_await std::move(paying);
    // Once payment finishes, the device selector is reset for the next order.
    container.get<DeviceTradeNotifier>().initDevicesSelector();
}

namespace payment_renew {

void fill(StateContainer& container, QWidget* subPage) {
    // Does nothing without a sub-page or a layout on it. The new page is parented to the sub-page
    // and added to its layout.
    if (!subPage || !subPage->layout()) return;
    subPage->layout()->addWidget(new PaymentRenew(container, subPage));
}

}  // namespace payment_renew
