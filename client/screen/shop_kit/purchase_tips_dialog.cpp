/*
 * Builds the out-of-stock notice: a fixed 300 × 302 panel painted with one background picture, a
 * centred message and note, and two buttons at the bottom. The static show hands LumoDialog a
 * factory that builds the panel under the dialog tag. Both buttons close the dialog by that same
 * tag.
 */
#include "screen/shop_kit/purchase_tips_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "screen/shop_kit/shop_palette.h"
#include "screen/user/customer_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kMessageTop = 152;
constexpr int kSideMargin = 20;
constexpr int kBottomMargin = 32;
constexpr QSize kButtonSize{100, 36};
constexpr int kButtonGap = 20;

QLabel* centredLabel(const QString& text, int pixelSize, bool bold, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text, so any markup in the service's message is shown as written and not interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(lumo_palette::css(colour)));
    return label;
}

}  // namespace

PurchaseTipsDialog::PurchaseTipsDialog(const QString& message, QWidget* parent) : QWidget(parent) {
    setObjectName(tag);
    setFixedSize(panelSize);
    const QString trimmed = message.trimmed();
    // A message that is empty or only whitespace is replaced by the default stock text.
    message_ = centredLabel(trimmed.isEmpty() ? QStringLiteral("库存补充中") : trimmed, 20, true,
                            shop_palette::tipsMessage, this);
    message_->setObjectName(QStringLiteral("purchaseTipsMessage"));
    auto* note = centredLabel(QStringLiteral("请耐心等待，详情可联系在线客服"), 14, false,
                              shop_palette::tipsNote, this);

    dismiss_ = new LumoTextButton(QStringLiteral("我知道了"), ButtonType::normal, this);
    service_ = new LumoTextButton(QStringLiteral("在线客服"), ButtonType::primary, this);
    for (LumoTextButton* button : {dismiss_, service_}) button->setFixedSize(kButtonSize);
    dismiss_->setOnTap([] { LumoDialog::dismiss(tag); });
    service_->setOnTap([] {
        // The dialog is closed first, and only then is the online customer service address opened.
        LumoDialog::dismiss(tag);
        HiDefend::spawn(methods::launchOuterUrl(customer_service::onlineServiceUrl()));
    });

    auto* column = new QVBoxLayout(this);
    // The text starts 152 px down the panel, and the stretch added below pushes the buttons down
    // to 32 px above the bottom edge.
    column->setContentsMargins(kSideMargin, kMessageTop, kSideMargin, kBottomMargin);
    column->setSpacing(0);
    column->addWidget(message_);
    column->addSpacing(14);
    column->addWidget(note);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonGap);
    buttons->addStretch(1);
    buttons->addWidget(dismiss_);
    buttons->addWidget(service_);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

QCoro::Task<> PurchaseTipsDialog::show(QString message) {
    auto shown =
        LumoDialog::show([message] { return static_cast<QWidget*>(new PurchaseTipsDialog(message)); }, tag);
    co_await std::move(shown);
}

QString PurchaseTipsDialog::shownMessage() const {
    return message_->text();
}

void PurchaseTipsDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is loaded once for all dialogs and stretched over the whole fixed-size panel.
    static const QImage picture(QStringLiteral(":/images/purchase_tips.png"));
    painter.drawImage(rect(), picture);
}
