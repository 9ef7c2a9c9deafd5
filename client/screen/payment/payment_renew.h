#pragma once

#include "commons/money.h"
#include "commons/network/model/goods_info.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class CouponSelectList;
class LadderList;
class LinearGradientButton;
class PaymentDeviceList;
class PaymentGroupList;
class PayTypeList;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class SelectSkuList;
class StateContainer;

// The shop's renewal sub-page: the phone picker on the left, the offers of the chosen phones' model on
// the right and the bar that submits the renewal order. All choices live in the shop's holders.
class PaymentRenew : public QWidget {
    Q_OBJECT
  public:
    static constexpr int pickerWidth = 400;
    static constexpr int barHeight = 68;

    // What the page would order now, by the single or bulk renewal in use.
    struct Order {
        bool bulk = false;
        std::optional<SkuList> sku;
        std::optional<QString> ladderId;
        std::optional<QString> collectId;
        bool useAccelerateSku = false;
        QString symbol;
        Money baseAmount, acceleratorAmount, waiverAmount, discountAmount, reductionAmount, payableAmount;
        QString giftText;
        bool submittable = false;
    };

    explicit PaymentRenew(StateContainer& container, QWidget* parent = nullptr);

    Order order() const;
    // "满" units "台赠送" days "天/台", with " | 已赠送" days "天/台" once `quantity` reaches the units.
    static QString giftText(const std::optional<SkuList>& sku, qint64 quantity);

    QStackedWidget* picker() const { return picker_; }
    PaymentGroupList* groupList() const { return groups_; }
    PaymentDeviceList* deviceList() const { return phones_; }
    QLabel* hint() const { return hint_; }
    QWidget* details() const { return details_; }
    QLabel* chip() const { return chip_; }
    SelectSkuList* skuList() const { return skus_; }
    QWidget* bulkPanel() const { return bulkPanel_; }
    QLabel* bulkToggle() const { return bulkToggle_; }
    PayTypeList* payTypes() const { return payTypes_; }
    CouponSelectList* coupons() const { return coupons_; }
    QLabel* quantity() const { return quantity_; }
    QLabel* gift() const { return gift_; }
    QWidget* summary() const { return summary_; }
    LinearGradientButton* submitButton() const { return submit_; }
    // The amount detail bubble, null while closed; its lines as "label value".
    QWidget* detailBubble() const { return bubble_; }
    QStringList detailLines() const;
    bool isDetailOpen() const { return detailOpen_; }
    // The first opening has loaded the catalogues and settled the selection.
    bool isSettled() const { return settled_; }
    // The height the bulk panel is moving to.
    int bulkPanelTarget() const { return bulkTarget_; }

    QCoro::Task<> _submit(std::optional<SkuList> sku, std::optional<QString> ladderId,
                          std::optional<QString> collectId, Money payableAmount, bool useAccelerateSku);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildRight();
    QWidget* buildBar();
    void _update();
    void _updateMark();
    void _openDetail();
    void _closeDetail();
    QCoro::Task<> _open();

    StateContainer& container_;
    QStackedWidget* picker_;
    PaymentGroupList* groups_;
    PaymentDeviceList* phones_;
    QLabel* hint_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* details_ = nullptr;
    QLabel* chip_ = nullptr;
    QWidget* markLine_ = nullptr;
    QLabel* markText_ = nullptr;
    QLabel* markToggle_ = nullptr;
    SelectSkuList* skus_ = nullptr;
    QWidget* bulkPanel_ = nullptr;
    QLabel* bulkToggle_ = nullptr;
    QVariantAnimation* bulkSlide_ = nullptr;
    int bulkTarget_ = 0;
    PayTypeList* payTypes_ = nullptr;
    CouponSelectList* coupons_ = nullptr;
    QLabel* quantity_ = nullptr;
    QLabel* gift_ = nullptr;
    QWidget* summary_ = nullptr;
    QLabel* payable_ = nullptr;
    QLabel* reduction_ = nullptr;
    QWidget* detailArrow_ = nullptr;  // its arrow points down while the details are open
    LinearGradientButton* submit_ = nullptr;
    QPointer<QWidget> backdrop_;
    QPointer<QWidget> bubble_;
    bool detailOpen_ = false;
    bool markExpanded_ = false;
    bool opened_ = false;
    bool settled_ = false;
    QString mark_;
};

namespace payment_renew {

// Builds the renewal page into the shop's "renew" sub-page.
void fill(StateContainer& container, QWidget* subPage);

}  // namespace payment_renew
