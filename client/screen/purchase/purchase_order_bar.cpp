/*
 * Builds the bottom bar of a purchase page: a quantity stepper, the gift line, an amount summary
 * and the submit button. The page pushes all values in through `display`, and the bar only reports
 * quantity changes and submit taps through its signals. The summary keeps the last `OrderAmounts`,
 * so a tap can open an `AmountDetailBubble`, an overlay across the whole window. The summary
 * tracks that overlay through a `QPointer` and its `closed` signal to flip the arrow picture.
 */
#include "screen/purchase/purchase_order_bar.h"

#include "commons/widgets/lumo_theme.h"
#include "screen/commons/linear_gradient_button.h"
#include "screen/commons/number_widget.h"
#include "screen/purchase/order_bar_palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

namespace palette = order_bar_palette;

// Plain text keeps server-supplied text from being read as markup. The transparent background lets
// the painted ground of the bar or bubble show through.
QLabel* textLabel(const QString& text, int pixelSize, const QColor& colour, QWidget* parent,
                  bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(lumo_theme::font(pixelSize, bold));
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(lumo_palette::css(colour)));
    return label;
}

}  // namespace

namespace purchase_order_bar {

QString giftText(const std::optional<SkuList>& sku, qint64 n) {
    if (!sku || !sku->skuDateVo) return {};
    const SkuDateVo& offer = *sku->skuDateVo;
    const qint64 units = offer.buyNumberUnits.value_or(0);
    // A unit count below 1 gives no text, which also keeps the `n / units` division below away
    // from zero.
    if (units < 1) return {};
    const qint64 type = offer.giftType.value_or(0);
    if (type == 1 && offer.number.value_or(0) >= 1) {
        const qint64 number = *offer.number;
        QString text = QStringLiteral("每满%1台赠送%2台").arg(units).arg(number);
        // Only full blocks count: with units 5 and number 1, n 12 gives 1*(12/5)=2, so the text is
        // "每满5台赠送1台 | 已赠送2台". With n 4 it gives 0, and the suffix is left off.
        const qint64 given = number * (n / units);
        if (given >= 1) text += QStringLiteral(" | 已赠送%1台").arg(given);
        return text;
    }
    if (type == 2 && offer.minutes.value_or(0) >= 1) {
        const qint64 days = *offer.minutes;
        QString text = QStringLiteral("满%1台赠送%2天/台").arg(units).arg(days);
        // With units 3 and minutes 7, any n of 3 or more adds " | 已赠送7天/台". The count given does
        // not grow with n.
        if (n >= units) text += QStringLiteral(" | 已赠送%1天/台").arg(days);
        return text;
    }
    return {};
}

}  // namespace purchase_order_bar

// The overlay takes the whole window's rect, so its backdrop dims everything and any release lands
// on it. The accelerator line adds a row, which is why the bubble is taller when it is shown. The
// filter on `bubble_` lets a release on the bubble itself close it too.
AmountDetailBubble::AmountDetailBubble(const OrderAmounts& amounts, QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("amountDetail"));
    setGeometry(window->rect());
    bubble_ = new QWidget(this);
    bubble_->setObjectName(QStringLiteral("amountDetailBubble"));
    bubble_->setFixedSize(palette::bubbleWidth, amounts.showAccelerator ? palette::bubbleHeightWithAccelerator
                                                                        : palette::bubbleHeight);
    bubble_->installEventFilter(this);

    auto* column = new QVBoxLayout(bubble_);
    column->setContentsMargins(16, 0, 16, 6);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->addWidget(textLabel(QStringLiteral("金额明细"), 16, palette::detailLabel, bubble_, true));
    header->addStretch(1);
    header->addWidget(textLabel(QStringLiteral("✕"), 14, palette::detailClose, bubble_));
    auto* headerBox = new QWidget(bubble_);
    headerBox->setFixedHeight(palette::bubbleHeaderHeight);
    headerBox->setLayout(header);
    header->setContentsMargins(0, 0, 0, 0);
    column->addWidget(headerBox);

    // Each row stores its two labels in `lines_`, so `lines()` reads back exactly what is shown.
    // The order is 原价, then 加速包 when shown, then 平台减免, 优惠券 and 应付金额, which makes four or five
    // lines.
    const auto line = [&](const QString& label, const QString& value, bool orange) {
        auto* row = new QWidget(bubble_);
        row->setFixedHeight(palette::bubbleLineHeight);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* name = textLabel(label, 14, palette::detailLabel, row);
        auto* shown = textLabel(value, 14, orange ? palette::amount : palette::detailLabel, row);
        layout->addWidget(name);
        layout->addStretch(1);
        layout->addWidget(shown);
        lines_ << qMakePair(name, shown);
        column->addWidget(row);
    };
    const QString& c = amounts.currency;
    // Only 原价 uses `originalCurrency`, which may be empty. The two reductions get a "减" prefix
    // and, like the payable amount, the amount colour.
    line(QStringLiteral("原价"), amounts.originalCurrency + amounts.base.toString(), false);
    if (amounts.showAccelerator) line(QStringLiteral("加速包"), c + amounts.accelerator.toString(), false);
    line(QStringLiteral("平台减免"), QStringLiteral("减") + c + amounts.waiver.toString(), true);
    line(QStringLiteral("优惠券"), QStringLiteral("减") + c + amounts.discount.toString(), true);
    line(QStringLiteral("应付金额"), c + amounts.payable.toString(), true);
    column->addStretch(1);
}

