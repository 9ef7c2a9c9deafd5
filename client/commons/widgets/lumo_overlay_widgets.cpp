/*
 * Draws the contents of the overlay layer: a loading box with a turning icon above text, a toast
 * with an optional white icon above text, a notice with its type's icon beside text inside a glow
 * of the type's colour, and a progress ring with a percentage. The loading, toast and notice boxes
 * fit their text through LumoFittedText when their content is set, and keep the resulting size as
 * their size hint. Their paintEvent draws from that stored fit, so layout must run before any
 * paint. Those three boxes are also transparent to the mouse and have translucent backgrounds, so
 * their rounded corners show what lies behind.
 */
#include "commons/widgets/lumo_overlay_widgets.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

using namespace lumo_palette;

// Every overlay fits its text within maxWidth and maxLines, starting at startPx with minAutoTextPx
// as the floor, in the theme font at startPx.
LumoFittedText fitOverlayText(const QString& text, qreal maxWidth, int maxLines, int startPx) {
    return LumoFittedText::fit(text, maxWidth, maxLines, startPx, minAutoTextPx, lumo_theme::font(startPx));
}

// Fills the dark translucent rounded box with no outline; callers call it before drawing their
// content, which would otherwise be covered.
void paintBox(QPainter& painter, const QRectF& box, qreal radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(overlayBox);
    painter.drawRoundedRect(box, radius, radius);
}

void prepareOverlayContent(QWidget* widget) {
    widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace

// ---- loading

LumoLoadingWidget::LumoLoadingWidget(const QString& text, QWidget* parent)
    : QWidget(parent), icon_(new LumoRotatingSvg(this)) {
    prepareOverlayContent(this);
    // setText runs relayout, which sets size_; without it the size hint would stay an empty QSize.
    setText(text);
}

void LumoLoadingWidget::setText(const QString& text) {
    text_ = text;
    relayout();
}

void LumoLoadingWidget::relayout() {
    // The text may use the widest box less both side paddings: 360 - 2 * 30 = 300 px.
    fitted_ = fitOverlayText(text_, overlayBoxMaxWidth - 2 * overlayPaddingX, overlayMaxLines, defaultTextPx);
    // Unlike the toast, this box is not clamped to overlayBoxMinWidth. For example, text fitted to
    // 120×20 gives max(58, 120) + 60 = 180 wide and 58 + 8 + 20 + 40 = 126 tall; with no text the
    // box is 118×98.
    const qreal contentWidth = std::max<qreal>(loadingIconSize, fitted_.size.width());
    qreal contentHeight = loadingIconSize;
    if (!fitted_.isEmpty()) contentHeight += loadingTextGap + fitted_.size.height();
    size_ = QSize(int(std::ceil(contentWidth)) + 2 * overlayPaddingX,
                  int(std::ceil(contentHeight)) + 2 * overlayPaddingY);
    // updateGeometry lets layouts pick up the new hint, and update repaints the text.
    updateGeometry();
    update();
}

void LumoLoadingWidget::resizeEvent(QResizeEvent*) {
    // The icon is centred horizontally at the top padding; it is only moved here, when the widget
    // is resized.
    icon_->move((width() - icon_->width()) / 2, overlayPaddingY);
}

void LumoLoadingWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBox(painter, rect(), overlayRadius);
    if (fitted_.isEmpty()) return;
    painter.setPen(white);
    // The text starts below the icon and gap: 20 + 58 + 8 = 86 px from the top.
    const qreal top = overlayPaddingY + loadingIconSize + loadingTextGap;
    fitted_.paint(painter, QRectF(overlayPaddingX, top, width() - 2 * overlayPaddingX, fitted_.size.height()),
                  true);
}

// ---- toast

