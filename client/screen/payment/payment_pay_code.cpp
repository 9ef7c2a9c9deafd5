/*
 * Builds the cashier page for one placed order. A centred white card shows the pay type's title
 * picture and name, the amount to pay, a three-minute notice, a QR code of the order's pay URL and
 * a done button. labelOf and titlePictureOf turn the pay type code into the label and picture. The
 * page never checks whether payment went through. The done button and the close mark both call
 * backToDevicesAfterPurchase and then emit finished; only the done path shows a toast.
 */
#include "screen/payment/payment_pay_code.h"

#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/home_page_notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "screen/shop_kit/payment_label.h"
#include "screen/shop_kit/payment_palette.h"
#include "screen/shop_kit/qr_code_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kCardWidth = 520;
// Used both as the title label's fixed size and as the SVG render size, so the picture fills the
// label exactly.
constexpr QSize kTitlePicture{90, 39};
constexpr int kQrSide = 180;
constexpr QSize kDoneButton{167, 40};

// Paints its whole rect as a white rounded rectangle of radius 12 with no outline. The parent
// page's background shows through at the cut corners.
class Card : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lumo_palette::white);
        painter.drawRoundedRect(rect(), 12, 12);
    }
};

}  // namespace

// Codes 2, 12 and 13 have labels of their own, and every other code, including 0 and negatives,
// reads as WeChat. titlePictureOf must keep the same case list, or a label and its picture would
// disagree.
QString PaymentPayCode::labelOf(qint64 payTypeCode) {
    switch (payTypeCode) {
        case 2:
            return QStringLiteral("支付宝");
        case 12:
            return QStringLiteral("微信聚合");
        case 13:
            return QStringLiteral("支付宝聚合");
        default:
            return QStringLiteral("微信");
    }
}

QString PaymentPayCode::titlePictureOf(qint64 payTypeCode) {
    switch (payTypeCode) {
        case 2:
            return QStringLiteral(":/images/title_ali_pay.svg");
        case 12:
            return QStringLiteral(":/images/title_lkl_wechat_pay.svg");
        case 13:
            return QStringLiteral(":/images/title_lkl_ali_pay.svg");
        default:
            return QStringLiteral(":/images/title_wechat_pay.svg");
    }
}

