#pragma once

#include "commons/network/model/user_order.h"

#include <QAbstractButton>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class PayTypeItemNet;
class PayTypeTab;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QrCodeView;
class StateContainer;

// The blue "支付完成" button.
class PayDoneButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit PayDoneButton(const QString& text, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// The QR code box: the grey placeholder with its refresh button until a pay string arrives, a tap on it
// asking again; then the pay string's code.
class OrderQrBox : public QWidget {
    Q_OBJECT
  public:
    explicit OrderQrBox(QWidget* parent = nullptr);
    void setPayString(const QString& payString);
    bool hasPayString() const { return !payString_.isEmpty(); }
    QrCodeView* code() const { return code_; }
    QToolButton* refreshButton() const { return refresh_; }

  Q_SIGNALS:
    void refreshRequested();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    QString payString_;
    QrCodeView* code_ = nullptr;
    QToolButton* refresh_ = nullptr;
};

// Paying one unpaid order: its amount, the pay type and the QR code of its pay string. It never asks
// whether the order was paid; "支付完成" hands that to the orders page.
class UserOrderQrCodePage : public QWidget {
    Q_OBJECT
  public:
    UserOrderQrCodePage(StateContainer& container, UserOrderData order, std::function<void()> onClose,
                        std::function<void()> onPaid, QWidget* parent = nullptr);

    const std::optional<qint64>& payTypeCode() const { return payTypeCode_; }
    const std::optional<QString>& payString() const { return payString_; }
    QList<PayTypeTab*> payTypeTabs() const { return tabs_; }
    QList<PayTypeItemNet*> payTypeItems() const { return items_; }
    OrderQrBox* qrBox() const { return qrBox_; }
    PayDoneButton* doneButton() const { return done_; }
    QToolButton* closeButton() const { return close_; }
    QLabel* amountWhole() const { return whole_; }
    QLabel* amountFraction() const { return fraction_; }

  private:
    void rebuildPayTypes();
    void choose(qint64 code);
    // The code sent with the pay string request; none while the order has none to send.
    std::optional<qint64> sentPayType() const;
    void _getOrderStr();
    QCoro::Task<> fetchOrderStr(qint64 payType);

    StateContainer& container_;
    UserOrderData order_;
    std::function<void()> onClose_;
    std::function<void()> onPaid_;
    // With the service's pay types the order's own pay type, unless it has none and the user picks one.
    std::optional<qint64> payTypeCode_ = 2;
    std::optional<qint64> pickedServiceType_;
    std::optional<QString> payString_;

    QWidget* payTypeRow_ = nullptr;
    QList<PayTypeTab*> tabs_;
    QList<PayTypeItemNet*> items_;
    OrderQrBox* qrBox_ = nullptr;
    PayDoneButton* done_ = nullptr;
    QToolButton* close_ = nullptr;
    QLabel* whole_ = nullptr;
    QLabel* fraction_ = nullptr;
};