LumoToastWidget::LumoToastWidget(const QString& text, std::optional<bool> success, QWidget* parent)
    : QWidget(parent), text_(text) {
    prepareOverlayContent(this);
    // With no value there is no icon; true or false picks the success or failure image.
    if (success) {
        icon_ = *success ? QStringLiteral(":/icons/toast_success.svg")
                         : QStringLiteral(":/icons/toast_failure.svg");
    }
    // The size is computed once, because the toast has no setter. For example, text 150×40 with an
    // icon gives max(150, 44) + 60 = 210 wide, clamped into 200..360, and 40 + 44 + 20 + 40 = 144
    // tall. An icon alone gives 104 wide, raised to 200, and 84 tall.
    fitted_ = fitOverlayText(text_, overlayBoxMaxWidth - 2 * overlayPaddingX, overlayMaxLines, defaultTextPx);
    qreal contentWidth = fitted_.size.width();
    qreal contentHeight = fitted_.size.height();
    if (!icon_.isEmpty()) {
        contentWidth = std::max<qreal>(contentWidth, toastIconSize);
        contentHeight += toastIconSize + (fitted_.isEmpty() ? 0 : toastIconGap);
    }
    const int width = std::clamp(int(std::ceil(contentWidth)) + 2 * overlayPaddingX, overlayBoxMinWidth,
                                 overlayBoxMaxWidth);
    size_ = QSize(width, int(std::ceil(contentHeight)) + 2 * overlayPaddingY);
}

void LumoToastWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBox(painter, rect(), overlayRadius);
    qreal top = overlayPaddingY;
    if (!icon_.isEmpty()) {
        // The icon is rendered on every paint at the screen's pixel ratio, with white passed as
        // its colour.
        const QPixmap icon =
            lumo_svg::render(icon_, QSize(toastIconSize, toastIconSize), devicePixelRatioF(), white);
        painter.drawPixmap(QPointF((width() - toastIconSize) / 2.0, top), icon);
        top += toastIconSize + toastIconGap;
    }
    if (fitted_.isEmpty()) return;
    painter.setPen(white);
    fitted_.paint(painter, QRectF(overlayPaddingX, top, width() - 2 * overlayPaddingX, fitted_.size.height()),
                  true);
}

// ---- notice

LumoNotifyWidget::LumoNotifyWidget(const QString& text, NoticeType type, QWidget* parent)
    : QWidget(parent), text_(text), type_(type) {
    prepareOverlayContent(this);
    relayout();
}

void LumoNotifyWidget::setContent(const QString& text, NoticeType type) {
    text_ = text;
    type_ = type;
    relayout();
}

QString LumoNotifyWidget::iconResource() const {
    // alert has no icon, so relayout and paintEvent leave no space for one; failure and error
    // share an image.
    switch (type_) {
        case NoticeType::success:
            return QStringLiteral(":/icons/notify_success.svg");
        case NoticeType::failure:
        case NoticeType::error:
            return QStringLiteral(":/icons/notify_failure.svg");
        case NoticeType::warning:
            return QStringLiteral(":/icons/notify_warning.svg");
        case NoticeType::alert:
            break;
    }
    return {};
}

QColor LumoNotifyWidget::glowColor() const {
    switch (type_) {
        case NoticeType::success:
            return noticeSuccess;
        case NoticeType::failure:
        case NoticeType::error:
            return noticeFailure;
        case NoticeType::warning:
            return noticeWarning;
        case NoticeType::alert:
            break;
    }
    // alert falls back to the box colour, so its glow matches the box.
    return overlayBox;
}

void LumoNotifyWidget::relayout() {
    const bool hasIcon = !iconResource().isEmpty();
    // Blank text counts as no text for spacing, although the fit below still uses the untrimmed
    // text.
    const bool hasText = !text_.trimmed().isEmpty();
    // With an icon and text, lead = 22 + 8 = 30, so the text may use 360 - 16 - 30 = 314 px,
    // starting at min(14, 18) = 14 px.
    const int lead = hasIcon ? noticeIconSize + (hasText ? noticeIconGap : 0) : 0;
    const qreal maxText = std::min<qreal>(overlayBoxMaxWidth, overlayBoxMaxWidth - 2 * noticePadding - lead);
    fitted_ = fitOverlayText(text_, maxText, noticeMaxLines, std::min(defaultTextPx, noticeMaxTextPx));
    const int contentWidth = lead + int(std::ceil(fitted_.size.width()));
    const int contentHeight = std::max(hasIcon ? noticeIconSize : 0, int(std::ceil(fitted_.size.height())));
    // For example, text fitted to 200×20 beside an icon gives content 230×22, a box of 246×38
    // within the 200..360 range, and a widget of 278×70 with its 16 px margins.
    const int boxWidth = std::clamp(contentWidth + 2 * noticePadding, overlayBoxMinWidth, overlayBoxMaxWidth);
    const int boxHeight = contentHeight + 2 * noticePadding;
    size_ = QSize(boxWidth + 2 * noticeMargin, boxHeight + 2 * noticeMargin);
    updateGeometry();
    update();
}

void LumoNotifyWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is inset by the margin, which leaves room for the glow around it.
    const QRectF box = QRectF(rect()).adjusted(noticeMargin, noticeMargin, -noticeMargin, -noticeMargin);

    // A soft glow: rings of the type colour fading out over the blur distance around the box.
    const QColor glow = glowColor();
    // There are eight rings, from i = 8 down to 1. With t = 1 - i/9, each ring's alpha is the
    // glow's alpha × 0.22 × t², so the outermost ring (t = 1/9) is about 0.003 of it and the
    // innermost (t = 8/9) about 0.17. Each ring grows by 0.1 + i and rounds its corners by the
    // same amount, so they stay concentric.
    const int steps = int(noticeGlowBlur);
    painter.setPen(Qt::NoPen);
    for (int i = steps; i >= 1; --i) {
        QColor ring = glow;
        const qreal t = 1.0 - qreal(i) / (steps + 1);
        ring.setAlphaF(glow.alphaF() * 0.22 * t * t);
        const qreal grow = noticeGlowSpread + i;
        painter.setBrush(ring);
        painter.drawRoundedRect(box.adjusted(-grow, -grow, grow, grow), noticeRadius + grow,
                                noticeRadius + grow);
    }
    // The box is drawn over the rings and hides their inner parts.
    paintBox(painter, box, noticeRadius);

    const QRectF content = box.adjusted(noticePadding, noticePadding, -noticePadding, -noticePadding);
    qreal x = content.left();
    const QString icon = iconResource();
    if (!icon.isEmpty()) {
        const QPixmap pixmap =
            lumo_svg::render(icon, QSize(noticeIconSize, noticeIconSize), devicePixelRatioF());
        painter.drawPixmap(QPointF(x, content.center().y() - noticeIconSize / 2.0), pixmap);
        x += noticeIconSize + noticeIconGap;
    }
    if (fitted_.isEmpty()) return;
    painter.setPen(white);
    // Text and icon are both centred vertically in the content, and the text runs from after the
    // icon to the right edge.
    const qreal textTop = content.center().y() - fitted_.size.height() / 2;
    fitted_.paint(painter, QRectF(x, textTop, content.right() - x, fitted_.size.height()), false);
}

// ---- progress

LumoProgressIndicator::LumoProgressIndicator(double fraction, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFraction(fraction);
}

void LumoProgressIndicator::setFraction(double fraction) {
    // Callers pass progress callbacks' values; anything outside 0..1 (or not a number) is clamped.
    fraction_ = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    update();
}

QString LumoProgressIndicator::percentText(double fraction) {
    // 0.1234 gives "12.34%".
    return QString::number(fraction * 100.0, 'f', 2) + QLatin1Char('%');
}

QString LumoProgressIndicator::text() const {
    return percentText(fraction_);
}

void LumoProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBox(painter, rect(), overlayRadius);
    const qreal stroke = 6;
    // The ring is inset 20 px on each side, so the 120×120 hint gives an 80 px circle.
    const QRectF ring = QRectF(rect()).adjusted(20, 20, -20, -20);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(idle, stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(accent, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree. The arc starts at 12 o'clock, and the negative span
    // runs clockwise: a fraction of 0.25 gives -1440, a quarter turn to 3 o'clock.
    painter.drawArc(ring, 90 * 16, -int(std::round(fraction_ * 360 * 16)));
    painter.setPen(white);
    painter.setFont(lumo_theme::font(defaultTextPx));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
