/*
 * Shows the payment page for one unpaid order: its amount, a row of pay types, a QR box for the
 * pay string and a done button. Pay types come from DevicePayTypeNotifier: when it lists any, the
 * row shows its tiles, and when it lists none, two built-in tabs. rebuildPayTypes runs at
 * construction and on each notifier change, and choose records a pick. choose, the QR box's
 * refresh and the constructor call _getOrderStr, which fetches the pay string when sentPayType
 * yields a code and hands it to OrderQrBox. Closing and confirming only call the callbacks the
 * owner passed in.
 */
#include "screen/orders/user_order_qr_code_page.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_rounded_panel.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "provider/device_pay_type_notifier.h"
#include "provider/user_action.h"
#include "screen/orders/order_palette.h"
#include "screen/shop_kit/pay_type_items.h"
#include "screen/shop_kit/payment_label.h"
#include "screen/shop_kit/qr_code_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace op = order_palette;

namespace {

constexpr QSize kAmountPanel{929, 110};
constexpr QSize kPayTypeTab{129, 39};
constexpr QSize kDoneButton{167, 40};
// The QR code's side; OrderQrBox adds 10 px on every side, 220 px in all.
constexpr int kQrSide = 200;
constexpr int kRefreshSide = 44;

std::optional<qint64> orderPayType(const UserOrderData& order) {
    // Converts the order's pay type to an integer code; nullopt when the order has none.
    if (!order.payType) return std::nullopt;
    return qint64(*order.payType);
}

// The pay string failure: the answer's message after a space, or the generic text without one.
QString payStringFailure(std::exception_ptr error) {
    try {
        // A null error skips the rethrow and falls through to describeException, as does any
        // exception other than AppException.
        if (error) std::rethrow_exception(error);
    } catch (const AppException& failure) {
        const QString msg = failure.msg().value_or(QString());
        return msg.isEmpty() ? QStringLiteral("获取支付参数失败") : QStringLiteral(" ") + msg;
    } catch (...) {
    }
    return describeException(error);
}

}  // namespace

PayDoneButton::PayDoneButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
}

void PayDoneButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Horizontal gradient from a 20% lighter accent on the left to the accent on the right.
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0, lumo_palette::accent.lighter(120));
    gradient.setColorAt(1, lumo_palette::accent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(rect(), 6, 6);
    QFont font = this->font();
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(lumo_palette::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

OrderQrBox::OrderQrBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orderQrBox"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(lumo_sheet::box(QStringLiteral("#orderQrBox"), lumo_palette::white, 8, op::qrFrame));
    setFixedSize(kQrSide + 20, kQrSide + 20);
    setCursor(Qt::PointingHandCursor);
    // Until a pay string arrives, the box shows a code for a fixed placeholder text, drawn in the
    // placeholder colour.
    code_ = new QrCodeView(QStringLiteral("Tlr"), this);
    code_->setDarkColour(op::qrPlaceholder);
    // The code view lets clicks through, so the box's mouseReleaseEvent sees them.
    code_->setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("orderQrRefresh"));
    refresh_->setFixedSize(kRefreshSide, kRefreshSide);
    refresh_->setIcon(QIcon(lumo_svg::render(QStringLiteral(":/svg/cloud_refresh.svg"), {22, 22}, 2.0)));
    refresh_->setIconSize({22, 22});
    refresh_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; "
                                           "border-radius: %3px; }")
                                .arg(lumo_palette::css(lumo_palette::white), lumo_palette::css(op::qrFrame))
                                .arg(kRefreshSide / 2));
    // Both the refresh button and a click on the empty box emit refreshRequested, which the page
    // wires to _getOrderStr.
    connect(refresh_, &QToolButton::clicked, this, &OrderQrBox::refreshRequested);
}

void OrderQrBox::setPayString(const QString& payString) {
    // The same string again changes nothing.
    if (payString == payString_) return;
    payString_ = payString;
    // The code view is replaced rather than updated; the new one is not given the placeholder
    // colour, and it needs show() because the box may already be visible.
    delete code_;
    code_ = new QrCodeView(payString, this);
    code_->setAttribute(Qt::WA_TransparentForMouseEvents);
    code_->show();
    // Once a code is shown, refresh is hidden and clicks no longer request a new string.
    refresh_->hide();
    setCursor(Qt::ArrowCursor);
    // Calls resizeEvent directly to place the new view; the event argument is unused.
    resizeEvent(nullptr);
}