QList<QPair<QString, QString>> AmountDetailBubble::lines() const {
    QList<QPair<QString, QString>> texts;
    for (const auto& [label, value] : lines_) texts << qMakePair(label->text(), value->text());
    return texts;
}

// The anchor's top right is mapped into the overlay's coordinates. The `+1` makes up for
// `QRect::right()` being width-1. For example, with topRight.x 900 and a bubble 300 wide, x is
// 601, so the bubble spans 601..900. Both coordinates are clamped at 0, so the bubble never leaves
// the top or left edge.
void AmountDetailBubble::placeAbove(const QWidget* anchor) {
    const QPoint topRight = anchor->mapTo(parentWidget(), anchor->rect().topRight());
    const int x = std::max(0, topRight.x() + 1 - bubble_->width());
    const int y = std::max(0, topRight.y() - palette::bubbleGap - bubble_->height());
    bubble_->move(x, y);
}

// The painting order is: the backdrop over the whole overlay, then a shadow 1px larger on the
// sides and 2px below, then the bubble ground on top.
void AmountDetailBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette::backdrop);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(bubble_->geometry());
    p.setPen(Qt::NoPen);
    p.setBrush(palette::bubbleShadow);
    p.drawRoundedRect(box.adjusted(-1, -1, 1, 2), 9, 9);
    p.setBrush(palette::bubbleGround);
    p.drawRoundedRect(box, 8, 8);
    // The bubble's point, under its right end towards the summary.
    QPainterPath point;
    // The tip sits 30px in from the right edge and `bubbleGap` below the bubble. Its 14px base on
    // the bubble's bottom is painted with the bubble brush, so it joins the bubble.
    const QPointF tip(box.right() - 30, box.bottom() + palette::bubbleGap);
    point.moveTo(tip.x() - 7, box.bottom());
    point.lineTo(tip);
    point.lineTo(tip.x() + 7, box.bottom());
    point.closeSubpath();
    p.drawPath(point);
}

// `closed` is emitted first, so the summary clears `detail_` and its arrow before the widget goes.
// `deleteLater` postpones the deletion until this event has returned.
void AmountDetailBubble::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    Q_EMIT closed();
    deleteLater();
    hide();
}

