#pragma once

#include "screen/shop_kit/coupon_texts.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class LumoCheckbox;
class LumoCircleCheckbox;
class LumoTextButton;
class QLabel;
class QVBoxLayout;
class StateContainer;

// The coupon side of the shop sub-page a key names: what it shows and where the user's two choices go.
// None for a page without coupons.
struct CouponHolder {
    std::optional<CouponInfo> coupon;  // the coupon in use
    bool doNotUseCoupon = false;
    QList<CouponInfo> coupons;  // the page's coupons in display order
    std::function<void(bool)> setDoNotUseCoupon;
    std::function<void(const QString&)> setCouponId;

    static std::optional<CouponHolder> of(StateContainer& container, const QString& key);
};

namespace coupon_select_list_dialog {

// One row of the chooser: the amount on the coloured stripe, the name, validity and scope, and the
// round mark of the current choice. A tap anywhere hands over the coupon's collectId.
class CouponItem : public QWidget {
    Q_OBJECT
  public:
    CouponItem(const CouponInfo& coupon, bool selected, std::function<void(const QString&)> onTap,
               int height = 80, QWidget* parent = nullptr);
    const CouponInfo& coupon() const { return coupon_; }
    bool isSelected() const;
    CouponAmountView* amount() const { return amount_; }
    QStringList texts() const;  // kind, name, validity, scope

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    CouponInfo coupon_;
    std::function<void(const QString&)> onTap_;
    CouponAmountView* amount_;
    QList<QLabel*> labels_;
    LumoCircleCheckbox* mark_;
};

}  // namespace coupon_select_list_dialog

// The chooser of the coupon for one shop sub-page. It starts at the coupon in use; the page's choice
// changes only on "确定".
class CouponSelectListDialog : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* tag = "couponSelectListDialog";
    CouponSelectListDialog(StateContainer& container, QString key, int width = 380, int height = 440,
                           QWidget* parent = nullptr);

    std::optional<QString> selection() const { return selection_; }
    QList<coupon_select_list_dialog::CouponItem*> items() const { return items_; }
    LumoTextButton* confirmButton() const { return confirm_; }
    LumoTextButton* cancelButton() const { return cancel_; }
    QSize sizeHint() const override { return size_; }

    static void open(StateContainer& container, const QString& key);

  private:
    void rebuild();
    void confirm();

    StateContainer& container_;
    QString key_;
    QSize size_;
    std::optional<QString> selection_;
    QWidget* list_;
    QVBoxLayout* rows_;
    QList<coupon_select_list_dialog::CouponItem*> items_;
    LumoTextButton* confirm_;
    LumoTextButton* cancel_;
};

// The coupon line of a shop sub-page: the coupon in use on a chip that opens the chooser, and the box
// "不使用优惠券". It keeps nothing of its own; the page's holder decides which coupon applies.
class CouponSelectList : public QWidget {
    Q_OBJECT
  public:
    explicit CouponSelectList(StateContainer& container, QWidget* parent = nullptr);

    // Null while the no-coupon box is ticked.
    QWidget* chip() const { return chip_; }
    QStringList chipTexts() const;  // name, validity, amount with unit (as shown)
    LumoCheckbox* noCouponBox() const { return box_; }

  private:
    void rebuild();

    StateContainer& container_;
    QWidget* row_;
    QWidget* chip_ = nullptr;
    LumoCheckbox* box_ = nullptr;
};