void OrderQrBox::mouseReleaseEvent(QMouseEvent* event) {
    // Acts only before a pay string arrives, on a left-button release inside the box, so dragging
    // out of the box cancels.
    if (!hasPayString() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT refreshRequested();
}

void OrderQrBox::resizeEvent(QResizeEvent*) {
    code_->setGeometry(rect().adjusted(10, 10, -10, -10));
    // QRect::center rounds down, giving 109 for the 220 px box; the extra 1 px moves the 44 px
    // button to 88 and centres it at 110.
    refresh_->move(rect().center() - QPoint(kRefreshSide / 2, kRefreshSide / 2) + QPoint(1, 1));
    // raise keeps the button above a code view created later in setPayString.
    refresh_->raise();
}

UserOrderQrCodePage::UserOrderQrCodePage(StateContainer& container, UserOrderData order,
                                         std::function<void()> onClose, std::function<void()> onPaid,
                                         QWidget* parent)
    : QWidget(parent),
      container_(container),
      order_(std::move(order)),
      onClose_(std::move(onClose)),
      onPaid_(std::move(onPaid)) {
    setObjectName(QStringLiteral("userOrderQrCodePage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new LumoRoundedPanel(op::card, 8, this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->addWidget(paymentLabel(QStringLiteral("待支付详情"), 18, true, op::rowText, card));
    header->addStretch(1);
    close_ = new QToolButton(card);
    close_->setObjectName(QStringLiteral("orderPayClose"));
    close_->setIcon(QIcon(lumo_svg::render(QStringLiteral(":/svg/window_close.svg"), {16, 16}, 2.0)));
    close_->setIconSize({16, 16});
    close_->setAutoRaise(true);
    close_->setCursor(Qt::PointingHandCursor);
    // Close only forwards to the owner's callback; the owner decides what happens to this page.
    connect(close_, &QToolButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    header->addWidget(close_);
    column->addLayout(header);
    column->addSpacing(16);

    // The amount: whole yuan large, the point and the fen smaller.
    auto* amount = new LumoRoundedPanel(op::amountPanel, 8, card);
    amount->setFixedSize(kAmountPanel);
    auto* amountColumn = new QVBoxLayout(amount);
    amountColumn->setContentsMargins(16, 16, 16, 16);
    amountColumn->setSpacing(8);
    auto* amountRow = new QHBoxLayout;
    amountRow->setSpacing(0);
    // 12345 cents gives 123 and .45, and -5 gives -0 and .05, so the sign stays on the whole part
    // even below one yuan.
    const qint64 cents = order_.totalPrice.value_or(Money()).cents();
    const QString whole = (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(qAbs(cents) / 100);
    const QString fraction = QStringLiteral(".%1").arg(qAbs(cents) % 100, 2, 10, QLatin1Char('0'));
    amountRow->addStretch(1);
    amountRow->addWidget(paymentLabel(QStringLiteral("应付金额 "), 14, false, op::rowText, amount), 0,
                         Qt::AlignBaseline);
    whole_ = paymentLabel(whole, 28, true, op::amountRed, amount, QStringLiteral("orderAmountWhole"));
    amountRow->addWidget(whole_, 0, Qt::AlignBaseline);
    fraction_ =
        paymentLabel(fraction, 16, true, op::amountRed, amount, QStringLiteral("orderAmountFraction"));
    amountRow->addWidget(fraction_, 0, Qt::AlignBaseline);
    amountRow->addWidget(paymentLabel(QStringLiteral("元"), 14, false, op::rowText, amount), 0,
                         Qt::AlignBaseline);
    amountRow->addStretch(1);
    amountColumn->addLayout(amountRow);
    auto* within = paymentLabel(QStringLiteral("请在 <span style='color:%1'> 3分钟 </span> "
                                               "内完成支付，否则订单会被自动取消")
                                    .arg(op::timeBlue.name()),
                                13, false, op::headerText, amount, QStringLiteral("orderPayWithin"));
    // The line is rich text so the span can colour the time.
    within->setTextFormat(Qt::RichText);
    amountColumn->addWidget(within, 0, Qt::AlignHCenter);
    column->addWidget(amount, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    // payTypeRow_ keeps its layout for the page's life; rebuildPayTypes only swaps its contents.
    payTypeRow_ = new QWidget(card);
    new QHBoxLayout(payTypeRow_);
    payTypeRow_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(payTypeRow_, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    qrBox_ = new OrderQrBox(card);
    connect(qrBox_, &OrderQrBox::refreshRequested, this, [this] { _getOrderStr(); });
    column->addWidget(qrBox_, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    done_ = new PayDoneButton(QStringLiteral("支付完成"), card);
    done_->setFixedSize(kDoneButton);
    connect(done_, &QAbstractButton::clicked, this, [this] {
        if (onPaid_) onPaid_();
    });
    column->addWidget(done_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    rebuildPayTypes();
    // Rebuilds the pay types whenever the notifier reports a change.
    connect(&container_.get<DevicePayTypeNotifier>(), &NotifierBase::changed, this,
            [this] { rebuildPayTypes(); });
    // The first pay string request goes out at once; _getOrderStr skips it while no pay type is
    // known.
    _getOrderStr();
}

void UserOrderQrCodePage::rebuildPayTypes() {
    auto* row = static_cast<QHBoxLayout*>(payTypeRow_->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    tabs_.clear();
    items_.clear();
    // With service pay types, the order's own code wins, then a code picked earlier on this page;
    // the code may stay empty.
    const QList<PayTypeData>& service = container_.get<DevicePayTypeNotifier>().state().payTypes;
    if (!service.isEmpty()) {
        payTypeCode_ = orderPayType(order_);
        if (!payTypeCode_) payTypeCode_ = pickedServiceType_;
        // The order chose its pay type when it was made; only an order without one lets the user pick.
        const bool choosable = !orderPayType(order_);
        row->setSpacing(12);
        for (const PayTypeData& type : service) {
            // A service entry without a code counts as code 1, here and in choose.
            const qint64 code = type.payType.value_or(1);
            auto* item = new PayTypeItemNet(
                type.pcIcon, payTypeCode_ == code,
                [this, code, choosable] {
                    // Taps are ignored when the order has its own pay type.
                    if (choosable) choose(code);
                },
                payTypeRow_);
            item->setFixedSize(PayTypeItemNet::tileWidth, PayTypeItemNet::tileHeight);
            row->addWidget(item);
            items_ << item;
        }
        return;
    }
    // Without service types the code defaults to 2 unless one is already set, so sentPayType has a
    // value after this rebuild.
    if (!payTypeCode_) payTypeCode_ = 2;
    row->setSpacing(0);
    auto* label = paymentLabel(QStringLiteral("请选择支付方式"), 14, true, op::rowText, payTypeRow_);
    label->setFixedWidth(128);
    row->addWidget(label);
    const std::pair<qint64, QString> builtIns[] = {{2, QStringLiteral(":/images/ic_alipay.svg")},
                                                   {1, QStringLiteral(":/images/ic_wechatpay.svg")}};
    for (const auto& [code, picture] : builtIns) {
        // 8 px goes between the two tabs only, not between the label and the first tab.
        if (!tabs_.isEmpty()) row->addSpacing(8);
        auto* tab =
            new PayTypeTab([this, code = code] { choose(code); }, payTypeCode_ == code, picture, payTypeRow_);
        tab->setFixedSize(kPayTypeTab);
        row->addWidget(tab);
        tabs_ << tab;
    }
}

void UserOrderQrCodePage::choose(qint64 code) {
    const QList<PayTypeData>& service = container_.get<DevicePayTypeNotifier>().state().payTypes;
    // Only picks among service types are kept in pickedServiceType_, which rebuildPayTypes reads
    // back; built-in picks live in payTypeCode_ alone.
    if (!service.isEmpty()) pickedServiceType_ = code;
    payTypeCode_ = code;
    // Marked in place: the tapped tile is still handling its tap.
    for (int i = 0; i < items_.size() && i < service.size(); ++i)
        items_[i]->setSelected(service[i].payType.value_or(1) == code);
    // Must match the order of builtIns in rebuildPayTypes: tab 0 is code 2 and tab 1 is code 1.
    const qint64 tabCodes[] = {2, 1};
    for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(tabCodes[i] == code);
    // Every pick, even of the code already selected, requests a new pay string.
    _getOrderStr();
}

std::optional<qint64> UserOrderQrCodePage::sentPayType() const {
    // With service types the order's code is sent, else the user's pick, which may be none;
    // without service types payTypeCode_ is sent.
    if (!container_.get<DevicePayTypeNotifier>().state().payTypes.isEmpty()) {
        if (const auto own = orderPayType(order_)) return own;
        return pickedServiceType_;
    }
    return payTypeCode_;
}

void UserOrderQrCodePage::_getOrderStr() {
    const std::optional<qint64> payType = sentPayType();
    // An order without a pay type waits for the user to pick one; nothing goes out without it.
    if (!payType) return;
    spawn(this, fetchOrderStr(*payType));
}

QCoro::Task<> UserOrderQrCodePage::fetchOrderStr(qint64 payType) {
    QPointer<UserOrderQrCodePage> self(this);
    // The order number is copied before the await, so the request lambda holds its own value.
    const std::optional<QString> orderNo = order_.orderNo;
    auto running = user_action::run<OrderStrResponse>(
        QStringLiteral("加载中..."),
        [orderNo, payType] { return payment_module::getSvrOrderStr(orderNo, payType); }, {},
        payStringFailure);
    const std::optional<OrderStrResponse> answer = co_await std::move(running);
    if (!answer || !self) co_return;
    // An answer without data or url clears payString_ but leaves the box showing what it had.
    payString_ = answer->data ? answer->data->url : std::nullopt;
    if (payString_) qrBox_->setPayString(*payString_);
}