bool AmountDetailBubble::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bubble_ && event->type() == QEvent::MouseButtonRelease) {
        Q_EMIT closed();
        hide();
        deleteLater();
        // Consuming the release keeps it from reaching the overlay's own handler, which would emit
        // `closed` a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

AmountSummary::AmountSummary(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("amountSummary"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);

    auto* first = new QHBoxLayout;
    first->setSpacing(0);
    first->addStretch(1);
    payableLabel_ = textLabel(QStringLiteral("应付金额："), 14, palette::label, this);
    currency_ = textLabel({}, palette::decimalsPx, palette::amount, this, true);
    whole_ = textLabel({}, palette::wholeAmountPx, palette::amount, this, true);
    decimals_ = textLabel({}, palette::decimalsPx, palette::amount, this, true);
    // Bottom alignment lines up the larger whole-number label with the smaller currency and
    // decimals labels.
    for (QLabel* part : {payableLabel_, currency_, whole_, decimals_})
        first->addWidget(part, 0, Qt::AlignBottom);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(4);
    second->addStretch(1);
    reduction_ = textLabel({}, 12, palette::amount, this);
    auto* detail = textLabel(QStringLiteral("查看明细"), 12, palette::label, this);
    arrow_ = new QLabel(this);
    arrow_->setFixedSize(12, 12);
    arrow_->setScaledContents(true);
    second->addWidget(reduction_);
    second->addSpacing(4);
    second->addWidget(detail);
    second->addWidget(arrow_);
    column->addLayout(second);
    showArrow();
    // The bar shows a zero amount in ￥ before the page's first `display`.
    OrderAmounts nothing;
    nothing.currency = QStringLiteral("￥");
    setAmounts(nothing);
}

// The payable string is split at its point so the whole part can use the larger font. For example,
// "24.00" becomes "24" and ".00".
void AmountSummary::setAmounts(const OrderAmounts& amounts) {
    amounts_ = amounts;
    const QString payable = amounts.payable.toString();
    const qsizetype point = payable.indexOf(u'.');
    currency_->setText(amounts.currency);
    whole_->setText(payable.left(point));
    decimals_->setText(payable.mid(point));
    reduction_->setText(QStringLiteral("已优惠") + amounts.currency + amounts.reduction.toString());
}

QString AmountSummary::payableText() const {
    return payableLabel_->text() + currency_->text() + whole_->text() + decimals_->text();
}

QString AmountSummary::reductionText() const {
    return reduction_->text();
}

void AmountSummary::mouseReleaseEvent(QMouseEvent* event) {
    // The detail opens only on a left release inside the summary. Pressing and dragging out before
    // releasing does not open it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openDetail();
}

// While a bubble exists, taps do nothing. The overlay is parented to `window()` so it can cover
// the whole window, not just the bar. `showArrow` runs after `detail_` is set, so the arrow turns
// to "down".
void AmountSummary::openDetail() {
    if (detail_) return;
    detail_ = new AmountDetailBubble(amounts_, window());
    detail_->placeAbove(this);
    connect(detail_, &AmountDetailBubble::closed, this, [this] {
        detail_ = nullptr;
        showArrow();
    });
    detail_->show();
    detail_->raise();
    showArrow();
}

// `arrowPicture_` keeps the assets path for tests of `arrowPicture()`. The pixmap loads the same
// file as a resource: "assets/images/amount_detail_up.png" becomes
// ":/images/amount_detail_up.png".
void AmountSummary::showArrow() {
    arrowPicture_ = QStringLiteral("assets/images/amount_detail_") +
                    (detail_ ? QStringLiteral("down") : QStringLiteral("up")) + QStringLiteral(".png");
    arrow_->setPixmap(QPixmap(QStringLiteral(":/") + arrowPicture_.mid(QStringLiteral("assets/").size())));
}

PurchaseOrderBar::PurchaseOrderBar(int minimumQuantity, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("purchaseOrderBar"));
    setFixedHeight(palette::barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(0);
    row->addWidget(textLabel(QStringLiteral("购买数量："), 14, palette::label, this));
    // The stepper starts at the minimum but never below 1, and its range runs from
    // `minimumQuantity` to 99999. Submitting stays disabled until a `display` call allows it.
    stepper_ = new NumberWidget(std::max(minimumQuantity, 1), minimumQuantity, 99999, this);
    stepper_->setFixedSize(150, 36);
    row->addWidget(stepper_);
    row->addSpacing(12);
    gift_ = textLabel({}, 14, palette::gift, this);
    gift_->setObjectName(QStringLiteral("giftText"));
    gift_->hide();
    row->addWidget(gift_);
    row->addStretch(1);
    summary_ = new AmountSummary(this);
    row->addWidget(summary_);
    row->addSpacing(16);
    submit_ = new LinearGradientButton(QStringLiteral("提交订单"), this);
    submit_->setEnabled(false);
    row->addWidget(submit_);
    connect(stepper_, &NumberWidget::changed, this, &PurchaseOrderBar::quantityChanged);
    connect(submit_, &QAbstractButton::clicked, this, &PurchaseOrderBar::submitClicked);
}

void PurchaseOrderBar::display(int quantity, const QString& gift, const OrderAmounts& amounts,
                               bool submittable) {
    stepper_->setValue(quantity);
    gift_->setText(gift);
    // The gift label is hidden whenever the offer text is empty, so no blank gap stays in the row.
    gift_->setVisible(!gift.isEmpty());
    summary_->setAmounts(amounts);
    submit_->setEnabled(submittable);
}

void PurchaseOrderBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), palette::barGround);
}
