#pragma once

#include "commons/network/model/user_order.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class LumoTextButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QTimer;
class QVBoxLayout;
class StateContainer;
class UserOrderQrCodePage;

struct OrderPageTimings {
    int tickMs = 1000;
    // The clock the pay countdowns read; tests set their own.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// A text cell of the order table, cut with an ellipsis when it does not fit.
class OrderCell : public QWidget {
    Q_OBJECT
  public:
    OrderCell(const QString& text, QColor colour, int weight, Qt::Alignment alignment, QWidget* parent);
    QString text() const { return text_; }
    QColor colour() const { return colour_; }
    void setText(const QString& text);
    // The text's whole width, and the text as the cell's width lets it show (cut with an ellipsis).
    int textWidth() const;
    QString shownText() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QFont paintFont() const;

    QString text_;
    QColor colour_;
    int weight_;
    Qt::Alignment alignment_;
};

// The "业务类型" badge.
class OrderTypeBadge : public QWidget {
    Q_OBJECT
  public:
    OrderTypeBadge(const std::optional<QString>& orderType, QWidget* parent);
    QString text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
    QColor textColour_, ground_;
};

// A row of the "全部" tab.
class OrderItem : public QWidget {
    Q_OBJECT
  public:
    OrderItem(const UserOrderData& order, QWidget* parent);
    // The cell under a column title.
    OrderCell* cell(const QString& column) const;
    OrderTypeBadge* badge() const { return badge_; }

  private:
    OrderTypeBadge* badge_ = nullptr;
};

// An unpaid order's row with the time left to pay; the countdown runs while the row lives.
class WaitOrderItem : public QWidget {
    Q_OBJECT
  public:
    WaitOrderItem(const UserOrderData& order, std::function<void()> onPay, std::function<void()> onCancel,
                  QWidget* parent);

    bool isExpired() const { return expired_; }
    int minutes() const { return minutes_; }
    int seconds() const { return seconds_; }
    bool isTicking() const { return timer_ != nullptr; }
    OrderCell* cell(const QString& column) const;
    LumoTextButton* payButton() const { return pay_; }
    LumoTextButton* cancelButton() const { return cancel_; }

    // One tick of the countdown.
    void handler();

  private:
    void expire();
    void showLeft();

    QTimer* timer_ = nullptr;
    QDateTime timeOut_;
    bool expired_ = false;
    int minutes_ = 0;
    int seconds_ = 0;
    OrderCell* left_ = nullptr;
    LumoTextButton* pay_ = nullptr;
    LumoTextButton* cancel_ = nullptr;
};

// One half of the tab switch.
class OrderTabButton : public QAbstractButton {
    Q_OBJECT
  public:
    OrderTabButton(const QString& text, QWidget* parent);
    bool isCurrent() const { return current_; }
    void setCurrent(bool current);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool current_ = false;
};

// The user centre's orders page: all orders or the unpaid ones, cancelling and paying unpaid orders.
class UserOrderPage : public QWidget {
    Q_OBJECT
  public:
    static const QStringList allColumns;
    static const QStringList waitColumns;

    explicit UserOrderPage(StateContainer& container, QWidget* parent = nullptr);
    ~UserOrderPage() override;

    OrderTabButton* tabButton(int index) const { return index == 0 ? allTab_ : waitTab_; }
    QList<OrderItem*> orderItems() const;
    QList<WaitOrderItem*> waitOrderItems() const;
    QStringList headerTitles() const;
    UserOrderQrCodePage* payPage() const;
    bool isPayPageShown() const { return showPay_; }

  private:
    void selectTab(int index);
    void _getOrder();
    void rebuildRows();
    void rebuildHeader();
    void fitColumns();
    QCoro::Task<> _cancelOrder(QString id);
    QCoro::Task<> pay(UserOrderData order);
    void showPayPage();
    void closePayPage();
    QCoro::Task<> _getOrderState(QString orderNo);

    StateContainer& container_;
    int tab_ = 0;
    std::optional<UserOrderResponse> response_;
    std::optional<UserOrderData> payOrder_;
    bool showPay_ = false;

    QStackedLayout* stack_ = nullptr;
    QWidget* listPage_ = nullptr;
    OrderTabButton* allTab_ = nullptr;
    OrderTabButton* waitTab_ = nullptr;
    QWidget* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QPointer<UserOrderQrCodePage> payPage_;
};
