#pragma once

#include "commons/money.h"
#include "commons/network/model/payment_records.h"

#include <QWidget>

#include <optional>

class LumoTextButton;
class QAbstractButton;
class QLabel;
class QrCodeView;
class StateContainer;

// The cashier page pushed over the home shell once an order has its pay string: the pay type, the
// amount and the QR code to scan. It never asks whether the order was paid; both of its ways out lead
// the user back and pop the page.
class PaymentPayCode : public QWidget {
    Q_OBJECT
  public:
    // `type` 1 is a renewal; a purchase passes none.
    PaymentPayCode(StateContainer& container, std::optional<int> type, OrderStrResponse orderStrResponse,
                   Money amount, qint64 payTypeCode, QWidget* parent = nullptr);

    // The label and title picture of a pay type code; unknown codes read as WeChat Pay.
    static QString labelOf(qint64 payTypeCode);
    static QString titlePictureOf(qint64 payTypeCode);
    static inline const QString doneToast =
        QStringLiteral("您的云机正在准备中，预计 1–2 分钟 后即可使用，请稍后刷新首页查看");

    QString payTypeLabel() const { return label_; }
    QString titlePicture() const { return picture_; }
    QrCodeView* qrCode() const { return qr_; }
    LumoTextButton* doneButton() const { return done_; }
    QAbstractButton* closeButton() const { return close_; }

  Q_SIGNALS:
    // The page is done; whoever pushed it pops it.
    void finished();

  private:
    void done();
    void closePage();
    // A purchase brings the user back to the device page and fetches the coupons it may have earned.
    void backToDevicesAfterPurchase(bool stopCouponTimer);

    StateContainer& container_;
    std::optional<int> type_;
    QString label_;
    QString picture_;
    QrCodeView* qr_ = nullptr;
    LumoTextButton* done_ = nullptr;
    QAbstractButton* close_ = nullptr;
};
