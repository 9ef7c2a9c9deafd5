/*
 * Turns a CouponInfo from the service into the display strings of the coupon widgets, and draws
 * the amount and card backgrounds. CouponTexts::of chooses the amount, unit and kind by couponType
 * and builds the threshold, validity and scope lines. It then splits the amount at its point into
 * a large whole part and a small fraction part. CouponAmountView draws those two parts and the
 * unit on one shared baseline in two fonts, centred as a group. paintStretched stretches an SVG
 * resource over a rounded rectangle, clipped to its corners.
 */
#include "screen/shop_kit/coupon_texts.h"

#include "commons/methods.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kUnitGap = 2;

// An absent number is formatted as the given default.
QString numberText(const std::optional<double>& number, double absent) {
    return methods::formatNumber(number.value_or(absent));
}

// A discount's percentage still paid as its 折 figure: the decimal text the service sent with the point
// moved one place left, so 88.8 reads 8.88 and never the binary quotient 8.879999999999999.
QString tenthText(double percent) {
    QString text = methods::formatNumber(percent);
    // Texts that are non-finite or in exponent form can't be shifted digit by digit, so they fall
    // back to plain division.
    if (!std::isfinite(percent) || text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return methods::formatNumber(percent / 10);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative) text.remove(0, 1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // Moves the last whole digit to the front of the fraction. For 88.8, whole "88" and fraction
    // "8" become "8" and "88", giving 8.88. For the text "100", they become "10" and "0"; the zero
    // is trimmed, giving 10.
    fraction.prepend(whole.back());
    whole.chop(1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    QString tenth = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    // The minus sign is restored unless the result is "0", so "-0" is never shown.
    if (negative && tenth != QLatin1String("0")) tenth.prepend(QLatin1Char('-'));
    return tenth;
}

QString nonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QString();
}

}  // namespace

CouponTexts CouponTexts::of(const CouponInfo& coupon) {
    CouponTexts t;
    // A missing threshold counts as 0 and reads "无门槛"; any other value reads "满…可用".
    const double threshold = coupon.thresholdPrice.value_or(0);
    t.threshold = threshold == 0
                      ? QStringLiteral("无门槛")
                      : QStringLiteral("满") + methods::formatNumber(threshold) + QStringLiteral("可用");
    // Types 1 and 3 show the number as days and yuan, type 2 as a 折 figure. For type 3, the kind
    // line is the threshold text. Any other type leaves amount, unit and kind empty.
    switch (coupon.couponType.value_or(0)) {
        case 1:
            t.amount = numberText(coupon.couponNumber, 0);
            t.unit = QStringLiteral("天");
            t.kind = QStringLiteral("加赠券");
            break;
        case 2:
            // A discount with no number defaults to 100, which reads as "10" 折.
            t.amount = tenthText(coupon.couponNumber.value_or(100));
            t.unit = QStringLiteral("折");
            t.kind = QStringLiteral("折扣券");
            break;
        case 3:
            t.amount = numberText(coupon.couponNumber, 0);
            t.unit = QStringLiteral("元");
            t.kind = t.threshold;
            break;
        default:
            break;
    }
    t.name = coupon.couponName.value_or(QStringLiteral("优惠券"));
    t.validity = QStringLiteral("有效期至：") + coupon.couponTime.value_or(QString());
    // The validity line always carries its prefix, but the chip line is set only when couponTime
    // is present.
    if (coupon.couponTime) t.chipValidity = *coupon.couponTime + QStringLiteral("前可用");
    // Scope prefers spuNames and falls back to notSpuNames; an empty string counts as absent.
    t.scope = nonEmpty(coupon.spuNames);
    if (t.scope.isEmpty()) t.scope = nonEmpty(coupon.notSpuNames);
    // "8.88" splits into large "8" and small ".88". "10" has no point, so it stays whole and small
    // stays empty.
    const int point = t.amount.indexOf(QLatin1Char('.'));
    t.large = point < 0 ? t.amount : t.amount.left(point);
    if (point >= 0) t.small = QStringLiteral(".") + t.amount.mid(t.amount.lastIndexOf(QLatin1Char('.')) + 1);
    return t;
}

CouponAmountView::CouponAmountView(const CouponTexts& texts, QColor colour, int largePx, int smallPx,
                                   QWidget* parent)
    : QWidget(parent),
      large_(texts.large),
      small_(texts.small),
      unit_(texts.unit),
      colour_(colour),
      largeFont_(lumo_theme::font(largePx, true)),
      smallFont_(lumo_theme::font(smallPx, true)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize CouponAmountView::sizeHint() const {
    const QFontMetrics big(largeFont_), little(smallFont_);
    int width = big.horizontalAdvance(large_) + little.horizontalAdvance(small_);
    if (!unit_.isEmpty()) width += kUnitGap + little.horizontalAdvance(unit_);
    return {width, big.height()};
}

void CouponAmountView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colour_);
    const QFontMetrics big(largeFont_), little(smallFont_);
    // The group is centred with the same widths that sizeHint sums. The baseline centres the large
    // font's ascent-to-descent span vertically, and the small parts share that baseline.
    int x = (width() - sizeHint().width()) / 2;
    const int baseline = (height() + big.ascent() - big.descent()) / 2;
    painter.setFont(largeFont_);
    painter.drawText(x, baseline, large_);
    x += big.horizontalAdvance(large_);
    painter.setFont(smallFont_);
    painter.drawText(x, baseline, small_);
    x += little.horizontalAdvance(small_) + kUnitGap;
    if (!unit_.isEmpty()) painter.drawText(x, baseline, unit_);
}

namespace coupon_pieces {

void paintStretched(QPainter& painter, const QRectF& rect, const QString& resource, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter.setClipPath(clip);
    // When the painter has no device, the SVG renders at ratio 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(rect.topLeft(), lumo_svg::render(resource, rect.size().toSize(), ratio));
    painter.restore();
}

}  // namespace coupon_pieces