// label_ and picture_ are computed once here, so the accessors return the same strings the header
// and the scan hint show.
PaymentPayCode::PaymentPayCode(StateContainer& container, std::optional<int> type,
                               OrderStrResponse orderStrResponse, Money amount, qint64 payTypeCode,
                               QWidget* parent)
    : QWidget(parent),
      container_(container),
      type_(type),
      label_(labelOf(payTypeCode)),
      picture_(titlePictureOf(payTypeCode)) {
    setObjectName(QStringLiteral("paymentPayCode"));
    // A plain QWidget paints no Window colour unless it auto-fills, so without this the page
    // background would not appear.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, payment_palette::pageBackground);
    setPalette(background);

    auto* outer = new QVBoxLayout(this);
    // The equal stretches above and below centre the card vertically, and AlignHCenter centres it
    // horizontally.
    outer->addStretch(1);
    auto* card = new Card(this);
    card->setFixedWidth(kCardWidth);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 28);
    column->setSpacing(16);

    // Header: the pay type's title picture, a divider, "收银台", the close mark.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* title = new QLabel(card);
    title->setObjectName(QStringLiteral("payTitlePicture"));
    title->setFixedSize(kTitlePicture);
    // The picture is rendered at the widget's device pixel ratio at construction, so it stays
    // sharp on high-DPI screens.
    title->setPixmap(lumo_svg::render(picture_, kTitlePicture, devicePixelRatioF()));
    header->addWidget(title);
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(18);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(payment_palette::frame.name()));
    header->addWidget(divider);
    header->addWidget(paymentLabel(QStringLiteral("收银台"), 18, true, payment_palette::text, card));
    header->addStretch(1);
    auto* close = new QToolButton(card);
    close->setObjectName(QStringLiteral("payCodeClose"));
    // The close icon is rendered at a fixed ratio of 2.0 and shown at 16×16.
    close->setIcon(QIcon(lumo_svg::render(QStringLiteral(":/svg/window_close.svg"), {16, 16}, 2.0)));
    close->setIconSize({16, 16});
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // `this` is the connection's context, so the connection is dropped when the page is destroyed.
    connect(close, &QToolButton::clicked, this, [this] { closePage(); });
    close_ = close;
    header->addWidget(close);
    column->addLayout(header);

    // The amount, whole yuan large and the fen small.
    auto* amountBox = new QWidget(card);
    amountBox->setObjectName(QStringLiteral("payAmountBox"));
    amountBox->setAttribute(Qt::WA_StyledBackground, true);
    amountBox->setStyleSheet(lumo_sheet::box(QStringLiteral("#payAmountBox"), payment_palette::amountBox, 8));
    auto* amountColumn = new QVBoxLayout(amountBox);
    amountColumn->setContentsMargins(16, 12, 16, 12);
    amountColumn->setSpacing(6);
    auto* amountRow = new QHBoxLayout;
    amountRow->setSpacing(0);
    // The sign goes only on the whole part, because the fraction uses qAbs. For 12345 cents this
    // gives "123" and ".45", for 7 cents "0" and ".07", and for -5 cents "-0" and ".05".
    const qint64 cents = amount.cents();
    const QString whole = (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(qAbs(cents) / 100);
    const QString fraction = QStringLiteral(".%1").arg(qAbs(cents) % 100, 2, 10, QLatin1Char('0'));
    // Baseline alignment keeps the 14, 26, 16 and 14 px labels on one text line despite their
    // sizes.
    amountRow->addWidget(
        paymentLabel(QStringLiteral("应付金额 "), 14, false, payment_palette::text, amountBox), 0,
        Qt::AlignBaseline);
    amountRow->addWidget(paymentLabel(whole, 26, true, payment_palette::amountRed, amountBox,
                                      QStringLiteral("payAmountWhole")),
                         0, Qt::AlignBaseline);
    amountRow->addWidget(paymentLabel(fraction, 16, true, payment_palette::amountRed, amountBox,
                                      QStringLiteral("payAmountFraction")),
                         0, Qt::AlignBaseline);
    amountRow->addWidget(paymentLabel(QStringLiteral("元"), 14, false, payment_palette::text, amountBox), 0,
                         Qt::AlignBaseline);
    amountRow->addStretch(1);
    amountColumn->addLayout(amountRow);
    // The page starts no timer, so the three minutes is only text. The span colour is filled in
    // with timeBlue's name.
    auto* within =
        paymentLabel(QStringLiteral("请在 <span style='color:%1'> 3分钟 </span> "
                                    "内完成支付，否则订单会被自动取消")
                         .arg(payment_palette::timeBlue.name()),
                     13, false, payment_palette::subtleText, amountBox, QStringLiteral("payWithin"));
    // Without rich text the span would show as literal markup.
    within->setTextFormat(Qt::RichText);
    amountColumn->addWidget(within);
    column->addWidget(amountBox);

    auto* scan = paymentLabel(QStringLiteral("请用") + label_ + QStringLiteral("扫码进行支付，请勿重复支付"),
                              14, true, payment_palette::text, card, QStringLiteral("payScanHint"));
    column->addWidget(scan, 0, Qt::AlignHCenter);

    const auto& data = orderStrResponse.data;
    // When the response has no data or no URL, the QR code encodes the literal word "error"
    // instead of leaving the frame empty.
    const QString url = data && data->url ? *data->url : QStringLiteral("error");
    auto* qrFrame = new QWidget(card);
    qrFrame->setObjectName(QStringLiteral("payQrFrame"));
    qrFrame->setAttribute(Qt::WA_StyledBackground, true);
    qrFrame->setStyleSheet(
        lumo_sheet::box(QStringLiteral("#payQrFrame"), lumo_palette::white, 8, payment_palette::frame));
    auto* qrLayout = new QVBoxLayout(qrFrame);
    qrLayout->setContentsMargins(10, 10, 10, 10);
    qr_ = new QrCodeView(url, qrFrame);
    qr_->setFixedSize(kQrSide, kQrSide);
    qrLayout->addWidget(qr_);
    column->addWidget(qrFrame, 0, Qt::AlignHCenter);

    done_ = new LumoTextButton(QStringLiteral("支付完成"), ButtonType::primary, card);
    done_->setFixedSize(kDoneButton);
    // done() runs on tap. Its toast and the emitted finished signal are the done button's only
    // effects beyond navigation.
    done_->setOnTap([this] { done(); });
    column->addWidget(done_, 0, Qt::AlignHCenter);
}

// type_ is an optional compared with 1. An empty optional (a purchase) or any other value goes on,
// and only a renewal returns early, leaving the page to be popped by finished alone.
void PaymentPayCode::backToDevicesAfterPurchase(bool stopCouponTimer) {
    if (type_ == 1) return;
    container_.get<HomePageNotifier>().switchActivePage(HomePage::devices);
    container_.get<ScheduledTaskNotifier>().startTask({ScheduledTask::coupon}, stopCouponTimer);
}

// The signal goes last, so a receiver that pops or deletes the page runs after the navigation and
// the toast have been started.
void PaymentPayCode::done() {
    backToDevicesAfterPurchase(false);
    LumoDialog::showToast(doneToast, true);
    Q_EMIT finished();
}

// Like done() but without a toast, and it passes true for stopCouponTimer.
void PaymentPayCode::closePage() {
    backToDevicesAfterPurchase(true);
    Q_EMIT finished();
}
