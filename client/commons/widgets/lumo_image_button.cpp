/*
 * Draws an image button at a fixed size and shows a styled label as its tooltip while the pointer
 * is over it. The label is created on the first enter, parented to the button's popup layer rather
 * than the button. It is placed and shown on each enter and hidden on leave.
 */
#include "commons/widgets/lumo_image_button.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_popup_layer.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>

namespace {
constexpr int kSize = 28;
constexpr int kMargin = 4;
constexpr int kTooltipOffset = 28;
}  // namespace

LumoImageButton::LumoImageButton(const QString& tooltip, const QString& image, const QString& hoverImage,
                                 QWidget* parent)
    : QAbstractButton(parent), tooltip_(tooltip), image_(image), hoverImage_(hoverImage) {
    // A 28 px image plus 4 px on each side gives a 36 × 36 button.
    setFixedSize(kSize + 2 * kMargin, kSize + 2 * kMargin);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tooltip);
}

LumoImageButton::~LumoImageButton() {
    // The tip belongs to the layer, not the button. The QPointer is null if the layer has already
    // deleted it.
    delete tip_.data();
}

void LumoImageButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
    QWidget* layer = LumoPopupLayer::layerFor(this);
    // A tip living in a different layer from the one found now is dropped and rebuilt there.
    if (tip_ && tip_->parentWidget() != layer) delete tip_.data();
    if (!tip_) {
        tip_ = new QLabel(tooltip_, layer);
        tip_->setObjectName(QStringLiteral("lumoImageButtonTip"));
        tip_->setAlignment(Qt::AlignCenter);
        tip_->setStyleSheet(
            QStringLiteral("QLabel { background: %2; color: %3; border-radius: 4px;"
                           " padding: 4px 8px; font-family: '%1'; font-size: 12px; }")
                .arg(lumo_palette::fontFamily, lumo_palette::white.name(), lumo_palette::black.name()));
        auto* shadow = new QGraphicsDropShadowEffect(tip_);
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 0);
        shadow->setColor(lumo_palette::shadow);
        tip_->setGraphicsEffect(shadow);
        tip_->adjustSize();
    }
    const QPoint centre = mapTo(layer, rect().center());
    int y = centre.y() + kTooltipOffset - tip_->height() / 2;
    // The tip is centred 28 px below the button's centre, or 28 px above when it would pass the
    // layer's bottom. x is clamped, so an 80 px tip for a button centred at x 20 lands at 0, not
    // -20.
    if (y + tip_->height() > layer->height()) y = centre.y() - kTooltipOffset - tip_->height() / 2;
    const int x = std::clamp(centre.x() - tip_->width() / 2, 0, std::max(0, layer->width() - tip_->width()));
    tip_->move(x, y);
    tip_->show();
    tip_->raise();
}

void LumoImageButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
    if (tip_) tip_->hide();
}

void LumoImageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap& shown = hovered_ && !hoverImage_.isNull() ? hoverImage_ : image_;
    if (!shown.isNull()) p.drawPixmap(QRect(kMargin, kMargin, kSize, kSize), shown);
}
