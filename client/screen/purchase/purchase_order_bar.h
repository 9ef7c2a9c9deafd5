#pragma once

#include "commons/money.h"
#include "commons/network/model/goods_info.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class LinearGradientButton;
class NumberWidget;
class QLabel;

// What the bottom bar of a purchase page shows, taken from the page's state.
struct OrderAmounts {
    QString currency;          // before every amount
    QString originalCurrency;  // before "原价": the purchase page shows it bare when the SKU has no symbol
    Money base;                // "原价"
    Money accelerator;
    bool showAccelerator = false;
    Money waiver;
    Money discount;
    Money reduction;
    Money payable;

    // The currency rule of the shop: the SKU's own symbol, else "￥"; with `bareOriginal` "原价" keeps no
    // symbol of its own.
    template <class State>
    static OrderAmounts of(const State& state, bool bareOriginal) {
        const auto sku = state.sku();
        const std::optional<QString> own = sku ? sku->currencySymbol : std::nullopt;
        OrderAmounts amounts;
        amounts.currency = own.value_or(QStringLiteral("￥"));
        amounts.originalCurrency = bareOriginal ? own.value_or(QString()) : amounts.currency;
        amounts.base = state.deviceBaseAmount();
        amounts.accelerator = state.accelerateSkuPrice();
        amounts.showAccelerator = state.useAccelerateSku && amounts.accelerator > Money();
        amounts.waiver = state.waiverAmount();
        amounts.discount = state.discountAmount();
        amounts.reduction = state.reductionAmount();
        amounts.payable = state.payableAmount();
        return amounts;
    }
    bool operator==(const OrderAmounts&) const = default;
};

namespace purchase_order_bar {

// The gift offer of the SKU at quantity `n`: "每满5台赠送1台 | 已赠送2台", "满3台赠送7天/台"; empty when
// the SKU offers none.
QString giftText(const std::optional<SkuList>& sku, qint64 n);

}  // namespace purchase_order_bar

// The amount detail: a bubble above the summary over a dimmed window. A tap anywhere closes it.
class AmountDetailBubble : public QWidget {
    Q_OBJECT
  public:
    AmountDetailBubble(const OrderAmounts& amounts, QWidget* window);

    QWidget* bubble() const { return bubble_; }
    // Label and value of each line, top to bottom.
    QList<QPair<QString, QString>> lines() const;
    // Places the bubble with its bottom right corner above `anchor`'s top right corner.
    void placeAbove(const QWidget* anchor);

  Q_SIGNALS:
    void closed();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* bubble_;
    QList<QPair<QLabel*, QLabel*>> lines_;
};

// "应付金额：￥24.00" over "已优惠￥6.00 查看明细 ⌃"; a tap opens the amount detail.
class AmountSummary : public QWidget {
    Q_OBJECT
  public:
    explicit AmountSummary(QWidget* parent = nullptr);

    void setAmounts(const OrderAmounts& amounts);
    // As shown, in plain text.
    QString payableText() const;
    QString reductionText() const;
    QString arrowPicture() const { return arrowPicture_; }
    bool isDetailOpen() const { return detail_ != nullptr; }
    AmountDetailBubble* detail() const { return detail_; }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void openDetail();
    void showArrow();

    OrderAmounts amounts_;
    QLabel* payableLabel_;
    QLabel* currency_;
    QLabel* whole_;
    QLabel* decimals_;
    QLabel* reduction_;
    QLabel* arrow_;
    QString arrowPicture_;
    QPointer<AmountDetailBubble> detail_;
};

// The bar under a purchase page's selectors: quantity, gift text, amounts and "提交订单".
class PurchaseOrderBar : public QWidget {
    Q_OBJECT
  public:
    PurchaseOrderBar(int minimumQuantity, QWidget* parent = nullptr);

    // The page's rebuild.
    void display(int quantity, const QString& gift, const OrderAmounts& amounts, bool submittable);

    NumberWidget* stepper() const { return stepper_; }
    QLabel* giftLabel() const { return gift_; }
    AmountSummary* summary() const { return summary_; }
    LinearGradientButton* submitButton() const { return submit_; }

  Q_SIGNALS:
    void quantityChanged(int value);
    void submitClicked();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    NumberWidget* stepper_;
    QLabel* gift_;
    AmountSummary* summary_;
    LinearGradientButton* submit_;
};
