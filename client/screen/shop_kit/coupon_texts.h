#pragma once

#include "provider/scheduled_task_notifier.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

// What every coupon display derives from a coupon, so the shop line, the chooser, the pop-up and the
// coupons page never disagree. Numbers are shown as the service sent them, never recomputed.
struct CouponTexts {
    QString amount;  // "8.5", "30", empty for an unknown type
    QString unit;    // "天", "折", "元"
    QString kind;    // "加赠券", "折扣券" or the threshold text of an amount off
    QString threshold;
    QString name;
    QString validity;      // "有效期至：" and the end of validity
    QString chipValidity;  // "… 前可用", empty without an end of validity
    QString scope;
    // The amount split for display: the whole part large, "." and the fraction small.
    QString large;
    QString small;

    static CouponTexts of(const CouponInfo& coupon);
    bool operator==(const CouponTexts&) const = default;
};

// The amount in its large and small parts, a narrow gap, then the unit in the small size.
class QPainter;

class CouponAmountView : public QWidget {
  public:
    CouponAmountView(const CouponTexts& texts, QColor colour, int largePx, int smallPx,
                     QWidget* parent = nullptr);
    QString largeText() const { return large_; }
    QString smallText() const { return small_; }
    QString unitText() const { return unit_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString large_, small_, unit_;
    QColor colour_;
    QFont largeFont_, smallFont_;
};

namespace coupon_pieces {

// A picture of the resources stretched over `rect` with rounded corners.
void paintStretched(QPainter& painter, const QRectF& rect, const QString& resource, qreal radius);

}  // namespace coupon_pieces
