#pragma once

#include "screen/shop_kit/coupon_texts.h"

#include <QWidget>

class LumoImageButton;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class StateContainer;

namespace coupon_list_dialog {

// One row of the coupon pop-up: the amount in red, then name, scope (after the threshold for an amount
// off) and validity. It has no action.
class CouponItem : public QWidget {
  public:
    explicit CouponItem(const CouponInfo& coupon, int height = 60, QWidget* parent = nullptr);
    CouponAmountView* amount() const { return amount_; }
    QStringList lines() const;  // name, threshold and scope, validity

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    CouponAmountView* amount_;
    QList<QLabel*> lines_;
};

}  // namespace coupon_list_dialog

// The pop-up that tells the user about their coupons, with the way into the shop. It follows the
// poller's coupons while it is open and closes once none are left.
class CouponListDialog : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* tag = "couponListDialog";
    static constexpr int dialogWidth = 300;
    explicit CouponListDialog(StateContainer& container, QWidget* parent = nullptr);

    // 204 without coupons, 60 more per coupon and 4 between them, 420 from four coupons on.
    static int heightFor(int coupons);
    QSize sizeHint() const override;
    QList<coupon_list_dialog::CouponItem*> items() const { return items_; }
    QScrollArea* list() const { return scroll_; }
    QAbstractButton* useButton() const { return use_; }
    QAbstractButton* closeButton() const { return close_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void rebuild();
    void useNow();

    StateContainer& container_;
    QScrollArea* scroll_;
    QVBoxLayout* rows_;
    QList<coupon_list_dialog::CouponItem*> items_;
    QAbstractButton* use_;
    QAbstractButton* close_;
};
