#pragma once

#include "screen/shop_kit/coupon_texts.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class StateContainer;

// The usage scene of a coupon's applyOrder: "禁用", "续费", "购买" or "全部".
QString couponSceneText(const std::optional<qint64>& applyOrder);

// A card of the coupons page. Its scope line folds and unfolds the scene line under it; the height
// change is animated from the top.
class AllCouponItem : public QWidget {
    Q_OBJECT
  public:
    AllCouponItem(const CouponInfo& coupon, int width, bool unfolded, std::function<void()> onFold,
                  std::function<void()> onUse, QWidget* parent = nullptr);

    const CouponInfo& coupon() const { return coupon_; }
    bool isUnfolded() const { return unfolded_; }
    void setUnfolded(bool unfolded);
    // Null when the coupon can be used nowhere.
    QAbstractButton* useButton() const { return use_; }
    QAbstractButton* foldLine() const { return fold_; }
    // "使用场景：" and the scene, shown only while unfolded.
    QLabel* sceneLine() const { return scene_; }
    CouponAmountView* amount() const { return amount_; }
    // The height it settles at, folded or not.
    int settledHeight() const;
    bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

  Q_SIGNALS:
    void heightChanging();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    CouponInfo coupon_;
    QWidget* left_;
    QWidget* middle_;
    bool unfolded_;
    CouponAmountView* amount_;
    QAbstractButton* fold_;
    QAbstractButton* use_ = nullptr;
    QLabel* scene_;
    QVariantAnimation animation_;
};

// The user centre's coupons page: every coupon the poller last fetched, as cards in columns of at
// least 432, 16 apart. Which cards are unfolded lives only as long as the page.
class AllCouponList : public QWidget {
    Q_OBJECT
  public:
    explicit AllCouponList(StateContainer& container, QWidget* parent = nullptr);

    struct Columns {
        int count;
        int cardWidth;
        bool operator==(const Columns&) const = default;
    };
    static Columns columnsFor(int width);

    QList<AllCouponItem*> items() const { return items_; }
    // The area the cards are laid out in; its width is the width the columns are counted from.
    QWidget* grid() const { return grid_; }
    QSet<QString> unfolded() const { return unfolded_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void rebuild();
    void relayout();
    void toggle(const QString& collectId);
    void use(const CouponInfo& coupon);

    StateContainer& container_;
    QScrollArea* scroll_;
    QWidget* grid_;
    QList<AllCouponItem*> items_;
    QSet<QString> unfolded_;
};
